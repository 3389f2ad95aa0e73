// The canvas page's export: the engine's request, behind the progress dialog.
#include "pages/canvas/PageCanvasOption.h"

#include "engine/canvas/CanvasOutputImages.h"
#include "engine/canvas/CanvasPatterns.h"
#include "engine/canvas/CanvasPlan.h"
#include "widgets/PageExport.h"

// Turns the page's set-up and its picture, sequence or clip into export requests and hands them to
// the engine. The quality slider writes into that set-up, from which the requests are built. The
// Prepare methods attach the ExportStarts() hook; the Export methods then run the request without
// a dialog. The Save methods go through PageExport with m_Busy, emit ExportFinished() when a
// report comes back and return whether it succeeded. Slots that ask for a folder stop when the
// answer is empty.
void PAGE_CANVAS_OPTION::on_horizontalSliderQuality_valueChanged(int value)
{
    m_Setup.quality = value;
    labelQuality->setText(PageExport::QualityText(value));
    NoteSetupChange();
}

QString PAGE_CANVAS_OPTION::AskOutputFolder()
{
    return PageExport::AskFolder(this, m_Setup.picturePath);
}

// Reads the button itself, so the rule for when saving is possible stays in UpdateButtonsState().
bool PAGE_CANVAS_OPTION::CanSaveImages() const
{
    return pushButtonSave->isEnabled();
}

void PAGE_CANVAS_OPTION::on_pushButtonSave_clicked()
{
    SaveImages();
}

void PAGE_CANVAS_OPTION::SaveImages()
{
    const QString folder = AskOutputFolder();
    if (folder.isEmpty())
        return;
    SaveOutputImages(folder);
}

void PAGE_CANVAS_OPTION::ExportStarts() const
{
}

ParallelExport::Request PAGE_CANVAS_OPTION::PrepareExport(const QString& i_Folder) const
{
    // Null once another picture has replaced the sequence's first frame; the export then writes
    // the single picture, although m_Sequence still holds the frames.
    const bool sequence = m_Sequence.shownWith(m_Picture) != nullptr;
    ParallelExport::Request request = sequence ? Canvas::ExportRequest(m_Setup, m_Sequence.frames, i_Folder)
                                               : Canvas::ExportRequest(m_Setup, m_Picture, i_Folder);
    // The lambda holds the page's pointer, so the page must outlive the running export.
    request.outputStarts = [this](int) { ExportStarts(); };
    return request;
}

Manifest::Document PAGE_CANVAS_OPTION::ExportManifest(const CanvasExport::OutputFilePlan& i_Plan) const
{
    return Canvas::ExportManifest(m_Setup, m_Picture.size(), i_Plan);
}

ExportReport PAGE_CANVAS_OPTION::ExportOutputImages(const QString& i_Folder, ProgressToken* io_Progress) const
{
    return ParallelExport::Export(PrepareExport(i_Folder), io_Progress);
}

bool PAGE_CANVAS_OPTION::SaveOutputImages(const QString& i_Folder)
{
    return WriteRequest(PrepareExport(i_Folder), i_Folder, tr("Saving the output images..."));
}

bool PAGE_CANVAS_OPTION::CanExportVideo() const
{
    return pushButtonExportVideo->isEnabled();
}

// Reads the save button's state, so it has to run after that button was set, as
// UpdateButtonsState() does.
void PAGE_CANVAS_OPTION::EnableVideoExport()
{
    pushButtonExportVideo->setEnabled(pushButtonSave->isEnabled() && ShownVideo());
}

void PAGE_CANVAS_OPTION::SetVideoSettings(const VideoSettings& i_Settings)
{
    if (i_Settings == m_VideoSettings)
        return;
    m_VideoSettings = i_Settings;
    // Emitted directly because the video settings lie outside m_Setup, where NoteSetupChange()
    // would see no difference.
    emit SetupChanged();
}

SourceMembers::Members PAGE_CANVAS_OPTION::GetSourceMembers() const
{
    return PageVideo::Members(ShownVideo() != nullptr, m_Sequence.shownWith(m_Picture), m_VideoSettings);
}

std::optional<VideoSettings> PAGE_CANVAS_OPTION::AskVideoSettings()
{
    const PageVideo::Shown::Entry* video = ShownVideo();
    return PageVideo::AskSettings(this, m_VideoSettings, video ? video->clip.get() : nullptr);
}

void PAGE_CANVAS_OPTION::on_pushButtonExportVideo_clicked()
{
    ExportVideo();
}

void PAGE_CANVAS_OPTION::ExportVideo()
{
    // This slot is public and can be called without the button, so it checks the conditions
    // itself.
    if (m_Busy || !CanExportVideo())
        return;
    const std::optional<VideoSettings> settings = AskVideoSettings();
    if (!settings)
        return;
    // Kept before the folder is asked for, so the chosen settings stay even when the folder dialog
    // is cancelled.
    SetVideoSettings(*settings);
    const QString folder = AskOutputFolder();
    if (!folder.isEmpty())
        SaveVideo(folder);
}

VideoExport::Request PAGE_CANVAS_OPTION::PrepareVideoExport(const QString& i_Folder) const
{
    const PageVideo::Shown::Entry* video = ShownVideo();
    // Without a clip shown the request falls back to the set-up's picture path, so no null entry
    // is read.
    VideoExport::Request request = VideoExport::CanvasRequest(m_Setup, video ? video->clip->path : m_Setup.picturePath,
                                                              m_VideoSettings, VideoRange(), i_Folder);
    request.files.outputStarts = [this](int) { ExportStarts(); };
    return request;
}

ExportReport PAGE_CANVAS_OPTION::ExportVideoFiles(const QString& i_Folder, ProgressToken* io_Progress) const
{
    return VideoExport::Export(PrepareVideoExport(i_Folder), io_Progress);
}

bool PAGE_CANVAS_OPTION::SaveVideo(const QString& i_Folder)
{
    const std::optional<ExportReport> report =
        PageExport::WriteVideo(this, m_Busy, PrepareVideoExport(i_Folder), i_Folder, tr("Exporting the video..."));
    // No report means there is no result to announce: the caller gets false and ExportFinished()
    // is not emitted.
    if (!report)
        return false;
    emit ExportFinished(*report, i_Folder);
    return report->succeeded();
}

void PAGE_CANVAS_OPTION::on_pushButtonSavePatterns_clicked()
{
    const QString folder = AskOutputFolder();
    if (!folder.isEmpty())
        SaveTestPatterns(folder);
}

// Builds its request from the set-up alone, without the picture and without the ExportStarts()
// hook.
bool PAGE_CANVAS_OPTION::SaveTestPatterns(const QString& i_Folder)
{
    return WriteRequest(Canvas::PatternExportRequest(m_Setup, i_Folder), i_Folder, tr("Saving the test patterns..."));
}

// The shared end of the image and test pattern exports; m_Busy goes along so that a second export
// cannot start from the progress dialog's event loop.
bool PAGE_CANVAS_OPTION::WriteRequest(const ParallelExport::Request& i_Request, const QString& i_Folder,
                                      const QString& i_Title)
{
    const std::optional<ExportReport> report = PageExport::Write(this, m_Busy, i_Request, i_Folder, i_Title);
    if (!report)
        return false;
    emit ExportFinished(*report, i_Folder);
    return report->succeeded();
}
