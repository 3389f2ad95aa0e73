#pragma once

#include "engine/video/VideoCodecs.h"
#include "engine/video/VideoError.h"
#include "engine/video/VideoFrame.h"
#include "engine/video/VideoRange.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class QIODevice;
class VideoAudio;
struct VideoAudioPacket;

// How an output is encoded. Every output of an export gets the same settings
// but its own threads.
struct VideoEncoderSettings
{
    VideoCodec codec = VideoCodec::H264;
    int crf = -1;               // -1: the codec's default (where it takes one)
    qint64 bitRate = 0;         // bits per second; 0: quality by crf
    bool constantBitRate = false; // holds bitRate (VBV and HRD), for players that need it
    QString preset;             // empty: the codec's default (where it has presets)
    int gop = 0;                // frames from one keyframe to the next; 0: one second
    bool alpha = false;         // keep the frames' alpha where the codec can carry it
    int threads = 1;            // the encoder's threads (VideoCodecs::EncoderThreads)
    int lookAhead = 0;          // frames x264 and x265 look ahead (VideoCodecs::LookAhead); 0: the preset's

    // Why these settings cannot be used, as a whole sentence, or empty.
    QString problem() const;
    // The keyframe interval at i_Rate.
    int keyframeInterval(const VideoRate& i_Rate) const;
};

// The frames an encoder is given.
struct VideoOutputFormat
{
    QSize size;
    VideoRate rate;
    // -1: 8-bit rows, bands of the output's RGB32 image (ARGB32 where
    // rowsHaveAlpha). Otherwise the AVPixelFormat of the decoded frames
    // handed on without conversion (VideoFrame::cropped), whose colour
    // tags below are copied.
    int sourceFormat = -1;
    bool rowsHaveAlpha = false;
    int matrix = 2;    // AVColorSpace, AVCOL_SPC_UNSPECIFIED
    int range = 0;     // AVColorRange
    int primaries = 2; // AVColorPrimaries
    int transfer = 2;  // AVColorTransferCharacteristic
    QString timecode;  // of the first frame given ("hh:mm:ss:ff"), copied into the file

    // Rows of i_Size with or without alpha.
    static VideoOutputFormat Rows(const QSize& i_Size, const VideoRate& i_Rate, bool i_Alpha);
    // Frames handed on as i_Part is (a VideoFrame::cropped part), with its
    // format and colour tags.
    static VideoOutputFormat PassedOn(const VideoFrame& i_Part, const VideoRate& i_Rate);
    // The timecode i_Frames frames after i_Timecode at i_Rate (the first
    // frame of a range that does not start at the clip's first), or an
    // empty string where i_Timecode is not one.
    static QString TimecodeAfter(const QString& i_Timecode, const VideoRate& i_Rate, qint64 i_Frames);
};

// Writes one output video: frames in, a container out, through a seekable
// device the caller owns (the export's folder writer names, renames and
// removes the file). open, then every frame (as bands of rows or as a
// passed-on frame) and audio packet, then commit, or abort. Every call
// after a failure fails; error() says why.
class VideoEncoder
{
public:
    // i_FileName names the output in messages.
    explicit VideoEncoder(const QString& i_FileName);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    bool open(QIODevice* io_Device, const VideoEncoderSettings& i_Settings, const VideoOutputFormat& i_Format,
              const VideoAudio* i_Audio = nullptr);
    // Instead of open: a file of the audio alone (VideoAudio::Mode::File),
    // in the container i_Audio chose; then appendAudio, commit or abort.
    bool openAudioFile(QIODevice* io_Device, const VideoAudio* i_Audio);
    // The next rows of the frame being made, top to bottom: a band as wide
    // as the output, in RGB32, ARGB32 or ARGB32_Premultiplied. The frame is
    // encoded once its last row is in.
    bool appendRows(const QImage& i_Band);
    // A whole frame of the output's size in VideoOutputFormat::sourceFormat.
    bool appendFrame(const VideoFrame& i_Frame);
    // A packet of the audio given to open, in the order VideoAudio gives them.
    bool appendAudio(const VideoAudioPacket& i_Packet);
    // Drains the encoder and writes the container's index. False when a
    // frame is incomplete or anything failed.
    bool commit();
    // Drops the output; the device holds no usable file.
    void abort();

    const VideoError& error() const;
    // About players' limits the file passes (rate, level); after commit
    // with the rate the file reached.
    QStringList warnings() const;
    qint64 framesWritten() const;
    QString pixelFormat() const; // of the file's frames, FFmpeg's name
    const char* extension() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};
