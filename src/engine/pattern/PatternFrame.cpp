#include "engine/pattern/PatternFrame.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Pattern {

namespace {

// Glyph outlines are taken at this size and scaled, unhinted, so the text
// does not depend on the machine's font settings or renderer.
constexpr double kDesignSize = 200.0;

const QByteArray& FontData()
{
    // Read once and kept for the run. A failed open is kept too, as an empty array, from which
    // Render gets no valid font.
    static const QByteArray data = [] {
        QFile file(QStringLiteral(":/fonts/DejaVuSans-Bold.ttf"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return data;
}

int FloorMod(int i_Value, int i_Divisor)
{
    // The % operator keeps the dividend's sign: -1 % 100 is -1, which becomes 99 here, so the grid
    // stays even at negative coordinates.
    const int rest = i_Value % i_Divisor;
    return rest < 0 ? rest + i_Divisor : rest;
}

// 0: no line, 1: a minor line, 2: a major one at screen coordinate i_At.
int GridLine(int i_At)
{
    // Adding 1 brings a major line's three pixels to the rests 0, 1 and 2: 499, 500 and 501
    // qualify, 502 gives 3.
    const int major = FloorMod(i_At + 1, 500);
    if (major <= 2)
        return 2;
    return FloorMod(i_At, 100) == 0 ? 1 : 0;
}

// A ring of three pixels: twice the distance of pixel centre (i_X2, i_Y2)
// from twice the centre, both doubled so every value stays whole.
bool OnRing(std::int64_t i_X2, std::int64_t i_Y2, std::int64_t i_Radius2)
{
    // From here down the inner bound is zero or negative and its square no longer bounds a ring,
    // so a tiny output gets no circle.
    if (i_Radius2 <= 3)
        return false;
    const std::int64_t distance = i_X2 * i_X2 + i_Y2 * i_Y2;
    // A 200 x 200 output has i_Radius2 196, so doubled distances from 193 to 199 count. In the row
    // next to the centre that is columns 196 to 198 on the right, just inside the border at 199.
    return distance >= (i_Radius2 - 3) * (i_Radius2 - 3) && distance <= (i_Radius2 + 3) * (i_Radius2 + 3);
}

struct TextLayout
{
    QRect block;  // the text's panel
    QRect bars;   // colour bars above the grey ramp
    QRect ramp;
    double nameSize = 0;
    double lineSize = 0;
    QVector<QPainterPath> text; // each line's outline, in place in the frame
};

// The largest rectangle of the output (in its own pixels) that no other
// output covers; the whole output when others cover all of it.
QRect OwnRect(const Frame& i_Frame)
{
    const QRect local(QPoint(0, 0), i_Frame.screenRect.size());
    QRegion own(local);
    for (const QRect& other : i_Frame.others)
        own -= QRegion(other.translated(-i_Frame.screenRect.topLeft()));
    QRect best;
    // QRegion hands out what is left as rectangles that do not overlap; the largest by area wins,
    // the first one on a tie.
    for (const QRect& part : own) {
        if (qint64(part.width()) * part.height() > qint64(best.width()) * best.height())
            best = part;
    }
    return best.isEmpty() ? local : best;
}

double TextWidth(const QRawFont& i_Font, const QString& i_Text, double i_Size)
{
    const QVector<quint32> glyphs = i_Font.glyphIndexesForString(i_Text);
    double width = 0;
    for (const QPointF& advance : i_Font.advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances))
        width += advance.x();
    // Widths grow linearly with the size, which lets Layout measure at size 1 and divide.
    return width * i_Size / kDesignSize;
}

TextLayout LayOut(const Frame& i_Frame, const QRawFont& i_Font)
{
    const QRect own = OwnRect(i_Frame);
    TextLayout layout;
    const int barsHeight = std::max(1, own.height() * 7 / 100);
    const int rampHeight = std::max(1, own.height() * 5 / 100);
    const int barsWidth = std::max(1, own.width() * 8 / 10);
    const int barsLeft = own.left() + (own.width() - barsWidth) / 2;
    const int rampTop = own.bottom() + 1 - own.height() / 10 - rampHeight;
    layout.ramp = QRect(barsLeft, rampTop, barsWidth, rampHeight);
    layout.bars = QRect(barsLeft, rampTop - barsHeight, barsWidth, barsHeight);

    // The name and its lines fill at most a third of the height and nine
    // tenths of the width, above the centre cross.
    const double lineRatio = 0.3;
    double size = own.height() * 0.35 / (1.2 + 1.3 * lineRatio * i_Frame.lines.size());
    double widest = TextWidth(i_Font, i_Frame.name, 1.0);
    for (const QString& line : i_Frame.lines)
        widest = std::max(widest, TextWidth(i_Font, line, lineRatio));
    if (widest > 0)
        size = std::min(size, own.width() * 0.9 / widest);
    size = std::max(size, 1.0);
    layout.nameSize = size;
    layout.lineSize = size * lineRatio;
    double width = TextWidth(i_Font, i_Frame.name, layout.nameSize);
    for (const QString& line : i_Frame.lines)
        width = std::max(width, TextWidth(i_Font, line, layout.lineSize));
    const int pad = std::max(2, int(layout.lineSize / 2));
    const int blockWidth = int(std::ceil(width)) + 2 * pad;
    const int blockHeight =
        int(std::ceil(layout.nameSize * 1.2 + layout.lineSize * 1.3 * i_Frame.lines.size())) + 2 * pad;
    layout.block = QRect(own.left() + (own.width() - blockWidth) / 2, own.top() + own.height() / 10, blockWidth,
                         blockHeight)
                       .intersected(own);
    return layout;
}

// i_Text's outline at i_Size from i_Left on its baseline i_Baseline.
QPainterPath TextOutline(const QRawFont& i_Font, const QString& i_Text, double i_Size, double i_Left,
                         double i_Baseline)
{
    const QVector<quint32> glyphs = i_Font.glyphIndexesForString(i_Text);
    const QVector<QPointF> advances = i_Font.advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances);
    const double scale = i_Size / kDesignSize;
    QPainterPath text;
    double x = 0;
    for (int i = 0; i < glyphs.size(); ++i) {
        text.addPath(i_Font.pathForGlyph(glyphs.at(i)).translated(x, 0));
        x += advances.at(i).x();
    }
    QTransform placement;
    placement.translate(i_Left, i_Baseline);
    placement.scale(scale, scale);
    return placement.map(text);
}

// The name and each line centred in the panel, one under the other.
void PlaceText(TextLayout& io_Layout, const Frame& i_Frame, const QRawFont& i_Font)
{
    const double pad = std::max(2, int(io_Layout.lineSize / 2));
    const double centre = io_Layout.block.left() + io_Layout.block.width() / 2.0;
    const double ascent = i_Font.ascent() / kDesignSize;
    double top = io_Layout.block.top() + pad;
    const auto line = [&](const QString& i_Text, double i_Size, double i_Height) {
        const double width = TextWidth(i_Font, i_Text, i_Size);
        io_Layout.text.append(TextOutline(i_Font, i_Text, i_Size, std::round(centre - width / 2), top + ascent * i_Size));
        top += i_Size * i_Height;
    };
    line(i_Frame.name, io_Layout.nameSize, 1.2);
    for (const QString& text : i_Frame.lines)
        line(text, io_Layout.lineSize, 1.3);
}

// io_Image holds the part of the frame from i_Origin on, which the panel is
// drawn into as into the whole frame.
void DrawPanel(QImage& io_Image, const QPoint& i_Origin, const TextLayout& i_Layout)
{
    const QRect part(i_Origin, io_Image.size());
    if (!part.intersects(i_Layout.block) && !part.intersects(i_Layout.bars) && !part.intersects(i_Layout.ramp))
        return;
    QPainter painter(&io_Image);
    painter.translate(-i_Origin);
    painter.fillRect(i_Layout.block, QColor(Qt::black));
    static const std::array<QRgb, 8> bars{qRgb(255, 255, 255), qRgb(255, 255, 0), qRgb(0, 255, 255),
                                          qRgb(0, 255, 0),     qRgb(255, 0, 255),   qRgb(255, 0, 0),
                                          qRgb(0, 0, 255),     qRgb(0, 0, 0)};
    const QRect& barArea = i_Layout.bars;
    for (int i = 0; i < int(bars.size()); ++i) {
        const int left = barArea.left() + barArea.width() * i / int(bars.size());
        const int right = barArea.left() + barArea.width() * (i + 1) / int(bars.size());
        painter.fillRect(QRect(left, barArea.top(), right - left, barArea.height()), QColor(bars[i]));
    }
    const QRect& rampArea = i_Layout.ramp;
    for (int i = 0; i < 16; ++i) {
        const int left = rampArea.left() + rampArea.width() * i / 16;
        const int right = rampArea.left() + rampArea.width() * (i + 1) / 16;
        painter.fillRect(QRect(left, rampArea.top(), right - left, rampArea.height()), QColor(qRgb(i * 17, i * 17, i * 17)));
    }

    if (!part.intersects(i_Layout.block))
        return;
    painter.setClipRect(i_Layout.block);
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const QPainterPath& line : i_Layout.text) {
        // A path keeps what the painter makes of it in its own data: each
        // thread fills a copy of its own.
        QPainterPath own;
        own.setFillRule(line.fillRule());
        own.addPath(line);
        painter.fillPath(own, QColor(Qt::white));
    }
}

// Every pixel that follows from the screen position, then the output's
// own circle and cross where no other output covers it, into io_Image,
// which holds the part of the frame from i_Origin on.
void DrawScreenLayers(QImage& io_Image, const QPoint& i_Origin, const Frame& i_Frame)
{
    const QRect& rect = i_Frame.screenRect;
    const int width = rect.width();
    const int height = rect.height();
    const int partWidth = io_Image.width();
    const std::int64_t screenW = i_Frame.screenSize.width();
    const std::int64_t screenH = i_Frame.screenSize.height();
    const bool figure = screenW > 0 && screenH > 0;
    const std::int64_t screenRadius2 = std::min(screenW, screenH) - 4;
    // Within 1.5 pixels of a diagonal, measured across it.
    const double diagonalReach = 3.0 * std::sqrt(double(screenW * screenW + screenH * screenH));
    const std::int64_t ownRadius2 = std::min(width, height) - 4;
    const std::int64_t crossArm2 = std::min(width, height) / 5;

    // Covered counts of the part's columns.
    std::vector<int> covered(size_t(partWidth), 0);
    for (int row = 0; row < io_Image.height(); ++row) {
        const int y = i_Origin.y() + row;
        const int screenY = rect.top() + y;
        std::fill(covered.begin(), covered.end(), 0);
        for (const QRect& other : i_Frame.others) {
            if (screenY < other.top() || screenY > other.bottom())
                continue;
            const int from = std::max(other.left(), rect.left() + i_Origin.x()) - rect.left() - i_Origin.x();
            const int to = std::min(other.right(), rect.left() + i_Origin.x() + partWidth - 1) - rect.left() - i_Origin.x();
            for (int x = from; x <= to; ++x)
                ++covered[size_t(x)];
        }
        const int rowLine = GridLine(screenY);
        const std::int64_t y2 = 2 * std::int64_t(screenY) + 1;
        const std::int64_t ownY2 = 2 * std::int64_t(y) + 1 - height;
        QRgb* pixels = reinterpret_cast<QRgb*>(io_Image.scanLine(row));
        for (int column = 0; column < partWidth; ++column) {
            const int x = i_Origin.x() + column;
            const int screenX = rect.left() + x;
            const std::int64_t x2 = 2 * std::int64_t(screenX) + 1;
            const int coveredBy = covered[size_t(column)];
            QRgb pixel = coveredBy == 0 ? kBackground : coveredBy == 1 ? kOverlap : kOverlapMore;
            const int line = std::max(rowLine, GridLine(screenX));
            if (line == 2)
                pixel = kMajorLine;
            else if (line == 1)
                pixel = kMinorLine;
            if (figure) {
                const double falling = double(y2 * screenW - x2 * screenH);
                const double rising = double(x2 * screenH + y2 * screenW - 2 * screenW * screenH);
                if (std::abs(falling) <= diagonalReach || std::abs(rising) <= diagonalReach
                    || OnRing(x2 - screenW, y2 - screenH, screenRadius2))
                    pixel = kFigure;
            }
            if (coveredBy == 0) {
                const std::int64_t ownX2 = 2 * std::int64_t(x) + 1 - width;
                const bool cross = (std::abs(ownX2) <= 3 && std::abs(ownY2) <= crossArm2)
                    || (std::abs(ownY2) <= 3 && std::abs(ownX2) <= crossArm2);
                if (cross || OnRing(ownX2, ownY2, ownRadius2))
                    pixel = kOwnMark;
            }
            pixels[column] = pixel;
        }
    }
}

// The frame's outermost pixels, of a frame of i_Size, into io_Image, which
// holds the part of it from i_Origin on.
void DrawBorder(QImage& io_Image, const QPoint& i_Origin, const QSize& i_Size)
{
    const int width = io_Image.width();
    for (int row = 0; row < io_Image.height(); ++row) {
        const int y = i_Origin.y() + row;
        QRgb* pixels = reinterpret_cast<QRgb*>(io_Image.scanLine(row));
        if (y == 0 || y == i_Size.height() - 1) {
            std::fill(pixels, pixels + width, kBorder);
            continue;
        }
        if (i_Origin.x() == 0)
            pixels[0] = kBorder;
        if (i_Origin.x() + width == i_Size.width())
            pixels[width - 1] = kBorder;
    }
}

} // namespace

QImage Render(const Frame& i_Frame, QRegion* o_TextArea)
{
    const Drawing drawing(i_Frame);
    if (o_TextArea)
        *o_TextArea = drawing.textArea();
    return drawing.render(QRect(QPoint(0, 0), i_Frame.screenRect.size()));
}

struct Drawing::Layout : TextLayout
{
};

Drawing::Drawing(const Frame& i_Frame)
    : m_Frame(i_Frame)
{
    // Glyphs come from the platform's font engine, which only a GUI
    // application has.
    if (i_Frame.screenRect.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const QRawFont font(FontData(), kDesignSize, QFont::PreferNoHinting);
    if (!font.isValid())
        return;
    auto layout = std::make_shared<Layout>();
    static_cast<TextLayout&>(*layout) = LayOut(i_Frame, font);
    PlaceText(*layout, i_Frame, font);
    m_Layout = layout;
}

Drawing::~Drawing() = default;

QImage Drawing::render(const QRect& i_Rect) const
{
    if (isNull() || i_Rect.isEmpty() || !QRect(QPoint(0, 0), m_Frame.screenRect.size()).contains(i_Rect))
        return QImage();
    QImage image(i_Rect.size(), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    DrawScreenLayers(image, i_Rect.topLeft(), m_Frame);
    DrawPanel(image, i_Rect.topLeft(), *m_Layout);
    DrawBorder(image, i_Rect.topLeft(), m_Frame.screenRect.size());
    return image;
}

QRegion Drawing::textArea() const
{
    return isNull() ? QRegion() : QRegion(m_Layout->block) + QRegion(m_Layout->bars) + QRegion(m_Layout->ramp);
}

} // namespace Pattern
