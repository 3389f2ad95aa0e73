#include "engine/canvas/CanvasManifest.h"

namespace CanvasExport {

QRect CutRect(const QRectF& i_SceneRect)
{
    const int left = static_cast<int>(i_SceneRect.x());
    const int top = static_cast<int>(i_SceneRect.y());
    return QRect(QPoint(left, top), QPoint(left + static_cast<int>(i_SceneRect.width()) - 1,
                                           top + static_cast<int>(i_SceneRect.height()) - 1));
}

QMargins AppliedCrop(const QSize& i_Loaded, const QSize& i_Cropped, const QMargins& i_Boxes)
{
    return i_Cropped == i_Loaded ? QMargins() : i_Boxes;
}

std::optional<QRectF> OutputPictureRect(const QRect& i_Cut, const QSize& i_Screen, const QRect& i_Placement,
                                        const QSize& i_Cropped, const QMargins& i_Crop)
{
    // What lies beyond the screen's edge is cut as transparent pixels.
    const QRect shown = i_Cut.intersected(QRect(QPoint(0, 0), i_Screen)).intersected(i_Placement);
    return Manifest::LoadedPictureRect(shown.translated(-i_Placement.topLeft()), i_Placement.size(), i_Cropped,
                                       i_Crop);
}

} // namespace CanvasExport
