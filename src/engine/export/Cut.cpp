#include "engine/export/Cut.h"

#include "engine/layout/OutputRotation.h"

#include <QRgb>


Cut::~Cut() = default;

QSize Cut::Output::size() const
{
    return rotation == 90 || rotation == 270 ? frameSize.transposed() : frameSize;
}

QImage Cut::renderStill(const Frame&, int) const
{
    return QImage();
}

std::optional<QRect> Cut::plainPart(int, bool) const
{
    return std::nullopt;
}

QRect TurnedBandRect(const QSize& i_FrameSize, int i_Degrees, int i_First, int i_Count)
{
    const int width = i_FrameSize.width();
    const int height = i_FrameSize.height();
    switch (i_Degrees) {
    case 90:
        // Turned back counter-clockwise: the file's row y is the frame's
        // column width - 1 - y, read from the bottom up.
        return QRect(width - i_First - i_Count, 0, i_Count, height);
    case 180:
        return QRect(0, height - i_First - i_Count, width, i_Count);
    case 270:
        // Turned back clockwise: the file's row y is the frame's column y.
        return QRect(i_First, 0, i_Count, height);
    default:
        return QRect(0, i_First, width, i_Count);
    }
}

namespace {

// A turned band is made this many of its rows at a time, each from its own
// part of the frame, so that beside the band only a slice of it is held.
constexpr int kTurnedSliceRows = 32;

// i_Slice (of the frame, ARGB32 or RGB32) turned by i_Degrees into rows
// i_First onward of io_Band. Quarter turns go a few of the slice's rows at
// a time, which stay in the cache while every band row takes its pixels.
void TurnInto(const QImage& i_Slice, int i_Degrees, QImage& io_Band, int i_First)
{
    const int width = i_Slice.width();
    const int height = i_Slice.height();
    const QRgb* pixels = reinterpret_cast<const QRgb*>(i_Slice.constBits());
    const qsizetype stride = i_Slice.bytesPerLine() / 4;
    QRgb* band = reinterpret_cast<QRgb*>(io_Band.bits());
    const qsizetype bandStride = io_Band.bytesPerLine() / 4;
    if (i_Degrees == 180) {
        for (int y = 0; y < height; ++y) {
            const QRgb* from = pixels + (height - 1 - y) * stride;
            QRgb* to = band + (i_First + y) * bandStride;
            for (int x = 0; x < width; ++x)
                to[x] = from[width - 1 - x];
        }
        return;
    }
    constexpr int kBlock = 16;
    for (int top = 0; top < height; top += kBlock) {
        const int end = qMin(top + kBlock, height);
        for (int y = 0; y < width; ++y) {
            QRgb* to = band + (i_First + y) * bandStride;
            if (i_Degrees == 90) {
                // Band row y is slice column width - 1 - y, read from the top.
                const QRgb* from = pixels + (width - 1 - y);
                for (int x = top; x < end; ++x)
                    to[x] = from[x * stride];
            } else {
                // Band row y is slice column y, read from the bottom.
                const QRgb* from = pixels + (height - 1) * stride + y;
                for (int x = top; x < end; ++x)
                    to[x] = from[-x * stride];
            }
        }
    }
}

} // namespace

ExportError Cut::renderBand(const Frame& i_Frame, int i_Output, int i_First, int i_Count, QImage* o_Band,
                            const QString& i_Path) const
{
    const Output& output = m_Outputs.at(i_Output);
    const int degrees = OutputRotation::IsValid(output.rotation) ? output.rotation : 0;
    if (degrees == 0) {
        *o_Band = renderRect(i_Frame, i_Output, TurnedBandRect(output.frameSize, 0, i_First, i_Count));
        return o_Band->isNull() ? ExportError::Memory(i_Path) : ExportError();
    }
    QImage band;
    for (int first = 0; first < i_Count; first += kTurnedSliceRows) {
        const int count = qMin(kTurnedSliceRows, i_Count - first);
        const QImage slice =
            renderRect(i_Frame, i_Output, TurnedBandRect(output.frameSize, degrees, i_First + first, count));
        if (slice.isNull() || slice.depth() != 32)
            return ExportError::Memory(i_Path);
        if (band.isNull()) {
            band = QImage(output.size().width(), i_Count, slice.format());
            if (band.isNull())
                return ExportError::Memory(i_Path);
        }
        TurnInto(slice, degrees, band, first);
    }
    *o_Band = band;
    return ExportError();
}
