#include "engine/canvas/CanvasRendering.h"

#include <QPainter>
#include <QTransform>
#include <QtMath>

#include <algorithm>
#include <climits>
#include <cmath>

namespace CanvasRendering {

namespace {

// The painter fetches a stretched picture in runs of this many pixels per
// row, each run starting its fixed-point steps afresh.
constexpr int kRunLength = 2048;
constexpr double kFixedScale = 65536.0;

// The painter draws nothing beyond this many pixels; wider images are drawn
// on in blocks.
constexpr int kPainterBlock = 16384;

// Rows rendered at a time, so the intermediate images stay small.
constexpr int kBandRows = 64;

bool FitsInt(double i_Value)
{
    return i_Value >= double(INT_MIN) && i_Value <= double(INT_MAX);
}

QImage Region(QImage& io_Image, int i_X, int i_Y, int i_Width, int i_Height)
{
    return QImage(io_Image.scanLine(i_Y) + i_X * 4, i_Width, i_Height, io_Image.bytesPerLine(),
                  QImage::Format_ARGB32);
}

QImage ConstRegion(const QImage& i_Image, int i_X, int i_Y, int i_Width, int i_Height)
{
    return QImage(i_Image.constScanLine(i_Y) + i_X * 4, i_Width, i_Height, i_Image.bytesPerLine(),
                  QImage::Format_ARGB32);
}

// i_Source drawn over io_Target (source over) at (i_X, i_Y), both ARGB32; the
// per-pixel arithmetic is the painter's own, whatever the sizes.
void DrawOver(QImage& io_Target, int i_X, int i_Y, const QImage& i_Source)
{
    for (int y = 0; y < i_Source.height(); y += kPainterBlock) {
        const int h = qMin(kPainterBlock, i_Source.height() - y);
        for (int x = 0; x < i_Source.width(); x += kPainterBlock) {
            const int w = qMin(kPainterBlock, i_Source.width() - x);
            QImage target = Region(io_Target, i_X + x, i_Y + y, w, h);
            QPainter painter(&target);
            painter.drawImage(0, 0, ConstRegion(i_Source, x, y, w, h));
        }
    }
}

// Ascending indices inside [0, i_Extent) of i_Values: [first, last).
std::pair<int, int> InsideRange(const QVector<int>& i_Values, int i_Offset, int i_Extent)
{
    const auto first = std::lower_bound(i_Values.begin(), i_Values.end(), i_Offset);
    const auto last = std::lower_bound(first, i_Values.end(), i_Offset + i_Extent);
    return {int(first - i_Values.begin()), int(last - i_Values.begin())};
}

// The screen pixels at the columns i_Xs and rows i_Ys (ascending), pixels off
// the screen transparent.
QImage RenderSamples(const QImage& i_Picture, const ScreenLayout& i_Layout, const QVector<int>& i_Xs,
                     const QVector<int>& i_Ys)
{
    QImage out(i_Xs.size(), i_Ys.size(), QImage::Format_ARGB32);
    if (out.isNull())
        return QImage();
    out.fill(0);

    const auto [screenX0, screenX1] = InsideRange(i_Xs, 0, i_Layout.screen.width());
    const auto [screenY0, screenY1] = InsideRange(i_Ys, 0, i_Layout.screen.height());
    if (screenX0 >= screenX1 || screenY0 >= screenY1)
        return out;
    // As QImage::fill stores a colour in this format.
    const QRgb background = i_Layout.background.rgba();
    for (int j = screenY0; j < screenY1; ++j) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(j));
        std::fill(line + screenX0, line + screenX1, background);
    }

    const QSize part = i_Layout.pictureSize;
    if (i_Picture.isNull() || part.isEmpty())
        return out;
    // Only what lies on the screen is drawn.
    QVector<int> xs, ys;
    for (int i = screenX0; i < screenX1; ++i)
        xs.append(i_Xs.at(i) - i_Layout.picturePos.x());
    for (int j = screenY0; j < screenY1; ++j)
        ys.append(i_Ys.at(j) - i_Layout.picturePos.y());
    const auto [partX0, partX1] = InsideRange(xs, 0, part.width());
    const auto [partY0, partY1] = InsideRange(ys, 0, part.height());
    if (partX0 >= partX1 || partY0 >= partY1)
        return out;

    const NearestScaling scaling(i_Picture.size(), part);
    const NearestScaling::Axis columns = scaling.Columns(xs.mid(partX0, partX1 - partX0));
    const NearestScaling::Axis rows = scaling.Rows(ys.mid(partY0, partY1 - partY0));
    const bool fixedPoint = scaling.UsesFixedPoint();

    const int width = partX1 - partX0;
    // RGB32 read as ARGB32, as its conversion would make it.
    const QRgb opaque = i_Picture.format() == QImage::Format_RGB32 ? 0xff000000u : 0u;
    QImage layer(width, qMin(kBandRows, partY1 - partY0), QImage::Format_ARGB32);
    QImage stretched;
    if (!scaling.IsIdentity())
        stretched = QImage(layer.size(), QImage::Format_ARGB32);
    if (layer.isNull() || (!scaling.IsIdentity() && stretched.isNull()))
        return QImage();

    for (int band = 0; band < partY1 - partY0; band += kBandRows) {
        const int bandRows = qMin(kBandRows, partY1 - partY0 - band);
        for (int r = 0; r < bandRows; ++r) {
            const int row = band + r;
            QRgb* target = reinterpret_cast<QRgb*>(layer.scanLine(r));
            const QRgb* fastLine = reinterpret_cast<const QRgb*>(i_Picture.constScanLine(rows.fast.at(row)));
            const QRgb* floatingLine =
                reinterpret_cast<const QRgb*>(i_Picture.constScanLine(rows.floating.at(row)));
            const bool rowFast = fixedPoint && rows.fastOk.at(row);
            for (int i = 0; i < width; ++i) {
                target[i] = opaque
                    | (rowFast && columns.fastOk.at(i) ? fastLine[columns.fast.at(i)]
                                                       : floatingLine[columns.floating.at(i)]);
            }
        }
        QImage bandLayer = ConstRegion(layer, 0, 0, width, bandRows);
        if (!scaling.IsIdentity()) {
            // A stretched picture is first drawn onto a transparent image and
            // only then onto the screen; that first pass changes some pixels
            // of low alpha, so it is made here too.
            stretched.fill(0);
            DrawOver(stretched, 0, 0, bandLayer);
            bandLayer = ConstRegion(stretched, 0, 0, width, bandRows);
        }
        DrawOver(out, screenX0 + partX0, screenY0 + partY0 + band, bandLayer);
    }
    return out;
}

QVector<int> Range(int i_First, int i_Count)
{
    QVector<int> values(i_Count);
    for (int i = 0; i < i_Count; ++i)
        values[i] = i_First + i;
    return values;
}

// Preview pixel i's centre in screen pixels.
QVector<int> Centres(int i_Preview, int i_Screen)
{
    QVector<int> values(i_Preview);
    for (int i = 0; i < i_Preview; ++i)
        values[i] = int((qint64(2 * i + 1) * i_Screen) / (qint64(2) * i_Preview));
    return values;
}

} // namespace

NearestScaling::NearestScaling(const QSize& i_Source, const QSize& i_Target)
    : m_Source(i_Source)
    , m_Target(i_Target)
    , m_Identity(i_Source == i_Target)
{
    if (m_Identity || i_Source.isEmpty() || i_Target.isEmpty())
        return;
    // The matrix the painter steps through the source with, built as
    // QImage::scaled and the raster engine build it.
    const QTransform scale = QTransform::fromScale(qreal(i_Target.width()) / i_Source.width(),
                                                   qreal(i_Target.height()) / i_Source.height());
    QTransform matrix = QImage::trueMatrix(scale, i_Source.width(), i_Source.height());
    matrix.translate(0, 0);
    matrix.translate(-0.0, -0.0);
    QTransform delta;
    delta.translate(1.0 / kFixedScale, 1.0 / kFixedScale);
    const QTransform inverse = (delta * matrix).inverted();
    m_M11 = inverse.m11();
    m_M22 = inverse.m22();
    m_Dx = inverse.dx();
    m_Dy = inverse.dy();
    const double f1 = inverse.m11() * inverse.m11() + inverse.m21() * inverse.m21();
    const double f2 = inverse.m12() * inverse.m12() + inverse.m22() * inverse.m22();
    m_FastMatrix = inverse.isAffine() && f1 < 1e4 && f2 < 1e4 && f1 > (1.0 / 65536) && f2 > (1.0 / 65536)
        && qAbs(m_Dx) < 1e4 && qAbs(m_Dy) < 1e4;
}

int NearestScaling::FastColumn(int i_X) const
{
    const int start = i_X - i_X % kRunLength;
    const double cx = start + 0.5;
    // Only called where the steps stay inside an int, as the painter checks.
    const qint64 fx = qint64(int((m_M11 * cx + m_Dx) * kFixedScale))
        + qint64(int(m_M11 * kFixedScale)) * (i_X - start);
    return qBound(0, int(fx >> 16), m_Source.width() - 1);
}

bool NearestScaling::FastChunk(int i_X) const
{
    const int start = i_X - i_X % kRunLength;
    const int length = qMin(kRunLength, m_Target.width() - start);
    const double first = (m_M11 * (start + 0.5) + m_Dx) * kFixedScale;
    const double last = first + std::trunc(m_M11 * kFixedScale) * length;
    return FitsInt(first) && FitsInt(last);
}

int NearestScaling::FastRow(int i_Y) const
{
    const int fy = int((m_M22 * (i_Y + 0.5) + m_Dy) * kFixedScale);
    return qBound(0, fy >> 16, m_Source.height() - 1);
}

bool NearestScaling::FastRowOk(int i_Y) const
{
    return FitsInt((m_M22 * (i_Y + 0.5) + m_Dy) * kFixedScale);
}

// An axis with room for i_Targets; already complete when the picture keeps
// its size.
static NearestScaling::Axis StartAxis(const QVector<int>& i_Targets, bool i_Identity)
{
    NearestScaling::Axis axis;
    if (i_Identity) {
        axis.fast = axis.floating = i_Targets;
        axis.fastOk.fill(true, i_Targets.size());
        return axis;
    }
    axis.fast.resize(i_Targets.size());
    axis.floating.resize(i_Targets.size());
    axis.fastOk.resize(i_Targets.size());
    return axis;
}

NearestScaling::Axis NearestScaling::Columns(const QVector<int>& i_TargetColumns) const
{
    Axis axis = StartAxis(i_TargetColumns, m_Identity);
    if (m_Identity)
        return axis;
    const int count = i_TargetColumns.size();
    // The floating-point steps add up from the start of each run, so they
    // are followed pixel by pixel as the painter does.
    int runStart = -1;
    int at = 0;
    double fx = 0.0;
    for (int i = 0; i < count; ++i) {
        const int x = i_TargetColumns.at(i);
        axis.fastOk[i] = FastChunk(x);
        axis.fast[i] = axis.fastOk.at(i) ? FastColumn(x) : 0;
        const int start = x - x % kRunLength;
        if (start != runStart || x < at) {
            runStart = start;
            at = start;
            fx = m_M11 * (start + 0.5) + m_Dx;
        }
        for (; at < x; ++at)
            fx += m_M11;
        axis.floating[i] = qBound(0, qFloor(fx), m_Source.width() - 1);
    }
    return axis;
}

NearestScaling::Axis NearestScaling::Rows(const QVector<int>& i_TargetRows) const
{
    Axis axis = StartAxis(i_TargetRows, m_Identity);
    if (m_Identity)
        return axis;
    const int count = i_TargetRows.size();
    for (int i = 0; i < count; ++i) {
        const int y = i_TargetRows.at(i);
        axis.fastOk[i] = FastRowOk(y);
        axis.fast[i] = axis.fastOk.at(i) ? FastRow(y) : 0;
        axis.floating[i] = qBound(0, qFloor(m_M22 * (y + 0.5) + m_Dy), m_Source.height() - 1);
    }
    return axis;
}

QPoint NearestScaling::SourcePixel(int i_X, int i_Y) const
{
    const Axis column = Columns({i_X});
    const Axis row = Rows({i_Y});
    if (m_FastMatrix && column.fastOk.first() && row.fastOk.first())
        return QPoint(column.fast.first(), row.fast.first());
    return QPoint(column.floating.first(), row.floating.first());
}

QImage ScreenPicture(const QImage& i_Picture)
{
    if (i_Picture.isNull() || i_Picture.format() == QImage::Format_ARGB32 || i_Picture.format() == QImage::Format_RGB32)
        return i_Picture;
    return i_Picture.convertToFormat(QImage::Format_ARGB32);
}

QImage RenderScreenRect(const QImage& i_Picture, const ScreenLayout& i_Layout, const QRect& i_Rect)
{
    if (i_Rect.isEmpty())
        return QImage();
    return RenderSamples(i_Picture, i_Layout, Range(i_Rect.left(), i_Rect.width()),
                         Range(i_Rect.top(), i_Rect.height()));
}

QSize PreviewSize(const QSize& i_Screen, const QSize& i_Available)
{
    if (i_Screen.isEmpty())
        return QSize();
    QSize size = i_Screen;
    if (i_Available.width() < size.width() || i_Available.height() < size.height())
        size.scale(i_Available.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio);
    return size.expandedTo(QSize(1, 1)).boundedTo(i_Screen);
}

QImage RenderPreview(const QImage& i_Picture, const ScreenLayout& i_Layout, const QSize& i_PreviewSize)
{
    if (i_PreviewSize.isEmpty() || i_Layout.screen.isEmpty())
        return QImage();
    return RenderSamples(i_Picture, i_Layout, Centres(i_PreviewSize.width(), i_Layout.screen.width()),
                         Centres(i_PreviewSize.height(), i_Layout.screen.height()));
}

} // namespace CanvasRendering
