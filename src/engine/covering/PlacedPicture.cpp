#include "engine/covering/PlacedPicture.h"

#include <QPainter>

#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace Covering {

namespace {

// Weights of a shrinking side add up to this.
constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;
// Rows blended at a time over a colour background.
constexpr int kStripRows = 64;
constexpr int kShifts[4] = {0, 8, 16, 24}; // blue, green, red, alpha of a QRgb

// Each channel of i_X * i_A + i_Y * (256 - i_A), divided by 256 and
// truncated: two channels per multiplication, as they never carry into each
// other.
inline QRgb MixPixels(QRgb i_X, QRgb i_Y, uint i_A)
{
    const uint b = 256 - i_A;
    const uint low = (((i_X & 0xff00ff) * i_A + (i_Y & 0xff00ff) * b) >> 8) & 0xff00ff;
    const uint high = (((i_X >> 8) & 0xff00ff) * i_A + ((i_Y >> 8) & 0xff00ff) * b) & 0xff00ff00;
    return low | high;
}

// The two row pixels each placed column mixes, and the weight of the second
// (the first again where it has none, so every column is mixed alike).
struct ColumnMix
{
    // i_Span: the pixels the row holds from i_Base on.
    ColumnMix(const int* i_First, const int* i_Fraction, int i_Width, int i_Base, int i_Span)
        : width(i_Width)
        , from(size_t(i_Width))
        , next(size_t(i_Width))
        , weights(size_t(i_Width) * 8)
    {
        for (int x = 0; x < i_Width; ++x) {
            from[size_t(x)] = i_First[x] - i_Base;
            next[size_t(x)] = from[size_t(x)] + (i_Fraction[x] == 0 ? 0 : 1);
            // A column whose pixel and the one after it are in the row reads
            // both at once; with a weight of 0 the second counts for nothing.
            if (from[size_t(x)] + 1 < i_Span)
                paired = x + 1;
            for (int c = 0; c < 4; ++c) {
                weights[size_t(x) * 8 + size_t(c)] = quint16(256 - i_Fraction[x]);
                weights[size_t(x) * 8 + 4 + size_t(c)] = quint16(i_Fraction[x]);
            }
        }
    }
    int width;
    int paired = 0; // the leading columns that may read a pair
    std::vector<int> from;
    std::vector<int> next;
    std::vector<quint16> weights; // per column: the first pixel's per channel, then the second's
};

#if defined(__SSE2__) || defined(_M_X64)
// MixPixels of four pixels at once, with the same 16-bit products and truncation.
inline __m128i MixFour(__m128i i_X, __m128i i_Y, __m128i i_A)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i b = _mm_sub_epi16(_mm_set1_epi16(256), i_A);
    const __m128i low = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(i_X, zero), i_A),
                                                     _mm_mullo_epi16(_mm_unpacklo_epi8(i_Y, zero), b)),
                                       8);
    const __m128i high = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(i_X, zero), i_A),
                                                      _mm_mullo_epi16(_mm_unpackhi_epi8(i_Y, zero), b)),
                                        8);
    return _mm_packus_epi16(low, high);
}

// One column's pixel pair weighted, its channels summed in the low half.
inline __m128i WeighPair(const QRgb* i_Pair, const quint16* i_Weights)
{
    const __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(i_Pair));
    const __m128i weighed = _mm_mullo_epi16(_mm_unpacklo_epi8(pair, _mm_setzero_si128()),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(i_Weights)));
    return _mm_add_epi16(weighed, _mm_srli_si128(weighed, 8));
}
#endif

// i_Count pixels, each MixPixels(i_Lower, i_Upper, i_A).
void MixRows(const QRgb* i_Lower, const QRgb* i_Upper, uint i_A, int i_Count, QRgb* o_To)
{
    int k = 0;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i a = _mm_set1_epi16(short(i_A));
    for (; k + 4 <= i_Count; k += 4) {
        const __m128i mixed = MixFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(i_Lower + k)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(i_Upper + k)), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o_To + k), mixed);
    }
#endif
    for (; k < i_Count; ++k)
        o_To[k] = MixPixels(i_Lower[k], i_Upper[k], i_A);
}

// One row of placed pixels from one row of source pixels: MixPixels for each
// column (a weight of 0 gives the first pixel itself).
void MixAlongRow(const QRgb* i_Row, const ColumnMix& i_Columns, QRgb* o_To)
{
    const int* from = i_Columns.from.data();
    const int* next = i_Columns.next.data();
    const quint16* weights = i_Columns.weights.data();
    int x = 0;
#if defined(__SSE2__) || defined(_M_X64)
    for (; x + 4 <= i_Columns.paired; x += 4) {
        const __m128i first = _mm_unpacklo_epi64(WeighPair(i_Row + from[x], weights + size_t(x) * 8),
                                                 WeighPair(i_Row + from[x + 1], weights + size_t(x + 1) * 8));
        const __m128i second = _mm_unpacklo_epi64(WeighPair(i_Row + from[x + 2], weights + size_t(x + 2) * 8),
                                                  WeighPair(i_Row + from[x + 3], weights + size_t(x + 3) * 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o_To + x),
                         _mm_packus_epi16(_mm_srli_epi16(first, 8), _mm_srli_epi16(second, 8)));
    }
#endif
    for (; x < i_Columns.width; ++x)
        o_To[x] = MixPixels(i_Row[next[x]], i_Row[from[x]], weights[size_t(x) * 8 + 4]);
}

// Where rendered rows go. Opaque pixels go straight into the target;
// premultiplied ones are unpremultiplied by QImage's own conversion, a strip
// at a time, so they come out as those of a scaled QImage do.
class RowSink
{
public:
    RowSink(bool i_Premultiplied, const QSize& i_Size, QImage& o_Target, const QPoint& i_At)
        : m_Target(o_Target)
        , m_At(i_At)
        , m_Size(i_Size)
    {
        if (i_Premultiplied)
            m_Strip = QImage(i_Size.width(), qMin(kStripRows, i_Size.height()), QImage::Format_ARGB32_Premultiplied);
        m_Failed = i_Premultiplied && m_Strip.isNull();
    }
    bool failed() const { return m_Failed; }

    QRgb* row(int i_Y)
    {
        if (m_Strip.isNull())
            return reinterpret_cast<QRgb*>(m_Target.scanLine(m_At.y() + i_Y)) + m_At.x();
        return reinterpret_cast<QRgb*>(m_Strip.scanLine(i_Y - m_StripTop));
    }
    void rowDone(int i_Y)
    {
        const int stripRow = i_Y - m_StripTop;
        if (m_Strip.isNull() || (stripRow + 1 < m_Strip.height() && i_Y + 1 < m_Size.height()))
            return;
        m_Strip.convertTo(QImage::Format_ARGB32);
        for (int r = 0; r <= stripRow; ++r) {
            std::memcpy(m_Target.scanLine(m_At.y() + m_StripTop + r) + size_t(m_At.x()) * 4,
                        m_Strip.constScanLine(r), size_t(m_Size.width()) * 4);
        }
        m_Strip.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
        m_StripTop = i_Y + 1;
    }

private:
    QImage& m_Target;
    QPoint m_At;
    QSize m_Size;
    QImage m_Strip;
    int m_StripTop = 0;
    bool m_Failed = false;
};

} // namespace

void PlacedPicture::Axis::build(int i_Source, int i_Placed)
{
    identity = i_Source == i_Placed;
    grows = i_Placed >= i_Source;
    first.resize(i_Placed);
    // Positions in 16.16 fixed point with the step truncated, as QImage's
    // smooth scaling steps, so the far edge of a long side lands where it
    // lands there.
    const qint64 step = (qint64(i_Source) << 16) / i_Placed;
    if (grows) {
        // Pixel centres on pixel centres; the outermost placed pixels repeat
        // the edge pixel.
        fraction.resize(i_Placed);
        qint64 position = qint64(0x8000) * i_Source / i_Placed - 0x8000;
        for (int i = 0; i < i_Placed; ++i, position += step) {
            const qint64 pixel = position < 0 ? -1 : position >> 16;
            if (pixel < 0 || pixel >= i_Source - 1) {
                first[i] = pixel < 0 ? 0 : i_Source - 1;
                fraction[i] = 0;
            } else {
                first[i] = int(pixel);
                fraction[i] = int((position >> 8) & 0xff);
            }
        }
        return;
    }
    // Each placed pixel averages the source pixels from i * step on: the
    // first weighted by the part of it that is covered, then whole pixels
    // at the rounded-up scale, the last taking what is left of one.
    const int scale = int(((qint64(i_Placed) << kWeightBits) + i_Source - 1) / i_Source);
    count.resize(i_Placed);
    weightStart.resize(i_Placed);
    weights.clear();
    weights.reserve(i_Source + 2 * i_Placed);
    for (int i = 0; i < i_Placed; ++i) {
        const qint64 start = i * step;
        first[i] = int(start >> 16);
        weightStart[i] = weights.size();
        int weight = int(((0x10000 - (start & 0xffff)) * scale) >> 16);
        weights.append(quint16(weight));
        int left = kWeightOne - weight;
        for (; left > scale; left -= scale)
            weights.append(quint16(scale));
        weights.append(quint16(left));
        count[i] = weights.size() - weightStart[i];
    }
}

QImage PlacedPicture::Source(const QImage& i_Working, bool i_Identity)
{
    // At its own size the picture is copied as QImage converts it to ARGB32;
    // scaled, it is mixed premultiplied, as QImage scales it.
    const QImage::Format format = i_Working.format();
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || (!i_Identity && format == QImage::Format_ARGB32_Premultiplied)) {
        return i_Working;
    }
    if (i_Identity)
        return i_Working.convertToFormat(QImage::Format_ARGB32);
    return i_Working.convertToFormat(i_Working.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                 : QImage::Format_RGB32);
}

PlacedPicture::PlacedPicture(const QSize& i_Working, const QSize& i_PlacedSize)
{
    if (i_Working.isEmpty() || i_PlacedSize.isEmpty())
        return;
    m_Size = i_PlacedSize;
    m_WorkingSize = i_Working;
    if (i_PlacedSize == i_Working)
        return;
    m_X.build(i_Working.width(), i_PlacedSize.width());
    m_Y.build(i_Working.height(), i_PlacedSize.height());
}

PlacedPicture::PlacedPicture(const QImage& i_Working, const QSize& i_PlacedSize)
    : PlacedPicture(i_Working.size(), i_Working.isNull() ? QSize() : i_PlacedSize)
{
    if (!m_Size.isEmpty())
        m_Source = Source(i_Working, i_PlacedSize == i_Working.size());
}

PlacedPicture PlacedPicture::withSource(const QImage& i_Working) const
{
    PlacedPicture placed;
    if (m_Size.isEmpty() || i_Working.size() != m_WorkingSize)
        return placed;
    placed = *this;
    placed.m_Source = Source(i_Working, m_Size == m_WorkingSize);
    return placed;
}

void PlacedPicture::renderIdentity(const QRect& i_Part, QImage& o_Target, const QPoint& i_At) const
{
    const bool opaque = m_Source.format() == QImage::Format_RGB32;
    for (int y = 0; y < i_Part.height(); ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(m_Source.constScanLine(i_Part.top() + y)) + i_Part.left();
        QRgb* to = reinterpret_cast<QRgb*>(o_Target.scanLine(i_At.y() + y)) + i_At.x();
        if (opaque) {
            for (int x = 0; x < i_Part.width(); ++x)
                to[x] = from[x] | 0xff000000u;
        } else {
            // A fully transparent pixel may still hold a colour, which a
            // player that ignores alpha would show; it is written as 0.
            for (int x = 0; x < i_Part.width(); ++x)
                to[x] = qAlpha(from[x]) == 0 ? 0u : from[x];
        }
    }
}

// One source row resampled across placed columns [i_X1, i_X2), four channels
// per pixel, at the precision the other side's mixing expects (see render).
void PlacedPicture::resampleRow(int i_SourceRow, int i_X1, int i_X2, quint32* o_Row, QRgb* io_Scratch) const
{
    const QRgb* line = reinterpret_cast<const QRgb*>(m_Source.constScanLine(i_SourceRow));
    const int lastPixel = m_Source.width() - 1;
    int base = 0;
    if (m_Source.format() == QImage::Format_ARGB32) {
        // Pixels are mixed premultiplied; only the span in use is converted.
        const int last = m_X.grows ? qMin(m_X.first[i_X2 - 1] + 1, lastPixel)
                                   : qMin(m_X.first[i_X2 - 1] + m_X.count[i_X2 - 1] - 1, lastPixel);
        base = m_X.first[i_X1];
        for (int k = base; k <= last; ++k)
            io_Scratch[k - base] = qPremultiply(line[k]);
        line = io_Scratch;
    }

    if (m_X.grows) {
        // Bilinear with 8-bit weights, kept whole for the averaging of rows
        // that follows (both sides growing is renderGrowing's).
        for (int i = i_X1; i < i_X2; ++i, o_Row += 4) {
            const QRgb p0 = line[m_X.first[i] - base];
            const quint32 a = quint32(m_X.fraction[i]);
            const QRgb p1 = a == 0 ? p0 : line[m_X.first[i] + 1 - base];
            for (int c = 0; c < 4; ++c)
                o_Row[c] = ((p0 >> kShifts[c]) & 0xff) * (256 - a) + ((p1 >> kShifts[c]) & 0xff) * a;
        }
        return;
    }
    // Weighted sums with 14 bits of fraction; 4 of them dropped when rows
    // are averaged next, so the sums of sums stay within 32 bits.
    const int shift = m_Y.grows ? 0 : 4;
    for (int i = i_X1; i < i_X2; ++i, o_Row += 4) {
        const int from = m_X.first[i];
        const quint16* weight = m_X.weights.constData() + m_X.weightStart[i];
        quint32 sum[4] = {0, 0, 0, 0};
        for (int k = 0; k < m_X.count[i]; ++k) {
            const QRgb pixel = line[qMin(from + k, lastPixel) - base];
            for (int c = 0; c < 4; ++c)
                sum[c] += ((pixel >> kShifts[c]) & 0xff) * weight[k];
        }
        for (int c = 0; c < 4; ++c)
            o_Row[c] = sum[c] >> shift;
    }
}

// Both sides grow: bilinear with 8-bit weights, whole pixels mixed at once,
// first the two source rows, then along the row, each mix truncated to 8
// bits: the order and rounding of QImage's smooth scaling on x86, so the
// pixels are the same.
void PlacedPicture::renderGrowing(const QRect& i_Part, QImage& o_Target, const QPoint& i_At) const
{
    const int width = i_Part.width();
    const int* first = m_X.first.constData() + i_Part.left();
    const int* fraction = m_X.fraction.constData() + i_Part.left();
    const int base = first[0];
    const int span = qMin(first[width - 1] + 1, m_Source.width() - 1) - base + 1;
    std::vector<QRgb> mixed(static_cast<size_t>(span));

    // ARGB32 pixels are mixed premultiplied; the two rows in use are kept
    // converted, row k in slot k % 2.
    const bool convert = m_Source.format() == QImage::Format_ARGB32;
    std::vector<QRgb> converted[2];
    int rowOf[2] = {-1, -1};
    auto sourceRow = [&](int i_Row) -> const QRgb* {
        const QRgb* line = reinterpret_cast<const QRgb*>(m_Source.constScanLine(i_Row)) + base;
        if (!convert)
            return line;
        const int slot = i_Row & 1;
        if (rowOf[slot] != i_Row) {
            converted[slot].resize(size_t(span));
            for (int k = 0; k < span; ++k)
                converted[slot][size_t(k)] = qPremultiply(line[k]);
            rowOf[slot] = i_Row;
        }
        return converted[slot].data();
    };

    const ColumnMix columns(first, fraction, width, base, span);
    RowSink sink(hasAlpha(), i_Part.size(), o_Target, i_At);
    if (sink.failed())
        return;
    for (int y = 0; y < i_Part.height(); ++y) {
        const int placedY = i_Part.top() + y;
        const QRgb* row = sourceRow(m_Y.first[placedY]);
        const uint b = uint(m_Y.fraction[placedY]);
        if (b != 0) {
            const QRgb* upper = row;
            const QRgb* lower = sourceRow(m_Y.first[placedY] + 1);
            MixRows(lower, upper, b, span, mixed.data());
            row = mixed.data();
        }
        MixAlongRow(row, columns, sink.row(y));
        sink.rowDone(y);
    }
}

void PlacedPicture::render(const QRect& i_Part, QImage& o_Target, const QPoint& i_At) const
{
    if (isNull() || i_Part.isEmpty())
        return;
    if (m_X.identity && m_Y.identity) {
        renderIdentity(i_Part, o_Target, i_At);
        return;
    }
    if (m_X.grows && m_Y.grows) {
        renderGrowing(i_Part, o_Target, i_At);
        return;
    }

    const int width = i_Part.width();
    const size_t channels = size_t(width) * 4;
    // Resampled source rows, slot k % 2 for row k: the two rows a growing
    // side mixes, or consecutive rows of a shrinking one, never share a slot.
    std::vector<quint32> rows[2] = {std::vector<quint32>(channels), std::vector<quint32>(channels)};
    int rowOf[2] = {-1, -1};
    std::vector<QRgb> scratch(m_Source.format() == QImage::Format_ARGB32 ? size_t(m_Source.width()) : 0);
    auto sourceRow = [&](int i_Row) -> const quint32* {
        const int slot = i_Row & 1;
        if (rowOf[slot] != i_Row) {
            resampleRow(i_Row, i_Part.left(), i_Part.left() + width, rows[slot].data(), scratch.data());
            rowOf[slot] = i_Row;
        }
        return rows[slot].data();
    };
    std::vector<quint32> values(channels);
    // Fraction bits the row values carry: 8 from a growing row, 14 or 10
    // from an averaged one.
    const int rowBits = m_X.grows ? 8 : (m_Y.grows ? 14 : 10);

    RowSink sink(hasAlpha(), i_Part.size(), o_Target, i_At);
    if (sink.failed())
        return;

    for (int y = 0; y < i_Part.height(); ++y) {
        const int placedY = i_Part.top() + y;
        quint32* value = values.data();
        if (m_Y.grows) {
            const quint32* upper = sourceRow(m_Y.first[placedY]);
            const quint32 b = quint32(m_Y.fraction[placedY]);
            if (b == 0) {
                for (size_t n = 0; n < channels; ++n)
                    value[n] = upper[n] >> rowBits;
            } else {
                const quint32* lower = sourceRow(m_Y.first[placedY] + 1);
                for (size_t n = 0; n < channels; ++n)
                    value[n] = (upper[n] * (256 - b) + lower[n] * b) >> (rowBits + 8);
            }
        } else {
            std::fill(values.begin(), values.end(), 0u);
            const quint16* weight = m_Y.weights.constData() + m_Y.weightStart[placedY];
            const int lastRow = m_Source.height() - 1;
            for (int k = 0; k < m_Y.count[placedY]; ++k) {
                const quint32* row = sourceRow(qMin(m_Y.first[placedY] + k, lastRow));
                const quint32 w = weight[k];
                for (size_t n = 0; n < channels; ++n)
                    value[n] += row[n] * w;
            }
            for (size_t n = 0; n < channels; ++n)
                value[n] >>= rowBits + kWeightBits;
        }
        QRgb* to = sink.row(y);
        for (int x = 0; x < width; ++x, value += 4)
            to[x] = value[0] | (value[1] << 8) | (value[2] << 16) | (value[3] << 24);
        sink.rowDone(y);
    }
}

QImage RenderOutputImage(const s_imgSizePosOnScreen& i_Record, const PlacedPicture& i_Picture,
                         QRgb i_Background)
{
    QImage output = BackgroundImage(i_Record, i_Background);
    if (output.isNull())
        return QImage();
    const QRect partRect = PicturePart(i_Record);
    const QSize coveredSize = CoveredSize(i_Record);
    if (i_Picture.isNull() || partRect.isEmpty() || coveredSize.isEmpty())
        return output;
    const QRect placedRect(QPoint(0, 0), i_Picture.size());
    const QPoint coveredAt(i_Record.outX1, i_Record.outY1);

    if (partRect.size() != coveredSize) {
        // Not reached by the records the page computes; kept the way a held
        // picture is cut: missing pixels transparent, the part fitted to the
        // covered size with nearest-neighbour filtering.
        QImage part(partRect.size(), QImage::Format_ARGB32);
        if (part.isNull())
            return QImage();
        part.fill(0);
        const QRect inside = partRect.intersected(placedRect);
        if (!inside.isEmpty())
            i_Picture.render(inside, part, inside.topLeft() - partRect.topLeft());
        QPainter painter(&output);
        painter.drawImage(coveredAt, part.scaled(coveredSize, Qt::IgnoreAspectRatio, Qt::FastTransformation));
        return output;
    }

    const QRect source = partRect.intersected(placedRect);
    if (source.isEmpty())
        return output;
    const QPoint target = coveredAt + (source.topLeft() - partRect.topLeft());
    if (!i_Picture.hasAlpha() || qAlpha(i_Background) == 0) {
        // Opaque pixels cover the background; over full transparency the
        // source pixel is the result, kept exact by not blending at all.
        i_Picture.render(source, output, target);
        return output;
    }
    // Less than opaque pixels over a colour are blended by the painter, a
    // strip at a time, so only a strip is held beside the output.
    QImage strip(source.width(), qMin(kStripRows, source.height()), QImage::Format_ARGB32);
    if (strip.isNull())
        return QImage();
    QPainter painter(&output);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (int top = 0; top < source.height(); top += strip.height()) {
        const int rows = qMin(strip.height(), source.height() - top);
        i_Picture.render(QRect(source.left(), source.top() + top, source.width(), rows), strip, QPoint(0, 0));
        painter.drawImage(target + QPoint(0, top), strip, QRect(0, 0, source.width(), rows));
    }
    return output;
}

} // namespace Covering
