#pragma once

#include "pages/covering/SeamZones.h"

#include <QGraphicsItem>
#include <QList>
#include <QSize>
#include <QVector>

class LayoutItem;

// "Show seams" over the result preview: each seam's zone shaded over the
// cells it touches (gaps between them), with its label at one size however
// the view is zoomed. It reads the cells' places as it is made; the page
// deletes it before the cells.
class SeamOverlay : public QGraphicsItem
{
public:
    // i_Cells[column][row], as the page lays them out; i_Output, the size of
    // each output, in whose pixels the zones are.
    SeamOverlay(const QVector<SeamZones::Zone>& i_Zones, const QList<QList<LayoutItem*>>& i_Cells,
                const QSize& i_Output);

    // Each zone's rectangle in the scene, in the zones' order.
    const QVector<QRectF>& ZoneRects() const { return m_Rects; }
    const QVector<SeamZones::Zone>& Zones() const { return m_Zones; }

    QRectF boundingRect() const override;
    void paint(QPainter* i_Painter, const QStyleOptionGraphicsItem* i_Option, QWidget* i_Widget) override;

private:
    QVector<SeamZones::Zone> m_Zones;
    QVector<QRectF> m_Rects;
    QRectF m_Bounds;
};
