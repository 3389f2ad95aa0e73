// Writing the output images as PNG files.
#include "pages/covering/PageCoveringOption.h"
#include "engine/covering/CoveringPatterns.h"
#include "widgets/PageExport.h"
#include "widgets/VideoFrames.h"

// Turns the buttons of the page into files on disk: output images, a video or test patterns. Each
// button's slot asks for a folder, an empty answer ending it there, and the matching save method
// then builds a request and passes it to PageExport. Those save methods refuse to start while
// m_Busy is set and emit ExportFinished when a report comes back. Images and video use the set-up
// in m_Refreshed where there is one, with the prefix and quality of m_Setup, so later edits to the
// grid do not reach the files; test patterns are made from m_Setup as it stands.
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
    // A copy, so the prefix and quality put in below leave the record of the Refresh as it was.
    Covering::Setup setup = m_Refreshed->setup;
    setup.prefix = m_Setup.prefix;
    setup.quality = m_Setup.quality;
    // A sequence loaded since: its frames, the first of which was refreshed.
    const bool sequence = m_Sequence.shownWith(m_Refreshed->picture) != nullptr;
    ParallelExport::Request request = sequence ? Covering::ExportRequest(setup, m_Sequence.frames, i_Folder)
                                               : Covering::ExportRequest(setup, m_Refreshed->picture, i_Folder);
    if (request.cut) {
        // The callback holds its own shared pointer to the cut, so the cut lives as long as the
        // callback does. The rows come from the refreshed set-up, since planIndex counts within
        // that grid and m_Setup may hold another by now. The page is held as a plain pointer, so
        // it must outlive the request.
        const std::shared_ptr<const Cut> cut = request.cut;
        const int rows = setup.rows;
        request.outputStarts = [this, cut, rows](int i_Output) {
            // i_Output is a place in the cut's own list, so it is translated first. The plan
            // counts down the columns: with 3 rows, planIndex 7 gives column 7 / 3 = 2 and row 7 %
            // 3 = 1.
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
    // Exports without looking at m_Busy and emits nothing itself: the outcome reaches the caller
    // as the returned report.
    return ParallelExport::Export(exportRequest(i_Folder), io_Progress);
}

bool PAGE_COVERING_OPTION::SaveOutputImages(const QString& i_Folder)
{
    if (m_Busy)
        return false;
    return writeRequest(exportRequest(i_Folder), i_Folder, tr("Saving the output images..."));
}

const PageVideo::Shown::Entry* PAGE_COVERING_OPTION::refreshedVideo() const
{
    // Looks the clip up by the refreshed picture, not by the one shown now, so it is null before a
    // Refresh and for a picture that m_Frames does not find.
    return m_Refreshed ? m_Frames->find(m_Refreshed->picture) : nullptr;
}

bool PAGE_COVERING_OPTION::CanExportVideo() const
{
    // The answer is the button's state, so enableVideoExport has to run again after pushButtonSave
    // or the refreshed picture changes.
    return pushButtonExportVideo->isEnabled();
}

// Where the images of the last Refresh could be written, and they are of a
// frame of a clip.
void PAGE_COVERING_OPTION::enableVideoExport()
{
    pushButtonExportVideo->setEnabled(pushButtonSave->isEnabled() && refreshedVideo());
}

void PAGE_COVERING_OPTION::SetVideoSettings(const VideoSettings& i_Settings)
{
    if (i_Settings == m_VideoSettings)
        return;
    m_VideoSettings = i_Settings;
    emit SetupChanged();
}

SourceMembers::Members PAGE_COVERING_OPTION::GetSourceMembers() const
{
    return PageVideo::Members(ShownVideo() != nullptr, m_Sequence.shownWith(m_SourceImage), m_VideoSettings);
}

std::optional<VideoSettings> PAGE_COVERING_OPTION::askVideoSettings()
{
    const PageVideo::Shown::Entry* video = refreshedVideo();
    return PageVideo::AskSettings(this, m_VideoSettings, video ? video->clip.get() : nullptr);
}

void PAGE_COVERING_OPTION::on_pushButtonExportVideo_clicked()
{
    ExportVideo();
}

void PAGE_COVERING_OPTION::ExportVideo()
{
    if (m_Busy || !CanExportVideo())
        return;
    const std::optional<VideoSettings> settings = askVideoSettings();
    if (!settings)
        return;
    // Stored before the folder is asked for, because videoRequest reads m_VideoSettings; the
    // settings therefore stay even if the folder choice is given up.
    SetVideoSettings(*settings);
    const QString folder = askExportFolder();
    if (!folder.isEmpty())
        SaveVideo(folder);
}

// The clip of the last Refresh with its set-up, named and compressed as the
// page says now, as the images are.
VideoExport::Request PAGE_COVERING_OPTION::videoRequest(const QString& i_Folder) const
{
    const PageVideo::Shown::Entry* video = refreshedVideo();
    Covering::Setup setup = m_Refreshed ? m_Refreshed->setup : m_Setup;
    setup.prefix = m_Setup.prefix;
    setup.quality = m_Setup.quality;
    VideoExport::Request request = VideoExport::CoveringRequest(setup, video ? video->clip->path : m_Setup.picturePath,
                                                                m_VideoSettings, VideoRange(), i_Folder);
    if (request.files.cut) {
        const std::shared_ptr<const Cut> cut = request.files.cut;
        const int rows = setup.rows;
        request.files.outputStarts = [this, cut, rows](int i_Output) {
            const int output = cut->outputs().at(i_Output).planIndex;
            exportStarts(output / rows, output % rows);
        };
    }
    return request;
}

ExportReport PAGE_COVERING_OPTION::ExportVideoFiles(const QString& i_Folder, ProgressToken* io_Progress) const
{
    return VideoExport::Export(videoRequest(i_Folder), io_Progress);
}

bool PAGE_COVERING_OPTION::SaveVideo(const QString& i_Folder)
{
    if (m_Busy)
        return false;
    const std::optional<ExportReport> report =
        PageExport::WriteVideo(this, m_Busy, videoRequest(i_Folder), i_Folder, tr("Exporting the video..."));
    if (!report)
        return false;
    emit ExportFinished(*report, i_Folder);
    return report->succeeded();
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
    // No report means no signal. The report of a failed export is still emitted, and the caller
    // learns of the failure from the return value.
    if (!report)
        return false;
    emit ExportFinished(*report, i_Folder);
    return report->succeeded();
}
