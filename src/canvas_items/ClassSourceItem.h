#pragma once

#include "engine/shared/Types.h"

#include <QColor>
#include <QGraphicsItem>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>

// One round resize handle of an output rectangle. The owning item watches it
// through its scene event filter and does all the resizing itself.
class CLASS_NV_GRABBER : public QGraphicsItem
{
public:
    CLASS_NV_GRABBER(QWord i_GrabberNumber, QGraphicsItem* parent);

    QWord GetGrabberNumber() const;
    double GetMouseDownX() const;
    double GetMouseDownY() const;
    void SetMouseDownX(double i_X);
    void SetMouseDownY(double i_Y);

    QColor GetFillColor() const { return m_FillColor; }
    QColor GetOutlineColor() const { return m_OutlineColor; }
    // Across, in the owning item's (screen) pixels; kGrabberSize until set.
    double GetSize() const { return m_Size; }
    void SetSize(double i_Size);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QColor m_FillColor;
    QColor m_OutlineColor;
    QWord m_GrabberNumber;
    double m_Size;
    double m_MouseDownX = 0.0;
    double m_MouseDownY = 0.0;
};

// An output's rectangle on the canvas. It does the mouse work only: the page
// clamps, rounds and writes the result back through SetItemPos and SetSize.
class CLASS_SOURCE_ITEM : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)

public:
    CLASS_SOURCE_ITEM(DWord i_ID, const QColor& i_BorderColor, const QColor& i_FillColor,
                      QGraphicsItem* parent = nullptr);

    DWord GetID() const { return m_ID; }
    void SetID(DWord i_ID);
    Bool GetSelectedState() const;
    void SetSelectedState(Bool i_SelectedState);
    Bool IsResizing() const;
    Bool IsMoving() const;
    QColor GetBorderColor() const;
    QColor GetFillColor() const { return m_FillColor; }
    qint64 GetWidth() const { return m_Width; }
    qint64 GetHeight() const { return m_Height; }
    // Empty while unselected, else exactly eight; entry i has number i.
    const QList<CLASS_NV_GRABBER*>& GetGrabbers() const { return m_Grabbers; }

    void SetItemPos(qint64 x, qint64 y);
    void SetSize(qint64 w, qint64 h);
    void UpdateGrabbersPos();

    // The output's label, drawn inside the rectangle.
    QString GetLabel() const { return m_Label; }
    void SetLabel(const QString& i_Label);
    // How many view pixels one screen pixel is across in the view that shows
    // the item (1 until set): the handles keep a size the user can grab.
    qreal GetViewScale() const { return m_ViewScale; }
    void SetViewScale(qreal i_ViewScale);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    void SIGNAL_ItemSourceSceneBoundingRectChange(DWord i_OutputNumber, QRectF i_NewBoundingRect);
    void SIGNAL_ItemSelectedStateChanged(DWord i_ID, Bool i_ItemSelectedState);

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    bool sceneEventFilter(QGraphicsItem* watched, QEvent* event) override;

private:
    DWord m_ID;
    Bool m_SelectedState = false;
    QColor m_BorderColor;
    QColor m_FillColor;
    QString m_Label;
    qreal m_ViewScale = 1.0;
    QList<CLASS_NV_GRABBER*> m_Grabbers;
    qint64 m_Width = 250;
    qint64 m_Height = 250;
    QPointF m_PressPoint;
    QPointF m_DragPosition;
    Bool m_Resizing = false;
    Bool m_Moving = false;
};
