#include "canvas_items/ClassNvGraphicsItemScreen.h"

#include "canvas_items/ItemPainting.h"

#include <QPainterPath>
#include <QTransform>

CLASS_NV_GRAPHICS_ITEM_SCREEN::CLASS_NV_GRAPHICS_ITEM_SCREEN(const QColor& i_BorderColor, QGraphicsItem* parent)
    : QGraphicsItem(parent)
    , m_BorderColor(i_BorderColor)
{
    setAcceptHoverEvents(true);
}

void CLASS_NV_GRAPHICS_ITEM_SCREEN::SetPixmap(const QPixmap& i_Pixmap)
{
    SetPixmap(i_Pixmap, i_Pixmap.size());
}

void CLASS_NV_GRAPHICS_ITEM_SCREEN::SetPixmap(const QPixmap& i_Pixmap, const QSize& i_ScreenSize)
{
    // The bounding rectangle follows the picture, so the scene must hear of the
    // change before the new size takes effect.
    prepareGeometryChange();
    m_Pixmap = i_Pixmap;
    m_ScreenSize = i_Pixmap.isNull() ? QSize() : i_ScreenSize;
    update(boundingRect());
}

QRectF CLASS_NV_GRAPHICS_ITEM_SCREEN::boundingRect() const
{
    return QRectF(0, 0, m_ScreenSize.width(), m_ScreenSize.height());
}

void CLASS_NV_GRAPHICS_ITEM_SCREEN::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    QPainterPath path;
    path.addRect(boundingRect());
    // A texture brush is anchored at the item's origin, so the picture lies
    // over the rectangle, pixel for pixel unless it is a reduced one.
    QBrush texture(m_Pixmap);
    if (!m_Pixmap.isNull() && m_Pixmap.size() != m_ScreenSize)
        texture.setTransform(QTransform::fromScale(qreal(m_ScreenSize.width()) / m_Pixmap.width(),
                                                   qreal(m_ScreenSize.height()) / m_Pixmap.height()));
    DrawOutlinedPath(painter, path, m_BorderColor, 4.0, Qt::DashLine, texture);
}
