// Writing the output images as PNG files.
#include "covering/PageCoveringOption.h"

#include "covering/BusyInputGuard.h"
#include "shared/FileNames.h"
#include "shared/MessageBox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

void PAGE_COVERING_OPTION::on_horizontalSliderQuality_valueChanged(int value)
{
    labelQuality->setText(QStringLiteral("Picture quality: %1%").arg(value));
}

QString PAGE_COVERING_OPTION::askExportFolder()
{
    return QFileDialog::getExistingDirectory(
        this, tr("Select the folder where images will be saved"),
        QFileInfo(m_PicturePath).absolutePath(),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks
            | QFileDialog::HideNameFilterDetails);
}

void PAGE_COVERING_OPTION::on_pushButtonSave_clicked()
{
    const QString folder = askExportFolder();
    if (folder.isEmpty())
        return;
    SaveOutputImages(folder);
}

Covering::ExportResult PAGE_COVERING_OPTION::exportRefusal() const
{
    Covering::ExportResult result;
    // The field's validator keeps folder separators out when typing; a
    // configuration file sets the text past it, so the text is checked here.
    if (!IsValidFileNamePart(lineEditBaseName->text()))
        result.refusal = Covering::ExportResult::Refusal::InvalidPrefix;
    else if (!m_OutputImagesComplete)
        result.refusal = Covering::ExportResult::Refusal::NoImages;
    return result;
}

QVector<ParallelExport::Job> PAGE_COVERING_OPTION::exportJobs(const QString& i_Folder) const
{
    return Covering::ExportJobs(i_Folder, Covering::ExportPrefix(lineEditBaseName->text(), m_PicturePath),
                                m_OutputImages, m_ScreenW, m_ScreenH);
}

Covering::ExportResult PAGE_COVERING_OPTION::ExportOutputImages(const QString& i_Folder) const
{
    const Covering::ExportResult refused = exportRefusal();
    if (refused.refusal != Covering::ExportResult::Refusal::None)
        return refused;
    return Covering::ToExportResult(
        ParallelExport::WriteAll(exportJobs(i_Folder), horizontalSliderQuality->value()));
}

namespace {

QString NativeList(const QStringList& i_Paths)
{
    QStringList names;
    for (const QString& path : i_Paths)
        names.append(QDir::toNativeSeparators(path));
    return names.join(QLatin1Char('\n'));
}

} // namespace

bool PAGE_COVERING_OPTION::SaveOutputImages(const QString& i_Folder)
{
    if (m_Busy)
        return false;
    const Covering::ExportResult refused = exportRefusal();
    if (refused.refusal == Covering::ExportResult::Refusal::InvalidPrefix) {
        ShowPageMessageBox(this, QMessageBox::Warning,
                           QStringLiteral("The output filename prefix \"%1\" may only contain letters, "
                                          "digits, underscores, hyphens, full stops and blanks. "
                                          "No image was saved.")
                               .arg(lineEditBaseName->text()));
        return false;
    }
    if (refused.refusal == Covering::ExportResult::Refusal::NoImages)
        return false;

    const QVector<ParallelExport::Job> jobs = exportJobs(i_Folder);
    const int quality = horizontalSliderQuality->value();
    ParallelExport::Progress progress;
    ParallelExport::Outcome outcome;
    {
        const BusyFlag busy(m_Busy);
        const BusyInputGuard guard;
        outcome = ParallelExport::RunWithProgressDialog(
            this, tr("Saving the output images..."), jobs.size(), progress,
            [&] { return ParallelExport::WriteAll(jobs, quality, &progress); });
    }
    const Covering::ExportResult result = Covering::ToExportResult(outcome);

    if (result.cancelled) {
        QString text = result.writtenFiles.isEmpty()
            ? QStringLiteral("The export was cancelled. No file was written.")
            : QStringLiteral("The export was cancelled. These files were written:\n%1")
                  .arg(NativeList(result.writtenFiles));
        if (!result.failedFiles.isEmpty()) {
            text += QStringLiteral("\n\nThese files could not be written:\n%1")
                        .arg(NativeList(result.failedFiles));
        }
        ShowPageMessageBox(this, QMessageBox::Warning, text);
        return false;
    }
    if (!result.failedFiles.isEmpty()) {
        ShowPageMessageBox(this, QMessageBox::Warning,
                           QStringLiteral("These files could not be written:\n%1")
                               .arg(NativeList(result.failedFiles)));
    }
    if (!result.writtenFiles.isEmpty())
        QDesktopServices::openUrl(QUrl(QStringLiteral("file:///") + i_Folder, QUrl::TolerantMode));
    return result.succeeded();
}
