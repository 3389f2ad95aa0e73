/*
 * Draws item outlines and label tags with a QPainter. PaintScale reads the zoom from the painter's
 * transform and VisibleWidth turns such a scale into a width that does not shrink away.
 * DrawLabelTag puts the painter back as it found it, while DrawOutlinedPath leaves its pen and
 * brush set.
 */
#include "canvas_items/ItemPainting.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>

void DrawOutlinedPath(QPainter* i_Painter, const QPainterPath& i_Path, const QColor& i_OutlineColor,
                      qreal i_OutlineWidth, Qt::PenStyle i_OutlineStyle, const QBrush& i_Fill)
{
    i_Painter->setPen(
        QPen(QBrush(i_OutlineColor, Qt::SolidPattern), i_OutlineWidth, i_OutlineStyle, Qt::FlatCap, Qt::MiterJoin));
    i_Painter->setBrush(i_Fill);
    i_Painter->drawPath(i_Path);
}

qreal PaintScale(const QPainter* i_Painter)
{
    return QStyleOptionGraphicsItem::levelOfDetailFromTransform(i_Painter->worldTransform());
}

qreal VisibleWidth(qreal i_ItemWidth, qreal i_MinimumDeviceWidth, qreal i_Scale)
{
    // The negated test also catches NaN, which a plain "<= 0" would let through.
    if (!(i_Scale > 0.0))
        return i_ItemWidth;
    // With an item width of 2, a minimum of 1 and a scale of 0.25, this gives max(2, 4) = 4 item
    // pixels.
    return std::max(i_ItemWidth, i_MinimumDeviceWidth / i_Scale);
}

// Each channel is made linear before weighting. The weights add up to 1, so black gives 0 and
// white gives 1.
double RelativeLuminance(const QColor& i_Colour)
{
    const auto linear = [](double i_Channel) {
        return i_Channel <= 0.04045 ? i_Channel / 12.92 : std::pow((i_Channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(i_Colour.redF()) + 0.7152 * linear(i_Colour.greenF())
        + 0.0722 * linear(i_Colour.blueF());
}

double ContrastRatio(const QColor& i_First, const QColor& i_Second)
{
    const double a = RelativeLuminance(i_First);
    const double b = RelativeLuminance(i_Second);
    // The lighter colour goes on top, so the order of the arguments does not matter. White on
    // black gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor ReadableTextColor(const QColor& i_Background)
{
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return ContrastRatio(black, i_Background) >= ContrastRatio(white, i_Background) ? black : white;
}

void DrawLabelTag(QPainter* i_Painter, const QRectF& i_ItemRect, const QString& i_Label, const QColor& i_TagColor)
{
    if (i_Label.isEmpty())
        return;
    i_Painter->save();
    // Drawn in device pixels, so the text keeps its size at any zoom.
    const QRectF area = i_Painter->worldTransform().mapRect(i_ItemRect);
    // The area had to be mapped before this reset; from here on, the clip, tag and text are all in
    // device pixels.
    i_Painter->setWorldTransform(QTransform());
    i_Painter->setClipRect(area, Qt::IntersectClip);
    QFont font = i_Painter->font();
    font.setPixelSize(kLabelPixelSize);
    font.setBold(true);
    i_Painter->setFont(font);
    const QFontMetricsF metrics(font);
    const qreal padding = 3.0;
    QRectF tag(0, 0, metrics.horizontalAdvance(i_Label) + 2 * padding, metrics.height() + padding);
    tag.moveCenter(area.center());
    i_Painter->setPen(Qt::NoPen);
    i_Painter->setBrush(i_TagColor);
    i_Painter->drawRect(tag);
    i_Painter->setPen(ReadableTextColor(i_TagColor));
    i_Painter->drawText(tag, Qt::AlignCenter | Qt::TextSingleLine, i_Label);
    i_Painter->restore();
}
