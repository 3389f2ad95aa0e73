/*
 * Turns seam zones, given in output pixels, into rectangles over the preview's cells and paints
 * them with their labels. The constructor does all the geometry once, from the cells' positions at
 * that moment, so cells moved later need a new overlay. Painting then only reads the zones and
 * rectangles, which share one index.
 */
#include "pages/covering/SeamOverlay.h"

#include "pages/covering/LayoutItem.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace {

// Overlaps as the test patterns tint them, blend zones in the window's
// orange, gaps in red; all see-through, so the picture shows beneath.
QColor ZoneColour(SeamZones::Kind i_Kind)
{
    switch (i_Kind) {
    case SeamZones::Kind::Overlap: return QColor(0, 120, 255, 110);
    case SeamZones::Kind::Blend: return QColor(0xDB, 0x70, 0x00, 120);
    case SeamZones::Kind::Gap: break;
    }
    return QColor(230, 40, 40, 150);
}

bool Upright(Qt::Edge i_Edge)
{
    return i_Edge == Qt::LeftEdge || i_Edge == Qt::RightEdge;
}

} // namespace

SeamOverlay::SeamOverlay(const QVector<SeamZones::Zone>& i_Zones, const QList<QList<LayoutItem*>>& i_Cells,
                         const QSize& i_Output)
    : m_Zones(i_Zones)
{
    // A cell's picture in scene coordinates. value() gives an empty list or a null pointer outside
    // the grid, so a missing cell yields an empty rectangle instead of a crash.
    auto picture = [&i_Cells](int i_Column, int i_Row) {
        const LayoutItem* cell = i_Cells.value(i_Column).value(i_Row);
        return cell ? cell->PictureRect().translated(cell->scenePos()) : QRectF();
    };
    for (const SeamZones::Zone& zone : qAsConst(m_Zones)) {
        const QRectF shown = picture(zone.column, zone.row);
        // Scene units for one output pixel. With outputs 1920 wide shown 480 wide this is 0.25, so
        // an overlap of 240 pixels is shaded 60 units wide.
        const double across = i_Output.width() > 0 ? shown.width() / i_Output.width() : 0;
        const double down = i_Output.height() > 0 ? shown.height() / i_Output.height() : 0;
        QRectF rect;
        // A gap has no pixels in either picture, so its rectangle spans the space the layout
        // leaves between them; zone.width appears only in its label.
        if (zone.kind == SeamZones::Kind::Gap) {
            // Between the pictures of the two cells.
            if (zone.edge == Qt::RightEdge) {
                const QRectF next = picture(zone.column + 1, zone.row);
                rect = QRectF(QPointF(shown.right(), shown.top()), QPointF(next.left(), shown.bottom()));
            } else {
                const QRectF next = picture(zone.column, zone.row + 1);
                rect = QRectF(QPointF(shown.left(), shown.bottom()), QPointF(shown.right(), next.top()));
            }
        } else {
            switch (zone.edge) {
            case Qt::LeftEdge: rect = QRectF(shown.left(), shown.top(), zone.width * across, shown.height()); break;
            case Qt::RightEdge:
                rect = QRectF(shown.right() - zone.width * across, shown.top(), zone.width * across, shown.height());
                break;
            case Qt::TopEdge: rect = QRectF(shown.left(), shown.top(), shown.width(), zone.width * down); break;
            case Qt::BottomEdge:
                rect = QRectF(shown.left(), shown.bottom() - zone.width * down, shown.width(), zone.width * down);
                break;
            }
        }
        m_Rects.append(rect.normalized());
        m_Bounds |= shown;
    }
    setZValue(1); // over the cells
}

QRectF SeamOverlay::boundingRect() const
{
    return m_Bounds;
}

void SeamOverlay::paint(QPainter* i_Painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    i_Painter->setPen(Qt::NoPen);
    // All zones are filled before the first label is drawn, so no shading covers a label.
    for (int i = 0; i < m_Zones.size(); ++i)
        i_Painter->fillRect(m_Rects.at(i), ZoneColour(m_Zones.at(i).kind));

    // The labels in the screen's pixels: one size at any zoom.
    QFont font = i_Painter->font();
    font.setPixelSize(11);
    font.setBold(true);
    const QFontMetrics metrics(font);
    // Taken before the reset below, as it is still needed to find where each zone's centre falls
    // on the screen.
    const QTransform toScreen = i_Painter->worldTransform();
    i_Painter->save();
    i_Painter->resetTransform();
    i_Painter->setFont(font);
    for (int i = 0; i < m_Zones.size(); ++i) {
        const QString label = SeamZones::Label(m_Zones.at(i));
        const QPointF centre = toScreen.map(m_Rects.at(i).center());
        // Centred on the origin, so the translation puts its middle on the zone's centre and the
        // rotation keeps it there. The text gets 3 pixels of room at each side and 1 above and
        // below.
        const QRectF box(-metrics.horizontalAdvance(label) / 2.0 - 3, -metrics.height() / 2.0 - 1,
                         metrics.horizontalAdvance(label) + 6, metrics.height() + 2);
        // Saved for each label, or the moves and turns would add up from one to the next.
        i_Painter->save();
        i_Painter->translate(centre);
        // Zones at a left or right edge are tall strips; their labels run along them, reading
        // upwards.
        if (Upright(m_Zones.at(i).edge))
            i_Painter->rotate(-90);
        i_Painter->fillRect(box, QColor(0x19, 0x19, 0x19, 200));
        i_Painter->setPen(Qt::white);
        i_Painter->drawText(box, Qt::AlignCenter, label);
        i_Painter->restore();
    }
    i_Painter->restore();
}
