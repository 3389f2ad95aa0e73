#pragma once

#include "engine/covering/CoveringConfiguration.h"
#include "engine/covering/CoveringPlan.h"
#include "engine/covering/CoveringSetup.h"
#include "engine/export/ParallelExport.h"
#include "engine/pattern/PatternFrame.h"

#include <QJsonObject>
#include <QString>

namespace Covering {

// The test pattern of output i_Index of i_Plan (the plan of i_Setup): the
// output's rectangle among all the others on the screen with covering, named
// "column, row" as its file is, with its size, place and seams.
Pattern::Frame PatternFrame(const Setup& i_Setup, const Plan& i_Plan, int i_Index);

// The export of a test pattern for every output of i_Setup into i_Folder,
// under the names the picture files would have; no picture is needed.
// Refused, as the picture's export is, for a prefix that cannot be used.
ParallelExport::Request PatternExportRequest(const Setup& i_Setup, const QString& i_Folder);

// The set-up of a configuration as a fresh page reads it, without loading
// its picture: the members that follow the picture (seams among them) are
// read as if a picture of one pixel had loaded, and the set-up keeps the
// picture path the file names, for the files' prefix. The crop that one
// pixel allows is no part of a pattern.
ReadOutcome ReadPatternConfiguration(const QJsonObject& i_Root);

} // namespace Covering
