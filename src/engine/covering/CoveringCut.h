#pragma once

#include "engine/covering/CoveringBlend.h"
#include "engine/covering/CoveringPlan.h"
#include "engine/covering/CoveringSetup.h"
#include "engine/covering/PlacedPicture.h"
#include "engine/export/Cut.h"

#include <QRgb>
#include <QVector>

namespace Covering {

// The cut of a covering set-up for pictures of one loaded size: its plan,
// the resampling of the working picture to its placed size, every output's
// blend, made once for all frames. Each output's file comes first, then its
// blend mask when masks are written.
class PictureCut : public ::Cut
{
public:
    // i_Loaded: the size of the pictures as loaded, before the crop.
    PictureCut(const Setup& i_Setup, const QSize& i_Loaded);

    const Setup& setup() const { return m_Setup; }
    const Plan& plan() const { return m_Plan; }
    // Whether the crop keeps any of the picture; without it no output is made.
    bool hasPicture() const { return !m_WorkingSize.isEmpty(); }

    // A frame's working picture placed; null, with a Memory error, where it
    // cannot be prepared for want of memory.
    Frame prepare(const QImage& i_Loaded, ExportError* o_Error) const override;
    std::optional<QRect> plainPart(int i_Output, bool i_Opaque) const override;

    // How much of its blend a part is given.
    enum class PartBlend {
        None,
        BlackLevel, // the ramps left to the mask
        Whole,
    };
    // i_Rect of plan output i_Index's frame: the background with the part of
    // the placed picture it shows drawn over it, then blended as i_Blend
    // says. The same pixels as that part of the whole frame. Null where it
    // cannot be allocated.
    QImage renderPart(const Frame& i_Frame, int i_Index, const QRect& i_Rect, PartBlend i_Blend) const;
    // Whether renderPart() makes only the part's pixels: otherwise it makes
    // the whole frame each time (a picture part not the size it covers,
    // which the page never plans).
    bool rendersParts(int i_Index) const;

protected:
    QImage renderRect(const Frame& i_Frame, int i_Output, const QRect& i_Rect) const override;

private:
    Setup m_Setup;
    Plan m_Plan;
    QSize m_WorkingSize;
    PlacedPicture m_Resampling;
    QRgb m_Background;
};

} // namespace Covering
