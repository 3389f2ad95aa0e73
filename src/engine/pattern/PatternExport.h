#pragma once

#include "engine/export/Manifest.h"

// What the patterns' export of either page lists in manifest.json.
namespace Pattern {

// i_Picture, the manifest of the picture's files under the same names, as
// the patterns' manifest: every file marked as a pattern, and no picture.
Manifest::Document PatternManifest(Manifest::Document i_Picture);

} // namespace Pattern
