#include "engine/export/Cut.h"

#include "engine/layout/OutputRotation.h"


Cut::~Cut() = default;

QSize Cut::Output::size() const
{
    return rotation == 90 || rotation == 270 ? frameSize.transposed() : frameSize;
}

QImage Cut::renderStill(const Frame&, int) const
{
    return QImage();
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

QImage TurnedBand(const QImage& i_Part, int i_Degrees)
{
    // The part turned as the whole frame would be: its band of the file.
    return OutputRotation::Turned(i_Part, i_Degrees);
}

ExportError Cut::renderBand(const Frame& i_Frame, int i_Output, int i_First, int i_Count, QImage* o_Band,
                            const QString& i_Path) const
{
    const Output& output = m_Outputs.at(i_Output);
    const QRect part = TurnedBandRect(output.frameSize, output.rotation, i_First, i_Count);
    *o_Band = TurnedBand(renderRect(i_Frame, i_Output, part), output.rotation);
    return o_Band->isNull() ? ExportError::Memory(i_Path) : ExportError();
}
