#pragma once

#include "engine/covering/CoveringImages.h"
#include "engine/export/Manifest.h"

#include <QRect>
#include <QSize>

namespace Covering {

// The part of the placed picture (stretched to i_Placed) that the output of
// i_Record shows, in the placed picture's pixels; empty when it shows none.
// The same part that RenderOutputImage draws.
QRect ShownPicturePart(const s_imgSizePosOnScreen& i_Record, const QSize& i_Placed);

} // namespace Covering
