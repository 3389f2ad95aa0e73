// A video file is whatever the user (or a configuration) names: open the
// bytes as a clip, probe it and decode and convert its first frames.
#include "FuzzSupport.h"

#include "engine/picture/PictureLoader.h"
#include "engine/video/VideoSource.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

namespace {

// As for pictures: frames of a quarter of a million pixels at most, so a few
// bytes declaring a huge frame are refused before they cost seconds.
constexpr qint64 kFuzzMaximumPixels = 512 * 512;
// Enough frames to pass the first keyframe, the look-ahead and a constant
// rate's repeats, few enough to keep each input short.
constexpr int kFramesDecoded = 6;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("clip"));
    PictureLoader::SetMaximumPixels(kFuzzMaximumPixels);
    // Demuxers allocate what a file declares before they read it (a
    // Matroska element of 600 MB in a file of 1 KB); FFmpeg's blocks are
    // held to what the largest frame allowed needs (16 bits for each of 4
    // channels), so that those show as a refusal, not as memory.
    av_max_alloc(size_t(kFuzzMaximumPixels) * 8 + (size_t(4) << 20));
    av_log_set_level(AV_LOG_QUIET);

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        __builtin_trap();
    file.write(FuzzBytes(data, size));
    file.close();

    VideoError error;
    VideoSource::Problem problem = VideoSource::Problem::None;
    // One decoder thread: the codec's own threads would make every input's
    // path depend on timing.
    const std::unique_ptr<VideoSource> source = VideoSource::Open(path, &error, &problem, 1);
    // A refusal always says why; an opened clip is within the limits.
    if (!source) {
        if (problem == VideoSource::Problem::None || error.reason.isEmpty())
            __builtin_trap();
        return 0;
    }
    const VideoProbe& probe = source->probe();
    if (probe.size.isEmpty() || qint64(probe.size.width()) * probe.size.height() > kFuzzMaximumPixels
        || !probe.rate.isValid())
        __builtin_trap();
    source->start(VideoRange{0, kFramesDecoded - 1}, 2, true);
    VideoFrameConverter converter;
    VideoFrame frame;
    qint64 expected = 0;
    while (source->next(&frame)) {
        // In order, every one of the probe's size.
        if (frame.number() != expected++ || frame.size() != probe.size)
            __builtin_trap();
        const QImage picture = converter.toImage(frame);
        if (!picture.isNull() && picture.size() != probe.size)
            __builtin_trap();
        source->takeAudio();
    }
    if (expected > kFramesDecoded)
        __builtin_trap();
    return 0;
}
