#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

// The codecs outputs are written in, with what each needs and allows.
enum class VideoCodec { H264, Hevc, ProRes, ProRes4444, Hap, HapQ, HapAlpha, Ffv1 };

struct VideoCodecInfo
{
    VideoCodec codec;
    const char* name;      // as the user names it: "h264", "prores4444", ...
    const char* encoder;   // FFmpeg's encoder
    const char* container; // FFmpeg's muxer
    const char* extension; // of the files, without the dot
    // An output's width and height must be multiples of these (chroma
    // subsampling, or HAP's 4 x 4 texture blocks).
    int widthMultiple;
    int heightMultiple;
    bool quality;  // takes --crf
    bool bitRate;  // takes --bitrate and --cbr
    bool presets;  // takes --preset
    bool alpha;    // can carry an alpha channel
    int defaultCrf;            // where quality is taken
    const char* defaultPreset; // where presets are taken
    // Where players' limits lie: a warning above this rate (bits per second;
    // 0: none) or H.264/HEVC level (times 10; 0: none).
    qint64 playerBitRate;
    int playerLevel;
};

namespace VideoCodecs {

const QVector<VideoCodecInfo>& All();
const VideoCodecInfo& Info(VideoCodec i_Codec);
// The codec named i_Name ("h264", ...), or false.
bool FromName(const QString& i_Name, VideoCodec* o_Codec);
// Whether this FFmpeg has the codec's encoder (and, for HAP, its compressor).
bool IsAvailable(VideoCodec i_Codec);
// The codecs that can be offered, in the order of All().
QVector<VideoCodec> Available();
QStringList AvailableNames();
// Why i_Codec cannot be written here: this FFmpeg lacks its encoder (or,
// for HAP, its compressor). A whole sentence naming the codecs it has.
QString MissingText(VideoCodec i_Codec);

// Why an output i_OutputName of i_Size cannot be written with i_Codec, as a
// whole sentence naming the codecs (among those available) that take it, or
// an empty string.
QString SizeProblem(VideoCodec i_Codec, const QString& i_OutputName, const QSize& i_Size);

// The presets of a codec that has them, from fastest to slowest.
QStringList Presets(VideoCodec i_Codec);

// Threads for each of i_Outputs encoders of i_Codec running at once on
// i_Cores cores, at least one each: together about one per core, or two for
// x264 and x265, whose frame threads wait on each other and on their
// look-ahead for about half of the time.
int EncoderThreads(VideoCodec i_Codec, int i_Outputs, int i_Cores);

// The frames each of i_Outputs x264 or x265 encoders may look ahead when
// their largest frame is i_Size: every encoder holds a few copies of each
// frame it looks ahead, so that many outputs together stay within a bound;
// 0 (the preset's own) where they do anyway, and for the other codecs.
int LookAhead(VideoCodec i_Codec, int i_Outputs, const QSize& i_Size);

// The H.264 or HEVC level (times 10: 51 is 5.1) that frames of i_Size at
// i_FramesPerSecond need, or 0 for the other codecs.
int RequiredLevel(VideoCodec i_Codec, const QSize& i_Size, double i_FramesPerSecond);

} // namespace VideoCodecs
