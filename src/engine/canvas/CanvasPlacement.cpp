#include "engine/canvas/CanvasPlacement.h"

#include "engine/canvas/CanvasRendering.h"

#include <QPainter>

#include <cmath>

namespace CanvasPlacement {

bool FitsComposedImageLimit(const QSize& i_Size)
{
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
    return f + 0.5 > i_Value ? f : std::ceil(i_Value);
}

static int HeldInCustomRange(double i_Value)
{
    if (!(i_Value > 0.0))
        return 0;
    return i_Value >= kMaxCustomSize ? kMaxCustomSize : static_cast<int>(i_Value);
}

int LockedHeight(int i_Width, float i_Ratio, int i_Current)
{
    if (!(i_Ratio > 0.0f))
        return i_Current;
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

QImage ComposeScreenImage(const QImage& i_Picture, const QSize& i_Screen, const QSize& i_PictureSize,
                          const QPoint& i_PicturePos, const QColor& i_Background)
{
    if (i_Screen.isEmpty() || !FitsComposedImageLimit(i_Screen))
        return QImage();
    QImage screen(i_Screen, QImage::Format_ARGB32);
    if (screen.isNull())
        return QImage();

    QImage part;
    if (!i_Picture.isNull() && !i_PictureSize.isEmpty()) {
        if (!FitsComposedImageLimit(i_PictureSize))
            return QImage();
        part = CanvasRendering::ScreenPicture(i_Picture).scaled(i_PictureSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (part.isNull())
            return QImage();
    }

    screen.fill(i_Background);
    if (!part.isNull()) {
        QPainter painter(&screen);
        painter.drawImage(i_PicturePos, part);
    }
    return screen;
}

} // namespace CanvasPlacement
