/*
 * Checks the screen image a page composes from a loaded picture, its crop, size mode, position and
 * background, mostly by comparing it pixel for pixel with an image built independently by
 * Expected(). Each test works on a PageDriver of its own: it loads a picture, sets the widgets and
 * then reads the result from the page or from the screen item in the scene. The failed load and
 * the largest possible screen are covered too; the latter is checked on what the view paints.
 */
#include "canvas_items/ClassNvGraphicsItemScreen.h"
#include "canvaspage/PageDriver.h"
#include "engine/canvas/CanvasGeometry.h"

#include <QBuffer>
#include <QDir>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>

using CanvasTest::PageDriver;

namespace {

// The screen image the page should show: background, with the picture part
// drawn at pos, clipped.
QImage Expected(const QSize& i_Screen, const QColor& i_Background, const QImage& i_Part, const QPoint& i_Pos)
{
    // QImage's comparison includes the pixel format, so this has to be the format in which the
    // page delivers its screen image.
    QImage image(i_Screen, QImage::Format_ARGB32);
    image.fill(i_Background);
    // Pixels are copied, not blended, so a translucent picture pixel would replace the background
    // together with its alpha. A null part has height 0 and leaves the plain background.
    for (int y = 0; y < i_Part.height(); ++y) {
        for (int x = 0; x < i_Part.width(); ++x) {
            const QPoint at = i_Pos + QPoint(x, y);
            if (image.rect().contains(at))
                image.setPixel(at, i_Part.pixel(x, y));
        }
    }
    return image;
}

// Finds the screen item among the scene's items by its type and returns null when there is none.
// The callers use the result unchecked, so they need a page whose scene already holds the item.
CLASS_NV_GRAPHICS_ITEM_SCREEN* ScreenItem(const PageDriver& d)
{
    for (QGraphicsItem* item : d.view()->scene()->items()) {
        if (auto* screen = dynamic_cast<CLASS_NV_GRAPHICS_ITEM_SCREEN*>(item))
            return screen;
    }
    return nullptr;
}

} // namespace

class TestCanvasPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestSupport::IsolateUserSettings();
        RegisterTypeAliases();
    }

    // Four ways for a load to fail: no file, no content, a broken picture, and text under a
    // picture's name. They need separate rows because they fail at different stages of reading.
    void failedLoadKeepsThePreviousScreen_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty name: no file at all
        QTest::addColumn<QString>("name");
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            TestSupport::MakePatternImage(300, 200).save(&buffer, "PNG");
        }
        QTest::addRow("missing file") << QByteArray() << QString();
        QTest::addRow("empty file") << QByteArray() << "empty.png";
        // A PNG's signature and header chunk take 33 bytes, so 60 bytes still announce a proper
        // 300 x 200 picture, while the image data is cut off.
        QTest::addRow("truncated picture") << png.left(60) << "cut.png";
        QTest::addRow("not a picture") << QByteArray("just some words\n") << "words.jpg";
    }

    void failedLoadKeepsThePreviousScreen()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        PageDriver d;
        QVERIFY(d.start(100, 50, 1));
        // The copy is compared after the failed load, so the old picture has to stay on the screen
        // although the page has given up its path and size.
        const QImage before = d.page.GetScreenImage();
        QCOMPARE(d.child<QLabel>("labelImageSizeSource")->text(), QStringLiteral("100 x 50"));

        QString path = d.dir.filePath(QStringLiteral("absent.png"));
        if (!name.isEmpty()) {
            path = d.dir.filePath(name);
            QFile file(path);
            // The file is closed when this block ends, which writes out its content before the
            // page tries to load it.
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        QVERIFY(!d.page.LoadSourceImage(path));
        QCOMPARE(d.child<QLabel>("labelImageSizeSource")->text(), QStringLiteral("0 x 0"));
        QVERIFY(d.page.GetPicturePath().isEmpty());
        QCOMPARE(d.page.GetScreenImage(), before);
        QCOMPARE(d.page.GetOutputCount(), 1);
        // Without a picture there is nothing to slice: the outputs stay, but
        // nothing is exported from the screen still shown.
        QVERIFY(!d.child<QWidget>("pushButtonSave")->isEnabled());
        QVERIFY(!d.child<QWidget>("pushButtonAddOutput")->isEnabled());
        QTemporaryDir out;
        // Called directly, past the disabled button, so the export itself has to refuse. One
        // output is still there, so the missing picture is the reason.
        const ExportReport report = d.page.ExportOutputImages(out.path());
        QVERIFY(!report.succeeded());
        QVERIFY(report.writtenFiles.isEmpty());
        QVERIFY(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    // One to one keeps the cropped size and centres it: 1000 - 100 - 100 = 800 wide gives x = 960
    // - 400 = 560, and 500 high gives y = 540 - 250 = 290. Full screen stretches to 1920 x 1080
    // whatever the crop. modeFirst swaps the order of the two steps, which must not matter.
    void placement_data()
    {
        QTest::addColumn<QString>("sizeButton");
        QTest::addColumn<QVector<int>>("crop"); // left, top, right, bottom; empty: cropping off
        QTest::addColumn<QSize>("partSize");
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<bool>("modeFirst");
        QTest::addRow("full screen stretches without keeping the ratio")
            << "fullscreenRadioButton" << QVector<int>() << QSize(1920, 1080) << QPoint(0, 0) << false;
        QTest::addRow("one to one, cropped left 100 and right 100, centred")
            << "originalSizeRadioButton" << QVector<int>{100, 0, 100, 0} << QSize(800, 500) << QPoint(560, 290) << false;
        QTest::addRow("one to one follows a later crop")
            << "originalSizeRadioButton" << QVector<int>{100, 50, 100, 0} << QSize(800, 450) << QPoint(560, 315)
            << true;
        QTest::addRow("full screen stretches a cropped picture")
            << "fullscreenRadioButton" << QVector<int>{10, 20, 30, 40} << QSize(1920, 1080) << QPoint(0, 0) << true;
        // Four zeros switch cropping on without cutting anything, unlike the empty vector, which
        // leaves the check box alone.
        QTest::addRow("one to one, odd width centred")
            << "originalSizeRadioButton" << QVector<int>{0, 0, 0, 0} << QSize(1000, 500) << QPoint(460, 290) << false;
        // A right crop of 999 leaves a single column. Half of 1 is cut to 0, so the column stands
        // at x = 960.
        QTest::addRow("one to one, cropped to an odd width")
            << "originalSizeRadioButton" << QVector<int>{0, 0, 999, 0} << QSize(1, 500) << QPoint(960, 290) << false;
    }

    void placement()
    {
        QFETCH(QString, sizeButton);
        QFETCH(QVector<int>, crop);
        QFETCH(QSize, partSize);
        QFETCH(QPoint, pos);
        QFETCH(bool, modeFirst);
        PageDriver d;
        QVERIFY(d.start(1000, 500));
        if (modeFirst)
            d.click(qPrintable(sizeButton));
        QImage cropped = d.picture;
        if (!crop.isEmpty()) {
            d.click("checkBoxCropSource");
            QVERIFY(d.child<QWidget>("frameCropSettings")->isEnabled());
            d.child<QSpinBox>("spinBoxCropLeft")->setValue(crop[0]);
            d.child<QSpinBox>("spinBoxCropTop")->setValue(crop[1]);
            d.child<QSpinBox>("spinBoxCropRight")->setValue(crop[2]);
            d.child<QSpinBox>("spinBoxCropBottom")->setValue(crop[3]);
            // The part left over starts at the left and top crops, and its size is the picture's
            // less both crops in that direction, as copy() takes a width and a height, not a
            // second corner.
            cropped = d.picture.copy(crop[0], crop[1], 1000 - crop[0] - crop[2], 500 - crop[1] - crop[3]);
        }
        if (!modeFirst)
            d.click(qPrintable(sizeButton));
        // The fast transformation picks existing pixels instead of mixing neighbours. The page
        // must scale in the same way, since the comparison allows no difference.
        const QImage part = cropped.scaled(partSize, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        QCOMPARE(d.page.GetScreenImage(), Expected(QSize(1920, 1080), Qt::white, part, pos));
        QCOMPARE(ScreenItem(d)->boundingRect(), QRectF(0, 0, 1920, 1080));
    }

    void cropIsHeldInsideThePicture()
    {
        PageDriver d;
        QVERIFY(d.start(1000, 500));
        QSpinBox* left = d.child<QSpinBox>("spinBoxCropLeft");
        QSpinBox* right = d.child<QSpinBox>("spinBoxCropRight");
        QCOMPARE(left->maximum(), 1000);
        QCOMPARE(d.child<QSpinBox>("spinBoxCropBottom")->maximum(), 500);
        d.click("checkBoxCropSource");
        right->setValue(500);
        // The box itself would accept 600, its maximum being the full 1000. With 500 already cut
        // on the right, just 500 columns are left to cut, so the value is lowered to 500 and
        // nothing of the picture remains.
        left->setValue(600);
        QCOMPARE(left->value(), 500);
        QCOMPARE(d.child<QGraphicsView>("graphicsViewSource")->sceneRect().width(), 0.0);
        // Nothing of the picture is left: the screen shows the background.
        d.click("originalSizeRadioButton");
        QCOMPARE(d.page.GetScreenImage(), Expected(QSize(1920, 1080), Qt::white, QImage(), QPoint()));

        // Unchecking keeps the values but shows the whole picture again.
        d.click("checkBoxCropSource");
        QCOMPARE(left->value(), 500);
        QCOMPARE(d.page.GetScreenImage(), Expected(QSize(1920, 1080), Qt::white, d.picture, QPoint(460, 290)));
    }

    void lockKeepsTheRatio()
    {
        PageDriver d;
        QVERIFY(d.start(1920, 1080));
        // The box being typed in leads only while it has the focus, which
        // only an active window gives; activation may come after exposure.
        QApplication::setActiveWindow(&d.page);
        QVERIFY(QTest::qWaitForWindowActive(&d.page));
        d.click("customSizeRadioButton");
        QSpinBox* width = d.child<QSpinBox>("spinBoxCustomSizeWidth");
        QSpinBox* height = d.child<QSpinBox>("spinBoxCustomSizeHeight");
        QPushButton* locker = d.child<QPushButton>("pushButtonLocker");
        QVERIFY(width->isEnabled() && height->isEnabled() && locker->isEnabled());
        width->setValue(1000);
        // A height of 10 is far from the picture's ratio, so the lock has to act. It keeps the
        // width and sets the height to 1000 * 1080 / 1920 = 562.5, cut to 562.
        height->setValue(10);
        d.click("pushButtonLocker");
        QVERIFY(locker->isChecked());
        QCOMPARE(height->value(), 562);

        // Typing counts only in the box with the focus, which a window has
        // once it is active: under load that can come after it is exposed.
        QVERIFY(QTest::qWaitForWindowActive(&d.page));
        width->setFocus();
        width->selectAll();
        QTest::keyClicks(width, QStringLiteral("1920"));
        QCOMPARE(height->value(), 1080);
        height->setFocus();
        height->selectAll();
        QTest::keyClicks(height, QStringLiteral("562"));
        // Now the height leads: 562 * 1920 / 1080 is a little over 999 and is cut to 999. The
        // fraction lost earlier is not recovered, so the width does not return to 1000.
        QCOMPARE(width->value(), 999);
        QCOMPARE(d.page.GetScreenImage(),
                 Expected(QSize(1920, 1080), Qt::white,
                          d.picture.scaled(999, 562, Qt::IgnoreAspectRatio, Qt::FastTransformation),
                          QPoint(960 - 499, 540 - 281)));

        d.click("pushButtonLocker");
        QVERIFY(!locker->isChecked());
        width->setFocus();
        QTest::keyClicks(width, QStringLiteral("0"));
        // With the lock open, typing into one box leaves the other alone.
        QCOMPARE(height->value(), 562);
        d.click("fullscreenRadioButton");
        QVERIFY(!width->isEnabled() && !locker->isEnabled());
    }

    void customPositionAndBackground()
    {
        PageDriver d;
        QVERIFY(d.exposed());
        QImage picture(200, 100, QImage::Format_ARGB32);
        picture.fill(qRgba(0, 0, 255, 255));
        // One half-transparent pixel in the corner shows later whether the picture's alpha
        // survives on a transparent background.
        picture.setPixel(0, 0, qRgba(0, 255, 0, 128));
        QVERIFY(d.page.LoadSourceImage(d.savePicture(QStringLiteral("blue.png"), picture)));
        d.click("originalSizeRadioButton");
        d.click("customPosRadioButton");
        QVERIFY(d.child<QSpinBox>("spinBoxCustomPosX")->isEnabled());
        d.child<QSpinBox>("spinBoxCustomPosX")->setValue(1800);
        d.child<QSpinBox>("spinBoxCustomPosY")->setValue(1000);
        const QImage colour = d.page.GetScreenImage();
        // The picture's top left corner is at (1800, 1000), so this pixel, one up and one to the
        // left, still shows the background. The next check takes the screen's last pixel; the rest
        // of the picture, 80 columns and 20 rows, is clipped.
        QCOMPARE(colour.pixel(1799, 999), qRgba(255, 255, 255, 255));
        QCOMPARE(colour.pixel(1919, 1079), qRgba(0, 0, 255, 255));
        d.click("radioButtonTransparency");
        QVERIFY(!d.child<QWidget>("toolButtonColor")->isEnabled());
        const QImage transparent = d.page.GetScreenImage();
        QCOMPARE(transparent.pixel(10, 10), qRgba(0, 0, 0, 0));
        QCOMPARE(transparent.pixel(1800, 1000), qRgba(0, 255, 0, 128));
        QCOMPARE(transparent.pixel(1801, 1000), qRgba(0, 0, 255, 255));

        d.click("radioButtonColor");
        QVERIFY(d.child<QWidget>("toolButtonColor")->isEnabled());
        // Switching to transparency and back must not lose the background colour, so the image has
        // to be the same as before.
        QCOMPARE(d.page.GetScreenImage(), colour);
    }

    void secondPictureKeepsTheModes()
    {
        PageDriver d;
        QVERIFY(d.start(100, 50));
        d.click("originalSizeRadioButton");
        d.click("checkBoxCropSource");
        d.child<QSpinBox>("spinBoxCropLeft")->setValue(70);
        // Mirrored, so that its content differs from the plain pattern of that size and not just
        // from the first picture.
        const QImage second = TestSupport::MakePatternImage(40, 20).mirrored(true, false);
        QVERIFY(d.page.LoadSourceImage(d.savePicture(QStringLiteral("second.png"), second)));
        // The crop range follows the new picture and lowers the left crop.
        QCOMPARE(d.child<QSpinBox>("spinBoxCropLeft")->value(), 40);
        d.child<QSpinBox>("spinBoxCropLeft")->setValue(10);
        // With 10 columns cut, 30 x 20 remain, centred at (945, 530). The picture appears unscaled
        // and cropped without the buttons being clicked again, so both modes outlived the load.
        QCOMPARE(d.page.GetScreenImage(), Expected(QSize(1920, 1080), Qt::white, second.copy(10, 0, 30, 20),
                                                   QPoint(960 - 15, 540 - 10)));
        QCOMPARE(d.child<QLabel>("labelImageSizeSource")->text(), QStringLiteral("40 x 20"));
    }

    void largestScreenIsShownReduced()
    {
        PageDriver d;
        // Four flat quarters, stretched over the whole screen.
        QImage quarters(2, 2, QImage::Format_ARGB32);
        quarters.setPixel(0, 0, qRgb(200, 0, 0));
        quarters.setPixel(1, 0, qRgb(0, 200, 0));
        quarters.setPixel(0, 1, qRgb(0, 0, 200));
        quarters.setPixel(1, 1, qRgb(200, 200, 0));
        QVERIFY(d.exposed());
        QVERIFY(d.page.LoadSourceImage(d.savePicture(QStringLiteral("quarters.png"), quarters)));
        d.child<QSpinBox>("spinBoxScreenSizeH")->setValue(32768);
        d.child<QSpinBox>("spinBoxScreenSizeV")->setValue(32768);
        d.click("pushButtonAddOutput");
        QVERIFY(d.child<QLabel>("labelScreenImageWarning")->isHidden());
        // Scene coordinates stay screen pixels; only the picture is reduced.
        CLASS_NV_GRAPHICS_ITEM_SCREEN* screen = ScreenItem(d);
        QCOMPARE(screen->boundingRect(), QRectF(0, 0, 32768, 32768));
        const QSize viewport = d.view()->viewport()->size();
        // At four bytes a pixel, the whole screen would need 4 GiB. The item therefore holds a
        // pixmap no larger than the viewport, while its bounding rectangle keeps the full size.
        QVERIFY(screen->GetPixmap().width() <= viewport.width() && screen->GetPixmap().height() <= viewport.height());
        QVERIFY(!screen->GetPixmap().isNull());
        // The output takes its place by the numbers of the large screen.
        const QRect cascade = CanvasGeometry::CascadeOutputRect(0, 32768, 32768);
        QCOMPARE(d.page.GetOutputRect(0), cascade);
        QCOMPARE(d.itemRect(0), cascade);

        const QImage shown = d.view()->viewport()->grab().toImage();
        // Each quarter is 16384 wide and high, so the centres lie at 8192 and 24576. The red top
        // left quarter is checked separately at (500, 15000), a point clear of the output, whose
        // fill would change the colour.
        const struct
        {
            QPointF at;
            QRgb colour;
        } quarterCentres[] = {{{8192, 24576}, qRgb(0, 0, 200)},
                              {{24576, 8192}, qRgb(0, 200, 0)},
                              {{24576, 24576}, qRgb(200, 200, 0)}};
        for (const auto& quarter : quarterCentres)
            QCOMPARE(QColor(shown.pixel(d.view()->mapFromScene(quarter.at))), QColor(quarter.colour));
        QCOMPARE(QColor(shown.pixel(d.view()->mapFromScene(QPointF(500, 15000)))), QColor(200, 0, 0));
        // The output's translucent dark fill lies over the picture at its
        // place (below the label, which is drawn at its centre).
        const QPoint inside(cascade.center().x(), cascade.top() + cascade.height() * 3 / 4);
        // Dividing by the quarter's size turns a screen position into a pixel of the 2 x 2
        // picture: (24576, 8192) would give (1, 0). The comparison thus keeps working if the
        // output's centre falls into another quarter.
        const QColor quarter(quarters.pixel(inside.x() / 16384, inside.y() / 16384));
        const QColor underOutput(shown.pixel(d.view()->mapFromScene(inside)));
        // The fill leaves 225/255 of each channel, so a red of 200 should be seen as 176 and a
        // zero stays zero. A difference of 2 is allowed for rounding when the colours are blended.
        for (const auto& [seen, plain] : {std::pair<int, int>{underOutput.red(), quarter.red()},
                                         {underOutput.green(), quarter.green()},
                                         {underOutput.blue(), quarter.blue()}})
            QVERIFY2(qAbs(seen - plain * 225 / 255) <= 2, qPrintable(underOutput.name()));
        QVERIFY(d.child<QWidget>("pushButtonSave")->isEnabled());
    }
};

QTEST_MAIN(TestCanvasPicture)
#include "tst_canvaspicture.moc"
