#pragma once

#include <QBrush>
#include <QColor>
#include <QPainterPath>

class QPainter;

// The canvas items all draw one path: outlined with a flat-capped, mitred pen
// centred on the path, and filled with a brush.
void DrawOutlinedPath(QPainter* i_Painter, const QPainterPath& i_Path, const QColor& i_OutlineColor,
                      qreal i_OutlineWidth, Qt::PenStyle i_OutlineStyle, const QBrush& i_Fill);
