#pragma once

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

// The canvas items all draw one path: outlined with a flat-capped, mitred pen
// centred on the path, and filled with a brush.
void DrawOutlinedPath(QPainter* i_Painter, const QPainterPath& i_Path, const QColor& i_OutlineColor,
                      qreal i_OutlineWidth, Qt::PenStyle i_OutlineStyle, const QBrush& i_Fill);

// How many device pixels one item pixel is across under the painter's current
// transform (the view's zoom, for an item that is not itself scaled).
qreal PaintScale(const QPainter* i_Painter);

// A width in item pixels that is i_ItemWidth, or i_MinimumDeviceWidth device
// pixels where that would be fewer at i_Scale.
qreal VisibleWidth(qreal i_ItemWidth, qreal i_MinimumDeviceWidth, qreal i_Scale);

// The contrast of two colours as the web's accessibility guidelines measure
// it, from 1 (the same) to 21 (black and white).
double ContrastRatio(const QColor& i_First, const QColor& i_Second);

// Black or white, whichever has more contrast with i_Background (at least
// 4.5, whatever the colour).
QColor ReadableTextColor(const QColor& i_Background);

// i_Label on a tag of i_TagColor, centred in i_ItemRect (item coordinates)
// and cut off at its edges, at kLabelPixelSize device pixels whatever the zoom.
inline constexpr int kLabelPixelSize = 13;
void DrawLabelTag(QPainter* i_Painter, const QRectF& i_ItemRect, const QString& i_Label, const QColor& i_TagColor);
