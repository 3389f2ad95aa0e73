/*
 * Checks that parts and previews of a canvas screen, rendered directly, hold the same pixels as
 * the whole screen composed in one go. The arithmetic comes first: NearestScaling must pick the
 * source pixel that Qt's own fast scaling picks. RenderScreenRect and RenderPreview are then
 * compared with CanvasTest::ComposeScreenImage, which serves as the reference. Pictures go through
 * ScreenPicture before they are rendered, and a ScreenLayout carries the screen's size, the
 * picture's size and position and the background.
 */
#include "canvaspage/CanvasPictures.h"
#include "engine/canvas/CanvasPlacement.h"
#include "engine/canvas/CanvasRendering.h"
#include "support/EngineCanvasComposition.h"
#include "support/TestSupport.h"

#include <QtTest>

using namespace CanvasRendering;
using CanvasTest::TranslucentPattern;

namespace {

// The picture with each pixel telling its own column and row.
QImage CoordinatePicture(int i_Width, int i_Height)
{
    // Four bytes a pixel let a line be written as an array of QRgb. Full alpha means that a
    // premultiplied copy would keep the numbers unchanged.
    QImage image(i_Width, i_Height, QImage::Format_ARGB32);
    for (int y = 0; y < i_Height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The column fills the low 16 bits and the row the red byte, so the value at column 5, row
        // 300 is 0xff2c0005, 300 % 256 being 44 or 0x2c. The pictures below are at most 40000
        // wide, so no two columns of a row look alike.
        for (int x = 0; x < i_Width; ++x)
            line[x] = 0xff000000u | uint(y % 256) << 16 | uint(x % 65536);
    }
    return image;
}

} // namespace

class TestCanvasRendering : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nearestScalingPicksWhatQtPicks_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("target");
        QTest::addRow("up, fractional") << QSize(97, 61) << QSize(1920, 1080);
        QTest::addRow("down, fractional") << QSize(1919, 1079) << QSize(640, 333);
        QTest::addRow("width only") << QSize(300, 40) << QSize(301, 40);
        // The rows from here on aim at the limits of stepping in fixed point: long lines, very
        // large and very small factors, and a source that is too wide for it.
        QTest::addRow("several runs of fixed-point steps") << QSize(1000, 3) << QSize(7777, 5);
        QTest::addRow("more than 256 times up") << QSize(3, 2) << QSize(9000, 700);
        QTest::addRow("more than 100 times down") << QSize(20000, 2) << QSize(150, 1);
        QTest::addRow("source too wide for fixed point") << QSize(40000, 2) << QSize(30000, 3);
        QTest::addRow("one pixel") << QSize(1, 1) << QSize(50, 20);
    }

    // Scales a coordinate picture with Qt and looks up the same pixels through NearestScaling, so
    // that a wrong column or row shows as a different colour.
    void nearestScalingPicksWhatQtPicks()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, target);
        const QImage picture = CoordinatePicture(source.width(), source.height());
        const QImage scaled = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        const NearestScaling scaling(source, target);
        QVector<int> columns, rows;
        for (int x = 0; x < target.width(); ++x)
            columns.append(x);
        for (int y = 0; y < target.height(); ++y)
            rows.append(y);
        const NearestScaling::Axis c = scaling.Columns(columns);
        const NearestScaling::Axis r = scaling.Rows(rows);
        for (int y = 0; y < target.height(); ++y) {
            for (int x = 0; x < target.width(); ++x) {
                // The fixed-point result counts where the scaling uses it at all and both the
                // column and the row allow it. If one of them does not, both coordinates come from
                // the floating-point lists, so the two ways are never mixed within a pixel.
                const bool fast = scaling.UsesFixedPoint() && c.fastOk.at(x) && r.fastOk.at(y);
                const QPoint at(fast ? c.fast.at(x) : c.floating.at(x), fast ? r.fast.at(y) : r.floating.at(y));
                if (scaled.pixel(x, y) != picture.pixel(at))
                    QFAIL(qPrintable(QStringLiteral("target pixel (%1, %2)").arg(x).arg(y)));
            }
        }
        const QPoint last(target.width() - 1, target.height() - 1);
        // SourcePixel answers for a single pixel and must agree with the lists; the last pixel is
        // where accumulated steps would have drifted furthest.
        QCOMPARE(picture.pixel(scaling.SourcePixel(last.x(), last.y())), scaled.pixel(last));
    }

    void rectEqualsTheCutOfTheWholeScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QRect>("placement"); // picture position and size on the screen
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QRect>("cut");
        const QColor colour(12, 150, 230);
        const QColor none(Qt::transparent);
        QTest::addRow("stretched over the screen")
            << QSize(1920, 1080) << QSize(320, 200) << QRect(0, 0, 1920, 1080) << colour << QRect(340, 60, 640, 360);
        QTest::addRow("one to one, centred, transparent")
            << QSize(1280, 720) << QSize(400, 300) << QRect(440, 210, 400, 300) << none << QRect(300, 100, 500, 400);
        QTest::addRow("custom size partly outside top left")
            << QSize(1600, 900) << QSize(333, 177) << QRect(-150, -90, 1001, 523) << colour << QRect(0, 0, 640, 360);
        QTest::addRow("partly outside bottom right, transparent")
            << QSize(1600, 900) << QSize(333, 177) << QRect(1200, 700, 1001, 523) << none
            << QRect(1000, 600, 600, 300);
        QTest::addRow("shrunk picture") << QSize(800, 600) << QSize(2500, 1700) << QRect(17, 33, 611, 407)
                                        << colour << QRect(0, 0, 800, 600);
        QTest::addRow("wider than one run of steps") << QSize(5000, 400) << QSize(700, 90) << QRect(3, 5, 4990, 390)
                                                     << none << QRect(1, 0, 4999, 400);
        // The picture starts at 700 on a screen 640 wide, so the cut holds nothing but background.
        QTest::addRow("picture wholly outside")
            << QSize(640, 480) << QSize(50, 50) << QRect(700, 10, 50, 50) << colour << QRect(600, 0, 40, 100);
        // The cut reaches 40 columns and 30 rows past the screen. QImage::copy fills such pixels
        // with transparent black, so the rendered part must have the full 80 x 60 and leave them
        // transparent, without the background colour.
        QTest::addRow("cut beyond the screen's edge")
            << QSize(640, 480) << QSize(50, 40) << QRect(0, 0, 640, 480) << colour << QRect(600, 450, 80, 60);
        QTest::addRow("picture at its own size")
            << QSize(640, 480) << QSize(200, 100) << QRect(-20, 30, 200, 100) << none << QRect(0, 0, 300, 200);
    }

    // Composes the whole screen once and requires a rendered part to equal the same part cut from
    // it. Rendering the full screen as a single rectangle must give the whole image too.
    void rectEqualsTheCutOfTheWholeScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, picture);
        QFETCH(QRect, placement);
        QFETCH(QColor, background);
        QFETCH(QRect, cut);
        const QImage source = TranslucentPattern(picture.width(), picture.height());
        const QImage whole =
            CanvasTest::ComposeScreenImage(source, screen, placement.size(), placement.topLeft(), background);
        const ScreenLayout layout{screen, placement.size(), placement.topLeft(), background};

        const QImage rendered = RenderScreenRect(ScreenPicture(source), layout, cut);
        QCOMPARE(rendered.format(), QImage::Format_ARGB32);
        QCOMPARE(rendered, whole.copy(cut));
        QCOMPARE(RenderScreenRect(ScreenPicture(source), layout, QRect(QPoint(0, 0), screen)), whole);
    }

    // Any picture is composed as ARGB; an opaque RGB one is read as it is,
    // not copied, so that the largest picture is never held twice.
    void otherPictureFormatsAreTakenAsArgb_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("shared");
        QTest::addRow("RGB32, shared") << int(QImage::Format_RGB32) << true;
        QTest::addRow("ARGB32 premultiplied, converted") << int(QImage::Format_ARGB32_Premultiplied) << false;
        QTest::addRow("RGB888, converted") << int(QImage::Format_RGB888) << false;
    }

    void otherPictureFormatsAreTakenAsArgb()
    {
        QFETCH(int, format);
        QFETCH(bool, shared);
        const QImage source = TestSupport::MakePatternImage(90, 70).convertToFormat(QImage::Format(format));
        const ScreenLayout layout{QSize(500, 400), QSize(431, 257), QPoint(30, 40), Qt::black};
        const QImage screen = ScreenPicture(source);
        // The same address means that the pixels are shared. constBits is needed here, because
        // bits would make QImage detach and copy them.
        QCOMPARE(screen.constBits() == source.constBits(), shared);
        QCOMPARE(screen.format(), shared ? source.format() : QImage::Format_ARGB32);
        QCOMPARE(RenderScreenRect(screen, layout, QRect(0, 0, 500, 400)),
                 CanvasTest::ComposeScreenImage(source, layout.screen, layout.pictureSize, layout.picturePos,
                                                layout.background));
    }

    void beyondWhatThePainterReaches()
    {
        // The whole screen cannot be composed; a part far out is still the
        // picture, stretched with the same steps as near the origin.
        const QImage source = ScreenPicture(CoordinatePicture(100, 50));
        // At four bytes a pixel this screen would take 4 GiB, so there is no whole image to
        // compare with and NearestScaling supplies the expected pixels.
        const ScreenLayout layout{QSize(32768, 32768), QSize(32768, 32768), QPoint(0, 0), Qt::white};
        const QRect corner(32768 - 64, 32768 - 48, 64, 48);
        const QImage rendered = RenderScreenRect(source, layout, corner);
        const NearestScaling scaling(source.size(), layout.pictureSize);
        for (const QPoint& at : {QPoint(0, 0), QPoint(63, 47), QPoint(10, 20)})
            QCOMPARE(rendered.pixel(at), source.pixel(scaling.SourcePixel(corner.x() + at.x(), corner.y() + at.y())));
        // This is the screen's last pixel, (32767, 32767), and must be the picture's last. A
        // source column covers 327.68 screen columns, so column 99 starts near 32440 and holds the
        // entire corner, which starts at 32704.
        QCOMPARE(rendered.pixel(63, 47), source.pixel(99, 49));
    }

    // The preview is the screen scaled to fit the available space with its ratio kept, never
    // enlarged and never under one pixel. For 7680 x 4320 in 1200 x 900 the width decides: 1200 /
    // 7680 = 0.15625, and 4320 times that is 675.
    void previewSize_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("available");
        QTest::addColumn<QSize>("expected");
        QTest::addRow("large screen in a small view") << QSize(32768, 32768) << QSize(1000, 600) << QSize(600, 600);
        QTest::addRow("wide screen") << QSize(7680, 4320) << QSize(1200, 900) << QSize(1200, 675);
        QTest::addRow("never above one to one") << QSize(400, 400) << QSize(1200, 900) << QSize(400, 400);
        QTest::addRow("at least one pixel") << QSize(32768, 400) << QSize(100, 100) << QSize(100, 1);
        QTest::addRow("no view yet") << QSize(1920, 1080) << QSize(0, 0) << QSize(1, 1);
    }

    void previewSize()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, available);
        QFETCH(QSize, expected);
        QCOMPARE(PreviewSize(screen, available), expected);
    }

    // A preview pixel shows the screen pixel under its centre, without blending its neighbours, so
    // it can be compared exactly.
    void previewPicksTheScreenPixelsUnderItsPixels()
    {
        const QImage source = TranslucentPattern(120, 80);
        const ScreenLayout layout{QSize(1000, 600), QSize(500, 300), QPoint(-100, 250), QColor(40, 50, 60)};
        const QImage whole = CanvasTest::ComposeScreenImage(source, layout.screen, layout.pictureSize,
                                                                  layout.picturePos, layout.background);
        const QImage preview = RenderPreview(ScreenPicture(source), layout, QSize(250, 150));
        QCOMPARE(preview.size(), QSize(250, 150));
        for (int v = 0; v < 150; ++v) {
            for (int u = 0; u < 250; ++u)
                QCOMPARE(preview.pixel(u, v), whole.pixel((2 * u + 1) * 1000 / 500, (2 * v + 1) * 600 / 300));
        }
        // At full size the centre rule gives (2u + 1) * 1000 / 2000, which rounds down to u, so
        // the preview is the screen itself.
        QCOMPARE(RenderPreview(ScreenPicture(source), layout, layout.screen), whole);
    }
};

// Working on QImage needs no GUI application, so the tests run without a display. A test that used
// widgets or pixmaps would need QTEST_MAIN instead.
QTEST_GUILESS_MAIN(TestCanvasRendering)
#include "tst_canvasrendering.moc"
