// Writing the output images as PNG files.
#include "covering/PageCoveringOption.h"

#include "covering/BusyInputGuard.h"
#include "covering/CoveringExportMessages.h"
#include "covering/CoveringManifest.h"
#include "shared/FileNames.h"
#include "shared/MessageBox.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

void PAGE_COVERING_OPTION::on_horizontalSliderQuality_valueChanged(int value)
{
    labelQuality->setText(QStringLiteral("Picture quality: %1%").arg(value));
}

// Starts in the picture's own folder and returns an empty string when the user cancels.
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
    SaveImages();
}

// The result of SaveOutputImages can be dropped here, as that method tells the user about problems
// itself.
void PAGE_COVERING_OPTION::SaveImages()
{
    const QString folder = askExportFolder();
    if (folder.isEmpty())
        return;
    SaveOutputImages(folder);
}

// A refusal of None means the export may start. The prefix is checked first, so a bad prefix is
// reported even when the images are incomplete too.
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

// Takes the jobs with their paths from ExportJobs and replaces each one's image source with a call
// to exportImage.
QVector<ParallelExport::Job> PAGE_COVERING_OPTION::exportJobs(const QString& i_Folder) const
{
    QVector<ParallelExport::Job> jobs =
        Covering::ExportJobs(i_Folder, exportPrefix(), m_OutputImages, m_ScreenW, m_ScreenH);
    for (int index = 0; index < jobs.size(); ++index) {
        // Undoes the column by column order of ExportJobs: with 3 rows, index 7 is column 2, row
        // 1. A change of that order would put images under the wrong names.
        const int column = index / m_ScreenH;
        const int row = index % m_ScreenH;
        // Column and row are captured by value because the call comes after this loop has ended.
        // The page is captured as a pointer and has to outlive the jobs.
        jobs[index].image = [this, column, row] { return exportImage(column, row); };
    }
    return jobs;
}

QImage PAGE_COVERING_OPTION::exportImage(int i_Column, int i_Row) const
{
    // Nothing changes the table while an export runs: the page is busy and
    // the user's input is held back.
    return m_OutputImages.at(i_Column).at(i_Row);
}

// Jobs and manifest both take the prefix from here, so they agree on the file names.
QString PAGE_COVERING_OPTION::exportPrefix() const
{
    return Covering::ExportPrefix(lineEditBaseName->text(), m_PicturePath);
}

// Exports without dialogs or progress and leaves every problem in the returned result. The
// manifest comes after the files because it is made from the list of those written.
Covering::ExportResult PAGE_COVERING_OPTION::ExportOutputImages(const QString& i_Folder) const
{
    const Covering::ExportResult refused = exportRefusal();
    if (refused.refusal != Covering::ExportResult::Refusal::None)
        return refused;
    Covering::ExportResult result = Covering::ToExportResult(
        ParallelExport::WriteAll(exportJobs(i_Folder), horizontalSliderQuality->value()));
    Covering::AddManifest(i_Folder, ExportManifest(exportPrefix()), &result);
    return result;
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

// Exports with a progress dialog and reports problems in a message box. Returns true only when
// nothing was refused, failed or cancelled.
bool PAGE_COVERING_OPTION::SaveOutputImages(const QString& i_Folder)
{
    // A second save during a running one stops here without a message.
    if (m_Busy)
        return false;
    const Covering::ExportResult refused = exportRefusal();
    if (refused.refusal != Covering::ExportResult::Refusal::None) {
        const QStringList problems = Covering::ExportProblems(refused, lineEditBaseName->text());
        // A refusal for want of images has no sentence, so it ends without a message box.
        if (!problems.isEmpty())
            ShowPageMessageBox(this, QMessageBox::Warning, problems.join(QStringLiteral("\n\n")));
        return false;
    }

    const QVector<ParallelExport::Job> jobs = exportJobs(i_Folder);
    // Read before the work starts, so the work function uses a plain number and not the slider.
    const int quality = horizontalSliderQuality->value();
    ParallelExport::Progress progress;
    ParallelExport::Outcome outcome;
    {
        // Both objects live only in this block. The message boxes below need the user's input, so
        // the input guard must be gone by then.
        const BusyFlag busy(m_Busy);
        const BusyInputGuard guard;
        // The dialog and WriteAll are given the same progress object.
        outcome = ParallelExport::RunWithProgressDialog(
            this, tr("Saving the output images..."), jobs.size(), progress,
            [&] { return ParallelExport::WriteAll(jobs, quality, &progress); });
    }
    Covering::ExportResult result = Covering::ToExportResult(outcome);

    QStringList problems;
    if (result.cancelled) {
        // An incomplete set gets no manifest: nothing should take it for a
        // finished export.
        problems.append(result.writtenFiles.isEmpty()
                            ? QStringLiteral("The export was cancelled. No file was written.")
                            : QStringLiteral("The export was cancelled. These files were written:\n%1")
                                  .arg(NativeList(result.writtenFiles)));
    } else {
        Covering::AddManifest(i_Folder, ExportManifest(exportPrefix()), &result);
    }
    // Comes after AddManifest, so a manifest that could not be written is listed too. After a
    // cancelled export, failed files follow the sentence about the cancelling.
    problems += Covering::ExportProblems(result, lineEditBaseName->text());
    if (!problems.isEmpty())
        ShowPageMessageBox(this, QMessageBox::Warning, problems.join(QStringLiteral("\n\n")));
    // One written file is enough to open the folder, even when others failed.
    if (!result.cancelled && !result.writtenFiles.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(i_Folder));
    return result.succeeded();
}
