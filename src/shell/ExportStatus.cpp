/*
 * Shows the result of an export as one line of text with a button that opens the target folder.
 * Show() keeps the folder for the button, builds the sentence through Text() and reveals the
 * widget; Clear() hides it and forgets both. Text() uses only its arguments, so the wording
 * doesn't depend on what is displayed.
 */
#include "shell/ExportStatus.h"

#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

ExportStatus::ExportStatus(QWidget* i_Parent)
    : QWidget(i_Parent)
    , m_Label(new QLabel(this))
    , m_OpenButton(new QPushButton(tr("Open folder"), this))
{
    setObjectName(QStringLiteral("exportStatus"));
    m_Label->setObjectName(QStringLiteral("exportStatusText"));
    // Folder names are shown as they are, never as markup.
    m_Label->setTextFormat(Qt::PlainText);
    m_OpenButton->setObjectName(QStringLiteral("exportStatusOpenFolder"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_Label);
    layout->addWidget(m_OpenButton);
    layout->addStretch();
    connect(m_OpenButton, &QPushButton::clicked, this, &ExportStatus::openFolder);
    // Hidden explicitly, so showing the parent does not reveal an empty line before the first
    // Show().
    hide();
}

QString ExportStatus::Text(const ExportReport& i_Report, const QString& i_Folder)
{
    const QString folder = QDir::toNativeSeparators(i_Folder);
    const int images = i_Report.writtenFiles.size();
    // Handled first because all_of is true for an empty list, which would otherwise read as "0
    // images".
    if (images == 0)
        return tr("No file was written into %1.").arg(folder);
    // A video's outputs are clips (and a sound file), not images.
    const bool pictures = std::all_of(i_Report.writtenFiles.cbegin(), i_Report.writtenFiles.cend(),
                                      [](const QString& i_File) {
                                          return i_File.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
                                      });
    // One file of another type changes the wording for the whole list: two ".png" files and one
    // ".mp4" give "3 files".
    QString what = pictures ? (images == 1 ? tr("1 image") : tr("%1 images").arg(images))
                            : (images == 1 ? tr("1 file") : tr("%1 files").arg(images));
    if (!i_Report.manifestPath.isEmpty())
        what = tr("%1 and manifest.json").arg(what);
    // Both values go in with one arg call, so a "%1" or "%2" inside the folder's name stays as it
    // is.
    QString text = tr("%1 written into %2.").arg(what, folder);
    if (!i_Report.succeeded())
        text += i_Report.cancelled ? tr(" The export was cancelled.") : tr(" Some files were not written.");
    return text;
}

void ExportStatus::Show(const ExportReport& i_Report, const QString& i_Folder)
{
    m_Folder = i_Folder;
    m_Label->setText(Text(i_Report, i_Folder));
    m_OpenButton->setVisible(!i_Report.writtenFiles.isEmpty());
    show();
}

void ExportStatus::Clear()
{
    hide();
    m_Label->clear();
    m_Folder.clear();
}

void ExportStatus::openFolder()
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_Folder));
}
