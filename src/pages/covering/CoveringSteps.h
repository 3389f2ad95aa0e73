#pragma once

#include "engine/covering/CoveringSetup.h"

#include <QString>

// The names the covering page's undo steps are shown by in the Edit menu.
namespace CoveringSteps {

// What changed from i_Before to i_After, named after the controls that hold
// it ("Change Outputs Size"); "Change Set-up" when several of them changed.
QString Name(const Covering::Setup& i_Before, const Covering::Setup& i_After);

} // namespace CoveringSteps
