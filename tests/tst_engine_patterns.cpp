// The test patterns of both pages, from the engine alone. Their text is drawn
// from glyph outlines, which only a GUI application (here offscreen) gives.
#include "engine/canvas/CanvasPatterns.h"
#include "engine/covering/CoveringPatterns.h"
#include "engine/covering/CoveringPlan.h"
#include "engine/pattern/PatternFrame.h"

#include <QtTest>

namespace {

using Frames = QVector<Pattern::Frame>;

Covering::Setup CoveringGrid(int i_Columns, int i_Rows, const QSize& i_Output, int i_Horizontal, int i_Vertical)
{
    Covering::Setup setup;
    setup.columns = i_Columns;
    setup.rows = i_Rows;
    setup.outputSize = i_Output;
    setup.horizontal.useAll = true;
    setup.horizontal.all = i_Horizontal;
    setup.vertical.useAll = true;
    setup.vertical.all = i_Vertical;
    return setup;
}

Frames CoveringFrames(const Covering::Setup& i_Setup)
{
    const Covering::Plan plan = Covering::MakePlan(i_Setup, QSize());
    Frames frames;
    for (int index = 0; index < plan.outputs.size(); ++index)
        frames.append(Covering::PatternFrame(i_Setup, plan, index));
    return frames;
}

Frames CanvasFrames(const QSize& i_Screen, const QVector<QRect>& i_Rects)
{
    Canvas::Setup setup;
    setup.screen = i_Screen;
    for (int i = 0; i < i_Rects.size(); ++i)
        setup.outputs.append({QStringLiteral("Out %1").arg(i + 1), QColor(Qt::red), i_Rects.at(i)});
    Frames frames;
    for (int i = 0; i < i_Rects.size(); ++i)
        frames.append(Canvas::PatternFrame(setup, i, QStringLiteral("o_%1.png").arg(i)));
    return frames;
}

// An output's frame rendered, with where its text is.
struct Drawn
{
    QImage image;
    QRegion text;
};

// A quarter turn counter-clockwise, pixel by pixel: what a panel turned a
// quarter clockwise needs to show the frame upright.
QImage QuarterBack(const QImage& i_Frame)
{
    QImage turned(i_Frame.height(), i_Frame.width(), i_Frame.format());
    for (int y = 0; y < turned.height(); ++y) {
        for (int x = 0; x < turned.width(); ++x)
            turned.setPixel(x, y, i_Frame.pixel(i_Frame.width() - 1 - y, x));
    }
    return turned;
}

// Every output's file as the request's cut makes it, whole.
QVector<QImage> CutImages(const ParallelExport::Request& i_Request)
{
    QVector<QImage> images;
    for (int i = 0; i_Request.cut && i < i_Request.cut->outputs().size(); ++i) {
        QImage image;
        i_Request.cut->renderBand(nullptr, i, 0, i_Request.cut->outputs().at(i).size().height(), &image, QString());
        images.append(image);
    }
    return images;
}

QStringList CutFileNames(const ParallelExport::Request& i_Request)
{
    QStringList names;
    for (int i = 0; i_Request.cut && i < i_Request.cut->outputs().size(); ++i)
        names.append(i_Request.cut->outputs().at(i).fileName);
    return names;
}

Drawn Draw(const Pattern::Frame& i_Frame)
{
    Drawn drawn;
    drawn.image = Pattern::Render(i_Frame, &drawn.text);
    return drawn;
}

bool OnBorder(const QRect& i_Screen, const QPoint& i_At)
{
    return i_At.x() == i_Screen.left() || i_At.x() == i_Screen.right() || i_At.y() == i_Screen.top()
        || i_At.y() == i_Screen.bottom();
}

// Whether screen pixel i_At of the frame is one of the output's own marks:
// its border or its text area.
bool OwnMarkAt(const Pattern::Frame& i_Frame, const QRegion& i_Text, const QPoint& i_At)
{
    return OnBorder(i_Frame.screenRect, i_At) || i_Text.contains(i_At - i_Frame.screenRect.topLeft());
}

// What the screen shows at i_At under the figures: the grid (one pixel every
// 100, three pixels every 500) over the background, tinted where two or more
// of i_Rects cover it.
QRgb ExpectedGround(const QVector<QRect>& i_Rects, const QPoint& i_At)
{
    const auto mod = [](int i_Value, int i_Divisor) { return ((i_Value % i_Divisor) + i_Divisor) % i_Divisor; };
    const auto major = [&](int i_Value) { const int m = mod(i_Value, 500); return m == 0 || m == 1 || m == 499; };
    if (major(i_At.x()) || major(i_At.y()))
        return Pattern::kMajorLine;
    if (mod(i_At.x(), 100) == 0 || mod(i_At.y(), 100) == 0)
        return Pattern::kMinorLine;
    int covering = 0;
    for (const QRect& rect : i_Rects)
        covering += rect.contains(i_At) ? 1 : 0;
    return covering >= 3 ? Pattern::kOverlapMore : covering == 2 ? Pattern::kOverlap : Pattern::kBackground;
}

// Rows (or columns) where the figure's colour is, as the centres of runs.
QVector<double> RunCentres(const QVector<int>& i_Positions)
{
    QVector<double> centres;
    for (int i = 0; i < i_Positions.size();) {
        int j = i;
        while (j + 1 < i_Positions.size() && i_Positions.at(j + 1) == i_Positions.at(j) + 1)
            ++j;
        centres.append((i_Positions.at(i) + i_Positions.at(j)) / 2.0);
        i = j + 1;
    }
    return centres;
}

bool EachNear(const QVector<double>& i_From, const QVector<double>& i_To, double i_Reach)
{
    for (double from : i_From) {
        bool near = false;
        for (double to : i_To)
            near = near || std::abs(from - to) <= i_Reach;
        if (!near)
            return false;
    }
    return true;
}

// Where the spanning figure crosses the vertical seam between i_Left and
// i_Right (i_Right starting at or before i_Left's end), the figure's runs in
// the last column of i_Left inside its border and the next column i_Right
// shows inside its own border meet: every run on one side has one on the
// other within the figure's slope over the columns between. Counts the runs
// compared.
int FigureMismatches(const Pattern::Frame& i_Left, const Drawn& i_LeftDrawn, const Pattern::Frame& i_Right,
                     const Drawn& i_RightDrawn, int* o_Compared)
{
    const int leftColumn = i_Left.screenRect.right() - 1;
    const int rightColumn = std::max(i_Right.screenRect.left() + 1, leftColumn + 1);
    const QRegion& leftText = i_LeftDrawn.text;
    const QRegion& rightText = i_RightDrawn.text;
    const QImage& leftImage = i_LeftDrawn.image;
    const QImage& rightImage = i_RightDrawn.image;
    const int top = std::max(i_Left.screenRect.top(), i_Right.screenRect.top()) + 1;
    const int bottom = std::min(i_Left.screenRect.bottom(), i_Right.screenRect.bottom()) - 1;
    QVector<int> leftRows;
    QVector<int> rightRows;
    for (int y = top; y <= bottom; ++y) {
        const QPoint inLeft(leftColumn, y);
        const QPoint inRight(rightColumn, y);
        if (OwnMarkAt(i_Left, leftText, inLeft) || OwnMarkAt(i_Right, rightText, inRight))
            continue;
        if (leftImage.pixel(inLeft - i_Left.screenRect.topLeft()) == Pattern::kFigure)
            leftRows.append(y);
        if (rightImage.pixel(inRight - i_Right.screenRect.topLeft()) == Pattern::kFigure)
            rightRows.append(y);
    }
    const QVector<double> leftRuns = RunCentres(leftRows);
    const QVector<double> rightRuns = RunCentres(rightRows);
    *o_Compared = leftRuns.size() + rightRuns.size();
    // The set-ups' seams lie where the figure rises at most two rows a column.
    const double reach = 2.0 * std::abs(rightColumn - leftColumn) + 3.0;
    int mismatches = 0;
    mismatches += EachNear(leftRuns, rightRuns, reach) ? 0 : 1;
    mismatches += EachNear(rightRuns, leftRuns, reach) ? 0 : 1;
    mismatches += leftRuns.size() == rightRuns.size() ? 0 : 1;
    return mismatches;
}

} // namespace

Q_DECLARE_METATYPE(Frames)
Q_DECLARE_METATYPE(Pattern::Frame)

class TestEnginePatterns : public QObject
{
    Q_OBJECT

private slots:
    void geometry_data();
    void geometry();
    void overlapsAgree_data() { geometry_data(); }
    void overlapsAgree();
    void figureMeetsAcrossSeams_data() { geometry_data(); }
    void figureMeetsAcrossSeams();
    void shiftedOutputBreaksFigure();
    void everyOutputDiffers();
    void tinyOutputs();
    void canvasSides_data();
    void canvasSides();
    void canvasNeighbours_data();
    void canvasNeighbours();
    void turnedPanels_data();
    void blendedSetUp();
    void turnedPanels();
    void partsAreThePartsOfTheWhole_data();
    void partsAreThePartsOfTheWhole();
};

// Each set-up with the screen rectangles its outputs must have, worked out by
// hand from its numbers.
void TestEnginePatterns::geometry_data()
{
    QTest::addColumn<Frames>("frames");
    QTest::addColumn<QVector<QRect>>("rects");

    QTest::addRow("covering 2 x 1 edge to edge")
        << CoveringFrames(CoveringGrid(2, 1, QSize(640, 360), 0, 0))
        << QVector<QRect>{{0, 0, 640, 360}, {640, 0, 640, 360}};
    QTest::addRow("covering 3 x 1 overlapping 150")
        << CoveringFrames(CoveringGrid(3, 1, QSize(640, 360), 150, 0))
        << QVector<QRect>{{0, 0, 640, 360}, {490, 0, 640, 360}, {980, 0, 640, 360}};
    QTest::addRow("covering 2 x 2 overlapping 120 and 60")
        << CoveringFrames(CoveringGrid(2, 2, QSize(600, 400), 120, 60))
        << QVector<QRect>{{0, 0, 600, 400}, {0, 340, 600, 400}, {480, 0, 600, 400}, {480, 340, 600, 400}};
    QTest::addRow("covering 3 x 1 with gaps of 37")
        << CoveringFrames(CoveringGrid(3, 1, QSize(500, 300), -37, 0))
        << QVector<QRect>{{0, 0, 500, 300}, {537, 0, 500, 300}, {1074, 0, 500, 300}};
    Covering::Setup mixed = CoveringGrid(3, 1, QSize(520, 300), 0, 0);
    mixed.horizontal.useAll = false;
    mixed.horizontal.values[0] = 200;
    mixed.horizontal.values[1] = -40;
    QTest::addRow("covering 3 x 1 overlap then gap")
        << CoveringFrames(mixed) << QVector<QRect>{{0, 0, 520, 300}, {320, 0, 520, 300}, {880, 0, 520, 300}};
    const QVector<QRect> canvas{{0, 0, 700, 500}, {600, 50, 500, 400}, {1130, 0, 470, 700}};
    QTest::addRow("canvas overlap and gap") << CanvasFrames(QSize(1600, 700), canvas) << canvas;
}

// The border ring, and the grid and tints everywhere but on the figures and
// in the text, at the pixels the screen rectangles give.
void TestEnginePatterns::geometry()
{
    QFETCH(Frames, frames);
    QFETCH(QVector<QRect>, rects);
    QCOMPARE(frames.size(), rects.size());
    for (int i = 0; i < frames.size(); ++i) {
        const Pattern::Frame& frame = frames.at(i);
        QCOMPARE(frame.screenRect, rects.at(i));
        const Drawn drawn = Draw(frame);
        const QImage& image = drawn.image;
        QCOMPARE(image.size(), rects.at(i).size());
        const QRegion& text = drawn.text;
        int figures = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QPoint screen = rects.at(i).topLeft() + QPoint(x, y);
                const QRgb pixel = image.pixel(x, y);
                const bool border = OnBorder(rects.at(i), screen);
                if (border != (pixel == Pattern::kBorder))
                    QFAIL(qPrintable(QStringLiteral("output %1 pixel %2, %3: border %4").arg(i).arg(x).arg(y).arg(border)));
                if (border || text.contains(QPoint(x, y)))
                    continue;
                if (pixel == Pattern::kFigure || pixel == Pattern::kOwnMark) {
                    ++figures;
                    continue;
                }
                if (pixel != ExpectedGround(rects, screen))
                    QFAIL(qPrintable(QStringLiteral("output %1 pixel %2, %3 (screen %4, %5) is %6")
                                         .arg(i).arg(x).arg(y).arg(screen.x()).arg(screen.y())
                                         .arg(pixel, 8, 16, QLatin1Char('0'))));
            }
        }
        // The figures are lines, not a fill.
        QVERIFY(figures > 0);
        QVERIFY(figures < image.width() * image.height() / 10);
    }
}

// Two outputs show the same pixel at the same screen position, but for their
// own border and text.
void TestEnginePatterns::overlapsAgree()
{
    QFETCH(Frames, frames);
    int compared = 0;
    for (int a = 0; a < frames.size(); ++a) {
        for (int b = a + 1; b < frames.size(); ++b) {
            const QRect shared = frames.at(a).screenRect.intersected(frames.at(b).screenRect);
            if (shared.isEmpty())
                continue;
            const Drawn drawnA = Draw(frames.at(a));
            const Drawn drawnB = Draw(frames.at(b));
            const QImage& imageA = drawnA.image;
            const QImage& imageB = drawnB.image;
            const QRegion& textA = drawnA.text;
            const QRegion& textB = drawnB.text;
            for (int y = shared.top(); y <= shared.bottom(); ++y) {
                for (int x = shared.left(); x <= shared.right(); ++x) {
                    const QPoint at(x, y);
                    if (OwnMarkAt(frames.at(a), textA, at) || OwnMarkAt(frames.at(b), textB, at))
                        continue;
                    ++compared;
                    if (imageA.pixel(at - frames.at(a).screenRect.topLeft())
                        != imageB.pixel(at - frames.at(b).screenRect.topLeft()))
                        QFAIL(qPrintable(QStringLiteral("outputs %1 and %2 differ at %3, %4").arg(a).arg(b).arg(x).arg(y)));
                }
            }
        }
    }
    if (QByteArray(QTest::currentDataTag()).contains("overlap"))
        QVERIFY(compared > 0);
}

void TestEnginePatterns::figureMeetsAcrossSeams()
{
    QFETCH(Frames, frames);
    int seams = 0;
    for (int a = 0; a < frames.size(); ++a) {
        for (int b = 0; b < frames.size(); ++b) {
            const QRect& left = frames.at(a).screenRect;
            const QRect& right = frames.at(b).screenRect;
            // Side by side, touching or overlapping, sharing rows.
            const bool beside = right.left() > left.left() && right.left() <= left.right() + 1
                && right.top() <= left.bottom() && right.bottom() >= left.top();
            if (!beside)
                continue;
            int compared = 0;
            QCOMPARE(FigureMismatches(frames.at(a), Draw(frames.at(a)), frames.at(b), Draw(frames.at(b)), &compared),
                     0);
            seams += compared > 0 ? 1 : 0;
        }
    }
    if (!QByteArray(QTest::currentDataTag()).contains("gap"))
        QVERIFY(seams > 0);
}

// The comparison above sees an output shown 20 rows too low.
void TestEnginePatterns::shiftedOutputBreaksFigure()
{
    const Frames frames = CoveringFrames(CoveringGrid(2, 1, QSize(640, 360), 0, 0));
    Pattern::Frame shifted = frames.at(1);
    shifted.screenRect.translate(0, 20);
    int compared = 0;
    QVERIFY(FigureMismatches(frames.at(0), Draw(frames.at(0)), frames.at(1), Draw(shifted), &compared)
            > 0);
}

// Also outputs that the grid and figure would draw alike (a symmetric
// screen) differ by their text.
void TestEnginePatterns::everyOutputDiffers()
{
    const Frames frames = CoveringFrames(CoveringGrid(2, 2, QSize(400, 400), 0, 0));
    for (int a = 0; a < frames.size(); ++a) {
        for (int b = a + 1; b < frames.size(); ++b)
            QVERIFY(Pattern::Render(frames.at(a)) != Pattern::Render(frames.at(b)));
    }
}

// Outputs too small for the panel still get a frame with the border.
void TestEnginePatterns::tinyOutputs()
{
    for (const QSize& size : {QSize(1, 1), QSize(2, 7), QSize(9, 3)}) {
        const Frames frames = CanvasFrames(QSize(400, 400), {QRect(QPoint(10, 10), size)});
        const QImage image = Pattern::Render(frames.first());
        QCOMPARE(image.size(), size);
        QCOMPARE(image.pixel(0, 0), Pattern::kBorder);
        QCOMPARE(image.pixel(size.width() - 1, size.height() - 1), Pattern::kBorder);
    }
}

// What each canvas output's text says of its neighbours: an output reaching
// in across a side is named there, before any output beyond it.
void TestEnginePatterns::canvasSides_data()
{
    QTest::addColumn<int>("output");
    QTest::addColumn<QStringList>("sides");
    QTest::addRow("overlapped on the right, gap beyond") << 0 << QStringList{"right: overlap 100 px with Out 2"};
    QTest::addRow("overlapped on the left, gap on the right")
        << 1 << QStringList{"left: overlap 100 px with Out 1", "right: gap 30 px to Out 3"};
    QTest::addRow("gap on the left") << 2 << QStringList{"left: gap 30 px to Out 2"};
}

void TestEnginePatterns::canvasSides()
{
    QFETCH(int, output);
    QFETCH(QStringList, sides);
    const Frames frames = CanvasFrames(QSize(1600, 700), {{0, 0, 700, 500}, {600, 50, 500, 400}, {1130, 0, 470, 700}});
    const QStringList& lines = frames.at(output).lines;
    QCOMPARE(lines.mid(2, lines.size() - 3), sides);
}

// A side's neighbour is the output sharing the longest stretch of it,
// touching or overlapping, the first listed of equals; the overlap it names
// is that output's.
void TestEnginePatterns::canvasNeighbours_data()
{
    QTest::addColumn<QVector<QRect>>("rects"); // Out 1, Out 2, ... in this order
    QTest::addColumn<int>("output");
    QTest::addColumn<QStringList>("sides");
    const QVector<QRect> blended{{0, 0, 1920, 1080},    {1720, 0, 1920, 1080},   {3440, 0, 1920, 1080},
                                 {0, 980, 1920, 1080},  {1720, 980, 1920, 1080}, {3440, 980, 1920, 1080}};
    QTest::addRow("3 x 2 blend, top middle")
        << blended << 1
        << QStringList{"left: overlap 200 px with Out 1", "right: overlap 200 px with Out 3",
                       "bottom: overlap 100 px with Out 5"};
    QTest::addRow("3 x 2 blend, bottom middle")
        << blended << 4
        << QStringList{"left: overlap 200 px with Out 4", "right: overlap 200 px with Out 6",
                       "top: overlap 100 px with Out 2"};
    QTest::addRow("3 x 2 blend, top left")
        << blended << 0 << QStringList{"right: overlap 200 px with Out 2", "bottom: overlap 100 px with Out 4"};
    QTest::addRow("3 x 2 blend, bottom right")
        << blended << 5 << QStringList{"left: overlap 200 px with Out 5", "top: overlap 100 px with Out 3"};
    QTest::addRow("2 x 2 edge to edge")
        << QVector<QRect>{{0, 0, 100, 100}, {100, 0, 100, 100}, {0, 100, 100, 100}, {100, 100, 100, 100}} << 3
        << QStringList{"left: edge to edge with Out 3", "top: edge to edge with Out 2"};
    QTest::addRow("output edge to edge beats a corner's overlap")
        << QVector<QRect>{{0, 0, 100, 100}, {100, 0, 100, 100}, {90, 90, 50, 50}} << 0
        << QStringList{"right: edge to edge with Out 2", "bottom: overlap 10 px with Out 3"};
    QTest::addRow("longer shallow overlap beats a deeper short one")
        << QVector<QRect>{{0, 0, 100, 100}, {80, 0, 100, 100}, {50, 60, 100, 100}} << 0
        << QStringList{"right: overlap 20 px with Out 2", "bottom: overlap 40 px with Out 3"};
    QTest::addRow("longer of two below")
        << QVector<QRect>{{0, 0, 200, 100}, {0, 100, 60, 100}, {60, 100, 140, 100}} << 0
        << QStringList{"bottom: edge to edge with Out 3"};
    QTest::addRow("equals below, the left one listed first")
        << QVector<QRect>{{0, 0, 200, 100}, {0, 100, 100, 100}, {100, 100, 100, 100}} << 0
        << QStringList{"bottom: edge to edge with Out 2"};
    QTest::addRow("equals below, the right one listed first")
        << QVector<QRect>{{0, 0, 200, 100}, {100, 100, 100, 100}, {0, 100, 100, 100}} << 0
        << QStringList{"bottom: edge to edge with Out 2"};
    QTest::addRow("gap to the nearest when nothing meets a side")
        << QVector<QRect>{{0, 0, 100, 100}, {150, 0, 100, 100}, {130, 50, 100, 100}} << 0
        << QStringList{"right: gap 30 px to Out 3"};
}

void TestEnginePatterns::canvasNeighbours()
{
    QFETCH(QVector<QRect>, rects);
    QFETCH(int, output);
    QFETCH(QStringList, sides);
    const Frames frames = CanvasFrames(QSize(5360, 2060), rects);
    const QStringList& lines = frames.at(output).lines;
    QCOMPARE(lines.mid(2, lines.size() - 3), sides);
}


// A turned panel gets its pattern turned back, so the audience reads it
// upright, like the picture's files; names stay.
void TestEnginePatterns::turnedPanels_data()
{
    QTest::addColumn<bool>("canvas");
    QTest::addColumn<int>("degrees");
    for (const bool canvas : {false, true}) {
        for (const int degrees : {90, 180, 270})
            QTest::addRow("%s %d", canvas ? "canvas" : "covering", degrees) << canvas << degrees;
    }
}

void TestEnginePatterns::turnedPanels()
{
    QFETCH(bool, canvas);
    QFETCH(int, degrees);
    ParallelExport::Request plain;
    ParallelExport::Request turned;
    if (canvas) {
        Canvas::Setup setup;
        setup.screen = QSize(500, 300);
        setup.outputs.append({QStringLiteral("A"), QColor(Qt::red), QRect(0, 0, 260, 150)});
        setup.outputs.append({QStringLiteral("B"), QColor(Qt::blue), QRect(240, 100, 260, 200)});
        plain = Canvas::PatternExportRequest(setup, QStringLiteral("out"));
        setup.outputs[1].rotation = degrees;
        turned = Canvas::PatternExportRequest(setup, QStringLiteral("out"));
    } else {
        Covering::Setup setup = CoveringGrid(2, 1, QSize(260, 150), -20, 0);
        plain = Covering::PatternExportRequest(setup, QStringLiteral("out"));
        setup.outputRotation = degrees;
        turned = Covering::PatternExportRequest(setup, QStringLiteral("out"));
    }
    QCOMPARE(CutFileNames(turned).size(), 2);
    QVERIFY(turned.jobs.isEmpty() && !turned.frames);
    const QVector<QImage> plainImages = CutImages(plain);
    const QVector<QImage> turnedImages = CutImages(turned);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(CutFileNames(turned).at(i), CutFileNames(plain).at(i));
        QImage expected = plainImages.at(i);
        if (!canvas || i == 1) {
            for (int quarter = 0; quarter < degrees / 90; ++quarter)
                expected = QuarterBack(expected);
        }
        QCOMPARE(turnedImages.at(i), expected);
        QCOMPARE(turned.manifest->files.at(i).rotation, std::optional<int>(canvas && i == 0 ? 0 : degrees));
    }
}

// A set-up that blends with masks gets one plain pattern per output: no
// masks written or listed, no blend zones in the manifest.
void TestEnginePatterns::blendedSetUp()
{
    Covering::Setup setup = CoveringGrid(2, 1, QSize(260, 150), 40, 0);
    const ParallelExport::Request plain = Covering::PatternExportRequest(setup, QStringLiteral("out"));
    setup.blend.enabled = true;
    setup.blend.masks = true;
    const ParallelExport::Request blended = Covering::PatternExportRequest(setup, QStringLiteral("out"));
    QCOMPARE(CutFileNames(blended).size(), 2);
    QCOMPARE(blended.manifest->files.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(CutFileNames(blended).at(i), CutFileNames(plain).at(i));
        QCOMPARE(CutImages(blended).at(i), CutImages(plain).at(i));
        const Manifest::Entry& entry = blended.manifest->files.at(i);
        QVERIFY(!entry.blend && !entry.maskOf);
        QCOMPARE(entry.content, std::optional<QString>(QStringLiteral("pattern")));
    }
}

// A pattern is made a band (or, turned, a slice of columns) at a time, so
// that no output is held whole: every part drawn alone, text and its
// panel's edges included, has the pixels of that part of the whole frame.
void TestEnginePatterns::partsAreThePartsOfTheWhole_data()
{
    QTest::addColumn<Pattern::Frame>("frame");
    QTest::addColumn<QSize>("part");
    const Frames canvas =
        CanvasFrames(QSize(1200, 900), {QRect(0, 0, 700, 500), QRect(600, 300, 600, 600), QRect(100, 450, 257, 129)});
    const Frames covering = CoveringFrames(CoveringGrid(3, 1, QSize(300, 1100), 40, 0));
    QTest::addRow("canvas, bands of rows") << canvas.at(0) << QSize(700, 64);
    QTest::addRow("canvas, slices of columns") << canvas.at(1) << QSize(32, 600);
    QTest::addRow("canvas, odd tiles") << canvas.at(2) << QSize(37, 23);
    QTest::addRow("covering tall, bands of rows") << covering.at(1) << QSize(300, 64);
    QTest::addRow("covering tall, slices of columns") << covering.at(0) << QSize(32, 1100);
    QTest::addRow("covering tall, tiles") << covering.at(2) << QSize(97, 61);
}

void TestEnginePatterns::partsAreThePartsOfTheWhole()
{
    QFETCH(Pattern::Frame, frame);
    QFETCH(QSize, part);
    const QImage whole = Pattern::Render(frame);
    QVERIFY(!whole.isNull());
    const Pattern::Drawing drawing(frame);
    for (int top = 0; top < whole.height(); top += part.height()) {
        for (int left = 0; left < whole.width(); left += part.width()) {
            const QRect rect = QRect(QPoint(left, top), part).intersected(whole.rect());
            const QImage drawn = drawing.render(rect);
            if (drawn != whole.copy(rect))
                QFAIL(qPrintable(QStringLiteral("the part at %1, %2 differs").arg(left).arg(top)));
        }
    }
}

QTEST_MAIN(TestEnginePatterns)
#include "tst_engine_patterns.moc"
