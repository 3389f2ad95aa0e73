#pragma once

// The canvas screen composed whole with QPainter, the straightforward way the
// engine's rendering of its parts is checked against.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>

namespace CanvasTest {

// The screen image, composed whole: i_Screen filled with i_Background, with
// i_Picture, taken as 32-bit ARGB, stretched to i_PictureSize (nearest pixel,
// aspect ratio ignored) drawn over it with its top-left corner at
// i_PicturePos, clipped to the screen. ARGB32. A null image when it cannot be
// composed (too large for memory); an empty picture or picture size leaves
// the background alone.
QImage ComposeScreenImage(const QImage& i_Picture, const QSize& i_Screen, const QSize& i_PictureSize,
                          const QPoint& i_PicturePos, const QColor& i_Background);

} // namespace CanvasTest
