#pragma once

#include "engine/export/FrameSource.h"
#include "engine/video/VideoAudio.h"
#include "engine/video/VideoRange.h"
#include "engine/video/VideoSource.h"

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class VideoFrameConverter;

// The frames of a range of a video, as an export takes them: decoded once,
// in order, a few ahead of the export (the source's look-ahead beside the
// frames the export holds), each made the still path's 8-bit picture only
// where an output cuts it, in the thread that asks for it, so that several
// frames are converted at once. The sound read with each frame comes with it,
// converted once for every output. Frames must be asked for in order; any
// number of threads may wait for theirs.
class VideoFrameSource : public FrameSource
{
public:
    struct Options
    {
        VideoRange range;      // within the video's frames
        bool pictures = true;  // make each frame's picture (some output cuts it)
        int lookAhead = 2;     // frames decoded beyond those the export holds
        std::shared_ptr<VideoAudio> audio; // the sound to read beside the frames; none: no sound
        // The export keeps the frames written before a failure (PNG files),
        // or keeps nothing unless every frame was written (clips).
        bool framesKept = false;
    };

    // i_Source: opened, not started. i_Path names it in messages.
    VideoFrameSource(std::unique_ptr<VideoSource> i_Source, const QString& i_Path, const Options& i_Options);
    ~VideoFrameSource() override;

    int count() const override { return m_Count; }
    int number(int i_Index) const override { return int(m_Options.range.first) + i_Index; }
    QString path(int) const override { return m_Path; }
    QString sourcePath() const override { return m_Path; }
    QSize size() const override { return m_Size; }
    bool sequence() const override { return true; }
    std::optional<double> frameRate() const override;
    QImage decode(int i_Index, ExportError* o_Error) const override;
    SourceFrame decodeFrame(int i_Index, ExportError* o_Error) const override;
    qint64 frameBytes() const override;
    int framesWorthHolding() const override;
    QString stoppedText(const ExportError& i_Error) const override;

    const VideoProbe& probe() const { return m_Probe; }
    // Whether frames are made pictures; before the first frame is taken.
    void setPictures(bool i_Pictures) { m_Options.pictures = i_Pictures; }
    // Made constant at the nominal rate so far, in the range: frames shown
    // twice or more, frames left out.
    qint64 repeatedFrames() const;
    qint64 droppedFrames() const;

private:
    SourceFrame take(int i_Index, bool i_Picture, ExportError* o_Error) const;
    bool takeAudio(int i_Index, bool i_Last, SourceFrame* io_Frame, ExportError* o_Error) const;
    ExportError failure(int i_Index, const QString& i_Reason) const;

    std::unique_ptr<VideoSource> m_Source;
    QString m_Path;
    Options m_Options;
    VideoProbe m_Probe;
    QSize m_Size;
    int m_Count = 0;

    mutable std::mutex m_Mutex;
    mutable std::condition_variable m_Turn;
    mutable bool m_Started = false;
    mutable int m_Next = 0;          // the frame to be taken next
    mutable ExportError m_Failure;   // once set, every later frame fails with it
    mutable VideoFrame m_Last;       // the last frame taken, repeated where the stream ends early
    mutable qint64 m_Padded = 0;     // frames repeated to make up the count
    mutable std::vector<std::unique_ptr<VideoFrameConverter>> m_Converters; // idle ones
};
