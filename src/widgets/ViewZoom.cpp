/*
 * Keeps a graphics view either fitted to a rectangle or at a scale the user chose, and pans it by
 * its scroll bars. The mode decides what a resize does, whether scroll bars may show and whether
 * the left button pans. Wheel events go through ZoomAt() to SetScale(), which limits the scale and
 * leaves the fitted mode; Fit() returns to it. Scroll bar movements emit Changed() too, so one
 * zoom can emit it several times.
 */
#include "widgets/ViewZoom.h"

#include <QGraphicsView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

ViewZoom::ViewZoom(QGraphicsView* i_View, bool i_LeftButtonPans)
    : QObject(i_View)
    , m_View(i_View)
    , m_LeftButtonPans(i_LeftButtonPans)
{
    m_View->viewport()->installEventFilter(this);
    // No anchors, because SetScale() and ZoomAt() place the view themselves after a change of
    // scale.
    m_View->setTransformationAnchor(QGraphicsView::NoAnchor);
    m_View->setResizeAnchor(QGraphicsView::NoAnchor);
    connect(m_View->horizontalScrollBar(), &QScrollBar::valueChanged, this, &ViewZoom::Changed);
    connect(m_View->verticalScrollBar(), &QScrollBar::valueChanged, this, &ViewZoom::Changed);
    SetFitted(true);
}

void ViewZoom::SetPixelSize(double i_SceneUnits)
{
    // Zero or less is ignored, since ActualScale() divides by this size.
    if (i_SceneUnits > 0)
        m_PixelSize = i_SceneUnits;
}

void ViewZoom::SetFitRect(const QRectF& i_Rect)
{
    m_FitRect = i_Rect;
    if (m_Fitted)
        Fit();
}

void ViewZoom::SetFitted(bool i_Fitted)
{
    // Set before the policies, which can resize the viewport: the Resize case of eventFilter()
    // reads it.
    m_Fitted = i_Fitted;
    // Fitted, all of it is in view: scroll bars would only take room.
    const Qt::ScrollBarPolicy policy = i_Fitted ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    m_View->setHorizontalScrollBarPolicy(policy);
    m_View->setVerticalScrollBarPolicy(policy);
    m_View->viewport()->setCursor(!i_Fitted && m_LeftButtonPans ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

void ViewZoom::Fit()
{
    // The scroll bars go first, so that the fit is worked out for the whole viewport.
    SetFitted(true);
    if (!m_FitRect.isEmpty()) {
        m_View->fitInView(m_FitRect, Qt::KeepAspectRatio);
        // A 100 x 100 rectangle in a 400 x 400 viewport is fitted at a scale near 4; a limit of 1
        // brings that down to 1.
        if (m_FitLimit > 0 && m_View->transform().m11() > m_FitLimit) {
            m_View->setTransform(QTransform::fromScale(m_FitLimit, m_FitLimit));
            m_View->centerOn(m_FitRect.center());
        }
    }
    emit Changed();
}

void ViewZoom::ShowActualSize()
{
    SetScale(ActualScale());
}

double ViewZoom::FitScale() const
{
    if (m_FitRect.isEmpty())
        return ActualScale();
    const QRectF room = m_View->viewport()->rect();
    // The tighter side decides: 1600 x 900 in a viewport of 800 x 600 gives min(0.5, 0.67) = 0.5.
    return std::min(room.width() / m_FitRect.width(), room.height() / m_FitRect.height());
}

double ViewZoom::ActualScale() const
{
    // With 2 scene units a pixel and a device pixel ratio of 1.5 this is 1/3: 2 x 1/3 x 1.5 is one
    // device pixel.
    return 1.0 / (m_PixelSize * m_View->devicePixelRatioF());
}

double ViewZoom::Zoom() const
{
    return m_View->transform().m11() * m_PixelSize * m_View->devicePixelRatioF();
}

QRectF ViewZoom::VisibleSceneRect() const
{
    return m_View->mapToScene(m_View->viewport()->rect()).boundingRect();
}

void ViewZoom::SetScale(double i_Scale)
{
    const QPoint middle = m_View->viewport()->rect().center();
    const QPointF kept = m_View->mapToScene(middle);
    // Both limits are taken while the old mode still holds, as scroll bars coming back can shrink
    // the viewport. With a fit of 0.5 and an actual scale of 1 they are 0.125 and 32.
    const double lowest = std::min(FitScale(), ActualScale()) * kMinFitShare;
    const double highest = ActualScale() * kMaxZoom;
    SetFitted(false);
    const double scale = std::clamp(i_Scale, lowest, highest);
    m_View->setTransform(QTransform::fromScale(scale, scale));
    m_View->centerOn(kept);
    emit Changed();
}

void ViewZoom::ZoomAt(double i_Factor, const QPoint& i_At)
{
    const QPointF kept = m_View->mapToScene(i_At);
    SetScale(m_View->transform().m11() * i_Factor);
    // Back under the pointer, as far as the scroll bars go.
    const QPointF moved = QPointF(m_View->mapFromScene(kept)) - QPointF(i_At);
    // Measured after SetScale(), so a limited scale is allowed for. A point that landed 30 pixels
    // right of the pointer needs the bar 30 higher.
    m_View->horizontalScrollBar()->setValue(m_View->horizontalScrollBar()->value() + qRound(moved.x()));
    m_View->verticalScrollBar()->setValue(m_View->verticalScrollBar()->value() + qRound(moved.y()));
}

bool ViewZoom::eventFilter(QObject* i_Watched, QEvent* i_Event)
{
    switch (i_Event->type()) {
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(i_Event);
        const int notches = wheel->angleDelta().y();
        if (notches == 0)
            return false;
        // A notch is 120 units, and finer devices send parts of it: 60 zooms by about 1.12, -120
        // by 0.8.
        ZoomAt(std::pow(kWheelStep, notches / 120.0), wheel->position().toPoint());
        return true;
    }
    case QEvent::Resize:
        if (m_Fitted)
            Fit();
        break;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(i_Event);
        const bool pans = mouse->button() == Qt::MiddleButton
            || (mouse->button() == Qt::LeftButton && m_LeftButtonPans && !m_Fitted);
        if (!pans)
            break;
        m_Panning = true;
        m_PanFrom = mouse->pos();
        m_View->viewport()->setCursor(Qt::ClosedHandCursor);
        return true;
    }
    case QEvent::MouseMove:
        if (m_Panning) {
            auto* mouse = static_cast<QMouseEvent*>(i_Event);
            const QPoint moved = mouse->pos() - m_PanFrom;
            m_PanFrom = mouse->pos();
            // Subtracted so that the content follows the pointer.
            m_View->horizontalScrollBar()->setValue(m_View->horizontalScrollBar()->value() - moved.x());
            m_View->verticalScrollBar()->setValue(m_View->verticalScrollBar()->value() - moved.y());
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_Panning) {
            m_Panning = false;
            // The mode stays as it is; this puts back the cursor that goes with it.
            SetFitted(m_Fitted);
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(i_Watched, i_Event);
}
