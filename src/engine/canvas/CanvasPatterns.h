#pragma once

#include "engine/canvas/CanvasConfiguration.h"
#include "engine/canvas/CanvasSetup.h"
#include "engine/export/ParallelExport.h"
#include "engine/pattern/PatternFrame.h"

#include <QJsonObject>
#include <QString>

namespace Canvas {

// The test pattern of output i_Output of i_Setup: its rectangle among the
// other outputs on the screen, named by its label, with its size, place and
// on each side its neighbour there: the output sharing the longest stretch
// of that side, overlapping or touching it (the first listed of equals),
// with how far it overlaps; or else the gap to the nearest output facing it.
Pattern::Frame PatternFrame(const Setup& i_Setup, int i_Output, const QString& i_FileName);

// The export of a test pattern for every output of i_Setup into i_Folder,
// under the names the picture files would have; no picture is needed.
// Outputs whose labels the picture's export refuses are refused alike.
ParallelExport::Request PatternExportRequest(const Setup& i_Setup, const QString& i_Folder);

// The set-up of a configuration as a fresh page reads it, without loading
// its picture: its outputs are read as if a picture of one pixel had
// loaded, and the set-up keeps the picture path the file names, for the
// files' prefix.
ReadOutcome ReadPatternConfiguration(const QJsonObject& i_Root);

} // namespace Canvas
