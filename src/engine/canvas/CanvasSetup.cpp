/*
 * Compares two canvas set-ups field by field and copies the outputs' labels and colours into plain
 * lists, where a position is the output's id.
 */
#include "engine/canvas/CanvasSetup.h"

namespace Canvas {

// Values that are switched off count too, such as the crop margins while cropping is off. A field
// added to Setup has to be added here as well, or set-ups that differ only in it compare equal.
bool Setup::operator==(const Setup& i_Other) const
{
    return screen == i_Other.screen && outputs == i_Other.outputs && selectedOutput == i_Other.selectedOutput
        && nextLabel == i_Other.nextLabel && cropped == i_Other.cropped && crop == i_Other.crop
        && sizeMode == i_Other.sizeMode && customSize == i_Other.customSize && sizeLocked == i_Other.sizeLocked
        && positionMode == i_Other.positionMode && customPosition == i_Other.customPosition
        && background == i_Other.background && backgroundColor == i_Other.backgroundColor
        && quality == i_Other.quality && prefix == i_Other.prefix && picturePath == i_Other.picturePath;
}

QStringList OutputLabels(const Setup& i_Setup)
{
    QStringList labels;
    for (const Output& output : i_Setup.outputs)
        labels.append(output.label);
    return labels;
}

QList<QColor> OutputColors(const Setup& i_Setup)
{
    QList<QColor> colors;
    for (const Output& output : i_Setup.outputs)
        colors.append(output.color);
    return colors;
}

} // namespace Canvas
