/*
 * Exports of the canvas page's outputs are run into temporary folders, and the files are compared
 * by name and by pixel with what the page's screen shows. A test works the page's own widgets
 * through a driver, then calls SaveOutputImages, which reports in message boxes and opens the
 * folder, or ExportOutputImages, which hands back a report instead. Expected pixels come from the
 * page's screen image, from a screen composed separately, or from the test picture by arithmetic.
 * The URL recorder is shared by the tests and emptied before each one. To stop an export at a
 * known point, a page that holds back its second image is combined with a pool of one thread and a
 * driver for the progress dialog.
 */
#include "canvaspage/CanvasPictures.h"
#include "canvaspage/PageDriver.h"
#include "engine/canvas/CanvasPlacement.h"
#include "support/DialogDriver.h"
#include "support/EngineCanvasComposition.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QMargins>
#include <QProgressDialog>
#include <QSemaphore>
#include <QSlider>
#include <QThreadPool>

#include <atomic>

using CanvasTest::PageDriver;
using CanvasTest::TranslucentPattern;

// Test data columns are stored as QVariant, so the type of the "crop" column has to be known to
// the meta-type system. The declaration must stay outside the unnamed namespace, because it
// specialises a Qt template.
Q_DECLARE_METATYPE(QMargins)

namespace {

// Only regular files are listed, sorted by name. A folder called "x.png" and the manifest are
// therefore left out, which writeFailuresAreReported and the manifest checks depend on.
QStringList WrittenFiles(const QString& i_Folder)
{
    return QDir(i_Folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
}

// QImage's == takes images of different formats as unequal, and an opaque PNG may be read as
// RGB32. Both sides of a comparison are therefore ARGB32. A file that cannot be read gives a null
// image, which then fails the size or pixel check.
QImage ReadBack(const QString& i_Path)
{
    return QImage(i_Path).convertToFormat(QImage::Format_ARGB32);
}

// A configuration that brings outputs whose labels the label field would
// never accept, or a prefix that its field would not.
QJsonObject PageWithOutputs(const QString& i_PicturePath, const QString& i_Prefix, const QStringList& i_Labels)
{
    QJsonArray outputs;
    // Output i is 50 x 40 at (10 * i, 5 * i), so the third lies at (20, 10). They overlap, but
    // stay well inside the 400 x 400 screen, so that a label is the only thing an output can be
    // refused for.
    for (int i = 0; i < i_Labels.size(); ++i)
        outputs.append(QJsonObject{{"ID", i}, {"Label", i_Labels.at(i)}, {"PosX", 10 * i}, {"PosY", 5 * i},
                                   {"Width", 50}, {"Height", 40}, {"Color", "#e31f1d"}});
    // "OutputCount" is the number of labels given, including those the page is expected to drop.
    // The page's own count after reading may thus be smaller.
    return QJsonObject{{"CanvasPage", QJsonObject{{"PicturePath", i_PicturePath},
                                                  {"ScreenH", 400},
                                                  {"ScreenV", 400},
                                                  {"IsFullScreen", true},
                                                  {"IsCentered", true},
                                                  {"IsColorBackground", true},
                                                  {"BackgroundColor", "#ffffff"},
                                                  {"PictureQuality", 100},
                                                  {"OutputFilePrefix", i_Prefix},
                                                  {"OutputCount", i_Labels.size()},
                                                  {"Outputs", outputs}}}};
}

// Types i_Rect into output i_Index's settings widget, origin first so that no
// value is clamped against the place it had.
template <class Driver>
void PlaceOutput(Driver& d, int i_Index, const QRect& i_Rect)
{
    // The boxes come in the order x, y, width, height. The screen size must be set before this is
    // called. Typed at once into an output still 640 wide, x = 1000 would reach to 1640 on a
    // screen of 1280; with the width already 280 it ends exactly at the edge.
    const QList<QSpinBox*> boxes = d.settingsBoxes(i_Index);
    boxes.at(0)->setValue(0);
    boxes.at(1)->setValue(0);
    boxes.at(2)->setValue(i_Rect.width());
    boxes.at(3)->setValue(i_Rect.height());
    boxes.at(0)->setValue(i_Rect.x());
    boxes.at(1)->setValue(i_Rect.y());
}

// Output i's file, as written by an export with the default names.
QImage WrittenOutput(const QString& i_Folder, int i_Index)
{
    // Indices count from 0 and the default labels from 1, so index 0 is "wall_Output 1.png". This
    // holds only while the prefix field is empty and the picture's file is called "wall".
    return ReadBack(QDir(i_Folder).filePath(QStringLiteral("wall_Output %1.png").arg(i_Index + 1)));
}

// A page whose second output image waits until the test lets it go.
class HeldExportPage : public PAGE_CANVAS_OPTION
{
public:
    // Holds no permits at first, so the second image blocks until the test releases one. A test
    // that never releases it would hang in the export.
    mutable QSemaphore released;
    // Atomic because the export counts it up on a pool thread while the test's thread polls it.
    // Both members are mutable because the hook that changes them is const.
    mutable std::atomic<int> started{0};

protected:
    void ExportStarts() const override
    {
        // fetch_add gives the count before the addition: 0 for the first image, 1 for the second,
        // 2 for the third, so just the second waits. The count is already 2 while it waits, which
        // is what the tests look for.
        if (started.fetch_add(1) == 1)
            released.acquire();
    }
};

} // namespace

// Each test builds its own page and its own temporary folder, so tests can be run alone or in
// another order.
class TestCanvasSave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestSupport::IsolateUserSettings();
        RegisterTypeAliases();
    }

    // Runs before every data row, not just every test function. Several tests compare the whole
    // list of opened URLs, so one left over from an earlier row would fail them.
    void init() { m_Urls.urls.clear(); }

    void namesAndPixels_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<int>("quality");
        QTest::addColumn<QStringList>("files");
        QTest::addRow("picture name as prefix") << "" << false << 100
                                                << QStringList{"wall_Output 1.png", "wall_Output 2.png"};
        QTest::addRow("typed prefix, transparent background, quality 50")
            << "Stage" << true << 50 << QStringList{"Stage_Output 1.png", "Stage_Output 2.png"};
    }

    void namesAndPixels()
    {
        QFETCH(QString, prefix);
        QFETCH(bool, transparent);
        QFETCH(int, quality);
        QFETCH(QStringList, files);
        PageDriver d;
        QVERIFY(d.exposed());
        // The name has two dots on purpose: the default prefix is the part before the first dot,
        // "wall", and not "wall.v2".
        QVERIFY(d.loadPicture(1000, 500, QStringLiteral("wall.v2.png")));
        d.click("originalSizeRadioButton");
        if (transparent)
            d.click("radioButtonTransparency");
        // In the first row this sets an empty text, which makes the export fall back on the
        // picture's name.
        d.child<QLineEdit>("lineEditBaseName")->setText(prefix);
        d.child<QSlider>("horizontalSliderQuality")->setValue(quality);
        d.addOutputs(2);
        QTemporaryDir out;

        QVERIFY(d.page.SaveOutputImages(out.path()));
        QCOMPARE(WrittenFiles(out.path()), files);
        // The page's own picture of the whole screen is the reference here. Each file must be
        // exactly the part of it that lies under the output's rectangle.
        const QImage screen = d.page.GetScreenImage();
        for (int i = 0; i < 2; ++i) {
            const QImage written = ReadBack(QDir(out.path()).filePath(files.at(i)));
            QCOMPARE(written.size(), QSize(640, 360));
            // Equality is exact at quality 50 too: PNG is lossless, so the quality may change the
            // size of the file but not its pixels.
            QCOMPARE(written, screen.copy(d.page.GetOutputRect(i)));
        }
        // Output 1 at (340, 60) starts left of the picture (460, 290).
        const QImage first = ReadBack(QDir(out.path()).filePath(files.at(0)));
        // Pixel (0, 0) of the file is screen pixel (340, 60), which the picture does not cover. It
        // shows the background alone: alpha 0 when transparent, 255 when a colour.
        QCOMPARE(qAlpha(first.pixel(0, 0)), transparent ? 0 : 255);
        // File pixel (200, 300) is screen pixel (540, 360), and so picture pixel (80, 70). This
        // ties the result to the source picture and not just to the page's own screen image.
        QCOMPARE(first.pixel(200, 300), d.picture.pixel(340 + 200 - 460, 60 + 300 - 290));
        QCOMPARE(m_Urls.urls, QList<QUrl>{QUrl::fromLocalFile(out.path())});
    }

    void emptyLabelGivesPrefixAndSeparatorOnly()
    {
        PageDriver d;
        QVERIFY(d.start(64, 36));
        d.child<QLineEdit>("lineEditBaseName")->setText(QStringLiteral("Stage"));
        // A name is the prefix, an underscore and the label. With the empty label added here,
        // "Stage" and "_" are all that is left before the ending.
        d.add(QString());
        QTemporaryDir out;
        QVERIFY(d.page.SaveOutputImages(out.path()));
        QCOMPARE(WrittenFiles(out.path()), QStringList{"Stage_.png"});
    }

    void refusedNamesAndClashes_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("outputs");     // made from the configuration
        QTest::addColumn<bool>("exported");   // the export itself refused nothing
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("mentions");
        // Labels are refused as the configuration is read; a prefix, typed or
        // read, by the export.
        QTest::addRow("label leading out of the folder")
            << "Stage" << QStringList{"../../escaped", "B"} << 1 << true << QStringList{"Stage_B.png"}
            << QStringList{"Output \"../../escaped\" was not loaded"};
        // A separator is refused even where the path would stay below the chosen folder.
        QTest::addRow("label with a folder separator")
            << "Stage" << QStringList{"sub/name", "B"} << 1 << true << QStringList{"Stage_B.png"}
            << QStringList{"\"sub/name\""};
        // Both labels are good, so both outputs are loaded; the prefix spoils every name, and the
        // export writes nothing at all.
        QTest::addRow("prefix leading out of the folder")
            << "../escaped" << QStringList{"A", "B"} << 2 << false << QStringList() << QStringList{"\"../escaped\""};
        // "a" and "A" count as the same label, since on a file system that ignores case their
        // files would be one. The output read first is kept and the later one dropped.
        QTest::addRow("two outputs with one label")
            << "Stage" << QStringList{"A", "B", "a"} << 2 << true << QStringList{"Stage_A.png", "Stage_B.png"}
            << QStringList{"Output \"a\" was not loaded: output \"A\""};
    }

    void refusedNamesAndClashes()
    {
        QFETCH(QString, prefix);
        QFETCH(QStringList, labels);
        QFETCH(int, outputs);
        QFETCH(bool, exported);
        QFETCH(QStringList, files);
        QFETCH(QStringList, mentions);
        PageDriver d;
        QVERIFY(d.exposed());
        QTemporaryDir root;
        // Two levels below the temporary root, so that a name that climbs out still lands where
        // the search below finds it: with the prefix "../escaped", a file from a/b would end up in
        // a.
        const QString folder = QDir(root.path()).filePath(QStringLiteral("a/b"));
        QVERIFY(QDir().mkpath(folder));
        // The picture must not lie below root, because every file found there is compared with the
        // expected list.
        const QString picture = d.savePicture(QStringLiteral("wall.png"), TestSupport::MakePatternImage(40, 40));
        // Set up before the configuration is read, since refused labels are reported then and a
        // refused prefix only by the export. Either way exactly one message is expected over both
        // steps.
        TestSupport::MessageBoxCatcher catcher;
        d.page.ReadConfiguration(PageWithOutputs(picture, prefix, labels));
        QCOMPARE(d.page.GetOutputCount(), outputs);
        QCOMPARE(d.page.SaveOutputImages(folder), exported);
        QCOMPARE(catcher.seen().size(), 1);
        QCOMPARE(catcher.seen().first().title, QStringLiteral("NV Slicora"));
        for (const QString& mention : mentions)
            QVERIFY2(catcher.texts().first().contains(mention), qPrintable(catcher.texts().first()));
        QCOMPARE(WrittenFiles(folder), files);
        // Nothing anywhere above the chosen folder.
        QStringList everything;
        for (QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            everything.append(QDir(root.path()).relativeFilePath(it.next()));
        QStringList expected;
        for (const QString& file : files)
            expected.append(QStringLiteral("a/b/") + file);
        // The manifest is expected exactly when images were written; a refused export leaves the
        // folder empty.
        if (!files.isEmpty())
            expected.append(QStringLiteral("a/b/manifest.json"));
        // A directory iterator promises no order, so both lists are sorted before they are
        // compared.
        everything.sort();
        expected.sort();
        QCOMPARE(everything, expected);
        // The folder is opened if something was written, and left alone if nothing was.
        QCOMPARE(m_Urls.urls.isEmpty(), files.isEmpty());
    }

    void writeFailuresAreReported()
    {
        PageDriver d;
        QVERIFY(d.start(64, 36));
        d.child<QLineEdit>("lineEditBaseName")->setText(QStringLiteral("Stage"));
        d.addOutputs(3);
        QTemporaryDir out;
        // A folder in the way of two files: they cannot be written.
        QVERIFY(QDir(out.path()).mkdir(QStringLiteral("Stage_Output 1.png")));
        // A folder under the file's name blocks the write for every user. Taken-away write
        // permissions would not stop a test run as root.
        QVERIFY(QDir(out.path()).mkdir(QStringLiteral("Stage_Output 3.png")));

        TestSupport::MessageBoxCatcher catcher;
        QVERIFY(!d.page.SaveOutputImages(out.path()));
        // Both failures are gathered into one message, and the export goes on past the first to
        // write the second output.
        QCOMPARE(catcher.seen().size(), 1);
        const QString text = catcher.texts().first();
        QVERIFY2(text.contains(QDir::toNativeSeparators(QDir(out.path()).filePath("Stage_Output 1.png"))),
                 qPrintable(text));
        QVERIFY2(text.contains(QDir::toNativeSeparators(QDir(out.path()).filePath("Stage_Output 3.png"))),
                 qPrintable(text));
        // A file that was written must not be listed among the failures.
        QVERIFY(!text.contains(QStringLiteral("Output 2")));
        QCOMPARE(WrittenFiles(out.path()), QStringList{"Stage_Output 2.png"});
        QCOMPARE(ReadBack(QDir(out.path()).filePath("Stage_Output 2.png")),
                 d.page.GetScreenImage().copy(d.page.GetOutputRect(1)));
        // The folder is still opened after a partial failure, unlike after a cancelled export.
        QCOMPARE(m_Urls.urls, QList<QUrl>{QUrl::fromLocalFile(out.path())});
    }

    void filesEqualTheCutOfTheWholeScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("sizeMode"); // full, one or the custom size WxH
        QTest::addColumn<QPoint>("position");  // (-1, -1): centred
        QTest::addColumn<QMargins>("crop");
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<QList<QRect>>("outputs");
        QTest::addRow("stretched over the screen") << QSize(1920, 1080) << "full" << QPoint(-1, -1) << QMargins()
                                                   << false
                                                   << QList<QRect>{{340, 60, 640, 360}, {0, 0, 1920, 1080}};
        // The crop leaves 300 - 13 - 21 = 266 by 200 - 7 - 5 = 188 pixels, centred at (500 - 133,
        // 388 - 94) = (367, 294). The second output ends exactly at the odd edges, 501 + 500 =
        // 1001 and 377 + 400 = 777.
        QTest::addRow("one to one, cropped, odd screen, transparent")
            << QSize(1001, 777) << "one" << QPoint(-1, -1) << QMargins(13, 7, 21, 5) << true
            << QList<QRect>{{0, 0, 500, 400}, {501, 377, 500, 400}};
        // The picture starts off the screen, at (400 - 617, 300 - 493) = (-217, -193), so the
        // outputs show its middle.
        QTest::addRow("custom size larger than the screen, centred")
            << QSize(800, 600) << "1234x987" << QPoint(-1, -1) << QMargins() << false
            << QList<QRect>{{0, 0, 800, 600}, {100, 50, 333, 222}};
        // The picture would reach to (1600, 900) on a screen of 1280 x 720, so its right and lower
        // parts are cut off.
        QTest::addRow("custom position partly beyond the bottom right, transparent")
            << QSize(1280, 720) << "700x500" << QPoint(900, 400) << QMargins(0, 30, 40, 0) << true
            << QList<QRect>{{640, 360, 640, 360}, {1000, 500, 280, 220}};
        // The 300 x 200 picture is scaled down, and from x = 5950 it runs 71 pixels past the right
        // edge.
        QTest::addRow("shrunk picture on a wide screen")
            << QSize(6000, 400) << "121x77" << QPoint(5950, 10) << QMargins() << false
            << QList<QRect>{{0, 0, 6000, 400}, {5900, 0, 100, 100}};
    }

    void filesEqualTheCutOfTheWholeScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, sizeMode);
        QFETCH(QPoint, position);
        QFETCH(QMargins, crop);
        QFETCH(bool, transparent);
        QFETCH(QList<QRect>, outputs);
        PageDriver d;
        QVERIFY(d.exposed());
        // A translucent picture shows whether blending with the background and scaling are done
        // alike in both ways of composing.
        const QString path = d.savePicture(QStringLiteral("wall.png"), TranslucentPattern(300, 200));
        QVERIFY(d.page.LoadSourceImage(path));
        d.child<QSpinBox>("spinBoxScreenSizeH")->setValue(screen.width());
        d.child<QSpinBox>("spinBoxScreenSizeV")->setValue(screen.height());
        if (!crop.isNull()) {
            d.click("checkBoxCropSource");
            d.child<QSpinBox>("spinBoxCropLeft")->setValue(crop.left());
            d.child<QSpinBox>("spinBoxCropTop")->setValue(crop.top());
            d.child<QSpinBox>("spinBoxCropRight")->setValue(crop.right());
            d.child<QSpinBox>("spinBoxCropBottom")->setValue(crop.bottom());
        }
        // The file is read back and cropped here without the page's help, so that a wrong crop in
        // the page is noticed.
        const QImage cropped = QImage(path).copy(QRect(0, 0, 300, 200).marginsRemoved(crop));
        // For "full" the picture takes the screen's size, for "one" that of the cropped picture; a
        // custom size replaces it below.
        QSize size = sizeMode == "full" ? screen : cropped.size();
        if (sizeMode == "one") {
            d.click("originalSizeRadioButton");
        } else if (sizeMode != "full") {
            size = QSize(sizeMode.section('x', 0, 0).toInt(), sizeMode.section('x', 1, 1).toInt());
            d.click("customSizeRadioButton");
            d.child<QSpinBox>("spinBoxCustomSizeWidth")->setValue(size.width());
            d.child<QSpinBox>("spinBoxCustomSizeHeight")->setValue(size.height());
        }
        // Each half is rounded before the subtraction, so 600 high with a picture 987 high gives
        // 300 - 493 = -193. In the stretched case both sizes are equal and the place is (0, 0).
        QPoint at(screen.width() / 2 - size.width() / 2, screen.height() / 2 - size.height() / 2);
        if (position != QPoint(-1, -1)) {
            at = position;
            d.click("customPosRadioButton");
            d.child<QSpinBox>("spinBoxCustomPosX")->setValue(position.x());
            d.child<QSpinBox>("spinBoxCustomPosY")->setValue(position.y());
        }
        if (transparent)
            d.click("radioButtonTransparency");
        d.addOutputs(outputs.size());
        for (int i = 0; i < outputs.size(); ++i)
            PlaceOutput(d, i, outputs.at(i));
        QTemporaryDir out;

        QVERIFY(d.page.SaveOutputImages(out.path()));
        // The whole screen is composed in one piece and then cut, while the export is free to make
        // each output by itself. Any difference at an edge or in the scaling shows up as an
        // unequal pixel.
        const QImage whole = CanvasTest::ComposeScreenImage(cropped, screen, size, at,
                                                                  transparent ? QColor(Qt::transparent) : Qt::white);
        for (int i = 0; i < outputs.size(); ++i) {
            // Checked first, because a rectangle clamped by its spin boxes would otherwise show as
            // a puzzling pixel difference.
            QCOMPARE(d.page.GetOutputRect(i), outputs.at(i));
            QCOMPARE(WrittenOutput(out.path(), i), whole.copy(outputs.at(i)));
        }
    }

    void largestScreenExportsItsCornersAndCentre_data()
    {
        QTest::addColumn<bool>("stretched"); // else one to one, centred, over transparency
        QTest::addRow("picture stretched over the screen") << true;
        QTest::addRow("small picture in the centre") << false;
    }

    void largestScreenExportsItsCornersAndCentre()
    {
        QFETCH(bool, stretched);
        PageDriver d;
        QVERIFY(d.start(64, 36));
        if (!stretched) {
            d.click("originalSizeRadioButton");
            d.click("radioButtonTransparency");
        }
        // 32768 x 32768 pixels of four bytes take 4 GiB.
        d.child<QSpinBox>("spinBoxScreenSizeH")->setValue(32768);
        d.child<QSpinBox>("spinBoxScreenSizeV")->setValue(32768);
        // Too large for one image: the files come from the picture itself.
        QVERIFY(d.page.GetScreenImage().isNull());
        const int side = 32768;
        // The last rectangle starts at (16284, 16334) and is 200 x 100. The unscaled 64 x 36
        // picture at (16352, 16366) lies wholly inside it, with background on all sides; the
        // corners then show background only.
        const QList<QRect> outputs{{0, 0, 640, 360},
                                   {side - 640, 0, 640, 360},
                                   {0, side - 360, 640, 360},
                                   {side - 640, side - 360, 640, 360},
                                   {side / 2 - 100, side / 2 - 50, 200, 100}};
        d.addOutputs(outputs.size());
        for (int i = 0; i < outputs.size(); ++i)
            PlaceOutput(d, i, outputs.at(i));
        QTemporaryDir out;

        // The variant with a report is used so that a failure can print its problems and no
        // message box waits for an answer.
        const ExportReport report = d.page.ExportOutputImages(out.path());
        QVERIFY2(report.problems().isEmpty(), qPrintable(report.problems().join('\n')));
        for (int i = 0; i < outputs.size(); ++i) {
            const QRect rect = outputs.at(i);
            const QImage written = WrittenOutput(out.path(), i);
            QCOMPARE(written.size(), rect.size());
            for (int y = 0; y < rect.height(); ++y) {
                for (int x = 0; x < rect.width(); ++x) {
                    const qint64 sx = rect.x() + x, sy = rect.y() + y;
                    // Zero is fully transparent, the value expected wherever the unscaled picture
                    // does not reach.
                    QRgb expected = 0;
                    // Stretched, one picture column covers 32768 / 64 = 512 screen columns: sx =
                    // 511 gives 1023 * 64 / 65536, rounded down to 0, and sx = 512 gives 1.
                    // Unscaled, screen pixel (16352, 16366) is picture pixel (0, 0).
                    if (stretched) {
                        // The pixel under each screen pixel's centre.
                        expected = d.picture.pixel(int((2 * sx + 1) * 64 / (2 * side)),
                                                   int((2 * sy + 1) * 36 / (2 * side)));
                    } else if (QRect(side / 2 - 32, side / 2 - 18, 64, 36).contains(int(sx), int(sy))) {
                        expected = d.picture.pixel(int(sx) - (side / 2 - 32), int(sy) - (side / 2 - 18));
                    }
                    if (written.pixel(x, y) != expected)
                        QFAIL(qPrintable(QStringLiteral("output %1, pixel (%2, %3)").arg(i).arg(x).arg(y)));
                }
            }
        }
    }

    void cancelledExportSaysWhichFilesWereWritten()
    {
        CanvasTest::BasicPageDriver<HeldExportPage> d;
        QVERIFY(d.start(64, 36, 3));
        QTemporaryDir out;
        const int previous = QThreadPool::globalInstance()->maxThreadCount();
        // With one thread the images are made one after another. Two started then means that the
        // first is done, the second is waiting and the third has not begun.
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        bool clicked = false;
        // The second function says when to act, the first what to do then. It must be in place
        // before the export, because SaveOutputImages returns only once the export has ended.
        TestSupport::DialogDriver<QProgressDialog> cancel(
            [&](QProgressDialog* dialog) {
                if (auto* button = dialog->findChild<QPushButton*>()) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    clicked = true;
                }
                // Released after the click, so that the export finds itself cancelled before it
                // could start the third image. It is released even if no button was found, or the
                // export would never end.
                d.page.released.release();
            },
            [&] { return d.page.started.load() == 2; });
        TestSupport::MessageBoxCatcher catcher;
        const bool complete = d.page.SaveOutputImages(out.path());
        // The pool is shared by the whole program, so its size is put back before the first check;
        // a failing check leaves the function at once.
        QThreadPool::globalInstance()->setMaxThreadCount(previous);

        QVERIFY(clicked);
        QVERIFY(!complete);
        // The image in the making when Cancel came is still written; the
        // third is not started.
        QCOMPARE(WrittenFiles(out.path()), (QStringList{"wall_Output 1.png", "wall_Output 2.png"}));
        // The one message both says that the export was cancelled and names the files already
        // there.
        QCOMPARE(catcher.seen().size(), 1);
        const QString text = catcher.texts().first();
        QVERIFY2(text.contains(QStringLiteral("cancelled")), qPrintable(text));
        for (const char* file : {"wall_Output 1.png", "wall_Output 2.png"})
            QVERIFY2(text.contains(QDir::toNativeSeparators(QDir(out.path()).filePath(QLatin1String(file)))),
                     qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Output 3")));
        // No manifest for an unfinished set, and the folder is not opened.
        QVERIFY(!QFile::exists(out.filePath(QStringLiteral("manifest.json"))));
        QVERIFY(m_Urls.urls.isEmpty());
    }

    // While an export runs behind its dialog, whose event loop goes on, a
    // second one is not started: the page is busy, as the covering page is.
    void noSecondExportWhileOneRuns()
    {
        CanvasTest::BasicPageDriver<HeldExportPage> d;
        QVERIFY(d.start(64, 36, 3));
        QTemporaryDir out;
        QTemporaryDir second;
        const int previous = QThreadPool::globalInstance()->maxThreadCount();
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        // Starts as true so that the test fails if the dialog never came and the second export was
        // never tried.
        bool secondStarted = true;
        TestSupport::DialogDriver<QProgressDialog> during(
            [&](QProgressDialog*) {
                // Called from within the first export, by way of the dialog's event loop. The
                // second image is still held, so the first export is certain to be running.
                secondStarted = d.page.SaveOutputImages(second.path());
                d.page.released.release();
            },
            [&] { return d.page.started.load() == 2; });
        TestSupport::MessageBoxCatcher catcher;
        const bool complete = d.page.SaveOutputImages(out.path());
        QThreadPool::globalInstance()->setMaxThreadCount(previous);

        QVERIFY(complete);
        QVERIFY(!secondStarted);
        QCOMPARE(WrittenFiles(out.path()).size(), 3);
        QVERIFY(WrittenFiles(second.path()).isEmpty());
        // The second call is turned down silently: it returns false and shows no message.
        QCOMPARE(catcher.seen().size(), 0);
    }

    void exportWithoutDialogs()
    {
        PageDriver d;
        QVERIFY(d.start(64, 36, 1));
        QTemporaryDir out;
        const ExportReport report = d.page.ExportOutputImages(out.path());
        QVERIFY(report.problems().isEmpty());
        // The report gives full paths, with the same names that SaveOutputImages writes.
        QCOMPARE(report.writtenFiles, QStringList{QStringLiteral("%1/wall_Output 1.png").arg(out.path())});
        QVERIFY(m_Urls.urls.isEmpty());
    }

private:
    // Records the "file" URLs that the page opens. It belongs to the test object and so stays in
    // place through all tests.
    TestSupport::UrlRecorder m_Urls{{QStringLiteral("file")}};
};

// The page is made of widgets, so the tests need the application object that this macro creates.
// The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestCanvasSave)
#include "tst_canvassave.moc"
