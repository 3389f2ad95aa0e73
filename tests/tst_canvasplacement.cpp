/*
 * Checks the placement arithmetic and the composed screen image without opening a window. The
 * number tests run table rows through the placement functions and compare with results worked out
 * by hand, so a change in rounding or clamping shows as an off-by-one. The compose tests give a
 * small picture to ComposeScreenImage and look at the pixels that come back. Two outcomes are kept
 * apart there: with nothing to draw the result is still a full background image, while sizes that
 * cannot be held give a null image.
 */
#include "engine/canvas/CanvasPlacement.h"
#include "support/EngineCanvasComposition.h"
#include "support/TestSupport.h"

#include <QtTest>

using namespace CanvasPlacement;
using CanvasTest::ComposeScreenImage;

class TestCanvasPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lockedSize_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("expectedHeight");
        // The single-precision ratio 1.7777777910232544 gives 562.4999958.
        QTest::addRow("1920 x 1080, width 1000") << QSize(1920, 1080) << 1000 << 562;
        // 1920 / 1.7777777910232544 is about 1079.99999, so the height comes back as 1080 only
        // because the result is rounded, not truncated.
        QTest::addRow("1920 x 1080, width 1920") << QSize(1920, 1080) << 1920 << 1080;
        QTest::addRow("half rounds up") << QSize(2, 1) << 5 << 3;
        QTest::addRow("width 0") << QSize(1920, 1080) << 0 << 0;
        // The ratio is 0.001, so the height asked for is 50000 / 0.001 = 50,000,000, which is cut
        // to the upper limit.
        QTest::addRow("held inside the custom range") << QSize(1, 1000) << 50000 << kMaxCustomSize;
        // 77 is the fallback height that lockedSize() passes in. A picture of 0 x 0 has no usable
        // ratio, so that height must come back unchanged.
        QTest::addRow("no picture keeps the height") << QSize(0, 0) << 1000 << 77;
    }

    void lockedSize()
    {
        QFETCH(QSize, picture);
        QFETCH(int, width);
        QFETCH(int, expectedHeight);
        const float ratio = LockRatio(picture.width(), picture.height());
        QCOMPARE(LockedHeight(width, ratio, 77), expectedHeight);
    }

    void lockedWidth()
    {
        const float ratio = LockRatio(1920, 1080);
        // The ratio lies just above 16 / 9, which is what pushes the exact 562.5 of width 1000
        // below the half. The f suffix keeps both sides float, as QCOMPARE wants one type.
        QCOMPARE(ratio, 1.7777777910232544f);
        QCOMPARE(LockedWidth(562, ratio, 0), 999);  // 999.11
        QCOMPARE(LockedWidth(1080, ratio, 0), 1920);
        QCOMPARE(LockedWidth(40000, ratio, 0), kMaxCustomSize);
    }

    void roundHalfUp_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::addRow("below half") << 562.4999958 << 562.0;
        QTest::addRow("half") << 2.5 << 3.0;
        QTest::addRow("above half") << 2.75 << 3.0;
        QTest::addRow("whole") << 4.0 << 4.0;
        // Halves go towards plus infinity, also below zero; std::round would give -3 here.
        QTest::addRow("negative half") << -2.5 << -2.0;
    }

    void roundHalfUp()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        QCOMPARE(RoundHalfUp(value), expected);
    }

    void centred_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QPoint>("expected");
        QTest::addRow("800 x 500") << QSize(800, 500) << QPoint(560, 290);
        // Each half is truncated by itself: 960 - 500 = 460. Halving the difference instead, (1920
        // - 1001) / 2, would give 459.
        QTest::addRow("odd width 1001") << QSize(1001, 500) << QPoint(460, 290);
        // 960 - 1500 = -540 and 540 - 1000 = -460: a picture larger than the screen starts outside
        // it and is not held at 0.
        QTest::addRow("larger than the screen") << QSize(3000, 2001) << QPoint(-540, -460);
    }

    void centred()
    {
        QFETCH(QSize, picture);
        QFETCH(QPoint, expected);
        QCOMPARE(CenteredImagePos(QSize(1920, 1080), picture), expected);
    }

    void cropClamp_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("opposite");
        QTest::addColumn<int>("expected");
        QTest::addRow("fits") << 100 << 100 << 100;
        // The two crops may use up the whole extent, 500 + 500 = 1000, which leaves no pixels;
        // only going past that is cut back.
        QTest::addRow("meets the opposite side") << 500 << 500 << 500;
        QTest::addRow("crosses the opposite side") << 600 << 500 << 500;
    }

    void cropClamp()
    {
        QFETCH(int, value);
        QFETCH(int, opposite);
        QFETCH(int, expected);
        QCOMPARE(ClampCrop(value, opposite, 1000), expected);
    }

    void composeStretchesAndPlaces_data()
    {
        QTest::addColumn<QSize>("pictureSize");
        QTest::addColumn<QPoint>("pos");
        QTest::addRow("stretched over the whole screen") << QSize(64, 36) << QPoint(0, 0);
        QTest::addRow("one to one, centred") << QSize(20, 10) << QPoint(22, 13);
        // Only the lower right 15 x 6 pixels of the picture land on the screen.
        QTest::addRow("partly outside at the top left") << QSize(20, 10) << QPoint(-5, -4);
        // Of 30 x 30 pixels, 14 columns (50 to 63) and 16 rows (20 to 35) are on the screen.
        QTest::addRow("partly outside at the bottom right") << QSize(30, 30) << QPoint(50, 20);
        QTest::addRow("wholly outside") << QSize(20, 10) << QPoint(100, 100);
    }

    void composeStretchesAndPlaces()
    {
        QFETCH(QSize, pictureSize);
        QFETCH(QPoint, pos);
        const QImage picture = TestSupport::MakePatternImage(20, 10);
        const QColor background(10, 20, 30);
        const QImage screen = ComposeScreenImage(picture, QSize(64, 36), pictureSize, pos, background);
        QCOMPARE(screen.size(), QSize(64, 36));
        QCOMPARE(screen.format(), QImage::Format_ARGB32);

        // Scaling the whole picture first and then looking up each screen pixel gives an
        // expectation that needs no clipping of its own.
        const QImage part = picture.scaled(pictureSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        for (int y = 0; y < 36; ++y) {
            for (int x = 0; x < 64; ++x) {
                const QPoint inPart = QPoint(x, y) - pos;
                const QRgb expected = part.rect().contains(inPart) ? part.pixel(inPart) : background.rgba();
                QCOMPARE(screen.pixel(x, y), expected);
            }
        }
    }

    void composeKeepsAlphaOverTransparency()
    {
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(qRgba(200, 0, 0, 255));
        // This hole lands at (4, 4) on the screen, since the picture is placed at (3, 3).
        picture.setPixel(1, 1, qRgba(0, 0, 0, 0));
        const QImage screen = ComposeScreenImage(picture, QSize(10, 10), QSize(4, 4), QPoint(3, 3), Qt::transparent);
        QCOMPARE(qAlpha(screen.pixel(0, 0)), 0);
        QCOMPARE(screen.pixel(3, 3), qRgba(200, 0, 0, 255));
        QCOMPARE(qAlpha(screen.pixel(4, 4)), 0);
    }

    void composeWithNothingToDrawShowsTheBackground_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QSize>("pictureSize");
        QTest::addRow("crop leaves no pixels") << QImage() << QSize(10, 10);
        QTest::addRow("picture size 0 x 0") << TestSupport::MakePatternImage(5, 5) << QSize(0, 0);
        QTest::addRow("picture width 0") << TestSupport::MakePatternImage(5, 5) << QSize(0, 10);
    }

    void composeWithNothingToDrawShowsTheBackground()
    {
        QFETCH(QImage, picture);
        QFETCH(QSize, pictureSize);
        const QImage screen = ComposeScreenImage(picture, QSize(8, 6), pictureSize, QPoint(0, 0), Qt::green);
        QCOMPARE(screen.size(), QSize(8, 6));
        QImage expected(8, 6, QImage::Format_ARGB32);
        expected.fill(Qt::green);
        QCOMPARE(screen, expected);
    }

    void composeRefusesWhatCannotBeHeld_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QSize>("pictureSize");
        QTest::addRow("largest screen, 4 GiB") << QSize(32768, 32768) << QSize(10, 10);
        // 32768 x 16384 x 4 bytes is 2^31, one more than a signed 32-bit int holds, so this is the
        // smallest power of two that must be refused.
        QTest::addRow("screen of exactly 2 GiB") << QSize(32768, 16384) << QSize(10, 10);
        // The screen itself is small; it is the stretched picture, 10,000,000,000 bytes at 4 bytes
        // a pixel, that cannot be held.
        QTest::addRow("picture stretched to 50000 x 50000") << QSize(100, 100) << QSize(50000, 50000);
    }

    void composeRefusesWhatCannotBeHeld()
    {
        QFETCH(QSize, screen);
        QFETCH(QSize, pictureSize);
        QVERIFY(ComposeScreenImage(TestSupport::MakePatternImage(10, 10), screen, pictureSize, QPoint(0, 0),
                                   Qt::white)
                    .isNull());
    }
};

QTEST_GUILESS_MAIN(TestCanvasPlacement)
#include "tst_canvasplacement.moc"
