#pragma once

#include "engine/export/ExportReport.h"
#include "engine/export/ParallelExport.h"
#include "engine/picture/FrameSequence.h"
#include "engine/picture/PictureLoader.h"
#include "engine/video/VideoExport.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

// What both pages do around an export and around a sequence's loading, the
// same way: the folder asked for and remembered, the request run behind the
// progress dialog with the user's input held back and no second run started
// meanwhile, the problems shown in the page's message box, the folder opened
// once something was written.
namespace PageExport {

// The quality slider's label: "Picture quality: 80%".
QString QualityText(int i_Quality);

// The size read-out of a picture, or of a sequence's frames with their count.
QString SizeText(const QSize& i_Size, const FrameSequence* i_Sequence = nullptr);

// Asks for the folder an export of i_Picture's files goes into.
QString AskFolder(QWidget* i_Page, const QString& i_Picture);

// Writes i_Request into i_Folder behind a progress dialog titled i_Title,
// io_Busy set meanwhile; nothing while io_Busy is set already (another run
// is behind its dialog). The report, once written.
std::optional<ExportReport> Write(QWidget* i_Page, bool& io_Busy, const ParallelExport::Request& i_Request,
                                  const QString& i_Folder, const QString& i_Title);

// The same for the video export i_Request: the progress tells the frames
// every output has made, their rate and the time left; the report's warnings
// (what players may not take, frames repeated to keep the rate) are told
// with its problems.
std::optional<ExportReport> WriteVideo(QWidget* i_Page, bool& io_Busy, const VideoExport::Request& i_Request,
                                       const QString& i_Folder, const QString& i_Title);

// Under the progress of a video export: "Frame 120 of 240, 48 frames per
// second, about 3 s left" once i_Done frames of i_Total are made in
// i_Milliseconds.
QString VideoProgressText(int i_Done, int i_Total, qint64 i_Milliseconds);

// The sequence a page loaded last, and the picture it took for its first
// frame. Undo and redo take a page back to a picture, and so to a sequence
// with its first frame; any other picture ends it.
struct LoadedSequence
{
    std::shared_ptr<const FrameSequence> frames;
    qint64 picture = 0; // QImage::cacheKey() of the page's picture for the first frame

    // The frames while the page's picture is i_Picture; null otherwise.
    const FrameSequence* shownWith(const QImage& i_Picture) const;
};

// "Load image sequence...": asks for the folder of a sequence's numbered pictures.
QString AskSequence(QWidget* i_Page);

// The sequence i_Source names, its first frame loaded behind the progress
// dialog (io_Busy set meanwhile) and handed to i_Take as the page takes a
// loaded picture, under the first frame's path; i_Take says whether the page
// took it, and i_Error is then the page's message. Null, after telling the
// user why in the page's message box, where i_Source names no frames or the
// first frame was not taken; nothing while io_Busy is set already.
std::shared_ptr<FrameSequence> OpenSequence(QWidget* i_Page, bool& io_Busy, const QString& i_Source,
                                            const std::function<bool(const QString&, PictureLoader::Result)>& i_Take,
                                            const PictureLoader::PageError& i_Error);

} // namespace PageExport
