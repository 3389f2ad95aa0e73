/*
 * Draws one preview picture as a cell that a graphics layout places and the scene paints. The
 * layout asks sizeHint() for room, then hands setGeometry() a rectangle, from which boundingRect()
 * and PictureRect() both take their size, so painting follows whatever cell was assigned.
 */
#include "pages/covering/LayoutItem.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

namespace {
// Room for the frame around the picture, on each side.
constexpr qreal kFrameMargin = 6;
} // namespace

LayoutItem::LayoutItem(const QPixmap& i_Pixmap, QGraphicsItem* i_Parent)
    : QGraphicsLayoutItem()
    , QGraphicsItem(i_Parent)
    , m_Pixmap(i_Pixmap)
{
    // Ties the two bases together: the layout reaches the scene item through this.
    setGraphicsItem(this);
}

LayoutItem::~LayoutItem() = default;

void LayoutItem::setGeometry(const QRectF& i_Geometry)
{
    // boundingRect() is computed from geometry(), so the scene must hear of the change before the
    // new geometry is stored.
    prepareGeometryChange();
    QGraphicsLayoutItem::setGeometry(i_Geometry);
    setPos(i_Geometry.topLeft());
}

QSizeF LayoutItem::sizeHint(Qt::SizeHint i_Which, const QSizeF& i_Constraint) const
{
    switch (i_Which) {
    case Qt::MinimumSize:
    case Qt::PreferredSize:
        return QSizeF(m_Pixmap.width() + 2 * kFrameMargin, m_Pixmap.height() + 2 * kFrameMargin);
    case Qt::MaximumSize:
        return QSizeF(1000, 1000);
    default:
        break;
    }
    return i_Constraint;
}

QRectF LayoutItem::boundingRect() const
{
    return QRectF(QPointF(0, 0), geometry().size());
}

QRectF LayoutItem::PictureRect() const
{
    const QSizeF size = geometry().size();
    // A 100 by 50 picture in a 120 by 80 cell starts at (10, 15).
    return QRectF(size.width() / 2 - m_Pixmap.width() / 2.0, size.height() / 2 - m_Pixmap.height() / 2.0,
                  m_Pixmap.width(), m_Pixmap.height());
}

void LayoutItem::SetDetail(const QPixmap& i_Detail)
{
    m_Detail = i_Detail;
    update();
}

void LayoutItem::paint(QPainter* i_Painter, const QStyleOptionGraphicsItem* i_Option, QWidget* i_Widget)
{
    Q_UNUSED(i_Option);
    Q_UNUSED(i_Widget);
    const QRectF pixmapRect = PictureRect();
    // Transparent output pixels show the checkerboard beneath the picture.
    i_Painter->setPen(QPen(QBrush(QColor(QStringLiteral("#6C6C6C"))), 4, Qt::SolidLine, Qt::FlatCap,
                           Qt::MiterJoin));
    i_Painter->setBrush(QBrush(QPixmap(QStringLiteral(":/icons/grid.png"))));
    i_Painter->drawRect(pixmapRect);
    if (m_Detail.isNull())
        i_Painter->drawPixmap(pixmapRect.topLeft(), m_Pixmap);
    else
        i_Painter->drawPixmap(pixmapRect, m_Detail, QRectF(m_Detail.rect()));
}

void LayoutItem::mousePressEvent(QGraphicsSceneMouseEvent* i_Event)
{
    if (i_Event->button() != Qt::LeftButton)
        return;
    // The base class ignores a press on an item that is neither movable nor selectable, so
    // accept() has to come after it.
    QGraphicsItem::mousePressEvent(i_Event);
    i_Event->accept();
}
