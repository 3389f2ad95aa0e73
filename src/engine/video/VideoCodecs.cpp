#include "engine/video/VideoCodecs.h"

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace VideoCodecs {

namespace {

const QStringList& x26xPresets()
{
    static const QStringList presets{QStringLiteral("ultrafast"), QStringLiteral("superfast"),
                                     QStringLiteral("veryfast"),  QStringLiteral("faster"),
                                     QStringLiteral("fast"),      QStringLiteral("medium"),
                                     QStringLiteral("slow"),      QStringLiteral("slower"),
                                     QStringLiteral("veryslow")};
    return presets;
}

// Whether the HAP encoder can compress its chunks with Snappy (without it,
// FFmpeg's HAP files are several times larger than players expect).
bool hapHasSnappy()
{
    const AVCodec* codec = avcodec_find_encoder_by_name("hap");
    if (!codec || !codec->priv_class)
        return false;
    const AVOption* option = av_opt_find2(const_cast<AVClass**>(&codec->priv_class), "snappy", "compressor", 0, AV_OPT_SEARCH_FAKE_OBJ, nullptr);
    return option != nullptr;
}

// What the look-ahead of all encoders together may hold, as frames of the
// file's format (each encoder keeps about three times that).
constexpr qint64 kLookAheadBytes = qint64(512) << 20;

struct Level
{
    int level;
    qint64 frame;  // H.264: macroblocks of a frame; HEVC: luma samples of a picture
    qint64 second; // per second of the same
};

} // namespace

const QVector<VideoCodecInfo>& All()
{
    // Rates and levels players are commonly built for: H.264 at level 5.1
    // and about 25 Mbit/s, HEVC at level 5.1 and about 80 Mbit/s.
    static const QVector<VideoCodecInfo> codecs{
        {VideoCodec::H264, "h264", "libx264", "mp4", "mp4", 2, 2, true, true, true, false, 18, "medium", 25000000, 51},
        {VideoCodec::Hevc, "hevc", "libx265", "mp4", "mp4", 2, 2, true, true, true, false, 20, "fast", 80000000, 51},
        {VideoCodec::ProRes, "prores", "prores_ks", "mov", "mov", 2, 1, false, false, false, false, 0, "", 0, 0},
        {VideoCodec::ProRes4444, "prores4444", "prores_ks", "mov", "mov", 1, 1, false, false, false, true, 0, "", 0, 0},
        {VideoCodec::Hap, "hap", "hap", "mov", "mov", 4, 4, false, false, false, false, 0, "", 0, 0},
        {VideoCodec::HapQ, "hapq", "hap", "mov", "mov", 4, 4, false, false, false, false, 0, "", 0, 0},
        {VideoCodec::HapAlpha, "hapalpha", "hap", "mov", "mov", 4, 4, false, false, false, true, 0, "", 0, 0},
        {VideoCodec::Ffv1, "ffv1", "ffv1", "matroska", "mkv", 1, 1, false, false, false, true, 0, "", 0, 0},
    };
    return codecs;
}

const VideoCodecInfo& Info(VideoCodec i_Codec)
{
    for (const VideoCodecInfo& info : All())
        if (info.codec == i_Codec)
            return info;
    return All().first();
}

bool FromName(const QString& i_Name, VideoCodec* o_Codec)
{
    for (const VideoCodecInfo& info : All()) {
        if (i_Name == QLatin1String(info.name)) {
            *o_Codec = info.codec;
            return true;
        }
    }
    return false;
}

bool IsAvailable(VideoCodec i_Codec)
{
    const VideoCodecInfo& info = Info(i_Codec);
    if (!avcodec_find_encoder_by_name(info.encoder) || !av_guess_format(info.container, nullptr, nullptr))
        return false;
    if (QByteArray(info.encoder) == "hap")
        return hapHasSnappy();
    return true;
}

QVector<VideoCodec> Available()
{
    QVector<VideoCodec> codecs;
    for (const VideoCodecInfo& info : All())
        if (IsAvailable(info.codec))
            codecs.append(info.codec);
    return codecs;
}

QStringList AvailableNames()
{
    QStringList names;
    for (VideoCodec codec : Available())
        names.append(QLatin1String(Info(codec).name));
    return names;
}

QString MissingText(VideoCodec i_Codec)
{
    const VideoCodecInfo& info = Info(i_Codec);
    return QStringLiteral("This FFmpeg has no %1 encoder (%2); the codecs it has: %3.")
        .arg(QLatin1String(info.name), QLatin1String(info.encoder), AvailableNames().join(QStringLiteral(", ")));
}

QString SizeProblem(VideoCodec i_Codec, const QString& i_OutputName, const QSize& i_Size)
{
    const VideoCodecInfo& info = Info(i_Codec);
    if (i_Size.width() % info.widthMultiple == 0 && i_Size.height() % info.heightMultiple == 0)
        return QString();
    QStringList taking;
    for (VideoCodec codec : Available()) {
        const VideoCodecInfo& other = Info(codec);
        if (i_Size.width() % other.widthMultiple == 0 && i_Size.height() % other.heightMultiple == 0)
            taking.append(QLatin1String(other.name));
    }
    const QString need = info.widthMultiple == info.heightMultiple
        ? QStringLiteral("a width and height that are multiples of %1").arg(info.widthMultiple)
        : info.heightMultiple == 1 ? QStringLiteral("an even width")
                                   : QStringLiteral("a width that is a multiple of %1 and a height that is a "
                                                    "multiple of %2")
                                         .arg(info.widthMultiple)
                                         .arg(info.heightMultiple);
    const QString sentence = QStringLiteral("The output %1 is %2 x %3 pixels, but %4 needs %5.")
                                 .arg(i_OutputName)
                                 .arg(i_Size.width())
                                 .arg(i_Size.height())
                                 .arg(QLatin1String(info.name), need);
    if (taking.isEmpty())
        return sentence;
    return sentence + QStringLiteral(" Codecs that take this size: %1.").arg(taking.join(QStringLiteral(", ")));
}

QStringList Presets(VideoCodec i_Codec)
{
    return Info(i_Codec).presets ? x26xPresets() : QStringList();
}

int EncoderThreads(VideoCodec i_Codec, int i_Outputs, int i_Cores)
{
    // x264 and x265 wait on their own look-ahead and frame threads; a HAP
    // encoder leaves its slice threads idle while it converts, compresses
    // with Snappy and writes, so several outputs' threads share the cores
    // (one alone gains nothing from more threads than cores).
    const bool hap = i_Codec == VideoCodec::Hap || i_Codec == VideoCodec::HapQ || i_Codec == VideoCodec::HapAlpha;
    const int perCore = i_Codec == VideoCodec::H264 || i_Codec == VideoCodec::Hevc ? 2 : hap ? 3 : 1;
    if (i_Outputs <= 0)
        return qMax(1, i_Cores * perCore);
    const int threads = qMax(1, int(std::lround(double(i_Cores) * perCore / i_Outputs)));
    return hap ? qMin(threads, qMax(1, i_Cores)) : threads;
}

int LookAhead(VideoCodec i_Codec, int i_Outputs, const QSize& i_Size)
{
    if ((i_Codec != VideoCodec::H264 && i_Codec != VideoCodec::Hevc) || i_Outputs <= 0 || i_Size.isEmpty())
        return 0;
    // The slowest preset looks 60 frames ahead; the fewest worth having is
    // x264's and x265's own floor for their B-frame decisions.
    constexpr int kPresetMost = 60;
    constexpr int kFewest = 4;
    const qint64 frame = qint64(i_Size.width()) * i_Size.height() * 3 / 2;
    const qint64 fitting = kLookAheadBytes / (qint64(i_Outputs) * qMax<qint64>(1, frame));
    return fitting >= kPresetMost ? 0 : int(qMax<qint64>(kFewest, fitting));
}

int RequiredLevel(VideoCodec i_Codec, const QSize& i_Size, double i_FramesPerSecond)
{
    // H.264 table A-1 (macroblocks) and HEVC table A.8 (luma samples).
    static const QVector<Level> h264{{10, 99, 1485},        {11, 396, 3000},        {12, 396, 6000},
                                     {13, 396, 11880},      {20, 396, 11880},       {21, 792, 19800},
                                     {22, 1620, 20250},     {30, 1620, 40500},      {31, 3600, 108000},
                                     {32, 5120, 216000},    {40, 8192, 245760},     {41, 8192, 245760},
                                     {42, 8704, 522240},    {50, 22080, 589824},    {51, 36864, 983040},
                                     {52, 36864, 2073600},  {60, 139264, 4177920},  {61, 139264, 8355840},
                                     {62, 139264, 16711680}};
    static const QVector<Level> hevc{{10, 36864, 552960},       {20, 122880, 3686400},     {21, 245760, 7372800},
                                     {30, 552960, 16588800},    {31, 983040, 33177600},    {40, 2228224, 66846720},
                                     {41, 2228224, 133693440},  {50, 8912896, 267386880},  {51, 8912896, 534773760},
                                     {52, 8912896, 1069547520}, {60, 35651584, 1069547520}, {61, 35651584, 2139095040},
                                     {62, 35651584, 4278190080}};
    const bool isH264 = i_Codec == VideoCodec::H264;
    if (!isH264 && i_Codec != VideoCodec::Hevc)
        return 0;
    const qint64 width = isH264 ? (i_Size.width() + 15) / 16 : i_Size.width();
    const qint64 height = isH264 ? (i_Size.height() + 15) / 16 : i_Size.height();
    const qint64 frame = width * height;
    const double second = double(frame) * i_FramesPerSecond;
    for (const Level& level : isH264 ? h264 : hevc) {
        // Neither side may pass the square root of eight times the frame.
        const double side = std::sqrt(8.0 * double(level.frame));
        if (frame <= level.frame && second <= double(level.second) && width <= side && height <= side)
            return level.level;
    }
    return 63; // beyond every level
}

} // namespace VideoCodecs
