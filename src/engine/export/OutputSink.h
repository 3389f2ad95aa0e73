#pragma once

#include "engine/export/ExportError.h"
#include "engine/video/VideoFrame.h"
#include "engine/video/VideoSource.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// How the pixels of an output's frames are laid out as a sink takes them.
// The cut makes 8-bit frames; a sink that passes a source's own planes on
// (a plain crop of a clip) would name its layout here.
enum class PixelFormat {
    Argb32, // QImage::Format_ARGB32, straight alpha
    Rgb32,  // QImage::Format_RGB32
    Grey8,  // QImage::Format_Grayscale8 (blend masks)
};

// What an output's file (or files) will hold, told once before its first frame.
struct SinkFormat
{
    QString name;  // the output's name, without suffix or folder: "wall_0_0"
    QSize size;    // every frame's, in the file's orientation
    PixelFormat pixels = PixelFormat::Argb32;
    std::optional<double> frameRate; // frames per second of a moving source; none for stills and sequences
};

// One frame of an output, as the sink pulls it: a band of rows at a time
// (bands), or, for a still made whole (a mask, a pattern), all at once
// (whole). The pixels are made in the sink's own thread as it asks.
struct OutputFrame
{
    int number = 0; // the source frame's own number (0 for a still)
    QSize size;
    // Rows i_First to i_First + i_Count - 1; a Memory error where they could not be made.
    std::function<ExportError(int i_First, int i_Count, QImage* o_Band)> bands;
    // The whole frame; null where it could not be made.
    std::function<QImage()> whole;
    // A video's decoded frame, whole, for a sink that passes a plain part of
    // it on; null for pictures.
    VideoFrame video;
    // The source's sound read with this frame, in file order; none for pictures.
    std::shared_ptr<const QVector<VideoAudioPacket>> audio;
};

// Where an output's frames go: a file per frame, or one file for all of them.
// A sink is opened once, given every frame of its output in order, then
// either committed, when every output of the export succeeded, or aborted.
// Every file it writes goes through the export's folder (ExportFolder): a
// sink that keeps one file open over all frames takes it from
// ExportFolder::open and commits it in commit(), removes it in abort().
//
// Each sink is used by one thread at a time, but different sinks run at
// once on different threads.
class OutputSink
{
public:
    virtual ~OutputSink() = default;

    virtual ExportError open(const SinkFormat& i_Format) = 0;
    // Takes frame i_Frame; o_Written receives the file that came into place
    // with it, when one did.
    virtual ExportError append(const OutputFrame& i_Frame, QString* o_Written) = 0;
    // After the last frame of an export in which every output succeeded,
    // before any sink is committed: what can still fail (an encoder's last
    // frames, a container's index) is done here, so that commit() only
    // brings the file into place and one output's failure here leaves every
    // other output out of place too.
    virtual ExportError finish() { return ExportError(); }
    // After the last frame of an export in which every output succeeded;
    // o_Written receives the file that came into place, when one did.
    virtual ExportError commit(QString* o_Written) = 0;
    // After a failure or a cancel anywhere in the export: what the sink has
    // not brought into place yet is removed.
    virtual void abort() = 0;
};
