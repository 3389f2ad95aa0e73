// Refresh: placement records, output images and the result preview.
#include "covering/CoveringFixture.h"
#include "pages/covering/LayoutItem.h"

#include <QGraphicsView>
#include <QGraphicsWidget>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include <functional>

using CoveringFixture::Describe;
using CoveringFixture::Page;

using ControlValues = QList<QPair<QByteArray, int>>;
// Column, row and the record expected there.
struct ExpectedRecord
{
    // Counted from 0. The column comes first, as in ImgSizePosList()[column][row], which is the
    // reverse of the usual row-first order of tables.
    int column;
    int row;
    QList<int> fields; // outX1, outY1, outX2, outY2, imgX1, imgY1, imgX2, imgY2
};
// Needed to use the type as a test data column with addColumn and QFETCH. The macro has to stand
// at global scope, after the complete type.
Q_DECLARE_METATYPE(QList<ExpectedRecord>)
using PageEdit = std::function<void(Page&)>;
Q_DECLARE_METATYPE(PageEdit)

namespace {

// Clicks come first, so the size and position modes are chosen before their numbers are entered.
// This is the reverse of readOuts in the page test. Values are applied in the order listed,
// because the grid and output size affect the limits of later ones.
void SetUp(Page& i_Page, const ControlValues& i_Values, const QStringList& i_Clicks)
{
    for (const QString& name : i_Clicks)
        i_Page.click(name.toLatin1().constData());
    for (const auto& value : i_Values)
        i_Page.setValue(value.first.constData(), value.second);
}

// How bright the first cell of the result preview looks on the screen, 0 - 255.
double FirstCellBrightness(Page& i_Page)
{
    // The preview's layout is laid out by the event loop.
    QCoreApplication::sendPostedEvents();
    auto* view = i_Page.control<QGraphicsView>("graphicsViewResult");
    const QList<QList<LayoutItem*>>& items = i_Page.page.PreviewItems();
    // -1 lies outside the range of a brightness, so a caller's comparison such as "> 200" fails
    // when there is no cell.
    if (items.isEmpty() || items.first().isEmpty())
        return -1;
    // The item's rectangle is in scene coordinates and is mapped to the viewport's pixels. Taking
    // 8 pixels off each side removes the 6-pixel margin and the grey frame line, which would
    // otherwise darken the average.
    const QRect cell =
        view->mapFromScene(items.first().first()->sceneBoundingRect()).boundingRect().adjusted(8, 8, -8, -8);
    // The viewport is grabbed instead of reading the item's pixmap, because the dimming lies over
    // the items and leaves their pixmaps as they are.
    const QImage shown = view->viewport()->grab().toImage().copy(cell);
    double sum = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x)
            sum += qGray(shown.pixel(x, y));
    }
    // An empty picture has no pixels to divide by, so it is reported as -1 as well.
    return shown.isNull() ? -1 : sum / (shown.width() * shown.height());
}


} // namespace

// The tests set the controls of a fresh page, call RefreshResult and then read its records, output
// images or preview. cellPainting is different: it paints a LayoutItem on its own, without a page.
class TestCoveringResult : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestSupport::IsolateUserSettings(); }

    // The worked examples: each set-up with the placed picture's size and
    // the records of the outputs.
    void records_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<ControlValues>("values");
        QTest::addColumn<QSize>("placed");
        QTest::addColumn<QList<ExpectedRecord>>("records");
        // The wall is 2 * 1920 - 100 = 3740 pixels wide, and the second output starts at 1820 on
        // it.
        const ControlValues twoAcross{{"spinBoxScreenW", 2}, {"spinBoxCoveringHorizontal1", 100}};
        // The margins are (1920 - 1000) / 2 = 460 and (1080 - 500) / 2 = 290. End coordinates lie
        // one past the last pixel, so the end less the start gives the size: 1460 - 460 = 1000.
        QTest::addRow("1:1 centred on one output")
            << QSize(1000, 500) << QStringList{"originalSizeRadioButton"} << ControlValues() << QSize(1000, 500)
            << QList<ExpectedRecord>{{0, 0, {460, 290, 1460, 790, 0, 0, 1000, 500}}};
        // The picture starts at (3740 - 3000) / 2 = 370, so the first output shows 1920 - 370 =
        // 1550 columns. The second starts at picture column 1820 - 370 = 1450. Columns 1450 to
        // 1549 are thus on both outputs, which is the overlap of 100.
        QTest::addRow("1:1 centred over an overlap of 100")
            << QSize(3000, 1000) << QStringList{"originalSizeRadioButton"} << twoAcross << QSize(3000, 1000)
            << QList<ExpectedRecord>{{0, 0, {370, 40, 1920, 1040, 0, 0, 1550, 1000}},
                                     {1, 0, {0, 40, 1550, 1040, 1450, 0, 3000, 1000}}};
        // Fullscreen stretches the picture to the whole wall without keeping its proportions: 3000
        // x 1000 becomes 3740 x 1080. The image coordinates refer to this stretched picture, not
        // to the loaded one.
        QTest::addRow("fullscreen over an overlap of 100")
            << QSize(3000, 1000) << QStringList() << twoAcross << QSize(3740, 1080)
            << QList<ExpectedRecord>{{0, 0, {0, 0, 1920, 1080, 0, 0, 1920, 1080}},
                                     {1, 0, {0, 0, 1920, 1080, 1820, 0, 3740, 1080}}};
        // A gap counts as part of the wall: 2 * 1920 + 100 = 3940. The second output starts at
        // 2020, so picture columns 1920 to 2019 fall into the gap and appear on neither output.
        QTest::addRow("fullscreen over a gap of 100")
            << QSize(300, 100) << QStringList()
            << ControlValues{{"spinBoxScreenW", 2}, {"spinBoxCoveringHorizontal1", -100}} << QSize(3940, 1080)
            << QList<ExpectedRecord>{{1, 0, {0, 0, 1920, 1080, 2020, 0, 3940, 1080}}};
        // (1920 - 1923) / 2 = -1.5 becomes -1, so one column is lost on the left and two on the
        // right. Rounding down would give -2 and start at picture column 2.
        QTest::addRow("centring rounds toward zero")
            << QSize(1923, 1080) << QStringList{"originalSizeRadioButton"} << ControlValues() << QSize(1923, 1080)
            << QList<ExpectedRecord>{{0, 0, {0, 0, 1920, 1080, 1, 0, 1921, 1080}}};
        // Position 2000 is 80 pixels into the second output. The first output's span is empty,
        // from 1920 to 1920, and its image end of 1920 - 2000 = -80 stays negative; code reading
        // the records has to cope with an end before the start.
        QTest::addRow("custom position beyond the first output")
            << QSize(100, 100) << QStringList{"originalSizeRadioButton", "customPosRadioButton"}
            << ControlValues{{"spinBoxScreenW", 2}, {"spinBoxCustomPosWidth", 2000}, {"spinBoxCustomPosHeight", 10}}
            << QSize(100, 100)
            << QList<ExpectedRecord>{{0, 0, {1920, 10, 1920, 110, 1920, 0, -80, 100}},
                                     {1, 0, {80, 10, 180, 110, 0, 0, 100, 100}}};
        // The wall is 3840 x 2160, so the picture starts at (3840 - 2000) / 2 = 920 and (2160 -
        // 1000) / 2 = 580. The first output shows 1000 x 500 of it, and the one diagonally
        // opposite starts at picture pixel (1000, 500).
        QTest::addRow("custom size centred on a 2 x 2 wall")
            << QSize(100, 100) << QStringList{"customSizeRadioButton"}
            << ControlValues{{"spinBoxScreenW", 2}, {"spinBoxScreenH", 2}, {"spinBoxCustomSizeWidth", 2000},
                             {"spinBoxCustomSizeHeight", 1000}}
            << QSize(2000, 1000)
            << QList<ExpectedRecord>{{0, 0, {920, 580, 1920, 1080, 0, 0, 1000, 500}},
                                     {1, 1, {0, 0, 1000, 500, 1000, 500, 2000, 1000}}};
        // The position is the picture's top left corner, so the ends are 5 + 300 = 305 and 7 + 200
        // = 207.
        QTest::addRow("custom size at a custom position")
            << QSize(100, 100) << QStringList{"customSizeRadioButton", "customPosRadioButton"}
            << ControlValues{{"spinBoxCustomSizeWidth", 300}, {"spinBoxCustomSizeHeight", 200},
                             {"spinBoxCustomPosWidth", 5}, {"spinBoxCustomPosHeight", 7}}
            << QSize(300, 200) << QList<ExpectedRecord>{{0, 0, {5, 7, 305, 207, 0, 0, 300, 200}}};
    }
    void records()
    {
        QFETCH(QSize, picture);
        QFETCH(QStringList, clicks);
        QFETCH(ControlValues, values);
        QFETCH(QSize, placed);
        QFETCH(QList<ExpectedRecord>, records);
        Page p(picture);
        SetUp(p, values, clicks);
        TestSupport::MessageBoxCatcher boxes;
        p.page.RefreshResult();
        QCOMPARE(p.page.ImgOnScreenSize(), placed);
        // Just the outputs listed in the row are checked; the gap row, for instance, says nothing
        // about its first output.
        for (const ExpectedRecord& expected : records) {
            const s_imgSizePosOnScreen& r = p.page.ImgSizePosList()[expected.column][expected.row];
            const QList<int> f = expected.fields;
            s_imgSizePosOnScreen want;
            want.outX1 = f[0]; want.outY1 = f[1]; want.outX2 = f[2]; want.outY2 = f[3];
            want.imgX1 = f[4]; want.imgY1 = f[5]; want.imgX2 = f[6]; want.imgY2 = f[7];
            // The record also holds the output size, which takes part in the comparison. It is
            // read from the controls so that the rows need not repeat it.
            want.outWidth = p.value("spinBoxOutputWidth");
            want.outHeight = p.value("spinBoxOutputHeight");
            QVERIFY2(r == want, qPrintable(QStringLiteral("[%1][%2]: %3, expected %4")
                                               .arg(expected.column).arg(expected.row)
                                               .arg(Describe(r), Describe(want))));
        }
    }

    void croppedPictureIsStretchedBackAt1To1()
    {
        // Left half red, right half blue; the crop keeps the blue half only.
        QImage picture(400, 200, QImage::Format_ARGB32);
        picture.fill(qRgb(255, 0, 0));
        for (int y = 0; y < 200; ++y)
            for (int x = 200; x < 400; ++x)
                picture.setPixel(x, y, qRgb(0, 0, 255));
        Page p(QSize(), picture);
        p.click("checkBoxCropSource");
        // The working picture is now 200 x 200 and entirely blue, so any red in the output would
        // mean that the crop had been ignored.
        p.setValue("spinBoxCropLeft", 200);
        p.click("originalSizeRadioButton");
        p.setValue("spinBoxOutputWidth", 500);
        p.setValue("spinBoxOutputHeight", 200);
        p.page.RefreshResult();
        // The size at 1:1 is that of the whole picture and not of the cropped part. On an output
        // 500 wide it starts at (500 - 400) / 2 = 50 and ends before 450, which is why the pixels
        // on both sides of these two edges are tested.
        QCOMPARE(p.page.ImgOnScreenSize(), QSize(400, 200));
        // The 200 blue columns cover the 400 the whole picture would take.
        const QImage& output = p.page.OutputImages()[0][0];
        QCOMPARE(output.pixel(49, 100), qRgb(255, 255, 255));
        QCOMPARE(output.pixel(50, 100), qRgb(0, 0, 255));
        QCOMPARE(output.pixel(449, 100), qRgb(0, 0, 255));
        QCOMPARE(output.pixel(450, 100), qRgb(255, 255, 255));
    }

    void tablesCoverOnlyTheGrid()
    {
        Page p(QSize(64, 36));
        SetUp(p, {{"spinBoxOutputWidth", 16}, {"spinBoxOutputHeight", 9}, {"spinBoxScreenW", 8},
                  {"spinBoxScreenH", 4}}, {});
        p.page.RefreshResult();
        QVERIFY(p.enabled("pushButtonSave"));
        // The tables are 8 x 8 although the grid is 8 x 4. Code that walks them has to stop at the
        // grid or expect null images.
        QCOMPARE(p.page.ImgSizePosList().size(), 8);
        QCOMPARE(p.page.OutputImages().size(), 8);
        for (int column = 0; column < 8; ++column) {
            QCOMPARE(p.page.ImgSizePosList()[column].size(), 8);
            for (int row = 0; row < 8; ++row) {
                const bool inGrid = row < 4;
                QCOMPARE(p.page.OutputImages()[column][row].isNull(), !inGrid);
                // Places outside the grid hold a default record, so nothing from an earlier or
                // larger grid can be taken for a result.
                QCOMPARE(p.page.ImgSizePosList()[column][row] == s_imgSizePosOnScreen(), !inGrid);
                if (inGrid)
                    QCOMPARE(p.page.OutputImages()[column][row].size(), QSize(16, 9));
            }
        }
    }

    void background_data()
    {
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<QRgb>("expected");
        QTest::addRow("transparent") << true << qRgba(0, 0, 0, 0);
        QTest::addRow("white") << false << qRgba(255, 255, 255, 255);
    }
    void background()
    {
        QFETCH(bool, transparent);
        QFETCH(QRgb, expected);
        // The 10 x 10 picture covers pixels 10 to 19 of the 30 x 30 output in both directions, so
        // the two corners tested are pure background.
        Page p(QSize(10, 10));
        p.click("originalSizeRadioButton");
        SetUp(p, {{"spinBoxOutputWidth", 30}, {"spinBoxOutputHeight", 30}}, {});
        if (transparent)
            p.click("radioButtonTransparency");
        p.page.RefreshResult();
        const QImage& output = p.page.OutputImages()[0][0];
        QCOMPARE(output.pixel(0, 0), expected);
        QCOMPARE(output.pixel(29, 29), expected);
        // The picture starts at 10, so output pixel (15, 15) is picture pixel (5, 5). It has to
        // come out unchanged under either background.
        QCOMPARE(output.pixel(15, 15), TestSupport::MakePatternImage(10, 10).pixel(5, 5));
    }

    void preview()
    {
        Page p(QSize(400, 300));
        SetUp(p, {{"spinBoxScreenW", 4}, {"spinBoxScreenH", 2}, {"spinBoxOutputWidth", 192},
                  {"spinBoxOutputHeight", 108}}, {});
        p.click("radioButtonTransparency");
        // The controls beside the preview have just changed size, as after
        // new read-outs or a configuration read: the preview is fitted to
        // the view as laid out for them, not as it was before.
        auto* view = p.control<QGraphicsView>("graphicsViewResult");
        // Kept to prove below that the view did become narrower; without that the test would not
        // exercise the new layout.
        const int viewWidth = view->width();
        auto* beside = p.control<QWidget>("labelImageSize");
        // Asking for 120 more pixels does not resize the view at once, because the layout works
        // later. RefreshResult has to have the layout applied before it measures the view.
        beside->setMinimumWidth(beside->width() + 120);
        TestSupport::MessageBoxCatcher boxes;
        p.page.RefreshResult();
        QVERIFY(boxes.seen().isEmpty());
        QVERIFY(!p.enabled("pushButtonGenerate"));
        QVERIFY(p.enabled("pushButtonSave"));

        // The preview's layout is laid out by the event loop.
        QCoreApplication::sendPostedEvents();
        QVERIFY(view->width() < viewWidth);
        // The expected cell is calculated from the view's size after the change, for 4 columns and
        // 2 rows of 192 x 108.
        const QSize cell = Covering::PreviewCellSize(view->size(), 4, 2, 192, 108);
        QVERIFY(!cell.isEmpty());
        const auto& items = p.page.PreviewItems();
        QCOMPARE(items.size(), 4);
        for (const QList<LayoutItem*>& column : items) {
            QCOMPARE(column.size(), 2);
            for (LayoutItem* item : column) {
                QCOMPARE(item->pixmap().size(), cell);
                // The item is 12 pixels larger than its pixmap in both directions, 6 on each side
                // for the margin; cellPainting checks the same figure.
                QCOMPARE(item->geometry().size(), QSizeF(cell) + QSizeF(12, 12));
                QCOMPARE(item->scene(), view->scene());
            }
        }
        // Items 10 pixels apart, column by column and row by row.
        QCOMPARE(items[1][0]->geometry().left() - items[0][0]->geometry().right(), 10.0);
        QCOMPARE(items[0][1]->geometry().top() - items[0][0]->geometry().bottom(), 10.0);

        // Refresh again: the old items go, the new ones take their place.
        p.click("radioButtonColor");
        p.page.RefreshResult();
        // Four columns and not eight: the refresh replaces the items instead of adding to them.
        // The steps below check that the preview can also be built again after being cleared.
        QCOMPARE(p.page.PreviewItems().size(), 4);
        p.page.ClearResultPreview();
        QVERIFY(p.page.PreviewItems().isEmpty());
        p.click("radioButtonTransparency");
        p.page.RefreshResult();
        QCOMPARE(p.page.PreviewItems().size(), 4);
    }

    // After a change that the files would show, the preview of the last
    // Refresh stays, dimmed under a one-line note, until the next Refresh.
    void previewOutOfDate_data()
    {
        QTest::addColumn<PageEdit>("edit");
        QTest::addColumn<bool>("outOfDate");
        QTest::addColumn<bool>("kept"); // the preview of the last Refresh is still shown
        // The row carries the edit as a function, so one test body can serve changes made through
        // quite different controls.
        QTest::addRow("outputs down") << PageEdit([](Page& p) { p.setValue("spinBoxScreenH", 2); }) << true << true;
        QTest::addRow("background") << PageEdit([](Page& p) { p.click("radioButtonTransparency"); }) << true << true;
        QTest::addRow("another picture") << PageEdit([](Page& p) {
            QImage other(30, 20, QImage::Format_ARGB32);
            other.fill(Qt::white);
            // Inside a lambda a failing QVERIFY returns from the lambda alone. The failure is
            // still recorded, but the rest of the test goes on.
            QVERIFY(p.page.loadImage(CoveringFixture::SavePicture(p.dir, QStringLiteral("other.png"), other)));
        }) << true << true;
        // The export takes these as they are now.
        QTest::addRow("prefix")
            << PageEdit([](Page& p) { p.control<QLineEdit>("lineEditBaseName")->setText("wall"); }) << false << true;
        QTest::addRow("quality")
            << PageEdit([](Page& p) { p.control<QSlider>("horizontalSliderQuality")->setValue(50); }) << false << true;
        // Nothing is left to refresh it from.
        QTest::addRow("picture not loaded") << PageEdit([](Page& p) {
            // The file has to exist and fail to decode. A path that does not exist would leave the
            // picture and its result as they were.
            QFile text(p.dir.filePath(QStringLiteral("text.png")));
            QVERIFY(text.open(QIODevice::WriteOnly) && text.write("no picture") > 0);
            text.close();
            QVERIFY(!p.page.loadImage(text.fileName()));
        }) << false << false;
    }

    void previewOutOfDate()
    {
        QFETCH(PageEdit, edit);
        QFETCH(bool, outOfDate);
        QFETCH(bool, kept);
        // White filling the whole output gives a brightness near the top of the range, so the
        // dimming shows as a clear drop.
        QImage white(200, 100, QImage::Format_ARGB32);
        white.fill(Qt::white);
        Page p(QSize(), white);
        auto* note = p.control<QLabel>("labelResultOutOfDate");
        QVERIFY(note->isHidden());
        p.page.RefreshResult();
        QVERIFY(note->isHidden());
        const double fresh = FirstCellBrightness(p);
        // Checks the measurement itself before the edit; a wrongly located cell would make the
        // comparisons below meaningless.
        QVERIFY2(fresh > 200, qPrintable(QString::number(fresh)));

        edit(p);
        QCOMPARE(p.page.PreviewItems().isEmpty(), !kept);
        QCOMPARE(note->isVisible(), outOfDate);
        if (outOfDate) {
            QCOMPARE(note->text(), QStringLiteral("Out of date: F5 refreshes the preview."));
            // One line over the top of the view, which keeps its size.
            QCOMPARE(note->height(), note->sizeHint().height());
            // Less than two text lines high means that the note has not wrapped.
            QVERIFY(note->height() < 2 * note->fontMetrics().height());
            // geometry() is relative to the parent widget, so this comparison relies on the note
            // and the view having the same parent.
            QVERIFY(p.control<QWidget>("graphicsViewResult")->geometry().contains(note->geometry()));
        }
        if (kept) {
            // Out of date has to mean less than half as bright. Where the preview is still valid
            // the value must be identical, since nothing may have been drawn over it.
            const double shown = FirstCellBrightness(p);
            if (outOfDate)
                QVERIFY2(shown < fresh / 2, qPrintable(QStringLiteral("%1 after %2").arg(shown).arg(fresh)));
            else
                QCOMPARE(shown, fresh);
        }

        // The next Refresh is up to date again.
        if (p.enabled("pushButtonGenerate")) {
            // Skipped after the row whose picture did not load, because the button is disabled
            // there and no preview can come back. Otherwise the refresh has to remove both the
            // note and the dimming.
            p.page.RefreshResult();
            QVERIFY(note->isHidden());
            QVERIFY(FirstCellBrightness(p) > 200);
        }
    }

    // A Refresh that fails leaves no preview to mark.
    void failedRefreshClearsTheMark()
    {
        Page p(QSize(100, 100));
        p.page.RefreshResult();
        auto* note = p.control<QLabel>("labelResultOutOfDate");
        // Scaled down to the width of the view, an output of 4096 x 1 is less than a pixel high,
        // so no preview can be made of it. previewFailure uses the same size.
        p.setValue("spinBoxOutputWidth", 4096);
        p.setValue("spinBoxOutputHeight", 1);
        QVERIFY(note->isVisible());
        TestSupport::MessageBoxCatcher boxes;
        p.page.RefreshResult();
        QCOMPARE(boxes.seen().size(), 1);
        QVERIFY(p.page.PreviewItems().isEmpty());
        QVERIFY(note->isHidden());
        // The dimming is the view's foreground brush, and no brush means that it has been lifted.
        // An empty view left dim would pass the checks above.
        QCOMPARE(p.control<QGraphicsView>("graphicsViewResult")->foregroundBrush().style(), Qt::NoBrush);
    }

    void cellPainting()
    {
        // A half-transparent 20 x 10 cell: checkerboard beneath, grey frame on its edge.
        QImage image(20, 10, QImage::Format_ARGB32);
        image.fill(qRgba(0, 0, 0, 0));
        image.setPixel(10, 5, qRgba(255, 0, 0, 255));
        LayoutItem item(QPixmap::fromImage(image));
        // 20 + 12 = 32 and 10 + 12 = 22. The minimum equals the preferred size, so the layout
        // cannot squeeze a cell below its picture.
        QCOMPARE(item.sizeHint(Qt::PreferredSize), QSizeF(32, 22));
        QCOMPARE(item.sizeHint(Qt::MinimumSize), QSizeF(32, 22));
        QCOMPARE(item.sizeHint(Qt::MaximumSize), QSizeF(1000, 1000));
        item.setGeometry(QRectF(5, 7, 32, 22));
        // A layout passes on a geometry, and the item has to move itself to it. The bounding
        // rectangle stays in the item's own coordinates and starts at 0, 0.
        QCOMPARE(item.pos(), QPointF(5, 7));
        QCOMPARE(item.boundingRect(), QRectF(0, 0, 32, 22));

        QImage canvas(32, 22, QImage::Format_ARGB32);
        canvas.fill(qRgba(0, 0, 0, 0));
        QPainter painter(&canvas);
        // Called directly with null in place of the style option, so paint() must not read from
        // it.
        item.paint(&painter, nullptr);
        painter.end();
        QCOMPARE(canvas.pixel(16, 11), qRgba(255, 0, 0, 255)); // the picture's pixel at (10, 5)
        const int grey = qRed(canvas.pixel(12, 13));
        // 153 and 102 are the two greys of the checkerboard. Either is accepted, so the test does
        // not depend on where the pattern starts. Canvas pixel (12, 13) is picture pixel (6, 7),
        // which is transparent.
        QVERIFY2(grey == 153 || grey == 102, qPrintable(QString::number(grey)));
        QCOMPARE(canvas.pixel(12, 13), qRgb(grey, grey, grey));
        QCOMPARE(canvas.pixel(6, 11), qRgb(0x6c, 0x6c, 0x6c)); // frame over the left edge
        // Pixel 2 lies within the 6-pixel margin, so it keeps the canvas's transparent background
        // and shows that the checkerboard stays beneath the picture.
        QCOMPARE(canvas.pixel(2, 11), qRgba(0, 0, 0, 0));      // margin outside the frame
    }

    void previewFailure()
    {
        Page p(QSize(100, 100));
        SetUp(p, {{"spinBoxOutputWidth", 4096}, {"spinBoxOutputHeight", 1}}, {});
        TestSupport::MessageBoxCatcher boxes;
        p.page.RefreshResult();
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().first().icon, QMessageBox::Warning);
        QCOMPARE(boxes.seen().first().title, QStringLiteral("NV Slicora"));
        QCOMPARE(boxes.texts().first(),
                 QStringLiteral("Unable to preview the result. Try reducing output size or screen size!"));
        auto* view = p.control<QGraphicsView>("graphicsViewResult");
        // The scene itself survives the failure and is merely empty, which lets the later refresh
        // fill it again.
        QVERIFY(view->scene());
        QVERIFY(view->scene()->items().isEmpty());
        QVERIFY(p.page.PreviewItems().isEmpty());
        QVERIFY(p.enabled("pushButtonGenerate"));
        QVERIFY(!p.enabled("pushButtonSave"));

        // Another try after fixing the size works.
        p.setValue("spinBoxOutputHeight", 100);
        p.page.RefreshResult();
        // The catcher goes on collecting, so a count still at 1 means that the second refresh
        // reported nothing.
        QCOMPARE(boxes.seen().size(), 1);
        QVERIFY(p.enabled("pushButtonSave"));
        QVERIFY(!view->scene()->items().isEmpty());
    }

    // Images of positive size that cannot be allocated are reported and
    // leave nothing to export; a zero size is plain background, as asked.
    void outOfMemory_data()
    {
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<ControlValues>("values");
        // In bytes, at 4 for a pixel: one output of 100 x 100 takes 40000.
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<bool>("reported");
        const ControlValues small{{"spinBoxOutputWidth", 100}, {"spinBoxOutputHeight", 100}};
        // Two outputs need 80000 bytes against a budget of 40000. Each would fit alone, so it is
        // their sum that has to be counted.
        QTest::addRow("output images together too large")
            << QStringList() << (ControlValues(small) << qMakePair(QByteArray("spinBoxScreenW"), 2))
            << qint64(100 * 100 * 4) << true;
        // The placed picture of 10 x 10 needs 400 bytes and fits into 1000; the output image with
        // its 40000 does not.
        QTest::addRow("output image too large")
            << QStringList{"customSizeRadioButton"}
            << (ControlValues(small) << qMakePair(QByteArray("spinBoxCustomSizeWidth"), 10)
                                     << qMakePair(QByteArray("spinBoxCustomSizeHeight"), 10))
            << qint64(1000) << true;
        // The size boxes are left at 0, so there is no picture to place. The single output uses up
        // the budget of 40000 exactly, which still counts as fitting.
        QTest::addRow("custom size 0 x 0 is plain background")
            << QStringList{"customSizeRadioButton"} << small << qint64(100 * 100 * 4) << false;
        QTest::addRow("within the budget")
            << QStringList() << (ControlValues(small) << qMakePair(QByteArray("spinBoxScreenW"), 2))
            << qint64(200 * 100 * 4) << false;
    }
    void outOfMemory()
    {
        QFETCH(QStringList, clicks);
        QFETCH(ControlValues, values);
        QFETCH(qint64, budget);
        QFETCH(bool, reported);
        Page p(QSize(50, 50));
        SetUp(p, values, clicks);
        // Set before the refresh, since that is where the images are allocated.
        p.page.SetImageByteBudget(budget);
        TestSupport::MessageBoxCatcher boxes;
        p.page.RefreshResult();

        QCOMPARE(p.enabled("pushButtonSave"), !reported);
        QTemporaryDir out;
        // The export runs in both cases: after a reported failure it has to say that there are no
        // images and leave the folder empty, otherwise it has to write at least one file.
        const ExportReport result = p.page.ExportOutputImages(out.path());
        if (reported) {
            QCOMPARE(boxes.seen().size(), 1);
            QCOMPARE(boxes.seen().first().icon, QMessageBox::Warning);
            QCOMPARE(boxes.texts().first(),
                     QStringLiteral("Not enough memory for the output images. Try reducing image size, "
                                    "output size or screen size!"));
            QVERIFY(p.enabled("pushButtonGenerate"));
            // In the first row this output would fit by itself, but it must be dropped too, so
            // that no half-finished set can be exported.
            QVERIFY(p.page.OutputImages()[0][0].isNull());
            QVERIFY(p.page.PreviewItems().isEmpty());
            QVERIFY(result.noImages);
            QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
        } else {
            QVERIFY(boxes.seen().isEmpty());
            QVERIFY(result.succeeded());
            QVERIFY(!result.writtenFiles.isEmpty());
        }
    }
};

// This test is a program of its own with its own main(), and it needs the generated moc code below
// for the same reason as the page test.
QTEST_MAIN(TestCoveringResult)
#include "tst_covering_result.moc"
