/*
 * Walks the grid of outputs and lists the seams at each one's four sides, with the sign of a
 * covering choosing the kind: above 0 is shared picture, below 0 is a gap. Label() puts a zone's
 * kind and width into words.
 */
#include "pages/covering/SeamZones.h"

#include <QCoreApplication>

namespace SeamZones {

QVector<Zone> Of(const Covering::Setup& i_Setup)
{
    const Covering::SeamTable across = Covering::SeamCoverings(i_Setup.horizontal, i_Setup.columns);
    const Covering::SeamTable down = Covering::SeamCoverings(i_Setup.vertical, i_Setup.rows);
    const Kind shared = i_Setup.blend.enabled ? Kind::Blend : Kind::Overlap;
    QVector<Zone> zones;
    auto add = [&zones](int i_Column, int i_Row, Qt::Edge i_Edge, Kind i_Kind, int i_Width) {
        zones.append(Zone{i_Column, i_Row, i_Edge, i_Kind, i_Width});
    };
    for (int column = 0; column < i_Setup.columns; ++column) {
        for (int row = 0; row < i_Setup.rows; ++row) {
            // Entry i of a table is the seam between i and i + 1, and the grid's outer sides count
            // as 0. With three columns and seams of 240 and -40, column 0 gets 240 at its right,
            // column 1 gets 240 at its left and a gap of 40 at its right, and column 2 gets
            // nothing: a negative left or top was already listed by the neighbour before it.
            const int left = column > 0 ? across[column - 1] : 0;
            const int right = column + 1 < i_Setup.columns ? across[column] : 0;
            const int top = row > 0 ? down[row - 1] : 0;
            const int bottom = row + 1 < i_Setup.rows ? down[row] : 0;
            if (left > 0)
                add(column, row, Qt::LeftEdge, shared, left);
            if (right > 0)
                add(column, row, Qt::RightEdge, shared, right);
            else if (right < 0)
                add(column, row, Qt::RightEdge, Kind::Gap, -right);
            if (top > 0)
                add(column, row, Qt::TopEdge, shared, top);
            if (bottom > 0)
                add(column, row, Qt::BottomEdge, shared, bottom);
            else if (bottom < 0)
                add(column, row, Qt::BottomEdge, Kind::Gap, -bottom);
        }
    }
    return zones;
}

QString Label(const Zone& i_Zone)
{
    const char* text = nullptr;
    switch (i_Zone.kind) {
    case Kind::Overlap: text = QT_TRANSLATE_NOOP("SeamZones", "overlap %1 px"); break;
    case Kind::Blend: text = QT_TRANSLATE_NOOP("SeamZones", "blend %1 px"); break;
    case Kind::Gap: text = QT_TRANSLATE_NOOP("SeamZones", "gap %1 px"); break;
    }
    // The texts above are only marked for translation; the lookup happens here, in the language
    // set at the time of the call.
    return QCoreApplication::translate("SeamZones", text).arg(i_Zone.width);
}

} // namespace SeamZones
