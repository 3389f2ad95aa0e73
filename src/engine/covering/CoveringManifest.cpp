#include "engine/covering/CoveringManifest.h"

namespace Covering {

QRect ShownPicturePart(const s_imgSizePosOnScreen& i_Record, const QSize& i_Placed)
{
    const QRect part = PicturePart(i_Record);
    if (CoveredSize(i_Record).isEmpty() || part.isEmpty())
        return QRect();
    // Pixels of the part beyond the picture's edge stay background.
    return part.intersected(QRect(QPoint(0, 0), i_Placed));
}

} // namespace Covering
