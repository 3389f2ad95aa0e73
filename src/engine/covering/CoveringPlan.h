#pragma once

#include "engine/covering/CoveringBlend.h"
#include "engine/covering/CoveringImages.h"
#include "engine/covering/CoveringSetup.h"
#include "engine/export/Manifest.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Covering {

// One output file of a set-up.
struct PlannedOutput
{
    int column = 0;
    int row = 0;
    QString fileName;              // without folder
    QRect screenRect;              // the output on the screen with covering
    s_imgSizePosOnScreen placement; // what it shows of the placed picture
    // How it fades into its neighbours, worked out once from the seams for
    // every band and mask made of it; empty while blending is off.
    OutputBlend blend;
};

// Everything known about the files of a set-up before any pixel is made.
struct Plan
{
    QSize coveredSize; // the screen with covering
    QSize placedSize;  // the picture as placed on it
    QVector<PlannedOutput> outputs; // one per file, in writing order: column by column
    RecordTable placements;         // the same placements [column][row]; zero records beyond the grid
    Manifest::Document manifest;    // every output
    QStringList refusals;           // why nothing may be written, known now (the prefix)
};

// The plan of i_Setup for a loaded picture of i_Picture (0 x 0 without one).
Plan MakePlan(const Setup& i_Setup, const QSize& i_Picture);

// What output (i_Column, i_Row) shows of the picture placed as i_Setup asks.
s_imgSizePosOnScreen OutputPlacement(const Setup& i_Setup, const QSize& i_Picture, int i_Column, int i_Row);

} // namespace Covering
