#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QRgb>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

// Test and alignment patterns: one frame per output, drawn from the output's
// place on the screen, so that what lines up on the wall in the pattern lines
// up in the show. Everything but the output's own marks (its text panel, its
// inscribed circle and cross, its border) is a function of the screen
// position alone, so overlapping outputs show the same pixels where they
// overlap, and lines run on across seams.
namespace Pattern {

// What one output's frame is drawn from; the same for every run.
struct Frame
{
    QRect screenRect;      // the output on the screen
    QSize screenSize;      // the whole screen, which the spanning figure fills
    QVector<QRect> others; // every other output on the screen
    QString name;          // in large type
    QStringList lines;     // in small type below it
};

// The colours, each used for nothing else.
constexpr QRgb kBorder = qRgb(255, 128, 0);      // the output's outermost pixels
constexpr QRgb kBackground = qRgb(24, 24, 24);
constexpr QRgb kOverlap = qRgb(20, 44, 96);      // covered by two outputs
constexpr QRgb kOverlapMore = qRgb(40, 72, 150); // by three or more
constexpr QRgb kMinorLine = qRgb(96, 96, 96);    // every 100 screen pixels
constexpr QRgb kMajorLine = qRgb(200, 200, 200); // every 500, three pixels wide
constexpr QRgb kFigure = qRgb(0, 200, 120);      // the circle and diagonals of the screen
constexpr QRgb kOwnMark = qRgb(255, 255, 255);   // the output's inscribed circle and centre cross

// The frame of i_Frame at the output's size, opaque; null when it cannot be
// allocated. o_TextArea, when given, receives where the output's text,
// colour bars and grey ramp are, in the output's pixels: inside the largest
// rectangle of the output that no other output covers, so they never fall
// into an overlap while there is room beside it.
QImage Render(const Frame& i_Frame, QRegion* o_TextArea = nullptr);

// A frame's pattern made ready to be drawn a part at a time, so that an
// output of any size is made a band at a time: its text laid out and its
// glyphs' outlines taken once, from the font engine of the thread that
// makes it (a GUI application's). Any number of threads may draw parts of
// one at once.
class Drawing
{
public:
    explicit Drawing(const Frame& i_Frame);
    ~Drawing();

    // Null where there is no frame, or no GUI application to take the
    // glyphs from.
    bool isNull() const { return !m_Layout; }
    // The part i_Rect (in the output's pixels, inside the frame) of the
    // frame Render() gives, pixel for pixel, drawn without the rest; null
    // when it cannot be allocated.
    QImage render(const QRect& i_Rect) const;
    // Where the output's text, colour bars and grey ramp are, as Render()
    // tells it.
    QRegion textArea() const;

private:
    struct Layout;
    Frame m_Frame;
    std::shared_ptr<const Layout> m_Layout;
};

} // namespace Pattern
