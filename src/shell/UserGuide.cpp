/*
 * Finds the guide's page on disk and shows it in a dialog. The search tries fixed places relative
 * to the program's folder and gives a path, or an empty string; the window takes such a path,
 * loads it into a text browser and sizes itself through FitWindow.
 */
#include "shell/UserGuide.h"

#include "shell/WindowFit.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace UserGuide {

namespace {
const QString kPageName = QStringLiteral("index.html");
} // namespace

QStringList Folders(const QString& i_ProgramFolder)
{
    const QDir program(i_ProgramFolder);
    // For a program in /opt/bin this gives /opt/share/slicora/guide, then /opt/bin/guide.
    // cleanPath resolves the ".." in the text alone, so neither folder has to exist.
    return {QDir::cleanPath(program.filePath(QStringLiteral("../share/slicora/guide"))),
            QDir::cleanPath(program.filePath(QStringLiteral("guide")))};
}

QString FindPage(const QString& i_ProgramFolder)
{
    for (const QString& folder : Folders(i_ProgramFolder)) {
        const QString page = QDir(folder).filePath(kPageName);
        if (QFileInfo(page).isFile())
            return page;
    }
    return QString();
}

} // namespace UserGuide

UserGuideWindow::UserGuideWindow(const QString& i_Page, QWidget* i_Parent)
    : QDialog(i_Parent)
    , m_Browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("UserGuideWindow"));
    setWindowTitle(tr("NV Slicora user guide"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_Browser);
    m_Browser->setObjectName(QStringLiteral("textBrowserGuide"));
    // Without this the browser would try to load a web link as a document of its own.
    m_Browser->setOpenExternalLinks(true);
    m_Browser->setSearchPaths({QFileInfo(i_Page).absolutePath()});
    m_Browser->setSource(QUrl::fromLocalFile(i_Page));
    m_Browser->document()->setDocumentMargin(16);
    const QScreen* shown = i_Parent && i_Parent->screen() ? i_Parent->screen() : QGuiApplication::primaryScreen();
    const WindowFit fit = FitWindow(QSize(1000, 760), QSize(400, 300),
                                    shown ? shown->availableGeometry() : QRect(0, 0, 1000, 760));
    setMinimumSize(fit.minimum);
    resize(fit.size);
}
