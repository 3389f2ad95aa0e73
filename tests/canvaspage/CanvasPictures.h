#pragma once

// Pictures for the canvas tests.

#include "support/TestSupport.h"

#include <QImage>

namespace CanvasTest {

// A pattern whose alpha runs through every value, so that the arithmetic on
// partly transparent pixels is checked too.
inline QImage TranslucentPattern(int i_Width, int i_Height)
{
    QImage image = TestSupport::MakePatternImage(i_Width, i_Height);
    for (int y = 0; y < i_Height; ++y) {
        for (int x = 0; x < i_Width; ++x) {
            const QRgb p = image.pixel(x, y);
            image.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), (x * 13 + y * 29) & 0xff));
        }
    }
    return image;
}

} // namespace CanvasTest
