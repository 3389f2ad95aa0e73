#pragma once

#include <QObject>
#include <QPoint>
#include <QRectF>

class QEvent;
class QGraphicsView;

// Zoom and pan of a view that shows pixels (the canvas, the covering page's
// result): the wheel zooms about the pointer, the middle button drags the
// view (the left one too where nothing in it is dragged), Fit() shows all of
// it, as it starts and stays while the view changes size, and ShowActualSize()
// one pixel of what it shows per pixel of the screen.
class ViewZoom : public QObject
{
    Q_OBJECT

public:
    // From the view fitted: 1/4 of that at most, 32 screen pixels a pixel at most.
    static constexpr double kMinFitShare = 0.25;
    static constexpr double kMaxZoom = 32.0;
    // One notch of the wheel.
    static constexpr double kWheelStep = 1.25;

    ViewZoom(QGraphicsView* i_View, bool i_LeftButtonPans);

    // Scene units one pixel of what the view shows takes (1 where the scene
    // is in those pixels).
    void SetPixelSize(double i_SceneUnits);
    // What Fit() shows; while the view is fitted it is fitted again.
    void SetFitRect(const QRectF& i_Rect);
    // The most Fit() enlarges (a preview made for the view's size is not
    // enlarged at all); no limit unless set.
    void SetFitLimit(double i_Scale) { m_FitLimit = i_Scale; }

    void Fit();
    void ShowActualSize();
    // Zooms by i_Factor, i_At (in the viewport) staying where it is.
    void ZoomAt(double i_Factor, const QPoint& i_At);

    bool IsFitted() const { return m_Fitted; }
    // Screen (device) pixels one pixel of what the view shows takes.
    double Zoom() const;
    // The part of the scene in view.
    QRectF VisibleSceneRect() const;

signals:
    // The view's scale or its place changed.
    void Changed();

protected:
    bool eventFilter(QObject* i_Watched, QEvent* i_Event) override;

private:
    double FitScale() const;
    double ActualScale() const;
    void SetScale(double i_Scale);
    void SetFitted(bool i_Fitted);

    QGraphicsView* m_View;
    bool m_LeftButtonPans;
    double m_PixelSize = 1.0;
    double m_FitLimit = 0.0; // none
    QRectF m_FitRect;
    bool m_Fitted = true;
    bool m_Panning = false;
    QPoint m_PanFrom;
};
