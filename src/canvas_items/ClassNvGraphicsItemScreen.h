#pragma once

#include <QColor>
#include <QGraphicsItem>
#include <QPixmap>

// The canvas background: the composed screen picture, pixel for pixel, with a
// dashed outline. The page composes the picture; this item only shows it.
class CLASS_NV_GRAPHICS_ITEM_SCREEN : public QGraphicsItem
{
public:
    explicit CLASS_NV_GRAPHICS_ITEM_SCREEN(const QColor& i_BorderColor, QGraphicsItem* parent = nullptr);

    void SetPixmap(const QPixmap& i_Pixmap);
    const QPixmap& GetPixmap() const { return m_Pixmap; }
    QColor GetBorderColor() const { return m_BorderColor; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QPixmap m_Pixmap;
    QColor m_BorderColor;
};
