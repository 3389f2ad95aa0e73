/*
 * Compares two pictures by summing the squared differences of their channels and turning the mean
 * into decibels against a peak of 255.
 */
#include "support/ImageDifference.h"

#include <cmath>
#include <limits>

namespace Covering {

double Psnr(const QImage& i_A, const QImage& i_B)
{
    if (i_A.isNull() || i_B.isNull() || i_A.size() != i_B.size())
        return 0.0;
    const QImage a = i_A.convertToFormat(QImage::Format_ARGB32);
    const QImage b = i_B.convertToFormat(QImage::Format_ARGB32);
    // An integer sum is exact, so 0 means equal pixels, and returning then keeps the division
    // below from dividing by zero.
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
    // Every channel off by 2 gives a mean of 4, hence about 42.1 dB.
    const double meanSquare = double(squares) / (double(a.width()) * a.height() * 4.0);
    return 10.0 * std::log10(255.0 * 255.0 / meanSquare);
}

} // namespace Covering
