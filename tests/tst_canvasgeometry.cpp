/*
 * Pins down the arithmetic and the fallback choices behind placing outputs on a screen, plus their
 * default labels, label checks and colours. Nearly all tests are table-driven: a _data slot fills
 * rows, and the slot of the same name runs once per row and compares one call with literal
 * expected values. The functions under test get all they need as arguments, so rows share no state
 * and can be reordered or extended freely. Many rows sit right on a limit or one step past it,
 * which makes them sensitive to off-by-one and rounding changes.
 */
#include "engine/canvas/CanvasGeometry.h"

#include <QtTest>

using namespace CanvasGeometry;

// Registers the enum with QMetaType, through which Qt Test stores column values. It has to come
// before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(CanvasGeometry::SettingsCorrection::Field)

class TestCanvasGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cascade_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("expected");
        // Size is a third of the screen, 640 x 360, and the step is 1920 / 48 = 40 across and 1080
        // / 27 = 40 down. Sixteen places span 15 steps, so left = 960 - (600 + 640) / 2 = 340 and
        // top = 540 - (600 + 360) / 2 = 60.
        QTest::addRow("first on 1920 x 1080") << 0 << QSize(1920, 1080) << QRect(340, 60, 640, 360);
        QTest::addRow("second on 1920 x 1080") << 1 << QSize(1920, 1080) << QRect(380, 100, 640, 360);
        // Given by corners, and QRect's bottom-right corner is inclusive: 940 + 640 - 1 = 1579.
        // That leaves 340 pixels free on the right, as many as the first place leaves on the left,
        // so the cascade as a whole is centred.
        QTest::addRow("sixteenth on 1920 x 1080")
            << 15 << QSize(1920, 1080) << QRect(QPoint(940, 660), QPoint(1579, 1019));
        // 1280 / 3 = 426, 1280 / 48 = 26: left = 640 - (390 + 426) / 2.
        QTest::addRow("first on 1280 x 1080") << 0 << QSize(1280, 1080) << QRect(232, 60, 426, 360);
        // 401 / 3 = 133, 401 / 48 = 8, 400 / 27 = 14: sizes and steps truncate.
        QTest::addRow("third on 401 x 400") << 2 << QSize(401, 400) << QRect(200 + 16 - (120 + 133) / 2,
                                                                             200 + 28 - (210 + 133) / 2, 133, 133);
    }

    void cascade()
    {
        QFETCH(int, index);
        QFETCH(QSize, screen);
        QFETCH(QRect, expected);
        const QRect r = CascadeOutputRect(index, screen.width(), screen.height());
        QCOMPARE(r, expected);
        // Guards the rule behind the numbers: a cascade place lies wholly on the screen, also when
        // sizes and steps were truncated.
        QVERIFY(QRect(QPoint(0, 0), screen).contains(r));
    }

    void fittedRect_data()
    {
        QTest::addColumn<QRectF>("current");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QRect>("expected");
        // Fractions are cut off and not rounded: 100.7 becomes 100 and 200.9 becomes 200.
        QTest::addRow("inside keeps, made whole")
            << QRectF(100.7, 50.2, 200.9, 100.5) << QSize(1920, 1080) << QRect(100, 50, 200, 100);
        // 1280 + 640 = 1920 and 720 + 360 = 1080, so ending exactly at the screen's edge still
        // counts as inside.
        QTest::addRow("touching the far edges keeps")
            << QRectF(1280, 720, 640, 360) << QSize(1920, 1080) << QRect(1280, 720, 640, 360);
        // 1100 + 640 = 1740 exceeds 1280. The rectangle is not shifted back but replaced, size
        // included, by the cascade place for the given index, here 0.
        QTest::addRow("past the right edge goes to the cascade")
            << QRectF(1100, 60, 640, 360) << QSize(1280, 1080) << QRect(232, 60, 426, 360);
        QTest::addRow("left of the screen goes to the cascade")
            << QRectF(-1, 60, 640, 360) << QSize(1920, 1080) << QRect(340, 60, 640, 360);
        QTest::addRow("taller than the screen goes to the cascade")
            << QRectF(0, 0, 100, 1081) << QSize(1920, 1080) << QRect(340, 60, 640, 360);
    }

    void fittedRect()
    {
        QFETCH(QRectF, current);
        QFETCH(QSize, screen);
        QFETCH(QRect, expected);
        QCOMPARE(FittedOutputRect(current, 0, screen.width(), screen.height()), expected);
    }

    void typedPosition_data()
    {
        QTest::addColumn<QRect>("typed");
        QTest::addColumn<CanvasGeometry::SettingsCorrection::Field>("field");
        QTest::addColumn<int>("value");
        // The largest position that fits is 1920 - 640 = 1280 and 1080 - 360 = 720, so this row
        // sits on both limits and needs no correction. Without one the value is 0.
        QTest::addRow("inside") << QRect(1280, 720, 640, 360) << SettingsCorrection::None << 0;
        QTest::addRow("x negative") << QRect(-5, 20, 640, 360) << SettingsCorrection::PosX << 0;
        QTest::addRow("x past the right edge") << QRect(1281, 20, 640, 360) << SettingsCorrection::PosX << 1280;
        // Both coordinates are out of range, but a call returns a single correction. The y value
        // of 900 would come up once x has been put right.
        QTest::addRow("x is corrected before y") << QRect(1300, 900, 640, 360) << SettingsCorrection::PosX << 1280;
        QTest::addRow("y negative") << QRect(0, -1, 640, 360) << SettingsCorrection::PosY << 0;
        QTest::addRow("y past the bottom") << QRect(0, 721, 640, 360) << SettingsCorrection::PosY << 720;
    }

    void typedPosition()
    {
        QFETCH(QRect, typed);
        QFETCH(CanvasGeometry::SettingsCorrection::Field, field);
        QFETCH(int, value);
        const SettingsCorrection c = CorrectTypedPosition(typed, 1920, 1080);
        QCOMPARE(c.field, field);
        QCOMPARE(c.value, value);
    }

    void typedSize_data()
    {
        QTest::addColumn<QRect>("typed");
        QTest::addColumn<CanvasGeometry::SettingsCorrection::Field>("field");
        QTest::addColumn<int>("value");
        QTest::addRow("inside") << QRect(1280, 720, 640, 360) << SettingsCorrection::None << 0;
        QTest::addRow("width 0") << QRect(100, 100, 0, 360) << SettingsCorrection::Width << 1;
        // The position stays and the size gives way: 1920 - 100 = 1820 is the widest that fits
        // from x = 100. The smallest size allowed is 1, not 0.
        QTest::addRow("width past W - x") << QRect(100, 100, 1900, 360) << SettingsCorrection::Width << 1820;
        QTest::addRow("width is corrected before height")
            << QRect(100, 100, 0, 0) << SettingsCorrection::Width << 1;
        QTest::addRow("height 0") << QRect(100, 100, 10, 0) << SettingsCorrection::Height << 1;
        QTest::addRow("height past H - y") << QRect(100, 100, 10, 1000) << SettingsCorrection::Height << 980;
    }

    void typedSize()
    {
        QFETCH(QRect, typed);
        QFETCH(CanvasGeometry::SettingsCorrection::Field, field);
        QFETCH(int, value);
        const SettingsCorrection c = CorrectTypedSize(typed, 1920, 1080);
        QCOMPARE(c.field, field);
        QCOMPARE(c.value, value);
    }

    void mouseRect_data()
    {
        QTest::addColumn<QRectF>("reported");
        QTest::addColumn<bool>("bodyMoved");
        QTest::addColumn<QRect>("expected");
        QTest::addRow("body inside, made whole") << QRectF(10.9, 20.5, 640, 360) << true << QRect(10, 20, 640, 360);
        // When the body is moved the size is kept and the position is pulled back: 1920 - 640 =
        // 1280.
        QTest::addRow("body past the right edge") << QRectF(1500, 20, 640, 360) << true << QRect(1280, 20, 640, 360);
        QTest::addRow("body past the top-left corner")
            << QRectF(-30, -40, 640, 360) << true << QRect(0, 0, 640, 360);
        QTest::addRow("body past the bottom") << QRectF(5, 900, 640, 360) << true << QRect(5, 720, 640, 360);
        // When a grabber is dragged the opposite edge stays put. The right edge is at -50 + 690 =
        // 640, so cutting the left one at 0 leaves a width of 640. Shifting the rectangle instead
        // would keep 690.
        QTest::addRow("grabber past the left edge trims the width")
            << QRectF(-50, 60, 690, 360) << false << QRect(0, 60, 640, 360);
        QTest::addRow("grabber past the top edge trims the height")
            << QRectF(340, -20, 640, 380) << false << QRect(340, 0, 640, 360);
        // The left edge stays at 1500 and the width shrinks to 1920 - 1500 = 420, whereas a moved
        // body would go back to x = 1280.
        QTest::addRow("grabber past the right edge")
            << QRectF(1500, 60, 500, 360) << false << QRect(1500, 60, 420, 360);
        QTest::addRow("grabber past the bottom") << QRectF(0, 1000, 10, 200) << false << QRect(0, 1000, 10, 80);
    }

    void mouseRect()
    {
        QFETCH(QRectF, reported);
        QFETCH(bool, bodyMoved);
        QFETCH(QRect, expected);
        QCOMPARE(ClampMouseRect(reported, bodyMoved, 1920, 1080), expected);
    }

    void quickPosition_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QPoint>("expected");
        // A 641 x 361 output on 1920 x 1080: halves truncate.
        QTest::addRow("top left") << 0 << QPoint(0, 0);
        // The odd size tells two formulas apart. Halving separately gives 960 - 320 = 640, while
        // (1920 - 641) / 2 would give 639. Ids run row by row, three to a row.
        QTest::addRow("top center") << 1 << QPoint(960 - 320, 0);
        QTest::addRow("top right") << 2 << QPoint(1279, 0);
        QTest::addRow("middle left") << 3 << QPoint(0, 540 - 180);
        QTest::addRow("middle center") << 4 << QPoint(640, 360);
        QTest::addRow("middle right") << 5 << QPoint(1279, 360);
        QTest::addRow("bottom left") << 6 << QPoint(0, 719);
        QTest::addRow("bottom center") << 7 << QPoint(640, 719);
        QTest::addRow("bottom right") << 8 << QPoint(1279, 719);
        // Ids outside 0 to 8 fall back to the top left corner, on either side of the range.
        QTest::addRow("unknown id") << 9 << QPoint(0, 0);
        QTest::addRow("negative id") << -1 << QPoint(0, 0);
    }

    void quickPosition()
    {
        QFETCH(int, id);
        QFETCH(QPoint, expected);
        QCOMPARE(QuickOutputPosition(id, 641, 361, 1920, 1080), expected);
    }

    void quickGeometry_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QRect>("expected");
        // Half the screen, not half the output, and the output moves to the origin.
        QTest::addRow("half of width and height") << 0 << QRect(0, 0, 960, 540);
        // Just the axis that is filled gets reset: y goes to 0 while x stays 300. Id 2 does the
        // same for the other axis.
        QTest::addRow("full height keeps x and width") << 1 << QRect(300, 0, 640, 1080);
        QTest::addRow("full width keeps y and height") << 2 << QRect(0, 200, 1920, 360);
        QTest::addRow("full screen") << 3 << QRect(0, 0, 1920, 1080);
        QTest::addRow("unknown id keeps everything") << 4 << QRect(300, 200, 640, 360);
    }

    void quickGeometry()
    {
        QFETCH(int, id);
        QFETCH(QRect, expected);
        QCOMPARE(QuickOutputGeometry(id, QRect(300, 200, 640, 360), 1920, 1080), expected);
    }

    void defaultLabel_data()
    {
        QTest::addColumn<QStringList>("used");
        QTest::addColumn<QString>("expected");
        QTest::addRow("none used") << QStringList() << "Output 1";
        QTest::addRow("first gap") << QStringList{"Output 1", "Output 3"} << "Output 2";
        // Were case to count, "Output 1" would look free here, though CheckOutputLabel would then
        // refuse it as taken.
        QTest::addRow("case does not count") << QStringList{"output 1", "OUTPUT 2"} << "Output 3";
        QStringList all;
        for (int n = 1; n <= 9998; ++n)
            all.append(QStringLiteral("Output %1").arg(n));
        // With numbers 1 to 9998 gone, the search gives up and returns a fixed text without a
        // number.
        QTest::addRow("all 9998 used") << all << "Output label";
        // Frees the highest number again, which proves that the search includes 9998 and does not
        // stop one short.
        all.removeOne(QStringLiteral("Output 9998"));
        QTest::addRow("only the last free") << all << "Output 9998";
    }

    void defaultLabel()
    {
        QFETCH(QStringList, used);
        QFETCH(QString, expected);
        QCOMPARE(DefaultOutputLabel(used), expected);
    }

    void outputLabel_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("used");
        // Kept as an int so that the column needs no metatype for LabelProblem; the test casts the
        // result the same way.
        QTest::addColumn<int>("problem"); // LabelProblem
        QTest::addColumn<int>("takenIndex");
        const int none = int(LabelProblem::None);
        const int characters = int(LabelProblem::Characters);
        const int taken = int(LabelProblem::Taken);
        const QStringList used{"Left", "centre"};
        QTest::addRow("free") << "Right" << used << none << -1;
        QTest::addRow("the same") << "Left" << used << taken << 0;
        QTest::addRow("the same but for case") << "CENTRE" << used << taken << 1;
        QTest::addRow("empty, as the field allows") << "" << used << none << -1;
        // An empty label is allowed but is no exception to uniqueness: it clashes with the empty
        // one at index 1.
        QTest::addRow("empty beside an empty one") << "" << QStringList{"A", ""} << taken << 1;
        QTest::addRow("every allowed character") << "a-Z_0. 9" << used << none << -1;
        QTest::addRow("a way out of the folder") << "../../evil" << used << characters << -1;
        QTest::addRow("a colon") << "a:b" << used << characters << -1;
        QTest::addRow("sixteen characters") << "abcdefghijklmnop" << used << none << -1;
        // Sixteen characters is the limit, and a label that is too long is reported as Characters,
        // the same problem as a refused character.
        QTest::addRow("seventeen characters") << "abcdefghijklmnopq" << used << characters << -1;
        // The two functions answer independently. CheckOutputLabel reports the slash first, while
        // TakenLabelIndex ignores it and still finds "left/" at index 0.
        QTest::addRow("refused characters are told before a clash") << "Left/" << QStringList{"left/"}
                                                                    << characters << 0;
    }
    void outputLabel()
    {
        QFETCH(QString, label);
        QFETCH(QStringList, used);
        QFETCH(int, problem);
        QFETCH(int, takenIndex);
        QCOMPARE(int(CheckOutputLabel(label, used)), problem);
        QCOMPARE(TakenLabelIndex(label, used), takenIndex);
    }

    void freeColor_data()
    {
        QTest::addColumn<QList<QColor>>("used");
        QTest::addColumn<QColor>("expected");
        QTest::addRow("none used") << QList<QColor>() << QColor("#e31f1d");
        // The search follows the palette's order, so a gap left in the middle is filled before
        // later colours are handed out.
        QTest::addRow("second freed") << QList<QColor>{QColor("#e31f1d"), QColor("#56ab36")} << QColor("#2f4895");
        QTest::addRow("a colour outside the palette takes nothing")
            << QList<QColor>{QColor("#123456")} << QColor("#e31f1d");
        // Takes all but the last palette entry, so a search that ended one early would miss the
        // expected colour.
        QList<QColor> fifteen = OutputPalette().mid(0, 15);
        QTest::addRow("last one") << fifteen << QColor("#8e0379");
    }

    void freeColor()
    {
        QFETCH(QList<QColor>, used);
        QFETCH(QColor, expected);
        QCOMPARE(FirstFreeOutputColor(used), expected);
    }

    void paletteIsSixteenDistinctColours()
    {
        const QList<QColor>& palette = OutputPalette();
        QCOMPARE(palette.size(), kMaxOutputCount);
        // indexOf returns the first match, so a colour that repeats an earlier one gives a smaller
        // index than i and fails.
        for (int i = 0; i < palette.size(); ++i)
            QCOMPARE(palette.indexOf(palette.at(i)), i);
        QCOMPARE(palette.at(8).name(), QStringLiteral("#99cccc"));
    }
};

// A run without a GUI application is enough, since QRect, QColor and the string checks need no
// window system.
QTEST_GUILESS_MAIN(TestCanvasGeometry)
#include "tst_canvasgeometry.moc"
