#pragma once

#include "engine/video/VideoError.h"
#include "engine/video/VideoFrame.h"
#include "engine/video/VideoRange.h"

#include <QSize>
#include <QString>
#include <QVector>

#include <memory>

struct AVPacket;
struct AVCodecParameters;

// An audio stream of a video file.
struct VideoAudioStream
{
    int index = -1; // the stream's number in the file
    QString codec;  // FFmpeg's name: "aac", "pcm_s24le", ...
    int channels = 0;
    int sampleRate = 0;
    QString language; // the stream's tag, often empty
};

// What a video file says about itself before it is decoded whole.
struct VideoProbe
{
    QString format; // the container, FFmpeg's name ("mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm")
    QString codec;  // the video's codec ("h264", "prores", "ffv1", ...)
    QSize size;
    VideoRate rate;         // nominal; a variable-rate stream is made constant at it
    bool variableRate = false;
    qint64 frameCount = 0;  // at the constant rate: declared by the file or taken from its duration
    bool frameCountDeclared = false; // the file lists its frames (so a shorter stream is cut short)
    double duration = 0.0;  // seconds
    QString pixelFormat;    // FFmpeg's name of the decoded frames' format ("yuv420p10le")
    int bitDepth = 8;       // bits per component of the decoded frames
    bool alpha = false;
    // Colour tags as FFmpeg names them; "unknown" where the file says nothing.
    QString matrix;
    QString range;
    QString primaries;
    QString transfer;
    QString timecode; // of the first frame, "hh:mm:ss:ff" (";" before the frames when drop-frame), or empty
    QVector<VideoAudioStream> audio;
};

// The bytes of one decoded frame of a video so probed.
qint64 DecodedFrameBytes(const VideoProbe& i_Probe);
// The decoding threads whose frames fit in a bound for a video so probed:
// 0 (FFmpeg's own count, one per core) for any video of common sizes, fewer
// for very large frames.
int DecoderThreads(const VideoProbe& i_Probe);

// An audio packet of the source, its times relative to the first frame
// taken (in the stream's time base).
struct VideoAudioPacket
{
    int stream = -1; // index into VideoProbe::audio
    std::shared_ptr<AVPacket> packet;
};

// A video file opened for reading, with the same care as a picture: only
// regular files, the size checked before anything is decoded, a reason for
// every refusal. Frames are decoded once, in order, on the codec's threads,
// a few ahead of the caller in a thread of their own; a variable-rate stream
// is made constant at its nominal rate by repeating or dropping frames.
class VideoSource
{
public:
    enum class Problem {
        None,
        Missing,       // no such file
        NotAFile,      // a directory, pipe, device, ...
        Unreadable,    // cannot be opened
        NotAVideo,     // no reader recognises it
        NoVideoStream, // a media file without a video stream (sound only)
        Undecodable,   // a codec FFmpeg cannot decode
        TooLarge,      // frames of more pixels than the program holds
        NoFrames,      // a video stream without a frame
        CutShort,      // ends before the frames it declares, or a read failed
        SizeChanged,   // a frame of another size or format than the first
        Damaged,       // a frame that cannot be decoded
        NoMemory,      // a frame's picture could not be had
    };

    ~VideoSource();
    VideoSource(const VideoSource&) = delete;
    VideoSource& operator=(const VideoSource&) = delete;

    // Opens i_FileName and decodes its first frame. i_DecoderThreads: the
    // codec's threads (0: as many as FFmpeg chooses for the cores). Null,
    // with o_Error and o_Problem set, when the file is refused.
    static std::unique_ptr<VideoSource> Open(const QString& i_FileName, VideoError* o_Error,
                                             Problem* o_Problem = nullptr, int i_DecoderThreads = 0);

    const VideoProbe& probe() const;
    // The codec parameters of audio stream i_Stream (an index into
    // probe().audio) and its time base, for writing it elsewhere.
    const AVCodecParameters* audioParameters(int i_Stream) const;
    void audioTimeBase(int i_Stream, int* o_Numerator, int* o_Denominator) const;

    // Starts decoding the frames of i_Range, holding at most i_LookAhead
    // decoded frames beyond the one the caller has; with i_Audio, the audio
    // packets of that time are collected too. With i_PictureThreads above
    // 0, every frame is also made its 8-bit picture (VideoFrame::picture)
    // ahead of the caller, on that many threads, so that the conversion
    // overlaps the caller's work on the frame before. Once per source.
    void start(const VideoRange& i_Range, int i_LookAhead = 2, bool i_Audio = false, int i_PictureThreads = 0);
    // The next frame, numbered from i_Range.first; blocks while it is being
    // decoded. False at the end: error() is set when the stream ended badly
    // (and then nothing after the frames given is to be trusted).
    bool next(VideoFrame* o_Frame);
    // The audio packets collected since the last call, in file order.
    QVector<VideoAudioPacket> takeAudio();
    // Stops decoding early; next() returns false from then on.
    void stop();

    Problem problem() const;
    const VideoError& error() const;
    // Made constant so far: frames shown twice or more, frames left out.
    qint64 repeatedFrames() const;
    qint64 droppedFrames() const;
    // Frames decoded ahead of the caller, at most the look-ahead.
    int queuedFrames() const;

private:
    VideoSource();
    struct Data;
    std::unique_ptr<Data> d;
};
