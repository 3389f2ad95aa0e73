/*
 * Does the number work for laying the picture on the screen: size limit, crop limit, aspect lock
 * and centring.
 */
#include "engine/canvas/CanvasPlacement.h"

#include <cmath>

namespace CanvasPlacement {

bool FitsComposedImageLimit(const QSize& i_Size)
{
    // The factor 4 is the bytes per pixel. The sides are widened before multiplying, because 50000
    // x 50000 alone would overflow an int.
    return qint64(i_Size.width()) * qint64(i_Size.height()) * 4 <= kMaxComposedImageBytes;
}

int ClampCrop(int i_Value, int i_Opposite, int i_Extent)
{
    return i_Value > i_Extent - i_Opposite ? i_Extent - i_Opposite : i_Value;
}

float LockRatio(int i_PictureWidth, int i_PictureHeight)
{
    if (i_PictureWidth <= 0 || i_PictureHeight <= 0)
        return 0.0f;
    return static_cast<float>(static_cast<double>(i_PictureWidth) / static_cast<double>(i_PictureHeight));
}

double RoundHalfUp(double i_Value)
{
    const double f = std::floor(i_Value);
    // A half goes up, also below zero: 2.5 gives 3 and -2.5 gives -2.
    return f + 0.5 > i_Value ? f : std::ceil(i_Value);
}

static int HeldInCustomRange(double i_Value)
{
    // Written as a negation so that NaN gives 0 too. Both bounds are tested before the cast, as
    // converting a double beyond int's range is undefined.
    if (!(i_Value > 0.0))
        return 0;
    return i_Value >= kMaxCustomSize ? kMaxCustomSize : static_cast<int>(i_Value);
}

int LockedHeight(int i_Width, float i_Ratio, int i_Current)
{
    if (!(i_Ratio > 0.0f))
        return i_Current;
    // Rounding absorbs the ratio's single precision: for 1920 / 1080 the division yields slightly
    // under 1080, which a plain cast would turn into 1079.
    return HeldInCustomRange(RoundHalfUp(static_cast<double>(i_Width) / static_cast<double>(i_Ratio)));
}

int LockedWidth(int i_Height, float i_Ratio, int i_Current)
{
    if (!(i_Ratio > 0.0f))
        return i_Current;
    return HeldInCustomRange(RoundHalfUp(static_cast<double>(i_Height) * static_cast<double>(i_Ratio)));
}

QPoint CenteredImagePos(const QSize& i_Screen, const QSize& i_Picture)
{
    return QPoint(i_Screen.width() / 2 - i_Picture.width() / 2, i_Screen.height() / 2 - i_Picture.height() / 2);
}

} // namespace CanvasPlacement
