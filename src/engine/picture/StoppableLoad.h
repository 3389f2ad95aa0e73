#pragma once

#include "engine/picture/PictureLoader.h"

#include <QString>

// Loading a picture in a program that a stop signal ends (StopSignals): the
// load is given up, Cancelled, as soon as a signal arrives. A decoder stops
// at its next read; some work a while without reading (the last pass over a
// progressive JPEG, a WebP picture, which is read whole first, what a JPEG
// cut short is filled in with), and are left to it in a thread of their own
// until the program ends.
namespace StoppableLoad {

PictureLoader::Result Load(const QString& i_FileName);

} // namespace StoppableLoad
