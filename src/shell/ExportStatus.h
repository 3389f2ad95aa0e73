#pragma once

#include "engine/export/ExportReport.h"

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// The status bar's word on the last export of either page: how many files
// went where, and a button that opens that folder in the desktop's file
// manager (which does nothing where there is none).
class ExportStatus : public QWidget
{
    Q_OBJECT

public:
    explicit ExportStatus(QWidget* i_Parent = nullptr);

    // The sentence shown for i_Report of an export into i_Folder.
    static QString Text(const ExportReport& i_Report, const QString& i_Folder);

    void Show(const ExportReport& i_Report, const QString& i_Folder);
    // Takes the word away, once it would speak of files of a set-up since changed.
    void Clear();
    QString Folder() const { return m_Folder; }

private:
    void openFolder();

    QLabel* m_Label = nullptr;
    QPushButton* m_OpenButton = nullptr;
    QString m_Folder;
};
