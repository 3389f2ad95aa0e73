#include "canvas_items/ClassNvGraphicsItemScreen.h"

#include "canvas_items/ItemPainting.h"

#include <QPainterPath>

CLASS_NV_GRAPHICS_ITEM_SCREEN::CLASS_NV_GRAPHICS_ITEM_SCREEN(const QColor& i_BorderColor, QGraphicsItem* parent)
    : QGraphicsItem(parent)
    , m_BorderColor(i_BorderColor)
{
    setAcceptHoverEvents(true);
}

void CLASS_NV_GRAPHICS_ITEM_SCREEN::SetPixmap(const QPixmap& i_Pixmap)
{
    // The bounding rectangle follows the picture, so the scene must hear of the
    // change before the new size takes effect.
    prepareGeometryChange();
    m_Pixmap = i_Pixmap;
    update(boundingRect());
}

QRectF CLASS_NV_GRAPHICS_ITEM_SCREEN::boundingRect() const
{
    return QRectF(0, 0, m_Pixmap.width(), m_Pixmap.height());
}

void CLASS_NV_GRAPHICS_ITEM_SCREEN::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    QPainterPath path;
    path.addRect(boundingRect());
    // A texture brush is anchored at the item's origin, so the picture lies
    // pixel for pixel over the rectangle.
    DrawOutlinedPath(painter, path, m_BorderColor, 4.0, Qt::DashLine, QBrush(m_Pixmap));
}
