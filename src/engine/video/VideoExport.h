#pragma once

#include "engine/canvas/CanvasSetup.h"
#include "engine/covering/CoveringSetup.h"
#include "engine/export/ExportReport.h"
#include "engine/export/ParallelExport.h"
#include "engine/shared/ProgressToken.h"
#include "engine/video/VideoError.h"
#include "engine/video/VideoRange.h"
#include "engine/video/VideoSettings.h"

#include <QString>

#include <memory>

// The export of a video with a page's set-up, for the window and
// slicora-export alike: every frame of a range cut as the still export cuts
// it (or, where an output is a plain part of the frame, that part passed on
// in the video's own pixel format and depth), one file per output, all with
// the same frames, timestamps and keyframes; or, with PNG files, a folder of
// frames per output as a sequence's. The files of a clip come into place
// together once every output is whole, or none does.
namespace VideoExport {

// Made once from the set-up, the video, the settings and the range, before
// anything is written; exported once.
struct Request
{
    // What the frame driver writes. Its refusals say why nothing will be
    // written (the settings, the video, the range, an output of a size the
    // codec does not take), and then it holds no cut.
    ParallelExport::Request files;
    // Set when the video itself could not be read (its refusal says so too).
    VideoError sourceError;
    VideoProbe probe;  // the video's, once it was read
    int frames = 0;    // every output's
    int outputs = 0;   // the outputs the frames go to, blend masks aside
    struct Work;
    std::shared_ptr<Work> work;

    // Whether Export will write anything.
    bool writes() const { return files.cut && files.frames && files.refusals.isEmpty(); }
};

// The export of the frames i_Range of the video i_Video with the covering
// set-up i_Setup (as read with a frame of that video as its picture) into
// i_Folder. i_FileSuffix, where given, goes before each clip's extension:
// the clips are pieces of a longer export, to be joined.
Request CoveringRequest(const Covering::Setup& i_Setup, const QString& i_Video, const VideoSettings& i_Settings,
                        const VideoRange& i_Range, const QString& i_Folder, const QString& i_FileSuffix = QString());
// The same with the canvas set-up.
Request CanvasRequest(const Canvas::Setup& i_Setup, const QString& i_Video, const VideoSettings& i_Settings,
                      const VideoRange& i_Range, const QString& i_Folder, const QString& i_FileSuffix = QString());

// Writes i_Request, blocking the calling thread: io_Progress counts each
// output's frames (ParallelExport::FileCount(i_Request.files) in all, see
// FramesDone) and stops the export once its cancel is set, leaving no clip
// at its name. Its warnings say what players may not take and which frames
// were repeated or left out to keep the rate.
ExportReport Export(const Request& i_Request, ProgressToken* io_Progress = nullptr);

// The frames every output has made, from the progress's count.
int FramesDone(const Request& i_Request, const ProgressToken& i_Progress);

} // namespace VideoExport
