/*
 * Composes the canvas screen in one go: sizes are checked, the picture is scaled, then the
 * background is filled and the picture drawn over it, with a null image as soon as a size or an
 * allocation fails.
 */
#include "support/EngineCanvasComposition.h"

#include "engine/canvas/CanvasPlacement.h"
#include "engine/canvas/CanvasRendering.h"

#include <QPainter>

namespace CanvasTest {

QImage ComposeScreenImage(const QImage& i_Picture, const QSize& i_Screen, const QSize& i_PictureSize,
                          const QPoint& i_PicturePos, const QColor& i_Background)
{
    if (i_Screen.isEmpty() || !CanvasPlacement::FitsComposedImageLimit(i_Screen))
        return QImage();
    QImage screen(i_Screen, QImage::Format_ARGB32);
    if (screen.isNull())
        return QImage();

    QImage part;
    if (!i_Picture.isNull() && !i_PictureSize.isEmpty()) {
        if (!CanvasPlacement::FitsComposedImageLimit(i_PictureSize))
            return QImage();
        part = CanvasRendering::ScreenPicture(i_Picture).scaled(i_PictureSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (part.isNull())
            return QImage();
    }

    // A new QImage holds uninitialised pixels, so the fill has to come before the draw, which
    // blends onto what is there.
    screen.fill(i_Background);
    if (!part.isNull()) {
        QPainter painter(&screen);
        painter.drawImage(i_PicturePos, part);
    }
    return screen;
}

} // namespace CanvasTest
