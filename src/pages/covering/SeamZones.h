#pragma once

#include "engine/covering/CoveringSetup.h"

#include <QString>
#include <QVector>

// What "Show seams" shades on the covering page's result: each seam where it
// touches an output, named by its kind and width.
namespace SeamZones {

enum class Kind { Overlap, Blend, Gap };

struct Zone
{
    int column = 0;
    int row = 0;
    Qt::Edge edge = Qt::RightEdge; // the side of output (column, row) it lies at
    Kind kind = Kind::Overlap;
    int width = 0; // in the outputs' pixels

    bool operator==(const Zone& i_Other) const
    {
        return column == i_Other.column && row == i_Other.row && edge == i_Other.edge && kind == i_Other.kind
            && width == i_Other.width;
    }
};

// The seams of i_Setup's grid: an overlap (a blend zone while blending is on)
// lies inside both outputs that share it, once at each; a gap lies between
// them and is given once, at the right (bottom) side of the output left of
// (above) it. Seams of 0 are none. In column, then row order.
QVector<Zone> Of(const Covering::Setup& i_Setup);

// "overlap 240 px", "blend 240 px", "gap 40 px".
QString Label(const Zone& i_Zone);

} // namespace SeamZones
