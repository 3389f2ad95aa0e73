/*
 * Makes an opaque test picture whose colours follow from each pixel's position alone, so every run
 * gets the same one, and saves images into a folder.
 */
#include "support/EngineTestSupport.h"

#include <QDir>

namespace TestSupport {

QImage MakePatternImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // At (2, 1) this gives red 15, green 11 and blue 3.
            image.setPixel(x, y, qRgba((x * 7 + y) & 0xff, (y * 5 + x * 3) & 0xff, (x ^ y) & 0xff, 255));
        }
    }
    if (width > 0 && height > 0)
        image.setPixel(0, 0, qRgba(255, 0, 255, 255));
    return image;
}

QString SaveImage(const QString& i_Dir, const QString& i_Name, const QImage& i_Image)
{
    const QString path = QDir(i_Dir).filePath(i_Name);
    i_Image.save(path);
    return path;
}

} // namespace TestSupport
