#include "canvas_items/ClassSourceItem.h"

CLASS_NV_GRABBER::CLASS_NV_GRABBER(QWord i_GrabberNumber, QGraphicsItem* parent)
    : QGraphicsItem(parent)
    , m_FillColor(0, 0, 0, 255)
    , m_OutlineColor(168, 167, 166, 255)
    , m_GrabberNumber(i_GrabberNumber)
{
    setAcceptHoverEvents(true);
}

QWord CLASS_NV_GRABBER::GetGrabberNumber() const { return m_GrabberNumber; }
double CLASS_NV_GRABBER::GetMouseDownX() const { return m_MouseDownX; }
double CLASS_NV_GRABBER::GetMouseDownY() const { return m_MouseDownY; }
void CLASS_NV_GRABBER::SetMouseDownX(double i_X) { m_MouseDownX = i_X; }
void CLASS_NV_GRABBER::SetMouseDownY(double i_Y) { m_MouseDownY = i_Y; }

QRectF CLASS_NV_GRABBER::boundingRect() const { return QRectF(0, 0, 30, 30); }
void CLASS_NV_GRABBER::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}
void CLASS_NV_GRABBER::hoverEnterEvent(QGraphicsSceneHoverEvent*) {}
void CLASS_NV_GRABBER::hoverLeaveEvent(QGraphicsSceneHoverEvent*) {}
void CLASS_NV_GRABBER::mousePressEvent(QGraphicsSceneMouseEvent* event) { QGraphicsItem::mousePressEvent(event); }
void CLASS_NV_GRABBER::mouseMoveEvent(QGraphicsSceneMouseEvent* event) { QGraphicsItem::mouseMoveEvent(event); }
void CLASS_NV_GRABBER::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) { QGraphicsItem::mouseReleaseEvent(event); }

CLASS_SOURCE_ITEM::CLASS_SOURCE_ITEM(DWord i_ID, const QColor& i_BorderColor, const QColor& i_FillColor,
                                     QGraphicsItem* parent)
    : QObject(nullptr)
    , QGraphicsItem(parent)
    , m_ID(i_ID)
    , m_BorderColor(i_BorderColor)
    , m_FillColor(i_FillColor)
{
}

void CLASS_SOURCE_ITEM::SetID(DWord i_ID) { m_ID = i_ID; }
Bool CLASS_SOURCE_ITEM::GetSelectedState() const { return m_SelectedState; }
void CLASS_SOURCE_ITEM::SetSelectedState(Bool i_SelectedState) { m_SelectedState = i_SelectedState; }
Bool CLASS_SOURCE_ITEM::IsResizing() const { return m_Resizing; }
Bool CLASS_SOURCE_ITEM::IsMoving() const { return m_Moving; }
QColor CLASS_SOURCE_ITEM::GetBorderColor() const { return m_BorderColor; }

void CLASS_SOURCE_ITEM::SetItemPos(qint64 x, qint64 y)
{
    m_DragPosition = QPointF(static_cast<double>(x), static_cast<double>(y));
    setPos(m_DragPosition);
}

void CLASS_SOURCE_ITEM::SetSize(qint64 w, qint64 h)
{
    prepareGeometryChange();
    m_Width = w;
    m_Height = h;
    update();
}

void CLASS_SOURCE_ITEM::UpdateGrabbersPos() {}

QRectF CLASS_SOURCE_ITEM::boundingRect() const { return QRectF(0, 0, m_Width, m_Height); }
void CLASS_SOURCE_ITEM::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}
void CLASS_SOURCE_ITEM::mouseMoveEvent(QGraphicsSceneMouseEvent*) {}
void CLASS_SOURCE_ITEM::mousePressEvent(QGraphicsSceneMouseEvent*) {}
void CLASS_SOURCE_ITEM::mouseReleaseEvent(QGraphicsSceneMouseEvent*) {}
bool CLASS_SOURCE_ITEM::sceneEventFilter(QGraphicsItem*, QEvent*) { return false; }
