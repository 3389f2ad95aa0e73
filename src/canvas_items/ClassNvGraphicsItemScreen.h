#pragma once

#include <QColor>
#include <QGraphicsItem>
#include <QPixmap>
#include <QSize>

// The canvas background: the composed screen picture with a dashed outline.
// The page composes the picture; this item only shows it, pixel for pixel or,
// for a screen too large to be shown whole, as a reduced picture stretched
// over the screen's rectangle so that scene coordinates stay screen pixels.
class CLASS_NV_GRAPHICS_ITEM_SCREEN : public QGraphicsItem
{
public:
    explicit CLASS_NV_GRAPHICS_ITEM_SCREEN(const QColor& i_BorderColor, QGraphicsItem* parent = nullptr);

    void SetPixmap(const QPixmap& i_Pixmap);
    // i_Pixmap shown over a rectangle of i_ScreenSize.
    void SetPixmap(const QPixmap& i_Pixmap, const QSize& i_ScreenSize);
    const QPixmap& GetPixmap() const { return m_Pixmap; }
    QColor GetBorderColor() const { return m_BorderColor; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QPixmap m_Pixmap;
    QColor m_BorderColor;
    QSize m_ScreenSize;
};
