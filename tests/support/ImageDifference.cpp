/*
 * Gives tests two ways to compare pictures and a reference to compare with. Psnr boils the
 * difference down to one number that a test can hold against a limit, while WhereImagesDiffer asks
 * for exact equality and names the first thing that breaks it. ReadWithQt decodes a file into a
 * picture fit to be the expected side of either. The functions share no state.
 */
#include "support/ImageDifference.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>

#include <cmath>
#include <cstring>
#include <limits>

namespace Covering {

double Psnr(const QImage& i_A, const QImage& i_B)
{
    if (i_A.isNull() || i_B.isNull() || i_A.size() != i_B.size())
        return 0.0;
    // A picture without alpha gets alpha 255 here, so its alpha adds nothing to the sum yet still
    // counts in the divisor of 4.
    const QImage a = i_A.convertToFormat(QImage::Format_ARGB32);
    const QImage b = i_B.convertToFormat(QImage::Format_ARGB32);
    quint64 squares = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            for (int shift = 0; shift < 32; shift += 8) {
                const int difference = int((lineA[x] >> shift) & 0xff) - int((lineB[x] >> shift) & 0xff);
                squares += quint64(difference * difference);
            }
        }
    }
    if (squares == 0)
        return std::numeric_limits<double>::infinity();
    // The first factor is a double, so the pixel count cannot overflow an int. With every channel
    // two steps off the mean square is 4, which gives about 42.1 dB.
    const double meanSquare = double(squares) / (double(a.width()) * a.height() * 4.0);
    return 10.0 * std::log10(255.0 * 255.0 / meanSquare);
}

} // namespace Covering

namespace TestSupport {

QImage ReadWithQt(const QString& i_Path)
{
    QFile file(i_Path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    QImage image;
    if (!reader.read(&image))
        return QImage();
    // The format matters because WhereImagesDiffer compares it: a premultiplied picture stays
    // premultiplied.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32
        && image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return image;
}

QString WhereImagesDiffer(const QImage& i_Expected, const QImage& i_Actual)
{
    if (i_Expected.isNull() != i_Actual.isNull())
        return i_Expected.isNull() ? QStringLiteral("only the second is a picture")
                                   : QStringLiteral("only the first is a picture");
    // Format and size must match before the pixels are read, as the loop below uses the first
    // picture's width and depth for both. Two null pictures pass every check and count as equal.
    if (i_Expected.format() != i_Actual.format())
        return QStringLiteral("format %1 against %2").arg(i_Expected.format()).arg(i_Actual.format());
    if (i_Expected.size() != i_Actual.size())
        return QStringLiteral("size");
    // Scan lines are padded to four bytes, and the padding is not part of the picture. Five pixels
    // of 24 bits give (120 + 7) / 8 = 15 bytes to compare out of 16.
    const int lineBytes = (i_Expected.width() * i_Expected.depth() + 7) / 8;
    for (int y = 0; y < i_Expected.height(); ++y) {
        if (std::memcmp(i_Expected.constScanLine(y), i_Actual.constScanLine(y), size_t(lineBytes)) != 0)
            return QStringLiteral("pixels of row %1").arg(y);
    }
    if (i_Expected.colorSpace() != i_Actual.colorSpace())
        return QStringLiteral("colour space");
    if (i_Expected.textKeys() != i_Actual.textKeys())
        return QStringLiteral("text keys %1 against %2")
            .arg(i_Expected.textKeys().join(QLatin1Char('|')), i_Actual.textKeys().join(QLatin1Char('|')));
    for (const QString& key : i_Expected.textKeys()) {
        if (i_Expected.text(key) != i_Actual.text(key))
            return QStringLiteral("text of %1").arg(key);
    }
    if (i_Expected.dotsPerMeterX() != i_Actual.dotsPerMeterX() || i_Expected.dotsPerMeterY() != i_Actual.dotsPerMeterY())
        return QStringLiteral("resolution");
    if (i_Expected.offset() != i_Actual.offset())
        return QStringLiteral("offset");
    if (i_Expected.devicePixelRatio() != i_Actual.devicePixelRatio())
        return QStringLiteral("device pixel ratio");
    return QString();
}

} // namespace TestSupport
