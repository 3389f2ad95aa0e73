#include "canvas_items/ClassSourceItem.h"

#include "canvas_items/GrabberGeometry.h"
#include "canvas_items/ItemPainting.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainterPath>

namespace {

const QColor kGrabberFill(0, 0, 0, 255);
const QColor kGrabberOutline(168, 167, 166, 255);
const QColor kGrabberHoverFill(219, 112, 0, 255);
const QColor kGrabberHoverOutline(0, 0, 0, 255);

bool IsSceneMouseEvent(const QEvent* i_Event)
{
    switch (i_Event->type()) {
    case QEvent::GraphicsSceneMousePress:
    case QEvent::GraphicsSceneMouseMove:
    case QEvent::GraphicsSceneMouseRelease:
    case QEvent::GraphicsSceneMouseDoubleClick:
        return true;
    default:
        return false;
    }
}

// The event's position in the item's coordinates. The scene maps pos() with a
// scene transform that it refreshes only when it next processes its items, so
// a second move arriving before that would be measured from where the item
// was and the drag would run ahead of the mouse; mapping the scene position
// through the item is always current.
QPointF CurrentItemPos(const QGraphicsItem& i_Item, const QGraphicsSceneMouseEvent& i_Event)
{
    return i_Item.mapFromScene(i_Event.scenePos());
}

} // namespace

CLASS_NV_GRABBER::CLASS_NV_GRABBER(QWord i_GrabberNumber, QGraphicsItem* parent)
    : QGraphicsItem(parent)
    , m_FillColor(kGrabberFill)
    , m_OutlineColor(kGrabberOutline)
    , m_GrabberNumber(i_GrabberNumber)
    , m_Size(kGrabberSize)
{
    setAcceptHoverEvents(true);
}

void CLASS_NV_GRABBER::SetSize(double i_Size)
{
    if (i_Size == m_Size)
        return;
    prepareGeometryChange();
    m_Size = i_Size;
}

QWord CLASS_NV_GRABBER::GetGrabberNumber() const { return m_GrabberNumber; }
double CLASS_NV_GRABBER::GetMouseDownX() const { return m_MouseDownX; }
double CLASS_NV_GRABBER::GetMouseDownY() const { return m_MouseDownY; }
void CLASS_NV_GRABBER::SetMouseDownX(double i_X) { m_MouseDownX = i_X; }
void CLASS_NV_GRABBER::SetMouseDownY(double i_Y) { m_MouseDownY = i_Y; }

QRectF CLASS_NV_GRABBER::boundingRect() const
{
    return QRectF(0, 0, m_Size, m_Size);
}

void CLASS_NV_GRABBER::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    QPainterPath path;
    path.addEllipse(boundingRect());
    DrawOutlinedPath(painter, path, m_OutlineColor, VisibleWidth(2.0, 1.0, PaintScale(painter)), Qt::SolidLine,
                     QBrush(m_FillColor, Qt::SolidPattern));
}

void CLASS_NV_GRABBER::hoverEnterEvent(QGraphicsSceneHoverEvent*)
{
    m_FillColor = kGrabberHoverFill;
    m_OutlineColor = kGrabberHoverOutline;
    update(boundingRect());
}

void CLASS_NV_GRABBER::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    m_FillColor = kGrabberFill;
    m_OutlineColor = kGrabberOutline;
    update(boundingRect());
}

// Presses and moves are taken by the owning item's scene event filter before
// they get here; whatever does arrive is not the grabber's business.
void CLASS_NV_GRABBER::mousePressEvent(QGraphicsSceneMouseEvent* event) { event->ignore(); }
void CLASS_NV_GRABBER::mouseMoveEvent(QGraphicsSceneMouseEvent* event) { event->ignore(); }
void CLASS_NV_GRABBER::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) { event->ignore(); }

CLASS_SOURCE_ITEM::CLASS_SOURCE_ITEM(DWord i_ID, const QColor& i_BorderColor, const QColor& i_FillColor,
                                     QGraphicsItem* parent)
    : QObject(nullptr)
    , QGraphicsItem(parent)
    , m_ID(i_ID)
    , m_BorderColor(i_BorderColor)
    , m_FillColor(i_FillColor)
{
    setAcceptedMouseButtons(Qt::AllButtons);
}

void CLASS_SOURCE_ITEM::SetID(DWord i_ID) { m_ID = i_ID; }
Bool CLASS_SOURCE_ITEM::GetSelectedState() const { return m_SelectedState; }
Bool CLASS_SOURCE_ITEM::IsResizing() const { return m_Resizing; }
Bool CLASS_SOURCE_ITEM::IsMoving() const { return m_Moving; }
QColor CLASS_SOURCE_ITEM::GetBorderColor() const { return m_BorderColor; }

void CLASS_SOURCE_ITEM::SetSelectedState(Bool i_SelectedState)
{
    m_SelectedState = i_SelectedState;
    if (i_SelectedState) {
        if (m_Grabbers.isEmpty()) {
            for (QWord number = 0; number < kGrabberCount; ++number) {
                auto* grabber = new CLASS_NV_GRABBER(number, this);
                m_Grabbers.append(grabber);
                // Only possible once the item is in a scene; the page adds
                // every item before selecting it.
                grabber->installSceneEventFilter(this);
            }
        }
        UpdateGrabbersPos();
    } else if (!m_Grabbers.isEmpty()) {
        qDeleteAll(m_Grabbers);
        m_Grabbers.clear();
    }
}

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
    if (m_SelectedState)
        UpdateGrabbersPos();
    update(boundingRect());
}

void CLASS_SOURCE_ITEM::UpdateGrabbersPos()
{
    const double size = GrabberSceneSize(m_ViewScale);
    for (CLASS_NV_GRABBER* grabber : qAsConst(m_Grabbers)) {
        grabber->SetSize(size);
        grabber->setPos(GrabberPosition(grabber->GetGrabberNumber(), m_Width, m_Height, size));
    }
}

void CLASS_SOURCE_ITEM::SetLabel(const QString& i_Label)
{
    m_Label = i_Label;
    update();
}

void CLASS_SOURCE_ITEM::SetViewScale(qreal i_ViewScale)
{
    m_ViewScale = i_ViewScale;
    UpdateGrabbersPos();
    update();
}

QRectF CLASS_SOURCE_ITEM::boundingRect() const
{
    return QRectF(0, 0, static_cast<qreal>(m_Width), static_cast<qreal>(m_Height));
}

void CLASS_SOURCE_ITEM::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    QPainterPath path;
    path.addRect(boundingRect());
    // The pen (4 pixels, or 2 on screen when the view is smaller) is centred
    // on the edge, so half of it lies outside the bounding rectangle; the
    // canvas view repaints its whole viewport.
    const qreal scale = PaintScale(painter);
    DrawOutlinedPath(painter, path, m_BorderColor, VisibleWidth(4.0, 2.0, scale), Qt::SolidLine,
                     QBrush(m_FillColor, Qt::SolidPattern));
    DrawLabelTag(painter, boundingRect(), m_Label, m_BorderColor);
}

void CLASS_SOURCE_ITEM::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    event->accept();
    m_PressPoint = CurrentItemPos(*this, *event);
    m_Moving = true;
    SetSelectedState(true);
    emit SIGNAL_ItemSelectedStateChanged(m_ID, true);
}

void CLASS_SOURCE_ITEM::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    // Only left drags move the item: a drag with another button would follow
    // the press point of some earlier left press and jump.
    if (!m_Moving)
        return;
    // The item follows the mouse, so the event position is measured from the
    // point that was pressed; the page writes the clamped result back.
    m_DragPosition += CurrentItemPos(*this, *event) - m_PressPoint;
    setPos(m_DragPosition);
    emit SIGNAL_ItemSourceSceneBoundingRectChange(m_ID, sceneBoundingRect());
}

void CLASS_SOURCE_ITEM::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_Moving = false;
    event->accept();
}

bool CLASS_SOURCE_ITEM::sceneEventFilter(QGraphicsItem* watched, QEvent* event)
{
    auto* grabber = dynamic_cast<CLASS_NV_GRABBER*>(watched);
    if (grabber == nullptr || event == nullptr || !IsSceneMouseEvent(event))
        return false;
    auto* mouseEvent = static_cast<QGraphicsSceneMouseEvent*>(event);

    const QEvent::Type type = event->type();
    if (type == QEvent::GraphicsSceneMousePress) {
        // Taking the press keeps it accepted, so the grabber becomes the
        // scene's mouse grabber and the following moves come back here.
        m_Resizing = true;
        const QPointF downPos = CurrentItemPos(*grabber, *mouseEvent);
        grabber->SetMouseDownX(downPos.x());
        grabber->SetMouseDownY(downPos.y());
        return true;
    }
    if (type == QEvent::GraphicsSceneMouseMove) {
        const s_ResizeResult step = ResizeStep(grabber->GetGrabberNumber(), m_Width, m_Height, pos(),
                                               QPointF(grabber->GetMouseDownX(), grabber->GetMouseDownY()),
                                               CurrentItemPos(*grabber, *mouseEvent));
        prepareGeometryChange();
        m_Width = step.width;
        m_Height = step.height;
        // The drag position stays: the page sets it through SetItemPos when it
        // answers the signal below.
        setPos(step.position);
        // The dragged handle moves with its edge, so the next step is measured
        // from its new place.
        UpdateGrabbersPos();
        update(boundingRect());
        emit SIGNAL_ItemSourceSceneBoundingRectChange(m_ID, sceneBoundingRect());
        return true;
    }
    // A release or double click ends the resize; the grabber ignores it.
    m_Resizing = false;
    return false;
}
