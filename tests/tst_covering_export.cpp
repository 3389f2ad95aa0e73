// Export: the PNG files, their names, their pixels and the failures.
#include "covering/CoveringFixture.h"

#include "engine/export/Manifest.h"
#include "engine/platform/UsableProcessors.h"
#include "support/DialogDriver.h"
#include "support/EngineCoveringReference.h"
#include "support/ImageDifference.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QThreadPool>

#include <QSemaphore>
#include <QSpinBox>

#include <atomic>

using CoveringFixture::Page;

namespace {

// Drives the covering page as a user would: a test sets the page's widgets, calls RefreshResult to
// produce the output images, exports them into a temporary folder and reads the files back. What
// comes out is checked three ways: pixels against a pattern image or a plainly computed reference,
// message boxes through a catcher, and opened folders through the recorder m_Urls, which is shared
// by the tests and cleared before each one. The refresh has to come before the export, because the
// export writes the images of the last refresh. Small helpers set the grid, limit the thread pool
// and hold an export halfway.
QImage ReadBack(const QString& i_Path)
{
    QImage image(i_Path);
    // QImage equality also compares the format, and a PNG may load in another one than the
    // expected ARGB32 image, so the format is made the same here. A file that cannot be read gives
    // a null image, which then fails the size or pixel comparison.
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Holds back the second image of an export until released.
class HeldExportPage : public PAGE_COVERING_OPTION
{
public:
    using PAGE_COVERING_OPTION::PAGE_COVERING_OPTION;
    // Starts with no permits, so the first acquire blocks until another thread calls release.
    // Mutable, like the counter, because the hook that uses it is const.
    mutable QSemaphore released;
    // Counts the images begun. Atomic because the hook changes it while the dialog condition in
    // cancelledExport reads it.
    mutable std::atomic<int> started{0};

protected:
    void exportStarts(int, int) const override
    {
        // fetch_add returns the count before the addition, so 1 marks the second image. The first
        // gets 0 and passes, as do the third and later ones.
        if (started.fetch_add(1) == 1)
            released.acquire();
    }
};

// A grid of i_Columns x i_Rows outputs of i_Output.
void SetWall(Page& io_Page, const QSize& i_Output, int i_Columns, int i_Rows)
{
    // Only the widgets change here; the caller still has to call RefreshResult before the new grid
    // has any images.
    io_Page.setValue("spinBoxOutputWidth", i_Output.width());
    io_Page.setValue("spinBoxOutputHeight", i_Output.height());
    io_Page.setValue("spinBoxScreenW", i_Columns);
    io_Page.setValue("spinBoxScreenH", i_Rows);
}

// Sets the global pool's thread limit for one scope.
class PoolThreads
{
public:
    // The old limit is read in the initialiser, before the body replaces it.
    explicit PoolThreads(int i_Threads) : m_Previous(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool::globalInstance()->setMaxThreadCount(i_Threads);
    }
    // QVERIFY and QCOMPARE return from the test on failure; restoring in the destructor keeps the
    // changed limit from leaking into later tests even then.
    ~PoolThreads() { QThreadPool::globalInstance()->setMaxThreadCount(m_Previous); }

private:
    int m_Previous;
};

} // namespace

// Each private slot is a test, except initTestCase, init and the _data slots, which Qt Test calls
// itself. A _data slot fills the table for the test of the same name, which then runs once per
// row.
class TestCoveringExport : public QObject
{
    Q_OBJECT

    TestSupport::UrlRecorder m_Urls{{QStringLiteral("file")}};

private Q_SLOTS:
    // Runs once, before the first test creates a page.
    void initTestCase()
    {
        TestSupport::IsolateUserSettings();
    }
    // Runs before every test and every data row, so the checks on the number of opened folders
    // start from zero.
    void init() { m_Urls.urls.clear(); }

    // File names carry column, then row, and the list runs down a column before going to the next:
    // a grid of 3 x 2 gives 0_0, 0_1, 1_0 and so on.
    void namesAndOrder()
    {
        Page p(QSize(60, 40));
        SetWall(p, QSize(20, 20), 3, 2);
        // Typed key by key, so the text passes the field's validator, unlike the prefixes in
        // refusedPrefix.
        QTest::keyClicks(p.control<QLineEdit>("lineEditBaseName"), QStringLiteral("wall"));
        p.page.RefreshResult();
        QTemporaryDir out;
        TestSupport::MessageBoxCatcher boxes;
        QVERIFY(p.page.SaveOutputImages(out.path()));
        QVERIFY(boxes.seen().isEmpty());
        QStringList names;
        // A second export into the same folder, made to get the report with the order of the
        // files. It replaces the six images, so the count below stays at seven.
        for (const QString& path : p.page.ExportOutputImages(out.path()).writtenFiles)
            names.append(QFileInfo(path).fileName());
        QCOMPARE(names, (QStringList{"wall_0_0.png", "wall_0_1.png", "wall_1_0.png", "wall_1_1.png",
                                     "wall_2_0.png", "wall_2_1.png"}));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files).size(), 7); // and manifest.json
        // wall_1_0.png is the second column of the first row.
        QCOMPARE(ReadBack(out.filePath("wall_1_0.png")).pixel(0, 0),
                 TestSupport::MakePatternImage(60, 40).pixel(20, 0));
        // One entry after two exports: SaveOutputImages opens the folder, ExportOutputImages does
        // not.
        QCOMPARE(m_Urls.urls, QList<QUrl>{QUrl::fromLocalFile(out.path())});
    }

    // The folder opened after the export is the one written, whatever its
    // name holds: "#" and "%" have their own meaning in an address.
    void opensTheFolderWritten()
    {
        Page p(QSize(20, 20));
        SetWall(p, QSize(20, 20), 1, 1);
        p.page.RefreshResult();
        QTemporaryDir out;
        const QString folder = out.filePath(QStringLiteral("act #1 at 100%"));
        // The folder must exist beforehand; the export refuses a missing one, as writeFailures
        // shows.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(p.page.SaveOutputImages(folder));
        QCOMPARE(m_Urls.urls.size(), 1);
        QVERIFY(m_Urls.urls.first().isLocalFile());
        QCOMPARE(m_Urls.urls.first().toLocalFile(), folder);
    }

    // With no prefix typed, the picture's name up to its first full stop is used:
    // "stage.final.png" gives "stage", not "stage.final".
    void prefixFromThePicture()
    {
        Page p;
        const QString path = CoveringFixture::SavePicture(p.dir, QStringLiteral("stage.final.png"),
                                                          TestSupport::MakePatternImage(8, 8));
        QVERIFY(p.page.loadImage(path));
        p.setValue("spinBoxOutputWidth", 8);
        p.setValue("spinBoxOutputHeight", 8);
        p.page.RefreshResult();
        QTemporaryDir out;
        QVERIFY(p.page.SaveOutputImages(out.path()));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), (QStringList{"manifest.json", "stage_0_0.png"}));
    }

    // The export writes the set-up of the last Refresh with the prefix and
    // quality of now; a picture loaded since leaves nothing to write (its
    // name and manifest would not fit the images).
    void writesTheLastRefresh()
    {
        Page p(QSize(40, 20));
        SetWall(p, QSize(20, 20), 2, 1);
        p.page.RefreshResult();
        p.setValue("spinBoxScreenW", 3); // waits for a Refresh
        QTest::keyClicks(p.control<QLineEdit>("lineEditBaseName"), QStringLiteral("late"));
        QTemporaryDir out;
        ExportReport report = p.page.ExportOutputImages(out.path());
        QVERIFY(report.succeeded());
        // Two files, although the column field already says 3: the grid is that of the refresh,
        // while the prefix typed after it does count.
        QCOMPARE(report.writtenFiles.size(), 2);
        QCOMPARE(QFileInfo(report.writtenFiles.last()).fileName(), QStringLiteral("late_1_0.png"));
        QCOMPARE(ReadBack(report.writtenFiles.last()), TestSupport::MakePatternImage(40, 20).copy(20, 0, 20, 20));

        const QString other = CoveringFixture::SavePicture(p.dir, QStringLiteral("other.png"),
                                                           TestSupport::MakePatternImage(60, 20));
        QVERIFY(p.page.loadImage(other));
        QTemporaryDir none;
        report = p.page.ExportOutputImages(none.path());
        // Loading the other picture dropped the old images, and no refresh has made new ones. The
        // report says so and the folder stays empty, without even a manifest.
        QVERIFY(report.noImages);
        QVERIFY(QDir(none.path()).entryList(QDir::Files).isEmpty());
    }

    // A file of the same name is replaced without a question, whether it is foreign, like the 3 x
    // 3 image put there first, or left by an earlier export.
    void overwriteSilently()
    {
        Page p(QSize(8, 8));
        p.setValue("spinBoxOutputWidth", 8);
        p.setValue("spinBoxOutputHeight", 8);
        p.click("radioButtonTransparency");
        p.page.RefreshResult();
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("picture_0_0.png"));
        QVERIFY(TestSupport::MakePatternImage(3, 3).save(file));
        TestSupport::MessageBoxCatcher boxes;
        QVERIFY(p.page.SaveOutputImages(out.path()));
        QVERIFY(p.page.SaveOutputImages(out.path()));
        QVERIFY(boxes.seen().isEmpty());
        QCOMPARE(ReadBack(file), TestSupport::MakePatternImage(8, 8));
    }

    // The written pixels, alpha included, for both ways of placing the
    // picture and both backgrounds.
    void pixels_data()
    {
        QTest::addColumn<bool>("fullscreen");
        QTest::addColumn<bool>("transparent");
        QTest::addColumn<int>("covering");
        // A positive covering is an overlap of neighbouring outputs, a negative one a gap between
        // them.
        QTest::addRow("1:1 on transparent") << false << true << 0;
        QTest::addRow("1:1 on colour") << false << false << 0;
        QTest::addRow("fullscreen, overlap of 20") << true << true << 20;
        QTest::addRow("fullscreen, gap of 20") << true << false << -20;
    }
    void pixels()
    {
        QFETCH(bool, fullscreen);
        QFETCH(bool, transparent);
        QFETCH(int, covering);
        // Two 60 x 40 outputs. 1:1 uses a 50 x 30 picture with soft pixels,
        // centred on the 120 x 40 screen at (35, 5); fullscreen a picture of
        // exactly the screen's covered size, so no pixel is resampled.
        const int screenW = 120 - covering;
        // The screen is 100 wide with an overlap of 20 (120 - 20) and 140 wide with a gap of 20
        // (120 + 20). A fullscreen picture of that size is placed without scaling, which allows an
        // exact comparison.
        QImage picture = TestSupport::MakePatternImage(fullscreen ? screenW : 50, fullscreen ? 40 : 30);
        // The expected image copies picture pixels without blending, so a half-transparent pixel
        // fits only the rows with a transparent background.
        if (transparent)
            picture.setPixel(3, 4, qRgba(200, 100, 50, 99));
        Page p(QSize(), picture);
        p.setValue("spinBoxOutputWidth", 60);
        p.setValue("spinBoxOutputHeight", 40);
        p.setValue("spinBoxScreenW", 2);
        p.setValue("spinBoxCoveringHorizontal1", covering);
        if (!fullscreen)
            p.click("originalSizeRadioButton");
        if (transparent) {
            p.click("radioButtonTransparency");
        } else {
            p.page.setBackgroundColor(QColor(255, 128, 0));
        }
        p.page.RefreshResult();
        QTemporaryDir out;
        QVERIFY(p.page.SaveOutputImages(out.path()));

        const QRgb background = transparent ? qRgba(0, 0, 0, 0) : qRgba(255, 128, 0, 255);
        const QPoint origin = fullscreen ? QPoint(0, 0) : QPoint(35, 5);
        for (int column = 0; column < 2; ++column) {
            const QImage written = ReadBack(out.filePath(QStringLiteral("picture_%1_0.png").arg(column)));
            QCOMPARE(written.size(), QSize(60, 40));
            QImage expected(60, 40, QImage::Format_ARGB32);
            expected.fill(background);
            // Left edge of the output on the screen. With an overlap of 20 the second output
            // starts at 40, so columns 40 to 59 appear in both; with a gap of 20 it starts at 80,
            // and columns 60 to 79 appear in neither.
            const int outputX = column * (60 - covering);
            for (int y = 0; y < 40; ++y) {
                for (int x = 0; x < 60; ++x) {
                    const QPoint inPicture = QPoint(outputX + x, y) - origin;
                    // Pixels outside the picture keep the background. At 1:1 the second output
                    // starts at screen column 60, which is picture column 25, so the picture fills
                    // its columns 0 to 24 and the rest is background.
                    if (picture.rect().contains(inPicture))
                        expected.setPixel(x, y, picture.pixel(inPicture));
                }
            }
            QCOMPARE(written, expected);
        }
    }

    void writeFailures_data()
    {
        QTest::addColumn<QStringList>("blocked"); // names taken by folders, so the files cannot be written
        QTest::addColumn<bool>("missingFolder");
        QTest::addColumn<bool>("opened");
        // The folder is still opened when some files fail, since the others are in it; it is not
        // opened when nothing could be written.
        QTest::addRow("one file blocked") << QStringList{"picture_1_0.png"} << false << true;
        QTest::addRow("two files blocked") << QStringList{"picture_0_0.png", "picture_1_1.png"} << false << true;
        QTest::addRow("folder missing") << QStringList() << true << false;
    }
    void writeFailures()
    {
        QFETCH(QStringList, blocked);
        QFETCH(bool, missingFolder);
        QFETCH(bool, opened);
        Page p(QSize(8, 8));
        SetWall(p, QSize(8, 8), 2, 2);
        p.page.RefreshResult();
        QTemporaryDir out;
        // A folder that bears the name of an output makes opening that file for writing fail.
        for (const QString& name : blocked)
            QVERIFY(QDir(out.path()).mkdir(name));
        // "gone" is not created, so this row meets the check of the folder and not a failure of
        // single files.
        const QString folder = missingFolder ? out.filePath(QStringLiteral("gone")) : out.path();

        TestSupport::MessageBoxCatcher boxes;
        QVERIFY(!p.page.SaveOutputImages(folder));
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().first().icon, QMessageBox::Warning);
        QCOMPARE(boxes.seen().first().title, QStringLiteral("NV Slicora"));
        const QStringList all{"picture_0_0.png", "picture_0_1.png", "picture_1_0.png", "picture_1_1.png"};
        const QStringList failed = missingFolder ? QStringList() : blocked;
        QStringList lines;
        // The reason after the colon is the operating system's own text. The lines must follow the
        // export's order, column before row, so the blocked names in the table are listed that way
        // too.
        for (const QString& name : failed)
            lines.append(QDir::toNativeSeparators(folder + QLatin1Char('/') + name) + QStringLiteral(": Is a directory"));
        QCOMPARE(boxes.texts().first(),
                 missingFolder ? QStringLiteral("The folder %1 does not exist. No image was saved.")
                                     .arg(QDir::toNativeSeparators(folder))
                               : QStringLiteral("These files could not be written:\n") + lines.join(QLatin1Char('\n')));
        // The others are written all the same.
        for (const QString& name : all) {
            if (!missingFolder && !failed.contains(name))
                QVERIFY2(QFileInfo(out.filePath(name)).isFile(), qPrintable(name));
        }
        QCOMPARE(m_Urls.urls.size(), opened ? 1 : 0);
    }

    // A prefix from a configuration file goes past the field's validator.
    void refusedPrefix_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addRow("parent folder") << QStringLiteral("../escape");
        QTest::addRow("absolute path") << QStringLiteral("/tmp/escape");
        QTest::addRow("backslash") << QStringLiteral("..\\escape");
        QTest::addRow("drive") << QStringLiteral("C:escape");
    }
    void refusedPrefix()
    {
        QFETCH(QString, prefix);
        Page p(QSize(8, 8));
        p.setValue("spinBoxOutputWidth", 8);
        p.setValue("spinBoxOutputHeight", 8);
        QJsonObject config;
        p.page.WriteConfiguration(config);
        // Only the prefix is replaced in a configuration the page wrote itself, so the other
        // entries remain ones it can read.
        config.insert(QStringLiteral("OutputFilePrefix"), prefix);
        p.page.ReadConfiguration(config);
        // Makes sure the prefix really arrived in the field; otherwise the refusal below would
        // prove nothing.
        QCOMPARE(p.control<QLineEdit>("lineEditBaseName")->text(), prefix);
        p.page.RefreshResult();

        QTemporaryDir parent;
        // The target lies one level down, so that a file written through "../escape" would land in
        // the parent, where the recursive search below finds it.
        QVERIFY(QDir(parent.path()).mkdir(QStringLiteral("out")));
        const QString folder = parent.filePath(QStringLiteral("out"));
        TestSupport::MessageBoxCatcher boxes;
        QVERIFY(!p.page.SaveOutputImages(folder));
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().first().icon, QMessageBox::Warning);
        QCOMPARE(boxes.texts().first(),
                 QStringLiteral("The output filename prefix \"%1\" may only contain letters, digits, "
                                "underscores, hyphens, full stops and blanks. No image was saved.")
                     .arg(prefix));
        QDirIterator written(parent.path(), QDir::Files, QDirIterator::Subdirectories);
        QVERIFY(!written.hasNext());
        // A file from the absolute prefix would lie outside the searched parent, so it is looked
        // for by its full name.
        QVERIFY(!QFile::exists(QStringLiteral("/tmp/escape_0_0.png")));
        QVERIFY(m_Urls.urls.isEmpty());
    }

    void qualityReachesTheWriter()
    {
        // Quality only trades file size for effort: the pixels are the same.
        Page p(QSize(64, 64));
        p.setValue("spinBoxOutputWidth", 64);
        p.setValue("spinBoxOutputHeight", 64);
        p.page.RefreshResult();
        QTemporaryDir best;
        QTemporaryDir smallest;
        QVERIFY(p.page.SaveOutputImages(best.path()));
        // No refresh follows: the quality is taken at export time, and the images and the save
        // button stay as they were.
        p.control<QSlider>("horizontalSliderQuality")->setValue(50);
        QVERIFY(p.enabled("pushButtonSave"));
        QVERIFY(p.page.SaveOutputImages(smallest.path()));
        const QString name = QStringLiteral("picture_0_0.png");
        QCOMPARE(ReadBack(best.filePath(name)), ReadBack(smallest.filePath(name)));
        // If the slider's value did not reach the writer, both files would have the same size.
        QVERIFY(QFileInfo(best.filePath(name)).size() > QFileInfo(smallest.filePath(name)).size());
    }

    // Outputs are produced and files written several at once; the files,
    // their names and pixels do not depend on how many.
    void sameFilesAtAnyThreadCount_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("fullscreen");
        // At least four, so that several threads run at once even on a machine with fewer
        // processors.
        const int all = qMax(4, UsableProcessors());
        QTest::addRow("1:1, one thread") << 1 << false;
        QTest::addRow("1:1, all cores") << all << false;
        QTest::addRow("fullscreen, one thread") << 1 << true;
        QTest::addRow("fullscreen, all cores") << all << true;
    }
    void sameFilesAtAnyThreadCount()
    {
        QFETCH(int, threads);
        QFETCH(bool, fullscreen);
        // Set before the refresh, so the limit holds for producing the outputs as well as for
        // writing them.
        const PoolThreads pool(threads);
        QImage picture = TestSupport::MakePatternImage(170, 90);
        picture.setPixel(40, 30, qRgba(200, 100, 50, 99));
        Page p(QSize(), picture);
        SetWall(p, QSize(64, 48), 3, 2);
        // An overlap, a gap and a vertical overlap together make the screen 3 * 64 - 12 + 6 = 186
        // wide and 2 * 48 - 10 = 86 high. At 1:1 the 170 x 90 picture therefore leaves blank
        // strips at the sides and is cut in height.
        p.setValue("spinBoxCoveringHorizontal1", 12);
        p.setValue("spinBoxCoveringHorizontal2", -6);
        p.setValue("spinBoxCoveringVertical1", 10);
        if (!fullscreen)
            p.click("originalSizeRadioButton");
        p.click("radioButtonTransparency");
        p.page.RefreshResult();
        QTemporaryDir out;
        QVERIFY(p.page.SaveOutputImages(out.path()));

        // The straightforward way: the whole picture placed, then cut.
        const QSize placedSize = p.page.ImgOnScreenSize();
        const QImage held = CoveringReference::PlacePicture(picture, placedSize.width(), placedSize.height(),
                                                   Covering::kUnlimitedImageBytes, nullptr);
        QStringList expectedNames;
        for (int column = 0; column < 3; ++column) {
            for (int row = 0; row < 2; ++row) {
                const QString name = QStringLiteral("picture_%1_%2.png").arg(column).arg(row);
                expectedNames.append(name);
                const QImage written = ReadBack(out.filePath(name));
                // The file must match the image held by the page, which is indexed by column, then
                // row.
                QCOMPARE(written, p.page.OutputImages()[column][row]);
                const QImage straightforward = CoveringReference::ProduceOutputImage(
                    p.page.ImgSizePosList()[column][row], held, qRgba(0, 0, 0, 0), Covering::kUnlimitedImageBytes);
                // Fullscreen scales the picture, and scaling output by output may round
                // differently from scaling the whole, so closeness is enough there. At 1:1 nothing
                // is resampled and the pixels must be equal.
                if (fullscreen)
                    QVERIFY2(Covering::Psnr(written, straightforward) >= 45.0, qPrintable(name));
                else
                    QCOMPARE(written, straightforward);
            }
        }
        // entryList sorts by name, which for these single-digit numbers is the order in which the
        // loops built the list. The comparison also rules out extra images.
        QCOMPARE(QDir(out.path()).entryList({QStringLiteral("*.png")}, QDir::Files), expectedNames);
    }

    // Cancel in the progress dialog: the file being written is finished, no
    // other is started, and the box lists what was written.
    void cancelledExport()
    {
        // With a single thread, no third image can start while the second is held.
        const PoolThreads pool(1);
        QTemporaryDir dir;
        QWidget host;
        host.resize(1183, 830);
        // The page is a child of host, yet also a local object. Declared after host, it is
        // destroyed first and leaves the parent's list; the other way round, host would delete it.
        HeldExportPage page(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QVERIFY(page.loadImage(TestSupport::SaveImage(dir.path(), QStringLiteral("picture.png"),
                                                      TestSupport::MakePatternImage(16, 16))));
        for (const char* name : {"spinBoxOutputWidth", "spinBoxOutputHeight"})
            CoveringFixture::Control<QSpinBox>(&page, name)->setValue(8);
        for (const char* name : {"spinBoxScreenW", "spinBoxScreenH"})
            CoveringFixture::Control<QSpinBox>(&page, name)->setValue(2);
        page.RefreshResult();
        QTemporaryDir out;
        bool clicked = false;
        // Set up before SaveOutputImages, which does not return until the export has ended. The
        // second function tells when to act: once two images have started, the second is waiting
        // in exportStarts.
        TestSupport::DialogDriver<QProgressDialog> cancel(
            [&](QProgressDialog* dialog) {
                if (auto* button = dialog->findChild<QPushButton*>()) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    clicked = true;
                }
                // Released after the click, so the cancel is already known when the second file
                // finishes. Released even if no button was found, or the export would wait for
                // good; the check of clicked then reports the failure.
                page.released.release();
            },
            [&] { return page.started.load() == 2; });
        TestSupport::MessageBoxCatcher boxes;
        const bool saved = page.SaveOutputImages(out.path());
        QVERIFY(clicked);
        QVERIFY(!saved);
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().first().icon, QMessageBox::Warning);
        QCOMPARE(boxes.seen().first().title, QStringLiteral("NV Slicora"));
        QCOMPARE(boxes.texts().first(),
                 QStringLiteral("The export was cancelled. These files were written:\n%1\n%2")
                     .arg(QDir::toNativeSeparators(out.filePath(QStringLiteral("picture_0_0.png"))),
                          QDir::toNativeSeparators(out.filePath(QStringLiteral("picture_0_1.png")))));
        QCOMPARE(QDir(out.path()).entryList(QDir::Files),
                 (QStringList{QStringLiteral("picture_0_0.png"), QStringLiteral("picture_0_1.png")}));
        // The file that was being written when the cancel came is complete, not cut short.
        QCOMPARE(ReadBack(out.filePath(QStringLiteral("picture_0_1.png"))), page.OutputImages()[0][1]);
        // No manifest for an unfinished set, and the folder is not opened.
        QVERIFY(m_Urls.urls.isEmpty());
        // The images stay; the next export writes everything.
        page.started.store(-10);
        // Counting from -10, the four images get -10 to -7 from fetch_add. None of them gets 1, so
        // none is held, and the count does not reach the 2 that triggers the cancel.
        QVERIFY(page.SaveOutputImages(out.path()));
        QCOMPARE(QDir(out.path()).entryList({QStringLiteral("*.png")}, QDir::Files).size(), 4);
        QVERIFY(QFile::exists(out.filePath(QString::fromLatin1(Manifest::kFileName))));
    }

    // Outputs of the largest size: the placed picture over the covered
    // screen is never held, only the two output images.
    void largestOutputs()
    {
        Page p(QSize(300, 200));
        p.setValue("spinBoxOutputWidth", 4096);
        p.setValue("spinBoxOutputHeight", 4096);
        p.setValue("spinBoxScreenW", 2);
        p.setValue("spinBoxCoveringHorizontal1", 100);
        // In place before the refresh, so that a message about the size of the outputs would be
        // caught.
        TestSupport::MessageBoxCatcher boxes;
        p.page.RefreshResult();
        QVERIFY(boxes.seen().isEmpty());
        QVERIFY(p.enabled("pushButtonSave"));
        // Two outputs of 4096 less the overlap of 100 give 8192 - 100 = 8092; the height is that
        // of a single output.
        QCOMPARE(p.page.ImgOnScreenSize(), QSize(8092, 4096));
        const QImage& right = p.page.OutputImages()[1][0];
        QCOMPARE(right.size(), QSize(4096, 4096));
        // The picture reaches every corner; nothing is left blank.
        const QImage picture = TestSupport::MakePatternImage(300, 200);
        // The first pixel of the left output and the last of the right one are opposite corners of
        // the screen and must show the matching corners of the picture.
        QCOMPARE(p.page.OutputImages()[0][0].pixel(0, 0), picture.pixel(0, 0));
        QCOMPARE(right.pixel(4095, 4095), picture.pixel(299, 199));

        QTemporaryDir out;
        const ExportReport result = p.page.ExportOutputImages(out.path());
        QVERIFY(result.succeeded());
        QCOMPARE(result.writtenFiles.size(), 2);
        QCOMPARE(ReadBack(out.filePath(QStringLiteral("picture_1_0.png"))), right);
    }
};

// Supplies main with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestCoveringExport)
#include "tst_covering_export.moc"
