/*
 * Gives the video classes a few small helpers around FFmpeg. The device callbacks translate
 * between a QIODevice's results and FFmpeg's error codes, the pixel format queries read FFmpeg's
 * own descriptor table, and the logging switch acts once per process.
 */
#include "engine/video/FfmpegSupport.h"

#include <QIODevice>

#include <mutex>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

QString FfmpegVersionText()
{
    return QString::fromUtf8(av_version_info());
}

void QuietFfmpegLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (av_log_get_level() == AV_LOG_INFO)
            av_log_set_level(AV_LOG_QUIET);
    });
}

int ReadDevice(void* io_Device, uint8_t* o_Data, int i_Size)
{
    auto* device = static_cast<QIODevice*>(io_Device);
    const qint64 read = device->read(reinterpret_cast<char*>(o_Data), i_Size);
    if (read < 0)
        return AVERROR(EIO);
    // FFmpeg expects the end of the data as AVERROR_EOF, not as a count of 0.
    return read == 0 ? AVERROR_EOF : int(read);
}

int64_t SeekDevice(void* io_Device, int64_t i_Offset, int i_Whence)
{
    auto* device = static_cast<QIODevice*>(io_Device);
    // AVSEEK_SIZE asks for the size, so the position stays where it is.
    if (i_Whence & AVSEEK_SIZE)
        return device->size();
    qint64 position = i_Offset;
    // AVSEEK_FORCE is a hint that may be added to the whence value and would otherwise match no
    // case.
    switch (i_Whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        position += device->pos();
        break;
    case SEEK_END:
        position += device->size();
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (position < 0 || !device->seek(position))
        return AVERROR(EIO);
    return position;
}

bool PixelFormatHasAlpha(int i_Format)
{
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(AVPixelFormat(i_Format));
    return descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA);
}

bool PixelFormatIsRgb(int i_Format)
{
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(AVPixelFormat(i_Format));
    return descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_RGB);
}

int PixelFormatDepth(int i_Format)
{
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(AVPixelFormat(i_Format));
    // A format without a descriptor counts as 8 bits deep.
    return descriptor ? descriptor->comp[0].depth : 8;
}
