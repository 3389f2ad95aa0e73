/*
 * Relates an output's place on the screen to the loaded picture, by way of the crop that was
 * really applied.
 */
#include "engine/canvas/CanvasManifest.h"

namespace CanvasExport {

QMargins AppliedCrop(const QSize& i_Loaded, const QSize& i_Cropped, const QMargins& i_Boxes)
{
    return i_Cropped == i_Loaded ? QMargins() : i_Boxes;
}

std::optional<QRectF> OutputPictureRect(const QRect& i_Cut, const QSize& i_Screen, const QRect& i_Placement,
                                        const QSize& i_Cropped, const QMargins& i_Crop)
{
    // What lies beyond the screen's edge is cut as transparent pixels.
    const QRect shown = i_Cut.intersected(QRect(QPoint(0, 0), i_Screen)).intersected(i_Placement);
    // LoadedPictureRect gets the visible part relative to the placement's corner: a cut of 500 x
    // 400 at (0, 0) over a placement at (100, 50) becomes 400 x 350 at (0, 0), if the placement
    // reaches that far.
    return Manifest::LoadedPictureRect(shown.translated(-i_Placement.topLeft()), i_Placement.size(), i_Cropped,
                                       i_Crop);
}

} // namespace CanvasExport
