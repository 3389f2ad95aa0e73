#pragma once

#include "engine/export/Manifest.h"
#include "engine/picture/PictureLoader.h"

// What the patterns' export of either page lists in manifest.json.
namespace Pattern {

// i_Picture, the manifest of the picture's files under the same names, as
// the patterns' manifest: every file marked as a pattern, and no picture.
Manifest::Document PatternManifest(Manifest::Document i_Picture);

// What a configuration's reading is given instead of its picture, which
// patterns never need: one black pixel, so the reading goes on as after a load.
PictureLoader::Result StandInPicture(const QString& i_Path);

} // namespace Pattern
