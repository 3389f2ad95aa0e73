#pragma once

#include "engine/covering/CoveringSetup.h"

#include <QSize>

#include <optional>

namespace Covering {

// Panel lengths are taken to this many decimals of a millimetre, as the
// dialog's boxes hold them, and up to kMaxPanelLength.
constexpr int kPanelDecimals = 2;
constexpr double kMaxPanelLength = 10000.0;

// A wall panel in millimetres: its active (picture) area and the frame around
// it. Two neighbouring panels leave the right bezel of one and the left bezel
// of the next between their pictures; a seam's covering of minus that width,
// in the output's pixels, keeps a line that crosses the seam straight.
struct PanelBezels
{
    double activeWidth = 0.0;
    double activeHeight = 0.0;
    double left = 0.0;
    double right = 0.0;
    double top = 0.0;
    double bottom = 0.0;
};

struct BezelCoverings
{
    int horizontal = 0; // every seam between columns
    int vertical = 0;   // every seam between rows
};

// The panel i_Sheet gives as printed (upright), as the wall shows it when
// the panel is mounted turned clockwise by i_Degrees: at 90 the sheet's
// bottom bezel is on the wall's left, its left one at the top, its top one
// on the right and its right one at the bottom, and its active height runs
// across; 270 the other way; 180 swaps left and right, top and bottom. Any
// other turn leaves it as printed.
PanelBezels MountedPanel(const PanelBezels& i_Sheet, int i_Degrees);

// The coverings for panels of i_Panel, as mounted, showing outputs of
// i_Output pixels: -(right + left) x output width / active width between
// columns and -(bottom + top) x output height / active height between rows,
// worked out exactly from the lengths to kPanelDecimals, rounded half away
// from zero and held to the seams' range. None when the active area is not
// positive, a bezel is negative or a length is no number or beyond
// kMaxPanelLength.
std::optional<BezelCoverings> CoveringsForBezels(const PanelBezels& i_Panel, const QSize& i_Output);

// Sets every seam of both directions, the "All" values included, to i_Coverings.
void ApplyBezelCoverings(Setup& io_Setup, const BezelCoverings& i_Coverings);

} // namespace Covering
