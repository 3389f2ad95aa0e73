#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QTextBrowser;

// The user guide the build makes from the README (src/guide), installed
// beside the program and found in the build folder when run from there.
namespace UserGuide {

// Where the guide is looked for, in this order, for a program in
// i_ProgramFolder: installed (PREFIX/bin beside PREFIX/share/slicora/guide),
// then in the build folder (build/slicora beside build/guide).
QStringList Folders(const QString& i_ProgramFolder);
// The guide's page in the first of Folders() that has one; empty when none has.
QString FindPage(const QString& i_ProgramFolder);

} // namespace UserGuide

// The guide, shown beside the window; links to its own headings are
// followed in it, web links open in the desktop's browser.
class UserGuideWindow : public QDialog
{
    Q_OBJECT

public:
    UserGuideWindow(const QString& i_Page, QWidget* i_Parent);

    QTextBrowser* Browser() const { return m_Browser; }

private:
    QTextBrowser* m_Browser;
};
