// Writing the output images as PNG files.
#include "pages/covering/PageCoveringOption.h"
#include "engine/covering/CoveringPatterns.h"
#include "widgets/PageExport.h"

void PAGE_COVERING_OPTION::on_horizontalSliderQuality_valueChanged(int value)
{
    Covering::SetQuality(m_Setup, value);
    labelQuality->setText(PageExport::QualityText(value));
    noteSetupChange();
}

QString PAGE_COVERING_OPTION::askExportFolder()
{
    return PageExport::AskFolder(this, m_Setup.picturePath);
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

// The set-up of the last complete Refresh, named and compressed as the page
// says now: the prefix and the quality need no Refresh. Without one, there is
// no picture to write, and the prefix is still checked first.
ParallelExport::Request PAGE_COVERING_OPTION::exportRequest(const QString& i_Folder) const
{
    if (!m_Refreshed)
        return Covering::ExportRequest(m_Setup, QImage(), i_Folder);
    Covering::Setup setup = m_Refreshed->setup;
    setup.prefix = m_Setup.prefix;
    setup.quality = m_Setup.quality;
    // A sequence loaded since: its frames, the first of which was refreshed.
    const bool sequence = m_Sequence.shownWith(m_Refreshed->picture) != nullptr;
    ParallelExport::Request request = sequence ? Covering::ExportRequest(setup, m_Sequence.frames, i_Folder)
                                               : Covering::ExportRequest(setup, m_Refreshed->picture, i_Folder);
    if (request.cut) {
        const std::shared_ptr<const Cut> cut = request.cut;
        const int rows = setup.rows;
        request.outputStarts = [this, cut, rows](int i_Output) {
            const int output = cut->outputs().at(i_Output).planIndex;
            exportStarts(output / rows, output % rows);
        };
    }
    return request;
}

void PAGE_COVERING_OPTION::exportStarts(int, int) const
{
}

ExportReport PAGE_COVERING_OPTION::ExportOutputImages(const QString& i_Folder,
                                                      ProgressToken* io_Progress) const
{
    return ParallelExport::Export(exportRequest(i_Folder), io_Progress);
}

bool PAGE_COVERING_OPTION::SaveOutputImages(const QString& i_Folder)
{
    if (m_Busy)
        return false;
    return writeRequest(exportRequest(i_Folder), i_Folder, tr("Saving the output images..."));
}

void PAGE_COVERING_OPTION::on_pushButtonSavePatterns_clicked()
{
    const QString folder = askExportFolder();
    if (!folder.isEmpty())
        SaveTestPatterns(folder);
}

bool PAGE_COVERING_OPTION::SaveTestPatterns(const QString& i_Folder)
{
    if (m_Busy)
        return false;
    return writeRequest(Covering::PatternExportRequest(m_Setup, i_Folder), i_Folder,
                        tr("Saving the test patterns..."));
}

bool PAGE_COVERING_OPTION::writeRequest(const ParallelExport::Request& i_Request, const QString& i_Folder,
                                        const QString& i_Title)
{
    const std::optional<ExportReport> report = PageExport::Write(this, m_Busy, i_Request, i_Folder, i_Title);
    if (!report)
        return false;
    emit ExportFinished(*report, i_Folder);
    return report->succeeded();
}
