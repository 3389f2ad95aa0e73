#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>

// How the picture is laid on the canvas screen: crop limits, the aspect lock
// and the composition of the screen image from picture and background.
namespace CanvasPlacement {

// The custom size boxes' range; locked sizes are held inside it so that what
// the boxes show is what the picture is drawn with.
constexpr int kMaxCustomSize = 50000;

// Largest image the page composes, in bytes: what QImage can address with an
// int. Beyond it some builds refuse the image and others would hold several
// copies of many gigabytes while the user types.
constexpr qint64 kMaxComposedImageBytes = 0x7fffffff;

bool FitsComposedImageLimit(const QSize& i_Size);

// A crop value held so that it and the opposite side leave at least nothing:
// at most i_Extent - i_Opposite.
int ClampCrop(int i_Value, int i_Opposite, int i_Extent);

// The aspect ratio of the picture as the lock uses it: width / height computed
// in double and kept in single precision. 0 when the picture has no size.
float LockRatio(int i_PictureWidth, int i_PictureHeight);

// f = floor(v); f when f + 0.5 > v, otherwise ceil(v).
double RoundHalfUp(double i_Value);

// The other side of a locked size, held inside [0, kMaxCustomSize]; with no
// ratio (i_Ratio 0) i_Current is kept.
int LockedHeight(int i_Width, float i_Ratio, int i_Current);
int LockedWidth(int i_Height, float i_Ratio, int i_Current);

// Top-left corner of a picture of i_Picture centred on i_Screen (each half
// truncated toward zero).
QPoint CenteredImagePos(const QSize& i_Screen, const QSize& i_Picture);

} // namespace CanvasPlacement
