#pragma once

#include "engine/canvas/CanvasSetup.h"

#include <QString>

// The names the canvas page's undo steps are shown by in the Edit menu.
namespace CanvasSteps {

// What changed from i_Before to i_After, named after what the user did
// ("Move Output 3", "Add Stage left"); "Change Set-up" when several things
// changed. Empty when only the selected output differs: choosing an output
// changes nothing to undo.
QString Name(const Canvas::Setup& i_Before, const Canvas::Setup& i_After);

} // namespace CanvasSteps
