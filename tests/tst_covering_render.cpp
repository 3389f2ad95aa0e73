// Output images rendered from the working picture for their own rectangle,
// against the same outputs cut from a placed picture held in full.
#include "engine/covering/CoveringGeometry.h"
#include "engine/covering/PlacedPicture.h"
#include "support/EngineCoveringReference.h"
#include "support/ImageDifference.h"
#include "support/TestSupport.h"

#include <QtTest>

#include <cmath>

namespace {

// Gradients with a little noise, as a photograph has; half-transparent where
// asked, so premultiplied mixing shows.
QImage PhotoLike(int i_Width, int i_Height, bool i_Alpha)
{
    // Both formats keep 32 bits per pixel, which lets the loop below write each scan line through
    // a QRgb pointer.
    QImage image(i_Width, i_Height, i_Alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The fixed seed gives the same grain on each run, so a measured PSNR can be reproduced.
    quint32 noise = 12345;
    for (int y = 0; y < i_Height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < i_Width; ++x) {
            noise = noise * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, so the grain runs from -8 to 7.
            const int grain = int(noise >> 28) - 8;
            // Red rises from 0 at the left edge to 255 at the right. qMax keeps a picture one
            // pixel wide, as in the 1 x 64001 row, from dividing by zero.
            const int r = qBound(0, x * 255 / qMax(1, i_Width - 1) + grain, 255);
            const int g = qBound(0, y * 255 / qMax(1, i_Height - 1) - grain, 255);
            const int b = qBound(0, 128 + int(100 * std::sin((x + 2 * y) / 9.0)) + grain, 255);
            // Alpha runs from 40 to 255, so no pixel is fully transparent and each one carries
            // some colour into the mixing. Opaque pictures need 255 here because RGB32 expects its
            // top byte set.
            const int a = i_Alpha ? qBound(0, 40 + (x * 3 + y) % 216, 255) : 255;
            line[x] = qRgba(r, g, b, a);
        }
    }
    return image;
}

// Where a picture of i_Placed lies on a grid of outputs, and the records of
// every output; Fullscreen when i_Fullscreen (the placed rectangle is then
// the covered screen).
struct Wall
{
    int columns = 1;
    int rows = 1;
    // Size in pixels of one output; all outputs of a wall share it.
    QSize output;
    // Pixels shared by neighbouring outputs, the same at each seam in both directions. A negative
    // value is a gap between them.
    int covering = 0;
    // In wall coordinates, with the origin at the top left of output 0, 0. It may start at
    // negative positions or reach past the wall, and is not read when fullscreen is set.
    QRect placed;
    bool fullscreen = false;

    // Turns the output's grid position into its start on the wall, then asks for the record of
    // that rectangle. With outputs 192 wide and a covering of 20, column 1 starts at 172.
    s_imgSizePosOnScreen record(int i_Column, int i_Row) const
    {
        Covering::SeamTable seams{};
        seams.fill(covering);
        const Covering::SeamTable sums = Covering::CoveringSums(seams);
        const int x = Covering::OutputStart(i_Column, output.width(), sums);
        const int y = Covering::OutputStart(i_Row, output.height(), sums);
        if (fullscreen)
            return Covering::FullscreenRecord(x, y, output.width(), output.height());
        return Covering::PlacementRecord(x, y, output.width(), output.height(), placed.x(), placed.y(),
                                         placed.width(), placed.height());
    }
    // The size the whole picture is scaled to, which both the held reference and the PlacedPicture
    // must be given. Fullscreen takes the covered wall: 3 x 2 outputs of 192 x 108 with a covering
    // of 20 make 3 * 192 - 2 * 20 = 536 by 2 * 108 - 20 = 196.
    QSize placedSize() const
    {
        if (!fullscreen)
            return placed.size();
        Covering::SeamTable seams{};
        seams.fill(covering);
        return QSize(Covering::CoveredLength(columns, output.width(), seams),
                     Covering::CoveredLength(rows, output.height(), seams));
    }
};

// Builds a wall in one expression so that it fits into a test row. A null i_Placed selects
// fullscreen, so a custom placement needs a rectangle that is not 0 x 0.
Wall MakeWall(int i_Columns, int i_Rows, QSize i_Output, int i_Covering, QRect i_Placed)
{
    Wall wall;
    wall.columns = i_Columns;
    wall.rows = i_Rows;
    wall.output = i_Output;
    wall.covering = i_Covering;
    wall.placed = i_Placed;
    wall.fullscreen = i_Placed.isNull();
    return wall;
}

} // namespace

// Lets a Wall travel through a test data column. The macro has to stand at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(Wall)

class TestCoveringRender : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Tests the measure itself against values worked out by hand, since scaledPlacements judges
    // its images by it.
    void psnr_data()
    {
        QTest::addColumn<QImage>("a");
        QTest::addColumn<QImage>("b");
        QTest::addColumn<double>("expected");
        const QImage picture = TestSupport::MakePatternImage(10, 10);
        QImage oneStep = picture;
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                const QRgb p = picture.pixel(x, y);
                // Flipping the lowest bit moves a colour by exactly one, up or down, without
                // leaving 0 to 255. Alpha steps down instead, so the mean squared error over the
                // four channels is 1.
                oneStep.setPixel(x, y, qRgba(qRed(p) ^ 1, qGreen(p) ^ 1, qBlue(p) ^ 1, qAlpha(p) - 1));
            }
        }
        QImage onePixel = picture;
        // Keeps the red, green and blue of the pixel, sets alpha to 255 and flips bits 1 and 3 of
        // blue. That is a step of 10 when both bits were equal before. The error is then 100
        // spread over 10 * 10 * 4 = 400 channels.
        onePixel.setPixel(4, 4, qRgba(0, 0, 0, 255) ^ (picture.pixel(4, 4) & 0x00ffffff) ^ 0x0000000a);
        QTest::addRow("equal") << picture << picture.convertToFormat(QImage::Format_RGB32)
                               << std::numeric_limits<double>::infinity();
        // Every channel one step off: 10 log10(255^2).
        QTest::addRow("one step everywhere") << picture << oneStep << 48.1308;
        // One blue channel of 400 off by 10: 10 log10(255^2 * 400 / 100).
        QTest::addRow("one channel of one pixel") << picture << onePixel << 54.1514;
        // Images that cannot be compared count as the worst match, 0 dB, so they fail a lower
        // limit such as the 45 dB below.
        QTest::addRow("sizes differ") << picture << TestSupport::MakePatternImage(10, 11) << 0.0;
        QTest::addRow("null") << picture << QImage() << 0.0;
    }
    void psnr()
    {
        QFETCH(QImage, a);
        QFETCH(QImage, b);
        QFETCH(double, expected);
        const double psnr = Covering::Psnr(a, b);
        // Infinity needs its own branch: infinity minus infinity is NaN, and the tolerance check
        // would fail on it.
        if (std::isinf(expected))
            QVERIFY(std::isinf(psnr));
        else
            QVERIFY2(std::abs(psnr - expected) < 0.001, qPrintable(QString::number(psnr)));
    }

    // Scaled placements stay within 45 dB of cutting the held placed
    // picture, on every output of the wall.
    void scaledPlacements_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<QRgb>("background");
        QTest::addColumn<Wall>("wall");
        const QRgb white = qRgba(255, 255, 255, 255);
        const QRgb clear = qRgba(0, 0, 0, 0);
        QTest::addRow("fullscreen up, covering") << QSize(160, 90) << false << white
                                                 << MakeWall(3, 2, QSize(192, 108), 20, QRect());
        QTest::addRow("fullscreen down, covering") << QSize(900, 500) << false << white
                                                   << MakeWall(2, 2, QSize(192, 108), 30, QRect());
        QTest::addRow("fullscreen up across, down along") << QSize(200, 400) << false << white
                                                          << MakeWall(3, 1, QSize(150, 120), 10, QRect());
        QTest::addRow("fullscreen with gaps") << QSize(300, 170) << false << white
                                              << MakeWall(3, 3, QSize(96, 64), -12, QRect());
        QTest::addRow("half-transparent up over colour")
            << QSize(90, 70) << true << qRgba(255, 128, 0, 255) << MakeWall(2, 2, QSize(100, 80), 16, QRect());
        QTest::addRow("half-transparent down over nothing")
            << QSize(700, 500) << true << clear << MakeWall(2, 2, QSize(100, 80), 16, QRect());
        // The wall is 2 * 100 - 8 = 192 by 2 * 60 - 8 = 112, so centring gives (192 - 258) / 2 =
        // -33 and (112 - 154) / 2 = -21. The picture sticks out on all four sides.
        QTest::addRow("custom size centred, larger than the screen")
            << QSize(120, 80) << false << white << MakeWall(2, 2, QSize(100, 60), 8, QRect(-33, -21, 258, 154));
        // The picture ends at x = -50 + 211 = 161 while column 2 starts at 160, so that column
        // shows a strip one pixel wide.
        QTest::addRow("custom size partly outside the top left")
            << QSize(300, 300) << false << clear << MakeWall(3, 2, QSize(80, 80), 0, QRect(-50, -70, 211, 190));
        // With a gap of 10, the second column and row start at 100. The picture starts at 120,
        // 100, so it touches output 1, 1 alone and the other three must come out as plain
        // background.
        QTest::addRow("custom size partly outside the bottom right")
            << QSize(64, 48) << true << white << MakeWall(2, 2, QSize(90, 90), -10, QRect(120, 100, 131, 97));
        QTest::addRow("only the width changes") << QSize(100, 90) << false << white
                                                << MakeWall(2, 1, QSize(170, 90), 0, QRect(0, 0, 340, 90));
        // Found by fuzzing: a 1 x 64001 picture, hundreds of rows averaged
        // into each output pixel.
        QTest::addRow("one column, shrunk hundreds of times along")
            << QSize(1, 64001) << false << white << MakeWall(2, 2, QSize(64, 48), 0, QRect());
    }
    void scaledPlacements()
    {
        QFETCH(QSize, picture);
        QFETCH(bool, alpha);
        QFETCH(QRgb, background);
        QFETCH(Wall, wall);
        const QImage working = PhotoLike(picture.width(), picture.height(), alpha);
        const QSize placedSize = wall.placedSize();
        // The reference scales the whole picture in one piece; each output is then cut from it.
        // The unlimited budget keeps memory limits out of the comparison.
        const QImage held = CoveringReference::PlacePicture(working, placedSize.width(), placedSize.height(),
                                                   Covering::kUnlimitedImageBytes, nullptr);
        // Made once and shared by all outputs of the wall, as the held picture is.
        const Covering::PlacedPicture placed(working, placedSize);
        for (int column = 0; column < wall.columns; ++column) {
            for (int row = 0; row < wall.rows; ++row) {
                const s_imgSizePosOnScreen record = wall.record(column, row);
                const QImage expected = CoveringReference::ProduceOutputImage(record, held, background,
                                                                     Covering::kUnlimitedImageBytes);
                const QImage rendered = Covering::RenderOutputImage(record, placed, background);
                QCOMPARE(rendered.format(), QImage::Format_ARGB32);
                QCOMPARE(rendered.size(), wall.output);
                const double psnr = Covering::Psnr(expected, rendered);
                // 45 dB allows a mean squared error of about 2, or roughly 1.4 levels per channel.
                // Identical images give infinity and pass too.
                QVERIFY2(psnr >= 45.0, qPrintable(QStringLiteral("output %1, %2: %3 dB")
                                                      .arg(column).arg(row).arg(psnr)));
            }
        }
    }

    // The picture at its own size is copied, whatever its format.
    void placementAtOwnSizeIsExact_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QRgb>("background");
        QTest::addRow("RGB32") << QImage::Format_RGB32 << qRgba(10, 20, 30, 255);
        QTest::addRow("ARGB32 over nothing") << QImage::Format_ARGB32 << qRgba(0, 0, 0, 0);
        QTest::addRow("ARGB32 over colour") << QImage::Format_ARGB32 << qRgba(255, 128, 0, 255);
        QTest::addRow("premultiplied over nothing") << QImage::Format_ARGB32_Premultiplied << qRgba(0, 0, 0, 0);
        QTest::addRow("24-bit RGB") << QImage::Format_RGB888 << qRgba(0, 0, 0, 0);
        QTest::addRow("grey") << QImage::Format_Grayscale8 << qRgba(0, 0, 255, 255);
    }
    void placementAtOwnSizeIsExact()
    {
        QFETCH(QImage::Format, format);
        QFETCH(QRgb, background);
        const QImage working = PhotoLike(150, 100, true).convertToFormat(format);
        // The wall is 180 x 122 and the picture spans x from -7 to 143 and y from 9 to 109.
        // Outputs therefore see it cut at the left, across the seams and ending inside the last
        // column and row.
        const Wall wall = MakeWall(3, 2, QSize(64, 64), 6, QRect(-7, 9, 150, 100));
        const QImage held = CoveringReference::PlacePicture(working, 150, 100, Covering::kUnlimitedImageBytes, nullptr);
        const Covering::PlacedPicture placed(working, QSize(150, 100));
        for (int column = 0; column < wall.columns; ++column) {
            for (int row = 0; row < wall.rows; ++row) {
                const s_imgSizePosOnScreen record = wall.record(column, row);
                // No pixel is resampled at this size, so the images must be equal and no PSNR
                // tolerance applies.
                QCOMPARE(Covering::RenderOutputImage(record, placed, background),
                         CoveringReference::ProduceOutputImage(record, held, background, Covering::kUnlimitedImageBytes));
            }
        }
    }

    void nothingToPlace()
    {
        const s_imgSizePosOnScreen record = Covering::FullscreenRecord(0, 0, 6, 4);
        // Three ways to have no picture: nothing given, a picture placed at zero size, and a null
        // picture with a real size. Each must count as null and still render a full 6 x 4 output
        // of background.
        for (const Covering::PlacedPicture& placed :
             {Covering::PlacedPicture(), Covering::PlacedPicture(PhotoLike(5, 5, false), QSize(0, 0)),
              Covering::PlacedPicture(QImage(), QSize(6, 4))}) {
            QVERIFY(placed.isNull());
            QImage plain(6, 4, QImage::Format_ARGB32);
            plain.fill(qRgba(1, 2, 3, 255));
            QCOMPARE(Covering::RenderOutputImage(record, placed, qRgba(1, 2, 3, 255)), plain);
        }
    }
};

QTEST_MAIN(TestCoveringRender)
#include "tst_covering_render.moc"
