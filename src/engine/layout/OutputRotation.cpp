/*
 * Turns output pictures for panels mounted turned, and wraps export jobs so that the turn comes
 * last. OutputJob() builds a job with its memory estimate, then TurnedJob() replaces the job's
 * picture function by one that passes the old one's result to Turned(). Turned() allocates the
 * result and leaves the copying to TurnInto(), which checks depths and sizes before TurnPixels()
 * moves anything. A rotation of 0, or one outside the four, leaves the picture as it is.
 */
#include "engine/layout/OutputRotation.h"

#include <utility>

namespace OutputRotation {

bool IsValid(int i_Degrees)
{
    return i_Degrees == 0 || i_Degrees == 90 || i_Degrees == 180 || i_Degrees == 270;
}

int FromStored(int i_Degrees)
{
    return IsValid(i_Degrees) ? i_Degrees : 0;
}

namespace {

// The turn, a few of the slice's rows at a time for the quarter turns, which
// stay in the cache while every band row takes its pixels from them.
template <typename Pixel>
void TurnPixels(const QImage& i_Slice, int i_Degrees, QImage& io_Band, int i_First)
{
    const int width = i_Slice.width();
    const int height = i_Slice.height();
    const Pixel* pixels = reinterpret_cast<const Pixel*>(i_Slice.constBits());
    // Strides count pixels, not bytes, and come from the row length because Qt pads rows to four
    // bytes: 5 pixels of 8 bits take 8.
    const qsizetype stride = i_Slice.bytesPerLine() / qsizetype(sizeof(Pixel));
    Pixel* band = reinterpret_cast<Pixel*>(io_Band.bits());
    const qsizetype bandStride = io_Band.bytesPerLine() / qsizetype(sizeof(Pixel));
    if (i_Degrees == 180) {
        for (int y = 0; y < height; ++y) {
            const Pixel* from = pixels + (height - 1 - y) * stride;
            Pixel* to = band + (i_First + y) * bandStride;
            for (int x = 0; x < width; ++x)
                to[x] = from[width - 1 - x];
        }
        return;
    }
    constexpr int kBlock = 16;
    // Of 40 slice rows the blocks are 0 to 15, 16 to 31 and 32 to 39.
    for (int top = 0; top < height; top += kBlock) {
        const int end = qMin(top + kBlock, height);
        for (int y = 0; y < width; ++y) {
            Pixel* to = band + (i_First + y) * bandStride;
            if (i_Degrees == 90) {
                // Band row y is slice column width - 1 - y, read from the top.
                const Pixel* from = pixels + (width - 1 - y);
                for (int x = top; x < end; ++x)
                    to[x] = from[x * stride];
            } else {
                // Band row y is slice column y, read from the bottom.
                const Pixel* from = pixels + (height - 1) * stride + y;
                for (int x = top; x < end; ++x)
                    to[x] = from[-x * stride];
            }
        }
    }
}

} // namespace

bool TurnInto(const QImage& i_Slice, int i_Degrees, QImage& io_Band, int i_First)
{
    const bool quarter = i_Degrees == 90 || i_Degrees == 270;
    const QSize turned = quarter ? i_Slice.size().transposed() : i_Slice.size();
    // TurnPixels() checks no bounds, so a misfit must be refused here. A 100 x 16 slice turned by
    // 90 is 16 x 100: the band must be 16 wide with 100 rows from i_First on.
    if (i_Slice.depth() != io_Band.depth() || (i_Slice.depth() != 8 && i_Slice.depth() != 32)
        || turned.width() != io_Band.width() || i_First < 0 || i_First + turned.height() > io_Band.height())
        return false;
    if (i_Slice.depth() == 8)
        TurnPixels<uchar>(i_Slice, i_Degrees, io_Band, i_First);
    else
        TurnPixels<quint32>(i_Slice, i_Degrees, io_Band, i_First);
    return true;
}

QImage Turned(const QImage& i_Frame, int i_Degrees)
{
    if (i_Frame.isNull() || !IsValid(i_Degrees) || i_Degrees == 0)
        return i_Frame;
    QImage frame = i_Frame;
    // TurnInto() takes only 8 and 32 bits, so other depths are converted first, keeping alpha
    // where the frame has it.
    if (frame.depth() != 8 && frame.depth() != 32) {
        frame = frame.convertToFormat(frame.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (frame.isNull())
            return frame;
    }
    const bool quarter = i_Degrees == 90 || i_Degrees == 270;
    QImage turned(quarter ? frame.size().transposed() : frame.size(), frame.format());
    if (turned.isNull())
        return turned;
    // Indexed pixels are copied as bare indices, which need the frame's table to keep their
    // colours.
    turned.setColorTable(frame.colorTable());
    TurnInto(frame, i_Degrees, turned, 0);
    turned.setDotsPerMeterX(frame.dotsPerMeterX());
    turned.setDotsPerMeterY(frame.dotsPerMeterY());
    return turned;
}

ParallelExport::Job TurnedJob(ParallelExport::Job i_Job, int i_Degrees)
{
    if (!IsValid(i_Degrees) || i_Degrees == 0)
        return i_Job;
    // The old function is moved out first, as the new one takes its place in the job and calls it.
    auto frame = std::move(i_Job.image);
    i_Job.image = [frame = std::move(frame), i_Degrees] { return Turned(frame(), i_Degrees); };
    return i_Job;
}

ParallelExport::Job OutputJob(const QString& i_FileName, std::function<QImage()> i_Frame, const QSize& i_FrameSize,
                              int i_Quality, int i_Degrees, std::function<PngEncoder::Strips()> i_Strips)
{
    const bool turned = IsValid(i_Degrees) && i_Degrees != 0;
    ParallelExport::Job job{i_FileName, std::move(i_Frame), ParallelExport::JobBytes(i_FrameSize, i_Quality)};
    // The frame and its turned copy are held together: at 1920 x 1080 the copy adds 8294400 bytes.
    if (turned)
        job.bytes += 4 * qint64(qMax(0, i_FrameSize.width())) * qMax(0, i_FrameSize.height());
    // Unturned, an output made a strip at a time holds only a strip of it.
    if (!turned && i_Strips) {
        job.strips = std::move(i_Strips);
        job.frameSize = i_FrameSize;
        // This replaces the whole-frame estimate rather than adding to it.
        job.bytes = ParallelExport::StripJobBytes(i_FrameSize);
    }
    return TurnedJob(std::move(job), i_Degrees);
}

} // namespace OutputRotation
