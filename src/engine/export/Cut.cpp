#include "engine/export/Cut.h"

#include "engine/layout/OutputRotation.h"



Cut::~Cut() = default;

QSize Cut::Output::size() const
{
    return rotation == 90 || rotation == 270 ? frameSize.transposed() : frameSize;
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
        if (slice.isNull())
            return ExportError::Memory(i_Path);
        if (band.isNull()) {
            band = QImage(output.size().width(), i_Count, slice.format());
            if (band.isNull())
                return ExportError::Memory(i_Path);
        }
        if (!OutputRotation::TurnInto(slice, degrees, band, first))
            return ExportError::Memory(i_Path);
    }
    *o_Band = band;
    return ExportError();
}
