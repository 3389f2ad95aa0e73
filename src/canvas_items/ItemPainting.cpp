#include "canvas_items/ItemPainting.h"

#include <QPainter>
#include <QPen>

void DrawOutlinedPath(QPainter* i_Painter, const QPainterPath& i_Path, const QColor& i_OutlineColor,
                      qreal i_OutlineWidth, Qt::PenStyle i_OutlineStyle, const QBrush& i_Fill)
{
    i_Painter->setPen(
        QPen(QBrush(i_OutlineColor, Qt::SolidPattern), i_OutlineWidth, i_OutlineStyle, Qt::FlatCap, Qt::MiterJoin));
    i_Painter->setBrush(i_Fill);
    i_Painter->drawPath(i_Path);
}
