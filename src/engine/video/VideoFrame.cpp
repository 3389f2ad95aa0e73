/*
 * Wraps decoded FFmpeg frames so that they can be shared, cropped without copying and turned into
 * 8-bit images. A VideoFrame owns its AVFrame through a shared pointer; cropped makes a second
 * AVFrame on the same buffers. VideoFrameConverter keeps one swscale context and rebuilds it when
 * a frame's size, format, matrix or range differs from the last, so a converter must not be used
 * by two threads at once.
 */
#include "engine/video/VideoFrame.h"

#include "engine/video/FfmpegSupport.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// The shared pointer's deleter. av_frame_free clears the pointer it is given, which here is just
// the parameter.
void freeFrame(AVFrame* io_Frame)
{
    av_frame_free(&io_Frame);
}

// Full range where the frame says so, or where its format is one of the
// full-range ("J") formats that predate the range tag.
int sourceRange(const AVFrame* i_Frame)
{
    if (i_Frame->color_range == AVCOL_RANGE_JPEG)
        return 1;
    if (i_Frame->color_range == AVCOL_RANGE_MPEG)
        return 0;
    switch (i_Frame->format) {
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ444P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ411P:
        return 1;
    default:
        return 0;
    }
}

// Frees nothing because the QImage owns the memory this is registered for.
void doNothing(void*, uint8_t*) {}

} // namespace

VideoFrame::VideoFrame(AVFrame* i_Frame, qint64 i_Number)
    : m_Frame(i_Frame, freeFrame)
    , m_Number(i_Number)
{
}

QSize VideoFrame::size() const
{
    return m_Frame ? QSize(m_Frame->width, m_Frame->height) : QSize();
}

int VideoFrame::pixelFormat() const
{
    return m_Frame ? m_Frame->format : AV_PIX_FMT_NONE;
}

bool VideoFrame::canCrop(const QRect& i_Rect) const
{
    return m_Frame && CanCrop(m_Frame->format, size(), i_Rect);
}

bool VideoFrame::CanCrop(int i_Format, const QSize& i_Size, const QRect& i_Rect)
{
    if (i_Rect.isEmpty() || !QRect(QPoint(0, 0), i_Size).contains(i_Rect))
        return false;
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(AVPixelFormat(i_Format));
    // Cropping moves plane pointers by whole bytes, which does not work for pixels packed as bits,
    // for hardware surfaces or for a palette.
    if (!descriptor || (descriptor->flags & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_PAL)))
        return false;
    // For 4:2:0 both shifts are 1, so the steps are 2: a part at (100, 50) passes and one at (101,
    // 50) does not. Its width and height may be odd.
    const int across = 1 << descriptor->log2_chroma_w;
    const int down = 1 << descriptor->log2_chroma_h;
    return i_Rect.left() % across == 0 && i_Rect.top() % down == 0;
}

VideoFrame VideoFrame::cropped(const QRect& i_Rect) const
{
    if (!canCrop(i_Rect))
        return VideoFrame();
    // The clone has its own crop fields and plane pointers, so this frame and its other parts stay
    // as they are.
    AVFrame* part = av_frame_clone(m_Frame.get());
    if (!part)
        return VideoFrame();
    part->crop_left = size_t(i_Rect.left());
    part->crop_top = size_t(i_Rect.top());
    // QRect::right() is the last column inside, hence the 1: for 400 columns from 100 in a frame
    // 1920 wide it is 499, which leaves 1420 to crop.
    part->crop_right = size_t(m_Frame->width - i_Rect.right() - 1);
    part->crop_bottom = size_t(m_Frame->height - i_Rect.bottom() - 1);
    // Unaligned: the rectangle exactly, not moved left to keep the planes'
    // alignment.
    if (av_frame_apply_cropping(part, AV_FRAME_CROP_UNALIGNED) < 0) {
        av_frame_free(&part);
        return VideoFrame();
    }
    return VideoFrame(part, m_Number);
}

VideoFrame VideoFrame::renumbered(qint64 i_Number) const
{
    VideoFrame frame(*this);
    frame.m_Number = i_Number;
    return frame;
}

namespace VideoColour {

bool IsHd(const QSize& i_Size)
{
    return i_Size.width() >= 1280 || i_Size.height() >= 720;
}

int Matrix(int i_Tagged, const QSize& i_Size)
{
    switch (i_Tagged) {
    case AVCOL_SPC_BT709:
    case AVCOL_SPC_FCC:
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_SMPTE240M:
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return i_Tagged;
    default:
        // Unspecified and other tags go by size, so an untagged 720x576 frame gets SMPTE 170M.
        return IsHd(i_Size) ? AVCOL_SPC_BT709 : AVCOL_SPC_SMPTE170M;
    }
}

} // namespace VideoColour

VideoFrameConverter::VideoFrameConverter(int i_Threads)
    : m_Threads(i_Threads)
{
}

VideoFrameConverter::~VideoFrameConverter()
{
    sws_freeContext(m_Context);
}

QImage VideoFrameConverter::toImage(const VideoFrame& i_Frame)
{
    const AVFrame* source = i_Frame.frame();
    if (!source)
        return QImage();
    const bool alpha = PixelFormatHasAlpha(source->format);
    QImage image(i_Frame.size(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return image;

    const int matrix = VideoColour::Matrix(source->colorspace, i_Frame.size());
    const int range = sourceRange(source);
    // Matrix and range are compared too, since a stream can change its tags while size and format
    // stay the same.
    if (!m_Context || m_Size != i_Frame.size() || m_Format != source->format || m_Matrix != matrix || m_Range != range) {
        sws_freeContext(m_Context);
        m_Context = sws_alloc_context();
        if (!m_Context)
            return QImage();
        // Bicubic chroma, each pixel its own, rounded accurately: swscale's
        // faster paths (without accurate rounding, or bilinear) give 4:2:0
        // back several levels off, where this gives it back within one.
        av_opt_set_int(m_Context, "srcw", source->width, 0);
        av_opt_set_int(m_Context, "srch", source->height, 0);
        av_opt_set_int(m_Context, "src_format", source->format, 0);
        av_opt_set_int(m_Context, "dstw", source->width, 0);
        av_opt_set_int(m_Context, "dsth", source->height, 0);
        // This is ARGB in native byte order, as QRgb is, so it fits both image formats.
        av_opt_set_int(m_Context, "dst_format", AV_PIX_FMT_RGB32, 0);
        av_opt_set_int(m_Context, "sws_flags", SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, 0);
        av_opt_set_int(m_Context, "threads", m_Threads, 0);
        if (sws_init_context(m_Context, nullptr, nullptr) < 0) {
            sws_freeContext(m_Context);
            // Makes the next call build a new context, and keeps the destructor from freeing this
            // one again.
            m_Context = nullptr;
            return QImage();
        }
        // RGB sources have no YUV matrix to set. The output is full range, with brightness 0 and
        // with contrast and saturation at 1.0, which is 1 << 16 in 16.16 fixed point.
        if (!PixelFormatIsRgb(source->format))
            sws_setColorspaceDetails(m_Context, sws_getCoefficients(matrix), range,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
        m_Size = i_Frame.size();
        m_Format = source->format;
        m_Matrix = matrix;
        m_Range = range;
    }

    AVFrame* target = av_frame_alloc();
    if (!target)
        return QImage();
    target->format = AV_PIX_FMT_RGB32;
    target->width = image.width();
    target->height = image.height();
    // The scaler writes straight into the image, which must therefore not be copied or resized
    // before the target is freed.
    target->data[0] = image.bits();
    target->linesize[0] = int(image.bytesPerLine());
    // sws_scale_frame works on reference-counted frames, so the image's memory is wrapped in a
    // buffer that does not own it. If that fails, the scaling is skipped and a null image
    // returned.
    target->buf[0] = av_buffer_create(image.bits(), size_t(image.sizeInBytes()), doNothing, nullptr, 0);
    const int scaled = target->buf[0] ? sws_scale_frame(m_Context, target, source) : -1;
    av_frame_free(&target);
    if (scaled < 0)
        return QImage();
    if (!alpha && PixelFormatIsRgb(source->format)) {
        // RGB with a padding byte (bgr0) may leave it as it was.
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] |= 0xFF000000u;
        }
    }
    return image;
}
