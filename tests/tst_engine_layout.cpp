// Layout as walls are built, in the engine of both modes: pictures that keep
// their shape (Fit, Fill), outputs whose panels are turned, and seams worked
// out from panels' bezels.
#include "engine/canvas/CanvasConfiguration.h"
#include "engine/canvas/CanvasEdits.h"
#include "engine/canvas/CanvasOutputImages.h"
#include "engine/canvas/CanvasPlan.h"
#include "engine/covering/CoveringConfiguration.h"
#include "engine/covering/CoveringExport.h"
#include "engine/covering/CoveringPlan.h"
#include "engine/covering/PanelBezels.h"
#include "engine/export/ParallelExport.h"
#include "engine/layout/FittedSize.h"
#include "engine/layout/OutputRotation.h"
#include "support/EngineTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

// Checks layout from setup to written pixels. Most export tests build a small wall, ask the engine
// for its plan, export into a temporary folder, then read back the images and manifest.json and
// compare them with sizes, rectangles and turns worked out here by separate arithmetic. The other
// tests call the sizing, bezel and rotation functions directly, or write a setup to JSON and read
// it again. The helpers carry this: ExportAll returns what was written as lists matched by index,
// and CheckShape and ReferenceTurn judge it. QTest runs each test once for every row of its _data
// partner, and no state passes from one row to the next.
Q_DECLARE_METATYPE(QMargins)

namespace {

// A picture without a transparent pixel, so that any background left
// transparent shows.
QImage OpaquePicture(const QSize& i_Size)
{
    return TestSupport::MakePatternImage(i_Size.width(), i_Size.height()).convertToFormat(QImage::Format_ARGB32);
}

// A panel of the active size in millimetres whose bezels are i_Bezels
// (left, top, right, bottom) in i_PerMillimetre parts of a millimetre, as
// typed: 36 hundredths is the 0.36 a box holds.
Covering::PanelBezels Panel(double i_ActiveWidth, double i_ActiveHeight, const QMargins& i_Bezels,
                            double i_PerMillimetre)
{
    // Each side is one division of two exact numbers, which rounds only once: 36 / 100.0 is the
    // very double that the literal 0.36 gives. Multiplying by 0.01 would round twice and could
    // miss it, and bezelHalves depends on the last bits.
    Covering::PanelBezels panel;
    panel.activeWidth = i_ActiveWidth;
    panel.activeHeight = i_ActiveHeight;
    panel.left = i_Bezels.left() / i_PerMillimetre;
    panel.top = i_Bezels.top() / i_PerMillimetre;
    panel.right = i_Bezels.right() / i_PerMillimetre;
    panel.bottom = i_Bezels.bottom() / i_PerMillimetre;
    return panel;
}

// The lists run in parallel: tests take names, images and manifest entries at the same index as
// one output. A failed export leaves all three empty, so callers check a count or emptiness before
// they use an index or loop over the images.
struct Written
{
    QStringList names;       // in writing order
    QVector<QImage> images;  // ARGB32, as read back
    QJsonArray manifestFiles;
};

// Exports and reads the result back from disk, so tests judge the real files and not the images in
// memory. On failure it returns an empty Written rather than failing the test itself.
Written ExportAll(const ParallelExport::Request& i_Request)
{
    Written written;
    const ExportReport report = ParallelExport::Export(i_Request);
    if (!report.succeeded()) {
        // The empty result carries no reason, so the problems go to the test log here.
        qWarning("%s", qPrintable(report.problems().join('\n')));
        return written;
    }
    // QImage's comparison tells images of different formats apart, and a file may load in another
    // format than it was painted in. Converting each one to ARGB32 lets it be compared with what
    // ReferenceTurn returns.
    for (const QString& path : report.writtenFiles) {
        written.names.append(QFileInfo(path).fileName());
        written.images.append(QImage(path).convertToFormat(QImage::Format_ARGB32));
    }
    // If the manifest cannot be opened, manifestFiles stays empty and the images are still
    // returned; the tests then fail on the missing entries.
    QFile manifest(QDir(i_Request.folder).filePath(QStringLiteral("manifest.json")));
    if (manifest.open(QIODevice::ReadOnly))
        written.manifestFiles = QJsonDocument::fromJson(manifest.readAll()).object().value("files").toArray();
    return written;
}

// The file a panel turned clockwise by i_Degrees needs, pixel by pixel: the
// frame turned back the other way.
QImage ReferenceTurn(const QImage& i_Frame, int i_Degrees)
{
    // Walks the pixels of the result and looks up where each came from, so none is left unset. For
    // a 100 x 60 frame and 90 degrees the result is 60 x 100; its pixel (0, 0) comes from (99, 0),
    // the frame's top right corner, and (59, 99) from (0, 59), the bottom left.
    const int w = i_Frame.width();
    const int h = i_Frame.height();
    QImage turned(i_Degrees % 180 == 0 ? QSize(w, h) : QSize(h, w), QImage::Format_ARGB32);
    for (int y = 0; y < turned.height(); ++y) {
        for (int x = 0; x < turned.width(); ++x) {
            QPoint from;
            // Only the four quarter turns are handled. Any other angle would leave the point at
            // (0, 0) and fill the result with one pixel's colour, so callers pass 0, 90, 180 or
            // 270.
            switch (i_Degrees) {
            case 0: from = QPoint(x, y); break;
            case 90: from = QPoint(w - 1 - y, x); break;
            case 180: from = QPoint(w - 1 - x, h - 1 - y); break;
            case 270: from = QPoint(y, h - 1 - x); break;
            }
            turned.setPixel(x, y, i_Frame.pixel(from));
        }
    }
    return turned;
}

// A quarter turn swaps the sides, 100 x 60 becoming 60 x 100; 0 and 180 keep them.
QSize TurnedSize(const QSize& i_Frame, int i_Degrees)
{
    return i_Degrees % 180 == 0 ? i_Frame : i_Frame.transposed();
}

// A member that is missing or not a number reads as 0, so a malformed rectangle comes out empty
// and fails the comparisons instead of stopping the test.
QRectF JsonRect(const QJsonValue& i_Value)
{
    const QJsonObject rect = i_Value.toObject();
    return QRectF(rect.value("x").toDouble(), rect.value("y").toDouble(), rect.value("width").toDouble(),
                  rect.value("height").toDouble());
}

// The part of the picture the files show, by the manifest.
QRectF ShownPart(const QJsonArray& i_Files)
{
    // Starts as a null rectangle, which united ignores; the first real rectangle is taken as it is
    // and no false corner at (0, 0) joins in. The result is a bounding box, so strips of the
    // picture lost in a gap between outputs do not show in it.
    QRectF shown;
    for (const QJsonValue& file : i_Files) {
        const QJsonValue rect = file.toObject().value("pictureRect");
        // An output that the picture does not reach has null here and adds nothing.
        if (!rect.isNull())
            shown = shown.united(JsonRect(rect));
    }
    return shown;
}

// What must hold of a picture of i_Picture placed at i_Placed on a screen of
// i_Screen, and of the files and manifest made from it.
void CheckShape(bool i_Fill, const QSize& i_Picture, const QRect& i_Placed, const QSize& i_Screen,
                const Written& i_Written)
{
    // Without images the pixel loop further down would pass with nothing checked. A failing check
    // in this helper returns only from the helper; the test is marked as failed but its caller
    // goes on.
    QVERIFY(!i_Written.images.isEmpty());
    // Its shape, within a pixel: either side computed from the other.
    QVERIFY2(std::abs(i_Placed.height() - double(i_Placed.width()) * i_Picture.height() / i_Picture.width()) <= 1.0,
             qPrintable(QStringLiteral("%1 x %2").arg(i_Placed.width()).arg(i_Placed.height())));
    // The side that was rounded can lie on either axis, so both directions are tested. A 110 x 95
    // picture fitted to 190 x 124 is 143.58 wide before rounding and is placed at 144 x 124: the
    // height gives back 143.58, the width gives 124.36, both within one pixel.
    QVERIFY(std::abs(i_Placed.width() - double(i_Placed.height()) * i_Picture.width() / i_Picture.height()) <= 1.0);
    const QRectF whole(QPointF(0, 0), QSizeF(i_Picture));
    const QRectF shown = ShownPart(i_Written.manifestFiles);
    if (!i_Fill) {
        // All of it on the screen, one side meeting the screen's.
        QVERIFY(QRect(QPoint(0, 0), i_Screen).contains(i_Placed));
        // Being inside the screen is not enough, as a picture that is too small would be too. One
        // side has to reach the screen's full length.
        QVERIFY(i_Placed.width() == i_Screen.width() || i_Placed.height() == i_Screen.height());
        QCOMPARE(shown, whole);
        // A fitted picture may leave transparent bands beside it, so the check for opaque pixels
        // applies to Fill alone.
        return;
    }
    // Over the whole screen, cut evenly (to a screen pixel) on one side.
    QVERIFY(i_Placed.contains(QRect(QPoint(0, 0), i_Screen)));
    QVERIFY(i_Placed.width() == i_Screen.width() || i_Placed.height() == i_Screen.height());
    // The picture is opaque and both walls have a transparent background, so one pixel with alpha
    // below 255 means that the picture does not cover that output.
    for (const QImage& image : i_Written.images) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                QVERIFY2(qAlpha(image.pixel(x, y)) == 255, "background shows");
        }
    }
    QVERIFY(whole.contains(shown));
    // The size of one screen pixel in picture pixels, with a small allowance. An odd excess cannot
    // be halved: a 120 x 200 picture filling 800 x 450 is placed at 800 x 1333, which leaves 883
    // rows to cut, so the two cuts may differ by one row, here 0.15 of a picture pixel.
    const double pixel = std::max(double(i_Picture.width()) / i_Placed.width(),
                                  double(i_Picture.height()) / i_Placed.height()) + 0.002;
    QVERIFY(std::abs(shown.left() - (whole.right() - shown.right())) <= pixel);
    QVERIFY(std::abs(shown.top() - (whole.bottom() - shown.bottom())) <= pixel);
    // Fill cuts along one axis at most, so the other has to be shown from end to end.
    QVERIFY(shown.width() >= whole.width() - 0.002 || shown.height() >= whole.height() - 0.002);
}

Covering::Setup CoveringWall(const QString& i_Picture)
{
    // Two by two outputs of 100 x 60 with a 10-pixel overlap between the
    // columns and a 4-pixel gap between the rows: a 190 x 124 screen.
    Covering::Setup setup;
    setup.columns = 2;
    setup.rows = 2;
    setup.outputSize = QSize(100, 60);
    // A positive covering is an overlap and a negative one a gap. Across, 2 x 100 - 10 gives 190;
    // down, 2 x 60 + 4 gives 124, the covered size that coveringShapes expects.
    Covering::SetSeam(setup.horizontal, 0, 10, setup.outputSize.width());
    Covering::SetSeam(setup.vertical, 0, -4, setup.outputSize.height());
    // CheckShape finds uncovered places by their transparency, so the shape tests need this.
    // coveringRotation switches it off for its own purpose.
    setup.transparent = true;
    setup.picturePath = i_Picture;
    return setup;
}

// Left and Right tile the whole 800 x 450 screen, so together the files show all of the picture
// that is on it. Middle has odd sides and straddles the border between them at x = 400; Corner
// ends exactly at the screen's far corner. Tests refer to the outputs by index, so their order and
// their count of four matter.
Canvas::Setup CanvasWall(const QString& i_Picture)
{
    Canvas::Setup setup;
    setup.screen = QSize(800, 450);
    setup.outputs = {{QStringLiteral("Left"), QColor("#e31f1d"), QRect(0, 0, 400, 450)},
                     {QStringLiteral("Right"), QColor("#2f4895"), QRect(400, 0, 400, 450)},
                     {QStringLiteral("Middle"), QColor("#1d9e31"), QRect(250, 100, 301, 171)},
                     {QStringLiteral("Corner"), QColor("#9e9e1d"), QRect(700, 350, 100, 100)}};
    setup.selectedOutput = 0;
    setup.background = Canvas::Background::Transparent;
    setup.picturePath = i_Picture;
    return setup;
}

} // namespace

class TestEngineLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fittedSizes_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("fit");
        QTest::addColumn<QSize>("fill");
        // The scales are 3840 / 1600 = 2.4 across and 1080 / 900 = 1.2 down. Fit takes the
        // smaller, giving 1920 x 1080, and Fill the larger, giving 3840 x 2160.
        QTest::addRow("16:9 photo on a wide wall") << QSize(1600, 900) << QSize(3840, 1080) << QSize(1920, 1080)
                                                   << QSize(3840, 2160);
        QTest::addRow("panorama on 16:9") << QSize(4000, 1000) << QSize(1920, 1080) << QSize(1920, 480)
                                          << QSize(4320, 1080);
        QTest::addRow("same shape") << QSize(800, 450) << QSize(1920, 1080) << QSize(1920, 1080) << QSize(1920, 1080);
        // Fit keeps the height of 1080 and needs a width of 1080 x 1080 / 1920 = 607.5, rounded to
        // 608. Fill keeps the width of 1920 and needs a height of 3413.33, rounded to 3413.
        QTest::addRow("portrait: 607.5 rounds up") << QSize(1080, 1920) << QSize(1920, 1080) << QSize(608, 1080)
                                                   << QSize(1920, 3413);
        QTest::addRow("halves: 3.33 down, 7.5 up") << QSize(3, 2) << QSize(5, 5) << QSize(5, 3) << QSize(8, 5);
        // Fitted, the width would be 1080 / 5000 = 0.216 and round to nothing; it is held at 1.
        // Filled, the height is 1920 x 5000 = 9600000, still well inside an int.
        QTest::addRow("sliver keeps a pixel") << QSize(1, 5000) << QSize(1920, 1080) << QSize(1, 1080)
                                              << QSize(1920, 9600000);
        // An empty picture or screen gives exactly 0 x 0, not a default QSize, which is -1 x -1,
        // and there is no division by a zero side.
        QTest::addRow("no picture") << QSize(0, 0) << QSize(1920, 1080) << QSize(0, 0) << QSize(0, 0);
        QTest::addRow("no screen") << QSize(100, 100) << QSize(-10, 60) << QSize(0, 0) << QSize(0, 0);
    }
    void fittedSizes()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, screen);
        QFETCH(QSize, fit);
        QFETCH(QSize, fill);
        QCOMPARE(FittedSize::Fit(picture, screen), fit);
        QCOMPARE(FittedSize::Fill(picture, screen), fill);
    }

    // Fit and Fill on the covering page, for pictures wider and narrower
    // than its screen, cropped or not.
    void coveringShapes_data()
    {
        QTest::addColumn<bool>("fill");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QMargins>("crop");
        for (bool fill : {false, true}) {
            const char* mode = fill ? "fill" : "fit";
            QTest::addRow("%s, wider", mode) << fill << QSize(300, 100) << QMargins();
            QTest::addRow("%s, narrower", mode) << fill << QSize(90, 160) << QMargins();
            // The crop leaves 110 x 95, whose ratio of 1.16 is below the screen's 1.53, while the
            // whole 300 x 100 picture is above it. Sizing by the uncropped picture would therefore
            // meet the wrong side of the screen and be noticed.
            QTest::addRow("%s, cropped to narrower", mode) << fill << QSize(300, 100) << QMargins(100, 0, 90, 5);
        }
    }
    void coveringShapes()
    {
        QFETCH(bool, fill);
        QFETCH(QSize, picture);
        QFETCH(QMargins, crop);
        QTemporaryDir dir;
        const QImage image = OpaquePicture(picture);
        Covering::Setup setup = CoveringWall(TestSupport::SaveImage(dir.path(), "p.png", image));
        setup.sizeMode = fill ? Covering::SizeMode::Fill : Covering::SizeMode::Fit;
        Covering::LimitCropToPicture(setup, picture);
        // Margins that are all zero count as null, so the rows without a crop run with cropping
        // switched off.
        Covering::SetCropping(setup, !crop.isNull(), picture);
        Covering::SetCrop(setup, Covering::CropSide::Left, crop.left(), picture);
        Covering::SetCrop(setup, Covering::CropSide::Right, crop.right(), picture);
        // No row crops the top, so only three sides are set here. A row with a top margin would
        // need its own SetCrop, because the arithmetic below already counts the top.
        Covering::SetCrop(setup, Covering::CropSide::Bottom, crop.bottom(), picture);
        const QDir out(dir.filePath("out"));
        QVERIFY(QDir().mkpath(out.path()));

        const Covering::Plan plan = Covering::MakePlan(setup, picture);
        QCOMPARE(plan.coveredSize, QSize(190, 124));
        // The test centres the picture by itself. A placed size of 144 x 124 starts at x = (190 -
        // 144) / 2 = 23; a filling one of 372 x 124 starts at -91, outside the screen on both
        // sides.
        const QPoint at((plan.coveredSize.width() - plan.placedSize.width()) / 2,
                        (plan.coveredSize.height() - plan.placedSize.height()) / 2);
        const Written written = ExportAll(Covering::ExportRequest(setup, image, out.path()));
        const QSize cropped(picture.width() - crop.left() - crop.right(), picture.height() - crop.top() - crop.bottom());
        QVERIFY(!written.manifestFiles.isEmpty());
        // The manifest speaks of the loaded picture; the shape is the cropped one's.
        QJsonArray shifted;
        // Moves each rectangle by the crop so that CheckShape can measure from the cropped
        // picture's corner. With 100 columns cropped on the left, a part from x = 100 to 210
        // becomes 0 to 110. Null entries pass unchanged, so ShownPart still skips them.
        for (const QJsonValue& value : written.manifestFiles) {
            QJsonObject file = value.toObject();
            if (!file.value("pictureRect").isNull()) {
                const QRectF rect = JsonRect(file.value("pictureRect")).translated(-crop.left(), -crop.top());
                file.insert("pictureRect", QJsonObject{{"x", rect.x()}, {"y", rect.y()}, {"width", rect.width()},
                                                       {"height", rect.height()}});
            }
            shifted.append(file);
        }
        Written check = written;
        check.manifestFiles = shifted;
        CheckShape(fill, cropped, QRect(at, plan.placedSize), plan.coveredSize, check);
    }

    void canvasShapes_data()
    {
        QTest::addColumn<bool>("fill");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("customPosition");
        for (bool fill : {false, true}) {
            const char* mode = fill ? "fill" : "fit";
            QTest::addRow("%s, wider", mode) << fill << QSize(500, 100) << false;
            QTest::addRow("%s, narrower", mode) << fill << QSize(120, 200) << false;
            // 160 x 90 and 800 x 450 have the same ratio, so Fit and Fill both have to give the
            // full screen with nothing cut and no band left.
            QTest::addRow("%s, same shape", mode) << fill << QSize(160, 90) << false;
        }
        QTest::addRow("fit, placed by hand") << false << QSize(500, 100) << true;
    }
    void canvasShapes()
    {
        QFETCH(bool, fill);
        QFETCH(QSize, picture);
        QFETCH(bool, customPosition);
        QTemporaryDir dir;
        const QImage image = OpaquePicture(picture);
        Canvas::Setup setup = CanvasWall(TestSupport::SaveImage(dir.path(), "p.png", image));
        setup.sizeMode = fill ? Canvas::SizeMode::Fill : Canvas::SizeMode::Fit;
        if (customPosition) {
            // The position boxes place a fitted picture as they place a custom one.
            setup.positionMode = Canvas::PositionMode::Custom;
            // Centred, the 800 x 160 picture would start at y = (450 - 160) / 2 = 145. A start at
            // 30 can only come from the custom position.
            setup.customPosition = QPoint(0, 30);
        }
        const Canvas::Plan plan = Canvas::MakePlan(setup, picture);
        const QRect placed(plan.layout.picturePos, plan.layout.pictureSize);
        const Written written = ExportAll(Canvas::ExportRequest(setup, image, dir.path()));
        // The folder holds p.png as well; the names come from the export's report, so only the
        // four outputs count.
        QCOMPARE(written.names.size(), 4);
        CheckShape(fill, picture, placed, setup.screen, written);
        if (customPosition)
            QCOMPARE(placed, QRect(0, 30, 800, 160));
    }

    // Each turned file is its unturned frame turned, pixel for pixel, under
    // the same name; the manifest tells each file's turn.
    void coveringRotation_data()
    {
        QTest::addColumn<int>("degrees");
        for (int degrees : {0, 90, 180, 270})
            QTest::addRow("%d", degrees) << degrees;
    }
    void coveringRotation()
    {
        QFETCH(int, degrees);
        QTemporaryDir dir;
        const QImage image = OpaquePicture(QSize(170, 130));
        Covering::Setup setup = CoveringWall(TestSupport::SaveImage(dir.path(), "p.png", image));
        setup.sizeMode = Covering::SizeMode::Original;
        // An opaque colour replaces the transparency, so that areas beside the picture take part
        // in the pixel comparison too.
        setup.transparent = false;
        setup.background = QColor(10, 120, 230);
        // Both runs give the same file names, so each needs a folder of its own; otherwise the
        // second would meet the first one's files.
        QVERIFY(QDir().mkpath(dir.filePath("plain")) && QDir().mkpath(dir.filePath("turned")));
        const Written plain = ExportAll(Covering::ExportRequest(setup, image, dir.filePath("plain")));
        // The rotation is the only change between the two exports, so any other difference in the
        // files comes from it.
        Covering::SetOutputRotation(setup, degrees);
        const Written turned = ExportAll(Covering::ExportRequest(setup, image, dir.filePath("turned")));

        QCOMPARE(turned.names, plain.names);
        // Equal names alone would also hold for two failed exports, both empty. The count rules
        // that out and keeps the indexes below in range.
        QCOMPARE(turned.names.size(), 4);
        for (int i = 0; i < turned.images.size(); ++i) {
            QCOMPARE(turned.images.at(i).size(), TurnedSize(QSize(100, 60), degrees));
            QCOMPARE(turned.images.at(i), ReferenceTurn(plain.images.at(i), degrees));
            const QJsonObject entry = turned.manifestFiles.at(i).toObject();
            // An unturned wall leaves the member out of its manifest altogether instead of writing
            // 0.
            QCOMPARE(entry.contains("rotation"), degrees != 0);
            if (degrees != 0)
                QCOMPARE(entry.value("rotation").toInt(), degrees);
            // Where the output sits on the screen is the audience's view: unturned.
            QCOMPARE(entry.value("screenRect"), plain.manifestFiles.at(i).toObject().value("screenRect"));
        }
    }

    void canvasRotation()
    {
        QTemporaryDir dir;
        const QImage image = OpaquePicture(QSize(640, 300));
        Canvas::Setup setup = CanvasWall(TestSupport::SaveImage(dir.path(), "p.png", image));
        setup.sizeMode = Canvas::SizeMode::OneToOne;
        QVERIFY(QDir().mkpath(dir.filePath("plain")) && QDir().mkpath(dir.filePath("turned")));
        const Written plain = ExportAll(Canvas::ExportRequest(setup, image, dir.filePath("plain")));
        // Every quarter turn occurs once, on outputs of different shapes. The 0 in second place
        // matters: that output is not turned, yet its entry has to say so because the others are.
        const int turns[] = {90, 0, 270, 180};
        for (int i = 0; i < 4; ++i)
            Canvas::SetOutputRotation(setup, i, turns[i]);
        const Written turned = ExportAll(Canvas::ExportRequest(setup, image, dir.filePath("turned")));

        QCOMPARE(turned.names, plain.names);
        QCOMPARE(turned.names.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(turned.images.at(i).size(), TurnedSize(setup.outputs.at(i).rect.size(), turns[i]));
            QCOMPARE(turned.images.at(i), ReferenceTurn(plain.images.at(i), turns[i]));
            // Once any output is turned, every entry gives its turn.
            QCOMPARE(turned.manifestFiles.at(i).toObject().value("rotation"), QJsonValue(turns[i]));
            QVERIFY(!plain.manifestFiles.at(i).toObject().contains("rotation"));
        }
    }

    void rotationEdits_data()
    {
        QTest::addColumn<int>("given");
        QTest::addColumn<int>("taken");
        QTest::addRow("90") << 90 << 90;
        QTest::addRow("270") << 270 << 270;
        QTest::addRow("a full turn") << 360 << 0;
        // Equivalent angles are not worked out: -90 becomes 0, not 270. Only the exact quarter
        // turns are taken.
        QTest::addRow("counter-clockwise") << -90 << 0;
        QTest::addRow("not a quarter") << 45 << 0;
    }
    void rotationEdits()
    {
        QFETCH(int, given);
        QFETCH(int, taken);
        Covering::Setup covering;
        // Starting from 180 shows that a refused angle resets the rotation to 0 and does not leave
        // the earlier one in place.
        covering.outputRotation = 180;
        Covering::SetOutputRotation(covering, given);
        QCOMPARE(covering.outputRotation, taken);
        Canvas::Setup canvas = CanvasWall(QString());
        Canvas::SetOutputRotation(canvas, 1, given);
        QCOMPARE(canvas.outputs.at(1).rotation, taken);
        Canvas::SetOutputRotation(canvas, 9, 90); // no such output: nothing changes
        QCOMPARE(canvas.outputs.at(0).rotation, 0);
    }

    void turnedNullFrame()
    {
        // A frame that could not be made stays a failure the writer reports.
        QVERIFY(OutputRotation::Turned(QImage(), 90).isNull());
        // A job holds a function that makes its image when called. TurnedJob wraps that function,
        // so the null image appears only at job.image(), and it has to come through the turn as
        // null with the file name kept.
        const ParallelExport::Job job =
            OutputRotation::TurnedJob({QStringLiteral("x.png"), [] { return QImage(); }}, 270);
        QVERIFY(job.image().isNull());
        QCOMPARE(job.fileName, QStringLiteral("x.png"));
    }

    void bezels_data()
    {
        QTest::addColumn<double>("activeWidth");
        QTest::addColumn<double>("activeHeight");
        QTest::addColumn<QMargins>("bezelsTenths"); // left, top, right, bottom in tenths of a millimetre
        QTest::addColumn<QSize>("output");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        // A 55-inch panel: 1209.6 x 680.4 active, 1.8 mm all round: 5.71 pixels each way.
        QTest::addRow("thin bezels, full HD") << 1209.6 << 680.4 << QMargins(18, 18, 18, 18) << QSize(1920, 1080)
                                              << true << -6 << -6;
        // Between two neighbours lie the right bezel of one and the left bezel of the next. At one
        // pixel per millimetre, 5 + 2 gives a gap of 7 across, and 9 + 1 gives 10 down; gaps are
        // negative coverings.
        QTest::addRow("sides differ") << 1000.0 << 500.0 << QMargins(20, 10, 50, 90) << QSize(1000, 500) << true
                                      << -7 << -10;
        // Each axis has its own scale. Across, 3.6 x 1080 / 680.4 = 5.71 rounds to 6; down, 6.8 x
        // 1920 / 1209.6 = 10.79 rounds to 11.
        QTest::addRow("turned panel, portrait cells") << 680.4 << 1209.6 << QMargins(18, 25, 18, 43)
                                                      << QSize(1080, 1920) << true << -6 << -11;
        QTest::addRow("half a pixel rounds to a whole gap") << 100.0 << 100.0 << QMargins(5, 0, 0, 0)
                                                           << QSize(100, 100) << true << -1 << 0;
        QTest::addRow("no bezels") << 500.0 << 300.0 << QMargins() << QSize(1920, 1080) << true << 0 << 0;
        // 100 mm of bezel at 409.6 pixels per millimetre would be a gap of 40960 pixels; the
        // result stops at -1000.
        QTest::addRow("held to the seams' range") << 10.0 << 10.0 << QMargins(500, 0, 500, 0)
                                                 << QSize(4096, 100) << true << -1000 << 0;
        QTest::addRow("no active width") << 0.0 << 500.0 << QMargins() << QSize(100, 100) << false << 0 << 0;
        QTest::addRow("negative bezel") << 500.0 << 500.0 << QMargins(-1, 0, 0, 0) << QSize(100, 100) << false << 0
                                        << 0;
    }
    void bezels()
    {
        QFETCH(double, activeWidth);
        QFETCH(double, activeHeight);
        QFETCH(QMargins, bezelsTenths);
        QFETCH(QSize, output);
        QFETCH(bool, valid);
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        const Covering::PanelBezels panel = Panel(activeWidth, activeHeight, bezelsTenths, 10.0);
        const std::optional<Covering::BezelCoverings> coverings = Covering::CoveringsForBezels(panel, output);
        QCOMPARE(coverings.has_value(), valid);
        // The rest reads through the optional, which is undefined when it is empty.
        if (!valid)
            return;
        QCOMPARE(coverings->horizontal, horizontal);
        QCOMPARE(coverings->vertical, vertical);

        Covering::Setup setup;
        // The seams start with different values, so one that ApplyBezelCoverings passed over would
        // still show its old number.
        setup.horizontal.values = {1, 2, 3, 4, 5, 6, 7};
        Covering::ApplyBezelCoverings(setup, *coverings);
        for (int seam = 0; seam < Covering::kSeamCount; ++seam) {
            QCOMPARE(setup.horizontal.values[seam], horizontal);
            QCOMPARE(setup.vertical.values[seam], vertical);
        }
        QCOMPARE(setup.horizontal.all, horizontal);
        QCOMPARE(setup.vertical.all, vertical);
    }

    void bezelsNotANumber()
    {
        Covering::PanelBezels panel;
        panel.activeWidth = 100.0;
        // Every ordered comparison with NaN is false, so a test such as height <= 0 would let it
        // through; it has to be refused explicitly.
        panel.activeHeight = std::numeric_limits<double>::quiet_NaN();
        QVERIFY(!Covering::CoveringsForBezels(panel, QSize(100, 100)));
        // The height is made valid again so that the infinite bezel is the only reason left for
        // refusal.
        panel.activeHeight = 100.0;
        panel.bottom = std::numeric_limits<double>::infinity();
        QVERIFY(!Covering::CoveringsForBezels(panel, QSize(100, 100)));
    }

    // Exact halves of a pixel, which binary fractions put a shade below the
    // half, round away from zero as every half does.
    void bezelHalves_data()
    {
        QTest::addColumn<double>("activeWidth");
        QTest::addColumn<double>("activeHeight");
        QTest::addColumn<QMargins>("bezelsHundredths"); // left, top, right, bottom in hundredths of a millimetre
        QTest::addColumn<QSize>("output");
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        // 0.72 x 1920 / 921.6 is 1.5 on paper, but 0.72 and 921.6 have no exact binary form, so
        // the computed value may fall just under it. Plain rounding would then give 1 in place of
        // 2.
        QTest::addRow("1.5 across and down, full HD") << 921.6 << 518.4 << QMargins(36, 36, 36, 36)
                                                      << QSize(1920, 1080) << -2 << -2;
        QTest::addRow("0.5 across, one bezel") << 1382.4 << 777.6 << QMargins(0, 0, 36, 0) << QSize(1920, 1080)
                                               << -1 << 0;
        QTest::addRow("7.5 across, 4K") << 737.28 << 414.72 << QMargins(72, 0, 72, 0) << QSize(3840, 2160) << -8
                                        << 0;
        QTest::addRow("2.5 down") << 737.28 << 414.72 << QMargins(0, 48, 0, 48) << QSize(1920, 1080) << 0 << -3;
        // 1.15 + 1.16 = 2.31 mm, and 2.31 x 2160 / 475.2 = 10.5, which rounds to 11. Here the sum
        // of two unlike bezels brings in an error of its own.
        QTest::addRow("10.5 down, bezels that differ") << 840.0 << 475.2 << QMargins(0, 115, 0, 116)
                                                       << QSize(3840, 2160) << 0 << -11;
        // 0.71 x 1920 / 921.6 = 1.479 has to stay at 1. This limits how generous the allowance for
        // halves may be.
        QTest::addRow("just below a half") << 921.6 << 518.4 << QMargins(35, 0, 36, 0) << QSize(1920, 1080) << -1
                                           << 0;
    }
    void bezelHalves()
    {
        QFETCH(double, activeWidth);
        QFETCH(double, activeHeight);
        QFETCH(QMargins, bezelsHundredths);
        QFETCH(QSize, output);
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        const Covering::PanelBezels panel = Panel(activeWidth, activeHeight, bezelsHundredths, 100.0);
        const std::optional<Covering::BezelCoverings> coverings = Covering::CoveringsForBezels(panel, output);
        QVERIFY(coverings);
        QCOMPARE(coverings->horizontal, horizontal);
        QCOMPARE(coverings->vertical, vertical);
    }

    // A data sheet prints the panel upright; turned on the wall, its sides
    // and its active area turn with it.
    void mountedPanel_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<QVector<double>>("mounted"); // active width, height; left, top, right, bottom bezels
        // The sheet: 1209.6 x 680.4 active; bezels left 1, top 3, right 2, bottom 4.5.
        QTest::addRow("upright") << 0 << QVector<double>{1209.6, 680.4, 1, 3, 2, 4.5};
        // Turned clockwise, the bottom edge comes to the left, the left to the top, the top to the
        // right and the right to the bottom: 1, 3, 2, 4.5 becomes 4.5, 1, 3, 2, and the active
        // sides swap.
        QTest::addRow("90 clockwise") << 90 << QVector<double>{680.4, 1209.6, 4.5, 1, 3, 2};
        QTest::addRow("180") << 180 << QVector<double>{1209.6, 680.4, 2, 4.5, 1, 3};
        QTest::addRow("270 clockwise") << 270 << QVector<double>{680.4, 1209.6, 3, 2, 4.5, 1};
        // An angle that is not a quarter turn leaves the panel as the sheet has it.
        QTest::addRow("not a turn") << 45 << QVector<double>{1209.6, 680.4, 1, 3, 2, 4.5};
    }
    void mountedPanel()
    {
        QFETCH(int, degrees);
        QFETCH(QVector<double>, mounted);
        Covering::PanelBezels sheet;
        sheet.activeWidth = 1209.6;
        sheet.activeHeight = 680.4;
        // All four bezels differ, so any two that were exchanged show up in the comparison.
        sheet.left = 1;
        sheet.top = 3;
        sheet.right = 2;
        sheet.bottom = 4.5;
        const Covering::PanelBezels wall = Covering::MountedPanel(sheet, degrees);
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of the macro's arguments.
        QCOMPARE((QVector<double>{wall.activeWidth, wall.activeHeight, wall.left, wall.top, wall.right, wall.bottom}),
                 mounted);
    }

    // Saved and read back, each new value stays; read into a page that has
    // them, a file of before turns nothing and takes its own size mode.
    void coveringConfiguration_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("rotation");
        QTest::addRow("fit, 90") << int(Covering::SizeMode::Fit) << 90;
        QTest::addRow("fill, 270") << int(Covering::SizeMode::Fill) << 270;
        QTest::addRow("custom, 180") << int(Covering::SizeMode::Custom) << 180;
        QTest::addRow("fullscreen, 0") << int(Covering::SizeMode::Fullscreen) << 0;
    }
    void coveringConfiguration()
    {
        QFETCH(int, mode);
        QFETCH(int, rotation);
        Covering::Setup setup;
        setup.sizeMode = Covering::SizeMode(mode);
        setup.outputRotation = rotation;
        QJsonObject root;
        Covering::WriteConfiguration(setup, root);
        // toString yields no digits for a JSON number, so the turned rows also prove that the
        // rotation is stored as text.
        QCOMPARE(root.value("OutputRotation").toString(), rotation ? QString::number(rotation) : QString());
        const auto load = [](const QString&) { return PictureLoader::Result(); };
        // Reading starts from a default setup, so any value that differs from the default can only
        // have come from the JSON.
        QVERIFY(Covering::ReadConfiguration(root, Covering::Setup(), load).setup == setup);

        // The page being read into already has Fill and a turn of 90. Neither may survive when the
        // file does not mention them.
        Covering::Setup current;
        current.sizeMode = Covering::SizeMode::Fill;
        current.outputRotation = 90;
        QJsonObject before = root;
        before.remove("IsFit");
        before.remove("IsFill");
        before.remove("OutputRotation");
        // With the Fit and Fill members gone, this one alone names the mode, so the result has to
        // be Custom for every row.
        before.insert("IsCustomSize", "1");
        const Covering::Setup read = Covering::ReadConfiguration(before, current, load).setup;
        QCOMPARE(int(read.sizeMode), int(Covering::SizeMode::Custom));
        QCOMPARE(read.outputRotation, 0);
    }

    void storedRotations_data()
    {
        QTest::addColumn<QJsonValue>("stored");
        QTest::addColumn<int>("covering");
        QTest::addColumn<int>("canvas");
        // The same value goes to both readers, and at most one accepts it: the text 90 turns the
        // covering page only, the number 180 in the next row the canvas only.
        QTest::addRow("quarter turn") << QJsonValue("90") << 90 << 0;
        QTest::addRow("as a number") << QJsonValue(180) << 0 << 180;
        QTest::addRow("a full turn") << QJsonValue("360") << 0 << 0;
        QTest::addRow("negative") << QJsonValue(-90) << 0 << 0;
        QTest::addRow("not a quarter") << QJsonValue(45) << 0 << 0;
        QTest::addRow("text") << QJsonValue("left") << 0 << 0;
    }
    // A covering rotation is a string, a canvas one a number, as the other
    // members of each; anything else reads as no turn.
    void storedRotations()
    {
        QFETCH(QJsonValue, stored);
        QFETCH(int, covering);
        QFETCH(int, canvas);
        const auto none = [](const QString&) { return PictureLoader::Result(); };
        QJsonObject root{{"OutputRotation", stored}};
        QCOMPARE(Covering::ReadConfiguration(root, Covering::Setup(), none).setup.outputRotation, covering);

        QTemporaryDir dir;
        const QString picture = TestSupport::SaveImage(dir.path(), "p.png", OpaquePicture(QSize(64, 48)));
        QJsonObject page;
        // Starts from a page the engine wrote itself and changes one member, so the stored
        // rotation is the only thing a reader could object to.
        Canvas::WriteConfiguration(CanvasWall(picture), page);
        QJsonObject canvasPage = page.value("CanvasPage").toObject();
        QJsonArray outputs = canvasPage.value("Outputs").toArray();
        QJsonObject first = outputs.at(0).toObject();
        first.insert("Rotation", stored);
        // Qt's JSON objects and arrays are values, and first, outputs and canvasPage are copies.
        // Each has to be put back into its parent, from the inside out, or the change never
        // reaches page.
        outputs.replace(0, first);
        canvasPage.insert("Outputs", outputs);
        page.insert("CanvasPage", canvasPage);
        const Canvas::ReadOutcome read = Canvas::ReadConfiguration(
            page, Canvas::Setup(), [](const QString& i_Path) { return PictureLoader::Load(i_Path); });
        // An unusable rotation costs the output its turn only; the output itself is kept.
        QCOMPARE(read.setup.outputs.size(), 4);
        QCOMPARE(read.setup.outputs.at(0).rotation, canvas);
    }

    void canvasConfiguration_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addRow("fit") << int(Canvas::SizeMode::Fit);
        QTest::addRow("fill") << int(Canvas::SizeMode::Fill);
        QTest::addRow("custom") << int(Canvas::SizeMode::Custom);
    }
    void canvasConfiguration()
    {
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString picture = TestSupport::SaveImage(dir.path(), "p.png", OpaquePicture(QSize(64, 48)));
        Canvas::Setup setup = CanvasWall(picture);
        setup.sizeMode = Canvas::SizeMode(mode);
        // Gives the four outputs 0, 90, 180 and 270 in order, so the first tests the left-out
        // member and the last a stored one.
        for (int i = 0; i < 4; ++i)
            Canvas::SetOutputRotation(setup, i, 90 * i);
        QJsonObject root;
        Canvas::WriteConfiguration(setup, root);
        const QJsonObject page = root.value("CanvasPage").toObject();
        // value returns Undefined for a missing member, so this demands that the flag is absent in
        // the other modes, not stored as false.
        QCOMPARE(page.value("IsFit"), mode == int(Canvas::SizeMode::Fit) ? QJsonValue(true) : QJsonValue(QJsonValue::Undefined));
        QCOMPARE(page.value("IsFill"), mode == int(Canvas::SizeMode::Fill) ? QJsonValue(true) : QJsonValue(QJsonValue::Undefined));
        QVERIFY(!page.value("Outputs").toArray().at(0).toObject().contains("Rotation"));
        QCOMPARE(page.value("Outputs").toArray().at(3).toObject().value("Rotation"), QJsonValue(270));
        const auto load = [](const QString& i_Path) { return PictureLoader::Load(i_Path); };
        const Canvas::ReadOutcome read = Canvas::ReadConfiguration(root, Canvas::Setup(), load);
        QCOMPARE(read.picture, Canvas::ReadOutcome::Picture::Loaded);
        // Compares the whole setup, so it also covers the outputs, the background and the picture
        // path. The picture has to be still on disk for the loader, which is why dir lives until
        // the end of the test.
        QVERIFY(read.setup == setup);
    }
};

// Runs the tests under QCoreApplication; QImage works without a window system, so no display is
// needed.
QTEST_GUILESS_MAIN(TestEngineLayout)
#include "tst_engine_layout.moc"
