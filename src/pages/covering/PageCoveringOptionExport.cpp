// Writing the output images as PNG files.
#include "pages/covering/PageCoveringOption.h"
#include "engine/export/FileNames.h"
#include "widgets/BusyInputGuard.h"
#include "widgets/MessageBox.h"
#include "widgets/ProgressDialog.h"

#include <QDesktopServices>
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
    SaveImages();
}

void PAGE_COVERING_OPTION::SaveImages()
{
    const QString folder = askExportFolder();
    if (folder.isEmpty())
        return;
    SaveOutputImages(folder);
}

ParallelExport::Request PAGE_COVERING_OPTION::exportRequest(const QString& i_Folder) const
{
    ParallelExport::Request request;
    request.folder = i_Folder;
    // The field's validator keeps folder separators out when typing; a
    // configuration file sets the text past it, so the text is checked here.
    const QString problem = PrefixProblem(lineEditBaseName->text());
    if (!problem.isEmpty()) {
        request.refusals.append(problem);
        return request;
    }
    if (!m_OutputImagesComplete) {
        request.noImages = true;
        return request;
    }
    const QString prefix = exportPrefix();
    request.jobs = Covering::ExportJobs(prefix, m_OutputImages, m_ScreenW, m_ScreenH);
    for (int index = 0; index < request.jobs.size(); ++index) {
        const int column = index / m_ScreenH;
        const int row = index % m_ScreenH;
        request.jobs[index].image = [this, column, row] { return exportImage(column, row); };
    }
    request.quality = horizontalSliderQuality->value();
    request.picturePath = m_PicturePath;
    request.manifest = ExportManifest(prefix);
    return request;
}

QImage PAGE_COVERING_OPTION::exportImage(int i_Column, int i_Row) const
{
    // Nothing changes the table while an export runs: the page is busy and
    // the user's input is held back.
    return m_OutputImages.at(i_Column).at(i_Row);
}

QString PAGE_COVERING_OPTION::exportPrefix() const
{
    return Covering::ExportPrefix(lineEditBaseName->text(), m_PicturePath);
}

ExportReport PAGE_COVERING_OPTION::ExportOutputImages(const QString& i_Folder,
                                                      ParallelExport::Progress* io_Progress) const
{
    return ParallelExport::Export(exportRequest(i_Folder), io_Progress);
}

bool PAGE_COVERING_OPTION::SaveOutputImages(const QString& i_Folder)
{
    if (m_Busy)
        return false;
    const ParallelExport::Request request = exportRequest(i_Folder);
    ParallelExport::Progress progress;
    ExportReport report;
    if (request.jobs.isEmpty()) {
        report = ParallelExport::Export(request);
    } else {
        const BusyFlag busy(m_Busy);
        const BusyInputGuard guard;
        report = ProgressDialog::Run(this, tr("Saving the output images..."),
                                                       request.jobs.size(), progress,
                                                       [&] { return ParallelExport::Export(request, &progress); });
    }
    const QStringList problems = report.problems();
    if (!problems.isEmpty())
        ShowPageMessageBox(this, QMessageBox::Warning, problems.join(QStringLiteral("\n\n")));
    if (!report.cancelled && !report.writtenFiles.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(i_Folder));
    return report.succeeded();
}
