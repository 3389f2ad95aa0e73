// Pictures as cameras and editors write them, through both pages of the
// window: what the user sees and what the export writes, the memory a page
// holds, and loading in the background while the window goes on.
#include "covering/CoveringFixture.h"
#include "pages/canvas/PageCanvasOption.h"
#include "pages/covering/PageCoveringOption.h"
#include "shell/MainWindow.h"
#include "support/DialogDriver.h"
#include "support/HostilePictures.h"
#include "support/HeldLoadCancel.h"
#include "support/OpenGate.h"
#include "support/TestPictures.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using CoveringFixture::Control;

// Runs the same picture scenarios against the covering page and the canvas page of one MainWindow,
// with Page saying which. Data rows carry the Page value, and helpers such as LoadPicture,
// SizeLabel and Export turn it into calls on the page widget, which they find in the window by its
// type. A picture reaches a page through a configuration file built by SetUp and
// SaveConfiguration, through a direct load or through the load button. Results are read back from
// labels, spin boxes, caught message boxes and exported files. The tests that hold a load back
// need their OpenGate in place before the load starts, and are skipped where the gate cannot
// become active.
enum class Page { Covering, Canvas };

// A set-up of one output of i_Output (the canvas screen is at least 400 x
// 400) showing the picture in i_Mode ("Fullscreen", "OriginalSize" or
// "CustomSize", then 50 x 40 at 3, 4), over a transparent background when
// asked; both pages' members.
QJsonObject SetUp(const QString& i_Picture, const QString& i_Mode, const QSize& i_Output, bool i_Transparent)
{
    // Only "CustomSize" also switches to the custom position; the other modes are centred. The
    // size and position members are written in each case, but no flag selects them.
    const bool custom = i_Mode == QLatin1String("CustomSize");
    // The covering page's members sit at the root, with numbers and flags as strings. The flag's
    // key is put together from the mode, so "OriginalSize" gives "IsOriginalSize" and i_Mode has
    // to match the member's spelling exactly.
    QJsonObject covering{{"PicturePath", i_Picture},
                         {"ScreenW", "1"},
                         {"ScreenH", "1"},
                         {"OutputW", QString::number(i_Output.width())},
                         {"OutputH", QString::number(i_Output.height())},
                         {"Is" + i_Mode, "1"},
                         {custom ? "IsCustomPosition" : "IsCentered", "1"},
                         {"CustomSizeWidth", "50"},
                         {"CustomSizeHeight", "40"},
                         {"CustomPosWidth", "3"},
                         {"CustomPosHeight", "4"},
                         {i_Transparent ? "IsTransparentBackground" : "IsColorBackground", "1"},
                         {"BackgroundColor", "#204060"},
                         {"OutputFilePrefix", "out"},
                         {"PictureQuality", "100"}};
    // The single output starts at the origin and fills the canvas screen. Its label "A" comes back
    // in the name of the exported file, out_A.png.
    const QJsonObject output{{"ID", 0},         {"Label", "A"},
                             {"PosX", 0},       {"PosY", 0},
                             {"Width", i_Output.width()}, {"Height", i_Output.height()},
                             {"Color", "#e31f1d"}};
    // Here numbers and flags are real JSON numbers and booleans. ScreenH takes the width and
    // ScreenV the height, whereas OutputH in the root object takes the height.
    const QJsonObject canvas{{"PicturePath", i_Picture},
                             {"ScreenH", i_Output.width()},
                             {"ScreenV", i_Output.height()},
                             {"Is" + i_Mode, true},
                             {custom ? "IsCustomPosition" : "IsCentered", true},
                             {"CustomSizeWidth", 50},
                             {"CustomSizeHeight", 40},
                             {"CustomPosWidth", 3},
                             {"CustomPosHeight", 4},
                             {i_Transparent ? "IsTransparentBackground" : "IsColorBackground", true},
                             {"BackgroundColor", "#204060"},
                             {"OutputFilePrefix", "out"},
                             {"PictureQuality", 100},
                             {"OutputCount", 1},
                             {"Outputs", QJsonArray{output}}};
    // Each page has its own "PicturePath", one at the root and one in here, so a test can remove
    // either one to have a single page load a picture.
    covering.insert("CanvasPage", canvas);
    return covering;
}

// The file is removed together with i_Dir, so the directory has to outlive the loading of the
// configuration.
QString SaveConfiguration(const QTemporaryDir& i_Dir, const QJsonObject& i_Root)
{
    const QString path = i_Dir.filePath(QStringLiteral("setup.dat"));
    HostilePictures::WriteFile(path, QJsonDocument(i_Root).toJson());
    return path;
}

// Exports i_Page's outputs into i_Folder as the batch tool does.
bool Export(MainWindow& i_Window, Page i_Page, const QString& i_Folder)
{
    // mkpath creates missing parents too and succeeds when the folder already exists.
    if (!QDir().mkpath(i_Folder))
        return false;
    // The covering page's result is refreshed before its export; the canvas page is exported as it
    // stands.
    if (i_Page == Page::Covering) {
        auto* covering = i_Window.findChild<PAGE_COVERING_OPTION*>();
        covering->RefreshResult();
        return covering->ExportOutputImages(i_Folder).succeeded();
    }
    return i_Window.findChild<PAGE_CANVAS_OPTION*>()->ExportOutputImages(i_Folder).succeeded();
}

// Gives the label's whole text. For a sequence that includes the frame count, as in "64 x 48, 2
// frames", so comparing it also tells a sequence from a still picture.
QString SizeLabel(MainWindow& i_Window, Page i_Page)
{
    if (i_Page == Page::Covering)
        return Control<QLabel>(i_Window.findChild<PAGE_COVERING_OPTION*>(), "labelImageSize")->text();
    return Control<QLabel>(i_Window.findChild<PAGE_CANVAS_OPTION*>(), "labelImageSizeSource")->text();
}

// Loads directly, without the file dialog that the load button opens. The result is the page's
// own: a cancelled load gives false.
bool LoadPicture(MainWindow& i_Window, Page i_Page, const QString& i_Path)
{
    if (i_Page == Page::Covering)
        return i_Window.findChild<PAGE_COVERING_OPTION*>()->loadImage(i_Path);
    return i_Window.findChild<PAGE_CANVAS_OPTION*>()->LoadSourceImage(i_Path);
}

// A plain QWidget is enough to look up the controls that have the same name on both pages, such as
// spinBoxCropLeft.
QWidget* PageWidget(MainWindow& i_Window, Page i_Page)
{
    if (i_Page == Page::Covering)
        return i_Window.findChild<PAGE_COVERING_OPTION*>();
    return i_Window.findChild<PAGE_CANVAS_OPTION*>();
}

// Counts the paint events a widget receives while a condition holds.
class PaintCounter : public QObject
{
public:
    // i_While is evaluated anew at each paint event, so whatever it refers to has to outlive the
    // counter.
    PaintCounter(QWidget* i_Widget, std::function<bool()> i_While)
        : m_While(std::move(i_While))
    {
        // Only events sent to this widget itself are seen, not those of its children. Qt drops the
        // filter when the counter is destroyed.
        i_Widget->installEventFilter(this);
    }
    int count = 0;

protected:
    // Returning false passes the event on, so the widget still paints. The event type is tested
    // first, so the condition is asked only for paint events.
    bool eventFilter(QObject*, QEvent* i_Event) override
    {
        if (i_Event->type() == QEvent::Paint && m_While())
            ++count;
        return false;
    }

private:
    std::function<bool()> m_While;
};

// The picture named "picture.png", and an earlier one of 300 x 200 loaded
// into the page before it.
struct Pictures
{
    // Must stay the first member: the initialisers below use the directory, and it is deleted only
    // after they are gone.
    QTemporaryDir dir;
    // Written to disk as soon as the struct is made. Its 300 x 200 differs from the size of each
    // picture that the tests load after it, so a stale label or crop limit shows.
    QString earlier = TestSupport::SaveImage(dir.path(), QStringLiteral("earlier.png"),
                                             TestSupport::MakePatternImage(300, 200));
    // Only a name at first; no file exists here until the test writes one.
    QString path = dir.filePath(QStringLiteral("picture.png"));
};

} // namespace

// Lets QFETCH and addColumn carry a Page. The macro specialises a Qt template, so it has to stand
// outside any namespace, after the enum.
Q_DECLARE_METATYPE(Page)

class TestPicturePages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once, before the first test function.
    void initTestCase()
    {
        TestSupport::PrepareMainWindowTests();
    }

    // A phone's motion photo (a video after the JPEG) and a portrait photo
    // stored sideways load as a viewer shows them, replacing the picture
    // loaded before; the size, the crop limits, the placement at 1:1 and
    // the manifest follow.
    void photosAsAViewerShowsThem_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QSize>("size");
        // The sides differ so that a picture left unturned cannot pass for a turned one.
        const QByteArray landscape = TestPictures::Jpeg(TestPictures::Quadrants(64, 32));
        // The remainder of a division by 255 lies between 0 and 254, so the filler never contains
        // the byte 0xFF that starts a JPEG marker. The first bytes are 11, 48 and 85.
        QByteArray video(100 * 1024, '\0');
        for (int i = 0; i < video.size(); ++i)
            video[i] = char((i * 37 + 11) % 255);
        for (Page page : {Page::Covering, Page::Canvas}) {
            const char* name = page == Page::Covering ? "covering" : "canvas";
            // The JPEG is complete before the appended bytes, so the expected size remains that of
            // the JPEG alone.
            QTest::addRow("%s, motion photo", name) << page << landscape + video << QSize(64, 32);
            // EXIF orientation 6 asks a viewer to turn the stored picture by a quarter, so 64 x 32
            // is shown as 32 x 64.
            QTest::addRow("%s, portrait stored sideways", name)
                << page << TestPictures::WithExifOrientation(landscape, 6) << QSize(32, 64);
        }
    }
    void photosAsAViewerShowsThem()
    {
        QFETCH(Page, page);
        QFETCH(QByteArray, content);
        QFETCH(QSize, size);
        Pictures pictures;
        QVERIFY(HostilePictures::WriteFile(pictures.path, content));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The page first holds a 300 x 200 picture, so a value that the next load fails to replace
        // is noticed below.
        QVERIFY(LoadPicture(window, page, pictures.earlier));

        TestSupport::MessageBoxCatcher boxes;
        // SetUp names the picture for both pages, so this one call loads it into each of them,
        // whichever page the row checks.
        QVERIFY(window.LoadConfigurationFile(
            SaveConfiguration(pictures.dir, SetUp(pictures.path, "OriginalSize", QSize(100, 100), false))));
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(SizeLabel(window, page), QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()));
        QWidget* widget = PageWidget(window, page);
        // The crop limits have to follow the picture as shown, after turning: 32 and 64 for the
        // portrait photo, not 64 and 32.
        QCOMPARE(Control<QSpinBox>(widget, "spinBoxCropLeft")->maximum(), size.width());
        QCOMPARE(Control<QSpinBox>(widget, "spinBoxCropTop")->maximum(), size.height());
        if (page == Page::Canvas)
            QCOMPARE(window.findChild<PAGE_CANVAS_OPTION*>()->GetScreenLayout().pictureSize, size);

        const QString folder = pictures.dir.filePath(QStringLiteral("out"));
        QVERIFY(Export(window, page, folder));
        QFile manifest(folder + QStringLiteral("/manifest.json"));
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        // A missing or unreadable "picture" member yields an empty object and a size of 0 x 0,
        // which fails the comparison below instead of crashing.
        const QJsonObject picture = QJsonDocument::fromJson(manifest.readAll()).object().value("picture").toObject();
        QCOMPARE(QSize(picture.value("width").toInt(), picture.value("height").toInt()), size);
    }

    // The load buttons offer the kinds of picture that image editors save as
    // well, which load as the others do.
    void editorsPicturesThroughTheLoadButtons_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        // One pattern serves all three formats, so the same "64 x 48" is expected whatever the
        // encoding.
        const QImage picture = TestSupport::MakePatternImage(64, 48);
        for (Page page : {Page::Covering, Page::Canvas}) {
            const char* pageName = page == Page::Covering ? "covering" : "canvas";
            QTest::addRow("%s, tiff", pageName) << page << "photo.tif" << TestPictures::Tiff({picture});
            QTest::addRow("%s, tga", pageName) << page << "photo.tga" << TestPictures::Tga(picture);
            QTest::addRow("%s, webp", pageName) << page << "photo.webp" << HostilePictures::Encoded(picture, "WEBP");
        }
    }
    void editorsPicturesThroughTheLoadButtons()
    {
        QFETCH(Page, page);
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(HostilePictures::WriteFile(path, content));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QStringList offered;
        TestSupport::MessageBoxCatcher boxes;
        {
            // The driver has to exist before the click, because the dialog is served while the
            // click is still being handled; the count is compared right after it.
            TestSupport::DialogDriver<QFileDialog> pick([&](QFileDialog* i_Dialog) {
                // Copied out while the dialog is open, so that the comparison can be made once it
                // is gone.
                offered = i_Dialog->nameFilters();
                TestSupport::PickFile(i_Dialog, path);
            });
            const char* button = page == Page::Covering ? "pushButtonLoadImg" : "pushButtonLoadSource";
            QTest::mouseClick(Control<QPushButton>(PageWidget(window, page), button), Qt::LeftButton);
            QCOMPARE(pick.count(), 1);
        }
        // Compares the whole list, so an added second filter, or patterns in another order, would
        // fail as well.
        QCOMPARE(offered, QStringList{QStringLiteral("Images (*.png *.xpm *.jpg *.bmp *.jpeg *.pbm *.pgm *.ppm *.xbm "
                                                     "*.tif *.tiff *.webp *.tga)")});
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(SizeLabel(window, page), QStringLiteral("64 x 48"));
    }

    // Fully transparent pixels of the picture are written as 0, 0, 0, 0
    // over a transparent background, whatever colour they hid; the others
    // are as before.
    void hiddenColoursAreNotWritten_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addColumn<QString>("mode");
        for (Page page : {Page::Covering, Page::Canvas}) {
            // Qt Test turns a C string streamed into a row into a QString, which matches the
            // column's type.
            for (const char* mode : {"OriginalSize", "Fullscreen", "CustomSize"})
                QTest::addRow("%s, %s", page == Page::Covering ? "covering" : "canvas", mode) << page << mode;
        }
    }
    void hiddenColoursAreNotWritten()
    {
        QFETCH(Page, page);
        QFETCH(QString, mode);
        Pictures pictures;
        // Every third pixel is fully transparent red, every third half
        // transparent green.
        QImage picture(40, 30, QImage::Format_ARGB32);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                // Along the first row the kinds are 0, 1, 2: hidden red, half transparent green,
                // then the opaque pixel (12, 0, 90) at (2, 0), which is compared at the end. The
                // factors keep the channels in range: at most 39 * 6 = 234 and 29 * 8 = 232.
                const int kind = (x + y) % 3;
                picture.setPixel(x, y, kind == 0 ? qRgba(255, 0, 0, 0) : kind == 1 ? qRgba(10, 200, 30, 128)
                                                                                    : qRgba(x * 6, y * 8, 90, 255));
            }
        }
        QVERIFY(picture.save(pictures.path));
        // Makes sure that the file really keeps the hidden red. If saving had already cleared it,
        // the export check would pass without proving anything.
        QCOMPARE(QImage(pictures.path).convertToFormat(QImage::Format_ARGB32).pixel(0, 0), qRgba(255, 0, 0, 0));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TestSupport::MessageBoxCatcher boxes;
        QVERIFY(window.LoadConfigurationFile(
            SaveConfiguration(pictures.dir, SetUp(pictures.path, mode, QSize(400, 400), true))));
        const QString folder = pictures.dir.filePath(QStringLiteral("out"));
        QVERIFY(Export(window, page, folder));
        QCOMPARE(boxes.texts(), QStringList());

        // The covering page names its files by position, the canvas page by the output's label.
        const QString name = page == Page::Covering ? QStringLiteral("out_0_0.png") : QStringLiteral("out_A.png");
        const QImage output = QImage(folder + QLatin1Char('/') + name).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(output.size(), QSize(400, 400));
        // Counted so that the check in the loop cannot pass for lack of transparent pixels. Of the
        // 160000 output pixels the picture covers 40 * 30 = 1200 at 1:1 and 50 * 40 = 2000 at the
        // custom size, so far more than 10000 must remain background.
        int transparent = 0;
        for (int y = 0; y < output.height(); ++y) {
            for (int x = 0; x < output.width(); ++x) {
                const QRgb pixel = output.pixel(x, y);
                if (qAlpha(pixel) == 0) {
                    // Compares all four channels: a pixel with alpha 0 that still carried red
                    // would differ from 0.
                    QCOMPARE(pixel, QRgb(0));
                    ++transparent;
                }
            }
        }
        // Stretched over the whole output, the picture leaves hardly a pixel
        // fully transparent; elsewhere the background is.
        QVERIFY(transparent > (mode == QLatin1String("Fullscreen") ? 0 : 10000));
        // At 1:1 the picture is centred at (180, 185); opaque pixels are
        // copied.
        if (mode == QLatin1String("OriginalSize"))
            QCOMPARE(output.pixel(182, 185), picture.pixel(2, 0));
    }

    // A page holds the picture once: the covering page's cropped part shares
    // its pixels, the canvas page's source view shows a reduced pixmap.
    void onePictureCopy()
    {
        // The picture is wider than the 2048 pixels allowed for the source view's pixmap, but only
        // 40 high, which keeps the test light.
        Pictures pictures;
        TestSupport::SaveImage(pictures.dir.path(), QStringLiteral("picture.png"),
                               TestSupport::MakePatternImage(5000, 40));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* covering = window.findChild<PAGE_COVERING_OPTION*>();
        QVERIFY(covering->loadImage(pictures.path));
        // The address is taken before cropping; constBits does not detach, so reading it makes no
        // copy of its own.
        const uchar* pixels = covering->WorkingImage().constBits();
        const int lineBytes = covering->WorkingImage().bytesPerLine();
        // By default the click would go to the middle of the widget, which in a wide check box can
        // lie outside the part that reacts. A point near the left edge hits the box itself.
        QTest::mouseClick(Control<QCheckBox>(covering, "checkBoxCropSource"), Qt::LeftButton, Qt::NoModifier,
                          QPoint(8, 8));
        Control<QSpinBox>(covering, "spinBoxCropLeft")->setValue(100);
        Control<QSpinBox>(covering, "spinBoxCropTop")->setValue(3);
        // Cropping 100 from the left and 3 from the top leaves 5000 - 100 = 4900 by 40 - 3 = 37.
        QCOMPARE(covering->WorkingImage().size(), QSize(4900, 37));
        // The cropped image has to start inside the original buffer: 3 lines down and 100 pixels
        // of 4 bytes in. With lines of 20000 bytes that is 60400 bytes on. A deep copy would have
        // another address.
        QCOMPARE(covering->WorkingImage().constBits(), pixels + 3 * lineBytes + 100 * 4);

        auto* canvas = window.findChild<PAGE_CANVAS_OPTION*>();
        QVERIFY(canvas->LoadSourceImage(pictures.path));
        auto* view = Control<QGraphicsView>(canvas, "graphicsViewSource");
        QGraphicsPixmapItem* item = nullptr;
        // Keeps the first pixmap item found; the cast gives null for items of other kinds.
        for (QGraphicsItem* candidate : view->scene()->items())
            item = item ? item : dynamic_cast<QGraphicsPixmapItem*>(candidate);
        QVERIFY(item);
        // The pixmap is reduced, yet the next check wants the item to span 5000 x 40 in the scene,
        // so scene coordinates still equal picture pixels.
        QVERIFY2(item->pixmap().width() <= 2048, qPrintable(QString::number(item->pixmap().width())));
        QCOMPARE(item->sceneBoundingRect().size(), QSizeF(5000, 40));
    }

    // The load runs while the window goes on: it repaints while the
    // picture's file is held back at its opening.
    void windowRepaintsWhileLoading_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addRow("covering") << Page::Covering;
        QTest::addRow("canvas") << Page::Canvas;
    }
    void windowRepaintsWhileLoading()
    {
        QFETCH(Page, page);
        Pictures pictures;
        // The file has to exist before the gate is set on it.
        TestSupport::SaveImage(pictures.dir.path(), QStringLiteral("picture.png"),
                               TestSupport::MakePatternImage(640, 480));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Set before the load, which would otherwise open the file unhindered. Without an active
        // gate nothing holds the load back and the test could prove nothing, so it is skipped.
        OpenGate gate(pictures.path);
        if (!gate.isActive())
            QSKIP("this file system holds no leases");

        // Paints from showing the window are not counted, only those that arrive while the load
        // waits at the gate.
        PaintCounter paints(&window, [&gate] { return gate.isWaitedFor(); });
        int ticks = 0;
        QTimer poll;
        // An interval of 0 fires on each turn of the event loop. LoadPicture is called from this
        // same thread, so the timer can only fire if the load keeps events running.
        poll.setInterval(0);
        connect(&poll, &QTimer::timeout, [&] {
            ++ticks;
            if (!gate.isWaitedFor())
                return;
            // Asks for a repaint until one has been counted, and only then lets the load go on.
            // Releasing the gate first could end the load before any paint, and never releasing it
            // would leave the load waiting. Repeated update() calls are merged by Qt.
            if (paints.count == 0)
                window.update();
            else
                gate.release();
        });
        poll.start();
        QVERIFY(LoadPicture(window, page, pictures.path));
        poll.stop();
        QVERIFY(paints.count > 0);
        // One tick sees the load waiting and asks for the paint, and a later one releases the
        // gate, so at least two are needed.
        QVERIFY(ticks > 1);
        QCOMPARE(SizeLabel(window, page), QStringLiteral("640 x 480"));
    }

    // Cancel in the progress dialog leaves the page as it was, silently:
    // the earlier picture, its size, its crop limits, the canvas outputs.
    void cancelLeavesThePageAsItWas_data()
    {
        QTest::addColumn<Page>("page");
        // Tells whether the picture comes with a configuration file or by a direct call of the
        // page's load function, which stands in for the button here.
        QTest::addColumn<bool>("throughConfiguration");
        QTest::addRow("covering, load button") << Page::Covering << false;
        QTest::addRow("canvas, load button") << Page::Canvas << false;
        QTest::addRow("covering, configuration") << Page::Covering << true;
        QTest::addRow("canvas, configuration") << Page::Canvas << true;
    }
    void cancelLeavesThePageAsItWas()
    {
        QFETCH(Page, page);
        QFETCH(bool, throughConfiguration);
        Pictures pictures;
        TestSupport::SaveImage(pictures.dir.path(), QStringLiteral("picture.png"),
                               TestSupport::MakePatternImage(640, 480));
        // Only this page's load is held back: the other page keeps its
        // picture, so the window loads nothing else.
        QJsonObject setUp = SetUp(pictures.path, "OriginalSize", QSize(100, 100), false);
        if (page == Page::Covering) {
            // toObject returns a copy, so the changed page has to be inserted again to take
            // effect.
            QJsonObject canvasPage = setUp.value("CanvasPage").toObject();
            canvasPage.remove("PicturePath");
            setUp.insert("CanvasPage", canvasPage);
        } else {
            // Removes the covering page's picture only; the canvas page's own path stays in
            // "CanvasPage".
            setUp.remove("PicturePath");
        }
        const QString configuration = SaveConfiguration(pictures.dir, setUp);
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(LoadPicture(window, page, pictures.earlier));
        auto* canvas = window.findChild<PAGE_CANVAS_OPTION*>();
        // Gives the canvas page an output to lose, so that the count of 1 at the end means
        // something.
        if (page == Page::Canvas)
            QTest::mouseClick(Control<QPushButton>(canvas, "pushButtonAddOutput"), Qt::LeftButton);
        // Set only after the earlier picture is in place, so just the load under test is held.
        OpenGate gate(pictures.path);
        if (!gate.isActive())
            QSKIP("this file system holds no leases");

        // The dialog appears once the load has lasted; the load waits for
        // the gate until then.
        TestSupport::HeldLoadCancel cancel(gate);
        TestSupport::MessageBoxCatcher boxes;
        // The two ways report a cancelled picture differently: the configuration still counts as
        // loaded, while the page's own load returns false.
        if (throughConfiguration)
            QVERIFY(window.LoadConfigurationFile(configuration));
        else
            QVERIFY(!LoadPicture(window, page, pictures.path));
        cancel.stop();
        // Without this check, a load that ended for another reason could look like a cancelled
        // one.
        QVERIFY(cancel.cancelled());
        QCOMPARE(boxes.texts(), QStringList());
        QCOMPARE(SizeLabel(window, page), QStringLiteral("300 x 200"));
        QWidget* widget = PageWidget(window, page);
        QCOMPARE(Control<QSpinBox>(widget, "spinBoxCropLeft")->maximum(), 300);
        if (page == Page::Covering) {
            // The working image itself must still be the earlier one, not only the label that
            // describes it.
            QCOMPARE(window.findChild<PAGE_COVERING_OPTION*>()->WorkingImage().size(), QSize(300, 200));
        } else {
            QCOMPARE(canvas->GetPicturePath(), pictures.earlier);
            QCOMPARE(canvas->GetOutputCount(), 1);
        }
    }
    // "Load image sequence..." tells why a folder gives no sequence and
    // leaves the page as it was; a first frame that does not load is told
    // as a picture's load is. A picture loaded afterwards ends the sequence:
    // the export writes that picture's files again.
    void sequencesRefusedAndEnded_data()
    {
        QTest::addColumn<Page>("page");
        QTest::newRow("covering") << Page::Covering;
        QTest::newRow("canvas") << Page::Canvas;
    }

    void sequencesRefusedAndEnded()
    {
        QFETCH(Page, page);
        Pictures pictures;
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Starts from a still picture with its outputs set up, so the later exports have something
        // to write and a refusal has something to leave alone.
        QVERIFY(window.LoadConfigurationFile(
            SaveConfiguration(pictures.dir, SetUp(pictures.earlier, "OriginalSize", QSize(100, 100), false))));
        // Both pages take the source as a path and return whether the sequence was opened; here
        // the source is a folder each time.
        const auto open = [&](const QString& i_Source) {
            if (page == Page::Covering)
                return window.findChild<PAGE_COVERING_OPTION*>()->OpenSequence(i_Source);
            return window.findChild<PAGE_CANVAS_OPTION*>()->OpenSequence(i_Source);
        };
        const QString empty = pictures.dir.filePath(QStringLiteral("empty"));
        QVERIFY(QDir().mkpath(empty));
        {
            // Each attempt has a catcher in its own block, so the messages of one are not counted
            // with the next.
            TestSupport::MessageBoxCatcher boxes;
            QVERIFY(!open(empty));
            QCOMPARE(boxes.texts(), QStringList{QStringLiteral("The folder %1 holds no numbered pictures (such as "
                                                               "shot_00001.png).")
                                                    .arg(QDir::toNativeSeparators(empty))});
            QCOMPARE(SizeLabel(window, page), QStringLiteral("300 x 200"));
        }
        const QString damaged = pictures.dir.filePath(QStringLiteral("damaged"));
        QVERIFY(QDir().mkpath(damaged));
        // The name is numbered like a frame, so the folder passes as a sequence and the failure
        // comes only when the first frame is read.
        QVERIFY(HostilePictures::WriteFile(QDir(damaged).filePath(QStringLiteral("f_1.png")), "not a picture"));
        {
            TestSupport::MessageBoxCatcher boxes;
            QVERIFY(!open(damaged));
            // Exactly one message: the failed frame must not be reported a second time as a
            // refused folder.
            QCOMPARE(boxes.seen().size(), 1);
            QCOMPARE(boxes.seen().first().icon, QMessageBox::Warning);
            QVERIFY2(boxes.texts().first().startsWith(QStringLiteral("Error while loading image file in")),
                     qPrintable(boxes.texts().first()));
        }

        const QString frames = pictures.dir.filePath(QStringLiteral("frames"));
        QVERIFY(QDir().mkpath(frames));
        for (int number : {1, 2})
            TestSupport::SaveImage(frames, QStringLiteral("f_%1.png").arg(number), TestSupport::MakePatternImage(64, 48));
        QVERIFY(open(frames));
        QCOMPARE(SizeLabel(window, page), QStringLiteral("64 x 48, 2 frames"));
        // Each export gets a fresh folder, so the counts below include nothing from an earlier
        // one.
        const QString sequenceOut = pictures.dir.filePath(QStringLiteral("sequence"));
        QVERIFY(Export(window, page, sequenceOut));
        // With a sequence, the single output gives one subfolder instead of a picture file next to
        // the manifest.
        QCOMPARE(QDir(sequenceOut).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

        QVERIFY(LoadPicture(window, page, pictures.earlier));
        QCOMPARE(SizeLabel(window, page), QStringLiteral("300 x 200"));
        const QString stillOut = pictures.dir.filePath(QStringLiteral("still"));
        QVERIFY(Export(window, page, stillOut));
        QVERIFY(QDir(stillOut).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
        // The two files are the one output's picture and manifest.json.
        QCOMPARE(QDir(stillOut).entryList(QDir::Files).size(), 2);

        // Undone, the picture load gives the sequence back, its frames too.
        const auto undo = [&](bool i_Redo) {
            if (page == Page::Covering) {
                auto* covering = window.findChild<PAGE_COVERING_OPTION*>();
                i_Redo ? covering->Redo() : covering->Undo();
            } else {
                auto* canvas = window.findChild<PAGE_CANVAS_OPTION*>();
                i_Redo ? canvas->Redo() : canvas->Undo();
            }
        };
        undo(false);
        QCOMPARE(SizeLabel(window, page), QStringLiteral("64 x 48, 2 frames"));
        const QString undoneOut = pictures.dir.filePath(QStringLiteral("undone"));
        // Exporting again shows that the undo restored the sequence itself and not just the
        // label's text.
        QVERIFY(Export(window, page, undoneOut));
        QCOMPARE(QDir(undoneOut).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
        // Redo brings the still picture back, so neither the undo nor the export in between may
        // have dropped that step.
        undo(true);
        QCOMPARE(SizeLabel(window, page), QStringLiteral("300 x 200"));
    }
};

// Supplies main with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPicturePages)
#include "tst_picturepages.moc"
