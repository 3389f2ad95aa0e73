#pragma once

#include "engine/canvas/CanvasPlan.h"
#include "engine/canvas/CanvasRendering.h"
#include "engine/canvas/CanvasSetup.h"
#include "engine/export/Cut.h"

namespace Canvas {

// The cut of a canvas set-up for pictures of one loaded size: its plan of
// files and the screen's layout, made once for all frames. One output per
// planned file, in the plan's order.
class PictureCut : public ::Cut
{
public:
    // i_Loaded: the size of the pictures as loaded, before the crop.
    PictureCut(const Setup& i_Setup, const QSize& i_Loaded);

    const Plan& plan() const { return m_Plan; }

    // A frame's cropped part in the screen's pixel format; null, with a
    // Memory error, where it cannot be converted.
    Frame prepare(const QImage& i_Loaded, ExportError* o_Error) const override;
    std::optional<QRect> plainPart(int i_Output, bool i_Opaque) const override;

protected:
    QImage renderRect(const Frame& i_Frame, int i_Output, const QRect& i_Rect) const override;

private:
    Setup m_Setup;
    Plan m_Plan;
    QRect m_Cropped; // the part of the loaded frames the screen shows
};

} // namespace Canvas
