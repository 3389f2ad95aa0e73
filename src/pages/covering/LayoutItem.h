#pragma once

#include <QGraphicsItem>
#include <QGraphicsLayoutItem>
#include <QPixmap>

// One output image of the result preview, as a cell of a graphics grid
// layout: the picture centred on the checkerboard in a grey frame.
class LayoutItem : public QGraphicsLayoutItem, public QGraphicsItem
{
public:
    explicit LayoutItem(const QPixmap& i_Pixmap, QGraphicsItem* i_Parent = nullptr);
    ~LayoutItem() override;

    void setGeometry(const QRectF& i_Geometry) override;
    QSizeF sizeHint(Qt::SizeHint i_Which, const QSizeF& i_Constraint = QSizeF()) const override;

    QRectF boundingRect() const override;
    void paint(QPainter* i_Painter, const QStyleOptionGraphicsItem* i_Option,
               QWidget* i_Widget = nullptr) override;

    const QPixmap& pixmap() const { return m_Pixmap; }
    // Where the picture is drawn in the cell.
    QRectF PictureRect() const;
    // The whole output image, drawn into the picture's place instead of the
    // preview while the view is zoomed in past it; a null one goes back to it.
    void SetDetail(const QPixmap& i_Detail);
    bool HasDetail() const { return !m_Detail.isNull(); }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* i_Event) override;

private:
    QPixmap m_Pixmap;
    QPixmap m_Detail;
};
