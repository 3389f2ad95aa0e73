/*
 * Computes how strongly each output shows each pixel where outputs overlap, and applies that to
 * images or draws it as a grey mask. MakeOutputBlend builds one weight list for columns and one
 * for rows, each from BlendRamp by way of AxisWeights and then evened out by BlendedAxisWeights.
 * The weights are in linear light; ApplyBlend and BlendMaskRect raise them to 1 / gamma before
 * they touch encoded values. Because a pixel's weight is a column weight times a row weight, two
 * short lists stand for the whole output.
 */
#include "engine/covering/CoveringBlend.h"

#include "engine/covering/CoveringSetup.h"

#include <QtGlobal>

#include <array>
#include <cmath>

namespace Covering {

namespace {

constexpr double kPi = 3.14159265358979323846;

// With two decimals, 2.256 becomes 225.6, rounds to 226 and returns as 2.26.
double RoundedToDecimals(double i_Value)
{
    const double scale = std::pow(10.0, kBlendDecimals);
    return std::round(i_Value * scale) / scale;
}

double Clamped(double i_Value, double i_Low, double i_High, double i_Default)
{
    // Tested before the bounds, so that infinity gives the default too, not the upper limit.
    // Rounding after bounding cannot leave the range, since the limits passed in are whole
    // hundredths.
    if (!std::isfinite(i_Value))
        return i_Default;
    return RoundedToDecimals(qBound(i_Low, i_Value, i_High));
}

// Adding a half and cutting off rounds correctly only for values that are not negative, which is
// what the callers here pass.
int Rounded(double i_Value)
{
    return int(i_Value + 0.5);
}

// What the black level makes of each code value.
std::array<uchar, 256> BlackLevelTable(int i_BlackLevel)
{
    std::array<uchar, 256> table{};
    // The code values are squeezed into the range from the black level to 255, so white stays
    // white. With a level of 51 the lift is 0.2: 0 becomes 51, 100 becomes 51 + 80 = 131, and 255
    // stays 255.
    const double lift = i_BlackLevel / 255.0;
    for (int v = 0; v < 256; ++v)
        table[size_t(v)] = uchar(qMin(255, Rounded(255.0 * (lift + (1.0 - lift) * (v / 255.0)))));
    return table;
}

// Turns linear weights into factors for encoded values: 0.5 at gamma 2.2 gives about 0.73. A
// weight of 1 or more gives exactly 1, so pixels outside an overlap keep their values and none is
// brightened.
QVector<double> Factors(const QVector<double>& i_Weights, double i_Gamma)
{
    QVector<double> factors(i_Weights.size());
    for (int i = 0; i < i_Weights.size(); ++i)
        factors[i] = i_Weights.at(i) < 1.0 ? std::pow(i_Weights.at(i), 1.0 / i_Gamma) : 1.0;
    return factors;
}

// The factor must lie between 0 and 1, or a channel would no longer fit in its 8 bits.
QRgb Scaled(QRgb i_Pixel, double i_Factor)
{
    return qRgba(Rounded(qRed(i_Pixel) * i_Factor), Rounded(qGreen(i_Pixel) * i_Factor),
                 Rounded(qBlue(i_Pixel) * i_Factor), qAlpha(i_Pixel));
}

QRgb Lifted(QRgb i_Pixel, const std::array<uchar, 256>& i_Table)
{
    // Nothing shows there, and a player that ignores alpha would show the lift.
    if (qAlpha(i_Pixel) == 0)
        return i_Pixel;
    return qRgba(i_Table[size_t(qRed(i_Pixel))], i_Table[size_t(qGreen(i_Pixel))], i_Table[size_t(qBlue(i_Pixel))],
                 qAlpha(i_Pixel));
}

} // namespace

bool Blend::operator==(const Blend& i_Other) const
{
    return enabled == i_Other.enabled && curve == i_Other.curve && exponent == i_Other.exponent
        && gamma == i_Other.gamma && blackLevel == i_Other.blackLevel && masks == i_Other.masks;
}

QString BlendCurveName(BlendCurve i_Curve)
{
    switch (i_Curve) {
    case BlendCurve::Smooth:
        return QStringLiteral("smooth");
    case BlendCurve::Power:
        return QStringLiteral("power");
    case BlendCurve::Linear:
        break;
    }
    return QStringLiteral("linear");
}

BlendCurve BlendCurveFromName(const QString& i_Name)
{
    const QString name = i_Name.trimmed().toLower();
    if (name == QLatin1String("smooth"))
        return BlendCurve::Smooth;
    if (name == QLatin1String("power"))
        return BlendCurve::Power;
    return BlendCurve::Linear;
}

double ClampBlendExponent(double i_Exponent)
{
    return Clamped(i_Exponent, kMinBlendExponent, kMaxBlendExponent, kDefaultBlendExponent);
}

double ClampBlendGamma(double i_Gamma)
{
    return Clamped(i_Gamma, kMinBlendGamma, kMaxBlendGamma, kDefaultBlendGamma);
}

int ClampBlendBlackLevel(int i_BlackLevel)
{
    return qBound(0, i_BlackLevel, kMaxBlendBlackLevel);
}

QString BlendNumberText(double i_Value)
{
    // Two decimals are printed first and spare zeros cut: "2.20" becomes "2.2", while "2.00" stops
    // at "2.0". QString::number writes a point in every locale.
    QString text = QString::number(RoundedToDecimals(i_Value), 'f', kBlendDecimals);
    // One decimal at least, as "2.0" reads as a number with a fraction.
    while (text.endsWith(QLatin1Char('0')) && text.indexOf(QLatin1Char('.')) < text.size() - 2)
        text.chop(1);
    return text;
}

double BlendRamp(BlendCurve i_Curve, double i_Exponent, double i_T)
{
    switch (i_Curve) {
    case BlendCurve::Smooth:
        return (1.0 - std::cos(kPi * i_T)) / 2.0;
    case BlendCurve::Power:
        if (i_T < 0.5)
            return 0.5 * std::pow(2.0 * i_T, i_Exponent);
        return 1.0 - 0.5 * std::pow(2.0 * (1.0 - i_T), i_Exponent);
    case BlendCurve::Linear:
        break;
    }
    return i_T;
}

QVector<double> AxisWeights(const Blend& i_Blend, int i_Index, int i_Outputs, int i_Length,
                            const SeamTable& i_Coverings)
{
    QVector<double> weights(qMax(0, i_Length), 1.0);
    if (!i_Blend.enabled)
        return weights;
    // The seam before this output: this one is the far side of its overlap.
    const int before = i_Index > 0 && i_Index - 1 < kSeamCount ? i_Coverings[size_t(i_Index - 1)] : 0;
    // Sampling at pixel centres keeps t strictly between 0 and 1: a covering of 4 gives 0.125,
    // 0.375, 0.625 and 0.875. The near side uses the same centres mirrored, so the pairs match.
    for (int d = 0; d < before && d < weights.size(); ++d)
        weights[d] *= BlendRamp(i_Blend.curve, i_Blend.exponent, (d + 0.5) / before);
    // The seam after it: the near side, the overlap being its last pixels.
    const int after = i_Index < i_Outputs - 1 && i_Index < kSeamCount ? i_Coverings[size_t(i_Index)] : 0;
    for (int d = 0; d < after; ++d) {
        // When the covering exceeds the output, its first pixels lie before the output and are
        // skipped: with 100 pixels and a covering of 120, d from 0 to 19 gives -20 to -1, and d =
        // 20 lands on pixel 0.
        const int at = weights.size() - after + d;
        if (at >= 0)
            weights[at] *= BlendRamp(i_Blend.curve, i_Blend.exponent, 1.0 - (d + 0.5) / after);
    }
    // A pixel inside both overlaps has been multiplied by both ramps, which is why the weights of
    // all outputs there need not add up to one.
    return weights;
}

QVector<double> BlendedAxisWeights(const Blend& i_Blend, int i_Index, int i_Outputs, int i_Length,
                                   const SeamTable& i_Coverings)
{
    QVector<double> weights = AxisWeights(i_Blend, i_Index, i_Outputs, i_Length, i_Coverings);
    // An index outside the supported range returns before it is used to look up a start position.
    if (!i_Blend.enabled || i_Index < 0 || i_Index >= kMaxOutputsPerSide)
        return weights;
    const SeamTable sums = CoveringSums(i_Coverings);
    const int start = OutputStart(i_Index, i_Length, sums);
    QVector<double> total(weights.size(), 0.0);
    for (int other = 0; other < i_Outputs && other < kMaxOutputsPerSide; ++other) {
        // Where output `other` starts, in this output's pixels.
        const int offset = OutputStart(other, i_Length, sums) - start;
        // An output that shares no pixel with this one adds nothing to the sums.
        if (offset >= weights.size() || offset + i_Length <= 0)
            continue;
        // The sums use the plain weights of every output, this one included, and the division
        // waits until the sums are complete. Each output therefore divides by the same sum at a
        // shared pixel, and the results add up to one.
        const QVector<double> theirs =
            other == i_Index ? weights : AxisWeights(i_Blend, other, i_Outputs, i_Length, i_Coverings);
        // Index x - offset is the same screen pixel counted in the other output: with an offset of
        // -40 and a length of 100, x runs from 0 to 59 and reads its pixels 40 to 99.
        for (int x = qMax(0, offset); x < qMin(weights.size(), offset + i_Length); ++x)
            total[x] += theirs.at(x - offset);
    }
    // Two ramps of one seam add up to one but for rounding; dividing by
    // their sum would only move their last bit.
    constexpr double kTolerance = 1e-9;
    // Three outputs weighing 0.5, 0.5 and 0.25 at a pixel sum to 1.25 and become 0.4, 0.4 and 0.2.
    // A sum of zero is left alone, as it cannot be divided by.
    for (int x = 0; x < weights.size(); ++x) {
        if (total.at(x) > 0.0 && std::abs(total.at(x) - 1.0) > kTolerance)
            weights[x] /= total.at(x);
    }
    return weights;
}

double OutputBlend::factor(int i_X, int i_Y) const
{
    return std::pow(columns.at(i_X) * rows.at(i_Y), 1.0 / gamma);
}

OutputBlend MakeOutputBlend(const Setup& i_Setup, int i_Column, int i_Row)
{
    const Blend& blend = i_Setup.blend;
    OutputBlend output;
    output.columns = BlendedAxisWeights(blend, i_Column, i_Setup.columns, i_Setup.outputSize.width(),
                                        SeamCoverings(i_Setup.horizontal, i_Setup.columns));
    output.rows = BlendedAxisWeights(blend, i_Row, i_Setup.rows, i_Setup.outputSize.height(),
                                     SeamCoverings(i_Setup.vertical, i_Setup.rows));
    output.gamma = blend.gamma;
    // With blending off the level is zero and the weights are all 1, so ApplyBlend leaves the
    // image unchanged.
    output.blackLevel = blend.enabled ? blend.blackLevel : 0;
    return output;
}

void ApplyBlend(QImage& io_Image, const OutputBlend& i_Blend, const QVector<int>& i_Rows, bool i_Ramps)
{
    Q_ASSERT(io_Image.format() == QImage::Format_ARGB32 || io_Image.format() == QImage::Format_RGB32);
    // The smaller width keeps every column index below valid for both the image and the weights.
    const int width = qMin(io_Image.width(), i_Blend.columns.size());
    // The factor of a pixel is the product of its column's and its row's, as
    // the power of a product is the product of the powers.
    const QVector<double> columnFactors = Factors(i_Blend.columns, i_Blend.gamma);
    const QVector<double> rowFactors = Factors(i_Blend.rows, i_Blend.gamma);
    QVector<int> rampedColumns;
    QVector<QPair<int, int>> liftedSpans; // [first, second) of the columns outside every overlap
    // Columns are sorted once into ramped ones and runs of unramped ones, so that the row loop
    // need not test each pixel. In a width of 10 with ramps on columns 0, 1, 8 and 9, the one run
    // is [2, 8).
    for (int x = 0; x < width; ++x) {
        if (i_Blend.columns.at(x) < 1.0) {
            rampedColumns.append(x);
        } else if (!liftedSpans.isEmpty() && liftedSpans.last().second == x) {
            ++liftedSpans.last().second;
        } else {
            liftedSpans.append({x, x + 1});
        }
    }
    const bool lift = i_Blend.blackLevel > 0;
    const std::array<uchar, 256> table = BlackLevelTable(i_Blend.blackLevel);
    for (int i = 0; i < io_Image.height() && i < i_Rows.size(); ++i) {
        // i counts rows of the image and y rows of the output; they differ when the image holds
        // only some of the output's rows.
        const int y = i_Rows.at(i);
        if (y < 0 || y >= i_Blend.rows.size())
            continue;
        QRgb* line = reinterpret_cast<QRgb*>(io_Image.scanLine(i));
        if (i_Blend.rows.at(y) < 1.0) {
            // The whole row lies in an overlap.
            if (!i_Ramps)
                continue;
            // Every column is scaled here, since even one with a factor of 1 fades with the row.
            // No pixel of such a row is lifted, because another output lights it too.
            const double rowFactor = rowFactors.at(y);
            for (int x = 0; x < width; ++x)
                line[x] = Scaled(line[x], columnFactors.at(x) * rowFactor);
            continue;
        }
        // The lift does not depend on i_Ramps, so files that go with separate masks still get it.
        // Lifted and ramped columns never coincide, so no pixel is changed twice.
        if (lift) {
            for (const auto& span : qAsConst(liftedSpans)) {
                for (int x = span.first; x < span.second; ++x)
                    line[x] = Lifted(line[x], table);
            }
        }
        if (i_Ramps) {
            for (int x : qAsConst(rampedColumns))
                line[x] = Scaled(line[x], columnFactors.at(x));
        }
    }
}

void ApplyBlend(QImage& io_Image, const OutputBlend& i_Blend, bool i_Ramps)
{
    // Maps each image row to the output row of the same number, which assumes that the image
    // starts at the output's top row.
    QVector<int> rows(io_Image.height());
    for (int y = 0; y < rows.size(); ++y)
        rows[y] = y;
    ApplyBlend(io_Image, i_Blend, rows, i_Ramps);
}

QImage BlendMask(const OutputBlend& i_Blend)
{
    return BlendMaskRect(i_Blend, QRect(0, 0, i_Blend.columns.size(), i_Blend.rows.size()));
}

QImage BlendMaskRect(const OutputBlend& i_Blend, const QRect& i_Rect)
{
    const QRect part = i_Rect.intersected(QRect(0, 0, i_Blend.columns.size(), i_Blend.rows.size()));
    // A rectangle that reaches outside the output is refused, not clipped, so a null image can
    // mean a wrong rectangle as well as a failed allocation.
    if (part != i_Rect || part.isEmpty())
        return QImage();
    QImage mask(part.size(), QImage::Format_Grayscale8);
    if (mask.isNull())
        return mask;
    // Each factor depends only on its own weight, so computing just the requested columns and rows
    // gives the same pixels as cutting them from the whole mask.
    const QVector<double> columnFactors = Factors(i_Blend.columns.mid(part.left(), part.width()), i_Blend.gamma);
    const QVector<double> rowFactors = Factors(i_Blend.rows.mid(part.top(), part.height()), i_Blend.gamma);
    for (int y = 0; y < mask.height(); ++y) {
        // The line address is asked for on each row because QImage pads rows to a multiple of four
        // bytes, which an 8-bit row may not fill. A weight of 0.5 at gamma 2.2 is stored as 186.
        uchar* line = mask.scanLine(y);
        for (int x = 0; x < mask.width(); ++x)
            line[x] = uchar(Rounded(255.0 * columnFactors.at(x) * rowFactors.at(y)));
    }
    return mask;
}

QString BlendMaskFileName(const QString& i_FileName)
{
    const QString suffix = QStringLiteral(".png");
    // The suffix is matched in lower case only: "a.png" gives "a_mask.png", but "a.PNG" gives
    // "a.PNG_mask.png".
    const QString base = i_FileName.endsWith(suffix) ? i_FileName.left(i_FileName.size() - suffix.size()) : i_FileName;
    return base + QStringLiteral("_mask") + suffix;
}

QList<QRect> BlendZones(const Setup& i_Setup, int i_Column, int i_Row)
{
    QList<QRect> zones;
    if (!i_Setup.blend.enabled)
        return zones;
    const QRect output(OutputOrigin(i_Setup, i_Column, i_Row), i_Setup.outputSize);
    // The output fades where a neighbour lights the screen too: the strip
    // of a seam's covering, or less of it where the covering exceeds the output.
    const auto add = [&](int i_OtherColumn, int i_OtherRow) {
        // Outputs at the edge of the grid have no neighbour on that side, so the calls below need
        // no checks of their own.
        if (i_OtherColumn < 0 || i_OtherColumn >= i_Setup.columns || i_OtherRow < 0 || i_OtherRow >= i_Setup.rows)
            return;
        // The zone is the part both outputs cover: for outputs 1920 wide whose origins are 1720
        // apart in a row, it is a strip 200 wide. Neighbours that only touch give an empty one,
        // which is dropped.
        const QRect zone =
            output.intersected(QRect(OutputOrigin(i_Setup, i_OtherColumn, i_OtherRow), i_Setup.outputSize));
        if (!zone.isEmpty())
            zones.append(zone);
    };
    // Only the four side neighbours are asked, and a strip from a column seam can cross one from a
    // row seam, so the zones may overlap and their areas must not simply be added.
    add(i_Column - 1, i_Row);
    add(i_Column + 1, i_Row);
    add(i_Column, i_Row - 1);
    add(i_Column, i_Row + 1);
    return zones;
}

} // namespace Covering
