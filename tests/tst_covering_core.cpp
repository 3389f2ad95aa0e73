// The covering page's arithmetic, tested without widgets.
#include "covering/CoveringFixture.h"
#include "engine/covering/CoveringExport.h"
#include "engine/covering/CoveringGeometry.h"
#include "engine/covering/CoveringImages.h"
#include "support/EngineCoveringReference.h"
#include "support/TestSupport.h"

#include <QtTest>

using Covering::SeamTable;

// Lets a SeamTable be stored in a test data column and fetched again. The macro has to stand
// outside any namespace and before the first use.
Q_DECLARE_METATYPE(SeamTable)
Q_DECLARE_METATYPE(s_imgSizePosOnScreen)

namespace {

// Fills a record in one expression: the output's two corners, the picture's two corners, then the
// output size. The second corner is exclusive, so a 1000 wide picture at 460 ends at 1460.
s_imgSizePosOnScreen Record(int outX1, int outY1, int outX2, int outY2, int imgX1, int imgY1, int imgX2,
                            int imgY2, int outW, int outH)
{
    s_imgSizePosOnScreen r;
    r.outX1 = outX1;
    r.outY1 = outY1;
    r.outX2 = outX2;
    r.outY2 = outY2;
    r.imgX1 = imgX1;
    r.imgY1 = imgY1;
    r.imgX2 = imgX2;
    r.imgY2 = imgY2;
    r.outWidth = outW;
    r.outHeight = outH;
    return r;
}

} // namespace

namespace QTest {
// QCOMPARE picks up this specialization to print both records when they differ; without it a
// failure would not show their values.
template <>
char* toString(const s_imgSizePosOnScreen& r)
{
    // The UTF-8 bytes are a temporary that dies with this statement, so a copy is returned. Qt
    // Test frees it with delete[], which is what qstrdup() calls for.
    return qstrdup(CoveringFixture::Describe(r).toUtf8().constData());
}
} // namespace QTest

// A slot with a twin ending in _data runs once for each row of that twin. QFETCH finds a column by
// name, so the variable's name and type must match the addColumn() call.
class TestCoveringCore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lockRounding_data()
    {
        QTest::addColumn<int>("pictureW");
        QTest::addColumn<int>("pictureH");
        QTest::addColumn<bool>("fromWidth");
        QTest::addColumn<int>("typed");
        QTest::addColumn<int>("expected");
        QTest::addRow("width 1000 gives 562.5 rounded up") << 1920 << 1080 << true << 1000 << 563;
        QTest::addRow("height 100 gives 177.78 rounded") << 1920 << 1080 << false << 100 << 178;
        QTest::addRow("width 0 gives 0") << 1920 << 1080 << true << 0 << 0;
        // 4 * 1 / 3 is 1.33, which becomes 1.
        QTest::addRow("below half rounds down") << 3 << 1 << true << 4 << 1;
        QTest::addRow("exact ratio") << 1000 << 600 << true << 500 << 300;
        // A picture without a size has no ratio to keep, so the answer is 0 and no division by
        // zero takes place.
        QTest::addRow("no picture, from width") << 0 << 0 << true << 1000 << 0;
        QTest::addRow("no picture, from height") << 0 << 0 << false << 1000 << 0;
    }
    void lockRounding()
    {
        QFETCH(int, pictureW);
        QFETCH(int, pictureH);
        QFETCH(bool, fromWidth);
        QFETCH(int, typed);
        QFETCH(int, expected);
        // One table serves both directions: fromWidth says whether the typed number is a width,
        // which yields a height, or the reverse.
        QCOMPARE(fromWidth ? Covering::LockedHeight(typed, pictureW, pictureH)
                           : Covering::LockedWidth(typed, pictureW, pictureH),
                 expected);
    }

    void roundHalfUp_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("expected");
        QTest::addRow("half up") << 2.5 << 3;
        QTest::addRow("below half") << 2.49 << 2;
        // Halves go towards positive infinity, as in floor(value + 0.5). std::round() would give
        // -3 here, because it rounds halves away from zero.
        QTest::addRow("negative half goes up") << -2.5 << -2;
        // Converting a double that does not fit into an int is undefined in C++, so the value has
        // to be limited before the conversion.
        QTest::addRow("huge clamps") << 1e300 << std::numeric_limits<int>::max();
    }
    void roundHalfUp()
    {
        QFETCH(double, value);
        QFETCH(int, expected);
        QCOMPARE(Covering::RoundHalfUp(value), expected);
    }

    void gridLimits()
    {
        // In these cases neither side passes 8 and both together stay within 12: 4 allows 8, 6
        // allows 6 and 8 allows 4.
        QCOMPARE(Covering::OtherSideMaximum(1), 8);
        QCOMPARE(Covering::OtherSideMaximum(4), 8);
        QCOMPARE(Covering::OtherSideMaximum(6), 6);
        QCOMPARE(Covering::OtherSideMaximum(8), 4);
        // One pixel must remain between the two crops: 1000 - 100 - 1 = 899. The next two cases
        // would come to -1 and are held at 0.
        QCOMPARE(Covering::CropOppositeMaximum(1000, 100), 899);
        QCOMPARE(Covering::CropOppositeMaximum(1000, 1000), 0);
        QCOMPARE(Covering::CropOppositeMaximum(0, 0), 0);
    }

    void seamNames()
    {
        const QStringList names = Covering::HorizontalSeamNames();
        // Eight outputs in a row meet at seven seams, hence seven names.
        QCOMPARE(names.size(), 7);
        // The two trailing spaces are part of the name, and the comparison is exact.
        QCOMPARE(names.first(), QStringLiteral("Horizontal Covering 1  "));
        QCOMPARE(Covering::VerticalSeamNames().last(), QStringLiteral("Vertical Covering 7"));
        // A single output has no seam, yet one name stays in the list. From two outputs on it is
        // one name fewer than outputs: 3 give 2 and 8 give all 7.
        QCOMPARE(Covering::SeamNamesInUse(names, 1), names.mid(0, 1));
        QCOMPARE(Covering::SeamNamesInUse(names, 3), names.mid(0, 2));
        QCOMPARE(Covering::SeamNamesInUse(names, 8), names);
    }

    // Screen length with covering and where each output starts.
    void coveredScreen_data()
    {
        QTest::addColumn<int>("outputs");
        QTest::addColumn<int>("outputLength");
        QTest::addColumn<SeamTable>("coverings");
        QTest::addColumn<int>("covered");
        QTest::addColumn<QList<int>>("starts");
        // 4 * 1920 = 7680, less 300 of covering, is 7380. An output starts at its index times 1920
        // less the seams before it, so the third starts at 3840 - 220 = 3620.
        QTest::addRow("4 across with 120, 100, 80")
            << 4 << 1920 << SeamTable{120, 100, 80} << 7380 << QList<int>{0, 1800, 3620, 5460};
        // Two outputs share one seam, so only the first entry counts: 3840 - 100 = 3740.
        QTest::addRow("unused seams do not count")
            << 2 << 1920 << SeamTable{100, 500, 500} << 3740 << QList<int>{0, 1820};
        // A negative covering is a gap and lengthens the screen: 3840 + 100 = 3940, with the
        // second output starting at 2020.
        QTest::addRow("gap") << 2 << 1920 << SeamTable{-100} << 3940 << QList<int>{0, 2020};
        // Nothing is clamped: 200 - 1000 = -800, and the second output starts at 100 - 1000 =
        // -900. Code that uses these lengths has to expect negative ones.
        QTest::addRow("covering past the output") << 2 << 100 << SeamTable{1000} << -800
                                                   << QList<int>{0, -900};
        QTest::addRow("single output") << 1 << 1920 << SeamTable{300} << 1920 << QList<int>{0};
    }
    void coveredScreen()
    {
        QFETCH(int, outputs);
        QFETCH(int, outputLength);
        QFETCH(SeamTable, coverings);
        QFETCH(int, covered);
        QFETCH(QList<int>, starts);
        QCOMPARE(Covering::CoveredLength(outputs, outputLength, coverings), covered);
        // Entry i holds the total of the seams before output i, which is why entry 0 must be 0.
        // OutputStart() takes these sums, not the single coverings.
        const SeamTable sums = Covering::CoveringSums(coverings);
        QCOMPARE(sums[0], 0);
        for (int i = 0; i < starts.size(); ++i)
            QCOMPARE(Covering::OutputStart(i, outputLength, sums), starts.at(i));
    }

    void previewCellSize_data()
    {
        QTest::addColumn<QSize>("view");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QSize>("output");
        QTest::addColumn<QSize>("cell");
        // The width decides and the height follows from the output's shape, cut and not rounded:
        // 172 * 1080 / 1920 = 96.75 gives 96.
        QTest::addRow("fits by width") << QSize(800, 400) << 4 << 2 << QSize(1920, 1080) << QSize(172, 96);
        // With half the view height the height decides instead, and the width follows: 65 * 1920 /
        // 1080 = 115.6 gives 115.
        QTest::addRow("too tall") << QSize(800, 200) << 4 << 2 << QSize(1920, 1080) << QSize(115, 65);
        // A view without enough room yields a negative size, not an empty one, so callers must
        // check the result before using it. Cutting goes towards zero here: -2 * 1080 / 1920 =
        // -1.125 gives -1.
        QTest::addRow("view too narrow") << QSize(100, 400) << 4 << 1 << QSize(1920, 1080) << QSize(-2, -1);
        // 750 * 1 / 4096 is below one pixel, so a valid output shape can still give a height of 0.
        QTest::addRow("flat outputs") << QSize(800, 400) << 1 << 1 << QSize(4096, 1) << QSize(750, 0);
    }
    void previewCellSize()
    {
        QFETCH(QSize, view);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(QSize, output);
        QFETCH(QSize, cell);
        const QSize computed =
            Covering::PreviewCellSize(view, columns, rows, output.width(), output.height());
        QCOMPARE(computed, cell);
    }

    // Each row: one output's span and a picture's span on one axis; the
    // vertical axis gets the same spans shifted by 10, so both axes are checked.
    void placementRecord_data()
    {
        QTest::addColumn<int>("outX");
        QTest::addColumn<int>("outW");
        QTest::addColumn<int>("picX");
        QTest::addColumn<int>("picW");
        QTest::addColumn<QList<int>>("expected"); // out1, out2, img1, img2
        QTest::addRow("picture inside") << 0 << 1920 << 460 << 1000 << QList<int>{460, 1460, 0, 1000};
        // The two outputs span 3740 and the picture is centred at 370, so the left one shows 1920
        // - 370 = 1550 picture pixels.
        QTest::addRow("left output of two, overlap 100")
            << 0 << 1920 << 370 << 3000 << QList<int>{370, 1920, 0, 1550};
        // This output starts at 1820, which is picture pixel 1820 - 370 = 1450. Pixels 1450 to
        // 1550 are thus on both outputs, which is the overlap of 100.
        QTest::addRow("right output of two, overlap 100")
            << 1820 << 1920 << 370 << 3000 << QList<int>{0, 1550, 1450, 3000};
        // The picture sticks out by one pixel on the left and two on the right, so its pixels 1 to
        // 1921 fill the output.
        QTest::addRow("picture larger than the output")
            << 0 << 1920 << -1 << 1923 << QList<int>{0, 1920, 1, 1921};
        // When the picture misses the output, the output span is empty because both its ends are
        // equal. The picture span then runs backwards, here from 100 to -200, and does not
        // describe real pixels.
        QTest::addRow("picture wholly right of the output")
            << 0 << 100 << 300 << 50 << QList<int>{100, 100, 100, -200};
        QTest::addRow("picture wholly left of the output")
            << 200 << 100 << 0 << 50 << QList<int>{0, 0, 200, 0};
        // Ends are exclusive: a picture ending at 100 shares no pixel with an output starting at
        // 100.
        QTest::addRow("touching edges") << 100 << 100 << 0 << 100 << QList<int>{0, 0, 100, 0};
    }
    void placementRecord()
    {
        QFETCH(int, outX);
        QFETCH(int, outW);
        QFETCH(int, picX);
        QFETCH(int, picW);
        QFETCH(QList<int>, expected);
        // Output and picture move down by the same 10, so their relative position is unchanged and
        // one set of expected numbers fits both axes.
        const s_imgSizePosOnScreen r =
            Covering::PlacementRecord(outX, outX + 10, outW, outW, picX, picX + 10, picW, picW);
        QCOMPARE(r, Record(expected[0], expected[0], expected[1], expected[1], expected[2], expected[2],
                           expected[3], expected[3], outW, outW));
    }

    void fullscreenRecordAndCentring()
    {
        // The output is filled completely, and the picture span is simply the output's place on
        // the screen: 1820 to 1820 + 1920 = 3740.
        QCOMPARE(Covering::FullscreenRecord(1820, 0, 1920, 1080),
                 Record(0, 0, 1920, 1080, 1820, 0, 3740, 1080, 1920, 1080));
        QCOMPARE(Covering::CenteredPosition(1920, 1000), 460);
        // (1920 - 1923) / 2 = -1.5 is cut towards zero to -1. The placement row with the larger
        // picture uses this same position.
        QCOMPARE(Covering::CenteredPosition(1920, 1923), -1);
        QCOMPARE(Covering::CenteredPosition(3740, 3000), 370);
    }

    // Output pixels: the picture's part exactly, the background elsewhere.
    void outputImage_data()
    {
        QTest::addColumn<QRgb>("background");
        QTest::addRow("transparent") << qRgba(0, 0, 0, 0);
        QTest::addRow("colour") << qRgba(255, 128, 0, 255);
    }
    void outputImage()
    {
        QFETCH(QRgb, background);
        QImage placed = TestSupport::MakePatternImage(30, 20);
        // Half-transparent pixels must survive untouched over a transparent
        // background.
        placed.setPixel(5, 5, qRgba(10, 20, 30, 77));
        // Puts the 30 x 20 picture at (12, 8), so it covers x from 12 to 41 and y from 8 to 27,
        // the range tested in the loop.
        const s_imgSizePosOnScreen r = Covering::PlacementRecord(0, 0, 50, 40, 12, 8, 30, 20);
        const QImage output =
            CoveringReference::ProduceOutputImage(r, placed, background, Covering::kUnlimitedImageBytes);
        QCOMPARE(output.format(), QImage::Format_ARGB32);
        QCOMPARE(output.size(), QSize(50, 40));
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 50; ++x) {
                const bool inside = x >= 12 && x < 42 && y >= 8 && y < 28;
                QRgb expected = inside ? placed.pixel(x - 12, y - 8) : background;
                // Only the pixel set above can be skipped here, at (17, 13) in the output, and
                // only in the row with the opaque colour.
                if (inside && qAlpha(expected) != 255 && qAlpha(background) == 255)
                    continue; // blended; exactness only matters where nothing is blended
                // Compared pixel by pixel so that a failure names the position and both colours in
                // hexadecimal.
                if (output.pixel(x, y) != expected)
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, not %4")
                                         .arg(x).arg(y).arg(output.pixel(x, y), 8, 16)
                                         .arg(expected, 8, 16)));
            }
        }
    }

    void outputImageOutsideThePicture()
    {
        // A fullscreen record that runs past the picture's left edge (mixed
        // coverings) leaves background where the picture has no pixels.
        const QImage placed = TestSupport::MakePatternImage(300, 10);
        const QImage output = CoveringReference::ProduceOutputImage(Covering::FullscreenRecord(-50, 0, 100, 10),
                                                           placed, qRgba(0, 0, 255, 255),
                                                           Covering::kUnlimitedImageBytes);
        // The record starts 50 pixels left of the picture, so output column 50 shows picture
        // column 0 and column 99 shows column 49. Column 49 is the last one of plain background.
        QCOMPARE(output.pixel(49, 3), qRgba(0, 0, 255, 255));
        QCOMPARE(output.pixel(50, 3), placed.pixel(0, 3));
        QCOMPARE(output.pixel(99, 9), placed.pixel(49, 9));
        // No picture at all: plain background.
        const QImage plain = CoveringReference::ProduceOutputImage(Covering::FullscreenRecord(0, 0, 4, 4),
                                                          QImage(), qRgba(0, 0, 0, 0),
                                                          Covering::kUnlimitedImageBytes);
        QCOMPARE(plain.pixel(2, 2), qRgba(0, 0, 0, 0));
    }

    void placedPictureAndBudget_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<bool>("placed");
        QTest::addColumn<bool>("outOfMemory");
        QTest::addRow("fits") << QSize(40, 30) << Covering::kUnlimitedImageBytes << true << false;
        // An image takes 4 bytes a pixel, here 4800 in all. The budget is inclusive: 4800 is
        // enough and 4799 is refused.
        QTest::addRow("exactly the budget") << QSize(40, 30) << qint64(40 * 30 * 4) << true << false;
        QTest::addRow("over the budget") << QSize(40, 30) << qint64(40 * 30 * 4 - 1) << false << true;
        // A size with no pixels gives a null image but must not be reported as lack of memory, so
        // a null result alone does not tell the caller which case it is.
        QTest::addRow("zero size is no failure") << QSize(0, 0) << qint64(1) << false << false;
        QTest::addRow("negative size is no failure") << QSize(-800, 100) << Covering::kUnlimitedImageBytes
                                                     << false << false;
    }
    void placedPictureAndBudget()
    {
        QFETCH(QSize, size);
        QFETCH(qint64, budget);
        QFETCH(bool, placed);
        QFETCH(bool, outOfMemory);
        // Starts as the opposite of what is expected, so the test passes only if PlacePicture()
        // sets the flag, on success as well.
        bool failed = !outOfMemory;
        const QImage picture = CoveringReference::PlacePicture(TestSupport::MakePatternImage(20, 10), size.width(),
                                                      size.height(), budget, &failed);
        QCOMPARE(!picture.isNull(), placed);
        QCOMPARE(failed, outOfMemory);
        if (placed) {
            QCOMPARE(picture.size(), size);
            QCOMPARE(picture.format(), QImage::Format_ARGB32);
        }
    }

    void samesizePlacementIsExact()
    {
        QImage picture = TestSupport::MakePatternImage(25, 15).convertToFormat(QImage::Format_RGB32);
        // The size equals the picture's own, so no scaling may alter a pixel and only the format
        // changes, from RGB32 to ARGB32. The failure flag is optional here and passed as null.
        const QImage placed = CoveringReference::PlacePicture(picture, 25, 15, Covering::kUnlimitedImageBytes, nullptr);
        QCOMPARE(placed, picture.convertToFormat(QImage::Format_ARGB32));
    }

    void fileNames()
    {
        QCOMPARE(Covering::OutputFileName(QStringLiteral("wall"), 1, 0), QStringLiteral("wall_1_0.png"));
        // A prefix may itself contain %1. Filling in the prefix first and the numbers in later
        // arg() calls would replace that %1 with the column.
        QCOMPARE(Covering::OutputFileName(QStringLiteral("a%1"), 10, 2), QStringLiteral("a%1_10_2.png"));
        // An empty prefix falls back to the picture's file name up to its first dot, so
        // "stage.final.jpg" gives "stage" and not "stage.final". A prefix that was given wins over
        // the file name.
        QCOMPARE(Covering::ExportPrefix(QString(), QStringLiteral("C:/pics/stage.final.jpg")),
                 QStringLiteral("stage"));
        QCOMPARE(Covering::ExportPrefix(QStringLiteral("wall"), QStringLiteral("C:/pics/stage.jpg")),
                 QStringLiteral("wall"));
    }
};

QTEST_MAIN(TestCoveringCore)
#include "tst_covering_core.moc"
