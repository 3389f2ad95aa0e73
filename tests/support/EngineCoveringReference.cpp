#include "support/EngineCoveringReference.h"

#include <QPainter>

using Covering::BackgroundImage;
using Covering::CoveredSize;
using Covering::ImageBytes;
using Covering::PicturePart;

namespace CoveringReference {

QImage PlacePicture(const QImage& i_Working, int i_Width, int i_Height, qint64 i_ByteBudget,
                    bool* o_OutOfMemory)
{
    if (o_OutOfMemory)
        *o_OutOfMemory = false;
    if (i_Working.isNull() || i_Width <= 0 || i_Height <= 0)
        return QImage();
    QImage placed;
    if (ImageBytes(i_Width, i_Height) <= i_ByteBudget) {
        placed = i_Working.scaled(i_Width, i_Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32);
    }
    if (placed.isNull() && o_OutOfMemory)
        *o_OutOfMemory = true;
    return placed;
}

QImage ProduceOutputImage(const s_imgSizePosOnScreen& i_Record, const QImage& i_PlacedPicture,
                          QRgb i_Background, qint64 i_ByteBudget)
{
    // The rows are copied as 32-bit ARGB below; PlacePicture already gives that.
    const QImage placed = i_PlacedPicture.format() == QImage::Format_ARGB32 || i_PlacedPicture.isNull()
        ? i_PlacedPicture
        : i_PlacedPicture.convertToFormat(QImage::Format_ARGB32);
    if (ImageBytes(i_Record.outWidth, i_Record.outHeight) > i_ByteBudget)
        return QImage();
    QImage output = BackgroundImage(i_Record, i_Background);
    if (output.isNull())
        return QImage();
    const QRect partRect = PicturePart(i_Record);
    const QSize coveredSize = CoveredSize(i_Record);
    if (placed.isNull() || partRect.isEmpty() || coveredSize.isEmpty())
        return output;

    // Where output and picture overlap both parts have one size; only
    // coverings that run past the picture's edge make the part reach outside
    // it, and those pixels stay background, as an uncovered output would.
    if (partRect.size() != coveredSize) {
        const QImage part = placed.copy(partRect).scaled(coveredSize, Qt::IgnoreAspectRatio,
                                                          Qt::FastTransformation);
        QPainter painter(&output);
        painter.drawImage(QPoint(i_Record.outX1, i_Record.outY1), part);
        return output;
    }
    const QRect source = partRect.intersected(placed.rect());
    if (source.isEmpty())
        return output;
    const QPoint target = QPoint(i_Record.outX1, i_Record.outY1) + (source.topLeft() - partRect.topLeft());
    if (qAlpha(i_Background) == 0) {
        // Source-over on a fully transparent pixel gives the source pixel; a
        // plain copy keeps half-transparent pixels exact, where the painter's
        // premultiplied round trip would round them. Fully transparent pixels
        // are written as 0, whatever colour they hid.
        for (int y = 0; y < source.height(); ++y) {
            const QRgb* from = reinterpret_cast<const QRgb*>(placed.constScanLine(source.y() + y)) + source.x();
            QRgb* to = reinterpret_cast<QRgb*>(output.scanLine(target.y() + y)) + target.x();
            for (int x = 0; x < source.width(); ++x)
                to[x] = qAlpha(from[x]) == 0 ? 0u : from[x];
        }
        return output;
    }
    QPainter painter(&output);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(target, placed, source);
    return output;
}

} // namespace CoveringReference
