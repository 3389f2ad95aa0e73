/*
 * Turns a wall panel's bezel widths into negative seam coverings in output pixels and writes them
 * into a Setup. A sheet's lengths go through MountedPanel first, because CoveringsForBezels pairs
 * right with left and bottom with top as the panel hangs. Lengths are checked before Gap does its
 * integer arithmetic on them, and ApplyBezelCoverings then stores the result through SetSeam. No
 * state is kept between calls.
 */
#include "engine/covering/PanelBezels.h"

#include "engine/covering/CoveringGeometry.h"

#include <cmath>

namespace Covering {

namespace {

constexpr qint64 Scale()
{
    qint64 scale = 1;
    for (int decimal = 0; decimal < kPanelDecimals; ++decimal)
        scale *= 10;
    return scale;
}

// A length as a whole number of the boxes' smallest steps: a typed 921.6 is
// 92160, where in binary it is a shade above or below 921.6.
qint64 Steps(double i_Length)
{
    return std::llround(i_Length * double(Scale()));
}

bool Usable(double i_Length)
{
    return std::isfinite(i_Length) && i_Length >= 0.0 && i_Length <= kMaxPanelLength;
}

// Exactly bezels x pixels / active, rounded half away from zero: an exact
// half such as 1.5 pixels is not left to how binary fractions fall.
int Gap(double i_Bezels1, double i_Bezels2, int i_Pixels, double i_Active)
{
    const qint64 bezels = Steps(i_Bezels1) + Steps(i_Bezels2);
    const qint64 active = Steps(i_Active);
    // Adding active before dividing by twice active rounds halves up. Bezels of 10.5 mm each, 1920
    // pixels and 921.6 mm give (2 * 2100 * 1920 + 92160) / 184320 = 44, from 43.75. With lengths
    // held to kMaxPanelLength the product fits in 64 bits.
    const qint64 pixels = (2 * bezels * qMax(0, i_Pixels) + active) / (2 * active);
    // Capped while still 64-bit, so the narrowing to int cannot overflow.
    return -int(qMin<qint64>(pixels, kMaxCovering));
}

} // namespace

PanelBezels MountedPanel(const PanelBezels& i_Sheet, int i_Degrees)
{
    PanelBezels mounted = i_Sheet;
    switch (i_Degrees) {
    case 90:
        mounted.activeWidth = i_Sheet.activeHeight;
        mounted.activeHeight = i_Sheet.activeWidth;
        mounted.left = i_Sheet.bottom;
        mounted.top = i_Sheet.left;
        mounted.right = i_Sheet.top;
        mounted.bottom = i_Sheet.right;
        break;
    case 180:
        mounted.left = i_Sheet.right;
        mounted.top = i_Sheet.bottom;
        mounted.right = i_Sheet.left;
        mounted.bottom = i_Sheet.top;
        break;
    case 270:
        mounted.activeWidth = i_Sheet.activeHeight;
        mounted.activeHeight = i_Sheet.activeWidth;
        mounted.left = i_Sheet.top;
        mounted.top = i_Sheet.right;
        mounted.right = i_Sheet.bottom;
        mounted.bottom = i_Sheet.left;
        break;
    default:
        break;
    }
    return mounted;
}

std::optional<BezelCoverings> CoveringsForBezels(const PanelBezels& i_Panel, const QSize& i_Output)
{
    for (double length : {i_Panel.activeWidth, i_Panel.activeHeight, i_Panel.left, i_Panel.right, i_Panel.top,
                          i_Panel.bottom}) {
        if (!Usable(length))
            return std::nullopt;
    }
    // A positive length can still round to no steps, as 0.004 mm does, and Gap divides by this
    // count.
    if (Steps(i_Panel.activeWidth) <= 0 || Steps(i_Panel.activeHeight) <= 0)
        return std::nullopt;
    BezelCoverings coverings;
    coverings.horizontal = Gap(i_Panel.right, i_Panel.left, i_Output.width(), i_Panel.activeWidth);
    coverings.vertical = Gap(i_Panel.bottom, i_Panel.top, i_Output.height(), i_Panel.activeHeight);
    return coverings;
}

void ApplyBezelCoverings(Setup& io_Setup, const BezelCoverings& i_Coverings)
{
    // Runs through kSeamCount itself, the index by which SetSeam takes the "All" value.
    for (int seam = 0; seam <= kSeamCount; ++seam) {
        SetSeam(io_Setup.horizontal, seam, i_Coverings.horizontal, io_Setup.outputSize.width());
        SetSeam(io_Setup.vertical, seam, i_Coverings.vertical, io_Setup.outputSize.height());
    }
}

} // namespace Covering
