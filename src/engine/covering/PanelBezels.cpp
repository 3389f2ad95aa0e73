/*
 * Turns a panel's physical bezel widths into negative seam coverings in pixels, then writes them
 * to a set-up through the same edit the seam controls use.
 */
#include "engine/covering/PanelBezels.h"

#include "engine/covering/CoveringGeometry.h"

#include <cmath>

namespace Covering {

namespace {

int Gap(double i_Bezels, int i_Pixels, double i_Active)
{
    const double pixels = i_Bezels * i_Pixels / i_Active;
    // Rounded while still positive, so halves move away from zero once negated: 10 mm of bezel at
    // 1000 pixels per 800 mm is 12.5, giving -13.
    return -qMin(RoundHalfUp(pixels), kMaxCovering);
}

bool Usable(double i_Length)
{
    return std::isfinite(i_Length) && i_Length >= 0.0;
}

} // namespace

std::optional<BezelCoverings> CoveringsForBezels(const PanelBezels& i_Panel, const QSize& i_Output)
{
    // The negated comparisons also reject NaN; a zero length would otherwise be a divisor in Gap.
    if (!(i_Panel.activeWidth > 0.0) || !(i_Panel.activeHeight > 0.0) || !std::isfinite(i_Panel.activeWidth)
        || !std::isfinite(i_Panel.activeHeight))
        return std::nullopt;
    for (double bezel : {i_Panel.left, i_Panel.right, i_Panel.top, i_Panel.bottom}) {
        if (!Usable(bezel))
            return std::nullopt;
    }
    BezelCoverings coverings;
    coverings.horizontal = Gap(i_Panel.right + i_Panel.left, i_Output.width(), i_Panel.activeWidth);
    coverings.vertical = Gap(i_Panel.bottom + i_Panel.top, i_Output.height(), i_Panel.activeHeight);
    return coverings;
}

void ApplyBezelCoverings(Setup& io_Setup, const BezelCoverings& i_Coverings)
{
    // Runs through kSeamCount itself, the index of the "All" value, so the result is the same
    // whether useAll is on or off.
    for (int seam = 0; seam <= kSeamCount; ++seam) {
        SetSeam(io_Setup.horizontal, seam, i_Coverings.horizontal);
        SetSeam(io_Setup.vertical, seam, i_Coverings.vertical);
    }
}

} // namespace Covering
