// Pictures that are broken, lie about their size or are no files at all,
// reaching both pages through a configuration and through the load buttons.
#include "covering/CoveringFixture.h"
#include "pages/canvas/PageCanvasOption.h"
#include "pages/covering/PageCoveringOption.h"
#include "shell/MainWindow.h"
#include "support/DialogDriver.h"
#include "support/HostilePictures.h"
#include "support/TestPictures.h"
#include "support/TestSupport.h"

#include <QFileDialog>
#include <QGraphicsView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Tells makeHostile what to put at the path of a row. Only File and Unreadable use the row's
// bytes; for the other kinds they are left empty and ignored.
enum class Kind { File, Directory, Pipe, Device, Unreadable };

const QString kCoveringError = QStringLiteral("Error while loading image file in Covering menu.");
const QString kCanvasError = QStringLiteral("Error while loading image file in Canvas menu.");

QString tooLarge(int i_Width, int i_Height)
{
    // 16384 x 16384 is 268435456 pixels, the 268 million of the sentence. Both numbers are filled
    // in here, so the result holds no place marker that a later arg() could replace.
    return QStringLiteral("The picture is %1 x %2 pixels, more than NV Slicora can hold "
                          "(at most 268 million pixels, for example 16384 x 16384).")
        .arg(i_Width)
        .arg(i_Height);
}

// What a box shows under the page's sentence for a refusal of i_Path.
QString refused(const QString& i_Path, const QString& i_Reason)
{
    // The path goes in before the reason is appended, so arg() never touches the reason. Passing
    // "%1" as the path puts the marker back into the text; the data rows do this because the real
    // path is known only once the test has made its directory.
    return QStringLiteral("The file %1 was not loaded.\n").arg(i_Path) + i_Reason;
}

// The hostile thing of a row in i_Dir; empty when it cannot be made here.
QString makeHostile(const QTemporaryDir& i_Dir, Kind i_Kind, const QByteArray& i_Content)
{
    // The name ends in .png whatever the bytes are, so the JPEG, GIF, BMP, TIFF and MNG rows also
    // carry an extension that does not match their content.
    const QString path = i_Dir.filePath(QStringLiteral("hostile.png"));
    switch (i_Kind) {
    case Kind::File:
        return HostilePictures::WriteFile(path, i_Content) ? path : QString();
    case Kind::Directory:
        return QDir(i_Dir.path()).mkdir(QStringLiteral("hostile.png")) ? path : QString();
    case Kind::Pipe:
        // Opening a pipe for reading normally blocks until a writer appears, and none ever does
        // here, so a page that simply opened the path would hang the test.
        return mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    case Kind::Device:
        // Exists already and lies outside i_Dir. Reading it never reaches an end, so it must be
        // refused before anyone tries to read it whole.
        return QStringLiteral("/dev/zero");
    case Kind::Unreadable:
        // Root may read a file whatever its permissions, so the refusal could not be provoked; the
        // empty path makes the test skip the row.
        if (geteuid() == 0 || !HostilePictures::WriteFile(path, i_Content))
            return QString();
        // Leaves the owner write permission only: the file exists and has a size, but opening it
        // for reading fails.
        return QFile::setPermissions(path, QFileDevice::WriteOwner) ? path : QString();
    }
    return QString();
}

using CoveringFixture::Control;

QString configurationFile(const QTemporaryDir& i_Dir, const QString& i_PicturePath)
{
    // The same path stands at the root and inside CanvasPage, so loading this one file makes both
    // the covering and the canvas page try the picture.
    const QJsonObject root{{QStringLiteral("PicturePath"), i_PicturePath},
                           {QStringLiteral("CanvasPage"), QJsonObject{{QStringLiteral("PicturePath"), i_PicturePath}}}};
    const QString path = i_Dir.filePath(QStringLiteral("hostile.dat"));
    HostilePictures::WriteFile(path, QJsonDocument(root).toJson());
    return path;
}

// Picks i_Path in the next file dialog, as a user would.
void pickInFileDialog(QPushButton* i_Button, const QString& i_Path)
{
    // The driver has to exist before the click that brings up the dialog. Its lambda holds i_Path
    // by reference, which is fine because the driver ends with this function.
    TestSupport::DialogDriver<QFileDialog> pick([&](QFileDialog* dialog) { TestSupport::PickFile(dialog, i_Path); });
    QTest::mouseClick(i_Button, Qt::LeftButton);
}

} // namespace

// Lets Qt Test carry a Kind through addColumn and QFETCH. The macro specialises a Qt template, so
// it must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Kind)

class TestHostilePictures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestSupport::PrepareMainWindowTests();
    }

    // Qt Test calls this first and then runs pictureNamedByAConfiguration once for each row, with
    // a new directory and window each time.
    void pictureNamedByAConfiguration_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QByteArray>("content");
        // Under the pages' own sentence, %1 standing for the path; a decoder's
        // words in the libraries' own wording follow where they complain.
        QTest::addColumn<QString>("detail");
        // True where the box must go on with the decoder's words after the detail; false where the
        // detail must be the whole text.
        QTest::addColumn<bool>("decoderSays");
        const QImage picture = TestSupport::MakePatternImage(64, 48);
        const QByteArray png = HostilePictures::Encoded(picture, "PNG");
        const QByteArray jpeg = HostilePictures::Encoded(picture, "JPEG");
        const QString damaged = QStringLiteral("The file %1 is damaged or cut short.");
        const QString notAPicture = QStringLiteral("The file %1 is not a picture that NV Slicora can read.");
        QTest::addRow("empty file") << Kind::File << QByteArray() << "The file %1 is empty." << false;
        QTest::addRow("words, not a picture") << Kind::File << QByteArray("just some words\n") << notAPicture
                                              << false;
        // Half of the file still starts with a valid signature, so the format is recognised and
        // the loss shows up only while decoding.
        QTest::addRow("png cut short") << Kind::File << png.left(png.size() / 2) << damaged << true;
        QTest::addRow("png with damaged pixel data") << Kind::File << HostilePictures::DamagedPng() << damaged << true;
        QTest::addRow("jpeg cut short") << Kind::File << jpeg.left(jpeg.size() / 2) << damaged << true;
        // The one row that joins the "not a picture" sentence with words from the decoder.
        QTest::addRow("jpeg with damaged tables") << Kind::File << HostilePictures::DamagedJpeg() << notAPicture
                                                  << true;
        // 100000 x 100000 is 10000000000 pixels, which does not even fit in 32 bits; a product
        // computed in int would overflow and could slip under the limit.
        QTest::addRow("png claiming 100000 x 100000")
            << Kind::File << HostilePictures::PngClaiming(100000, 100000) << refused("%1", tooLarge(100000, 100000))
            << false;
        // 3600000000 pixels: too many for a signed 32-bit int, though each side still fits the 16
        // bits JPEG has for it.
        QTest::addRow("jpeg claiming 60000 x 60000")
            << Kind::File << HostilePictures::JpegClaiming(60000, 60000) << refused("%1", tooLarge(60000, 60000))
            << false;
        // The frame is a single pixel, so only a check of the screen's 900000000 pixels can refuse
        // this one.
        QTest::addRow("gif screen of 30000 x 30000 around one pixel")
            << Kind::File << HostilePictures::GifClaiming(QSize(30000, 30000), QSize(1, 1))
            << refused("%1", tooLarge(30000, 30000)) << false;
        // One scan over the limit of 100, in a picture of just 16 x 16, so that size cannot be the
        // cause of the refusal.
        QTest::addRow("jpeg of 101 scans")
            << Kind::File << TestPictures::JpegWithScans(TestSupport::MakePatternImage(16, 16), 101)
            << refused("%1", QStringLiteral("The picture is a JPEG of more than 100 scans, which no camera or "
                                            "program writes; decoding it could take minutes."))
            << false;
        // 256000000 pixels stay below the pixel limit, so the memory limit has to catch this. The
        // expected 2930 MiB comes to 12 bytes a pixel: 3072000000 bytes are 2929.7 MiB, rounded.
        QTest::addRow("16-bit png of 16000 x 16000")
            << Kind::File << HostilePictures::PngClaiming(16000, 16000, 16, 6)
            << refused("%1", QStringLiteral("Decoding this picture of 16000 x 16000 pixels needs 2930 MiB at once "
                                            "(it has 16 bits per channel), more than the 1280 MiB NV Slicora allows "
                                            "for loading a picture."))
            << false;
        // The size that counts, and that the message names, is that of the embedded picture, not
        // the 16 x 16 of the icon.
        QTest::addRow("icon of 16 x 16 embedding a png of 32768 x 32768")
            << Kind::File << HostilePictures::IconEmbedding(HostilePictures::PngClaiming(32768, 32768))
            << refused("%1", tooLarge(32768, 32768)) << false;
        // Exactly at the pixel limit, so the size passes: 16384 x 16384 x 3 bytes are 805306368.
        // The refusal must come from the missing pixels, and without words from a decoder.
        QTest::addRow("bmp holding 100 bytes of its 805 MB of pixels")
            << Kind::File << HostilePictures::BmpClaiming(16384, 16384, 24, 100) << damaged << false;
        const QByteArray photo = HostilePictures::Encoded(TestSupport::MakePatternImage(800, 600), "JPEG");
        // With the end marker in place the file looks complete at its tail, so looking for that
        // marker is not enough to notice the missing data.
        QTest::addRow("jpeg cut to a tenth, its end marker appended")
            << Kind::File << HostilePictures::CutWithItsEnd(photo, 10) << damaged << true;
        const QByteArray tiff = TestPictures::Tiff({picture});
        QTest::addRow("tiff cut short") << Kind::File << tiff.left(tiff.size() / 2) << damaged << true;
        // Refused for its format alone; 64 x 48 would be harmless in any other row.
        QTest::addRow("mng")
            << Kind::File << HostilePictures::Mng(64, 48)
            << refused("%1", QStringLiteral("The picture is in the MNG format, whose size NV Slicora cannot check "
                                            "before decoding it; save it as PNG, JPEG or TIFF."))
            << false;
        QTest::addRow("directory") << Kind::Directory << QByteArray() << "%1 is a folder, not a picture file."
                                   << false;
        const QString special = QStringLiteral("%1 is not a regular file but a pipe, a device or a socket, which is "
                                               "not read.");
        QTest::addRow("pipe") << Kind::Pipe << QByteArray() << special << false;
        QTest::addRow("device") << Kind::Device << QByteArray() << special << false;
        // The content is a good PNG, so nothing but the missing permission can stop it.
        QTest::addRow("no read permission")
            << Kind::Unreadable << png << "The file %1 could not be opened: Permission denied." << false;
    }

    // Each page shows its message and is left without a picture; the canvas
    // page also drops its outputs.
    void pictureNamedByAConfiguration()
    {
        QFETCH(Kind, kind);
        QFETCH(QByteArray, content);
        QFETCH(QString, detail);
        QFETCH(bool, decoderSays);
        // Declared before the window, so the directory and its files outlive the pages that use
        // them.
        QTemporaryDir dir;
        const QString hostile = makeHostile(dir, kind, content);
        if (hostile.isEmpty())
            QSKIP("cannot be made here (root reads every file)");

        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* covering = window.findChild<PAGE_COVERING_OPTION*>();
        auto* canvas = window.findChild<PAGE_CANVAS_OPTION*>();
        const QString good = TestSupport::SaveImage(dir.path(), QStringLiteral("good.png"),
                                                    TestSupport::MakePatternImage(300, 200));
        // Both pages hold a good picture first. Otherwise the checks for emptiness at the end
        // would pass on pages that had never loaded anything.
        QVERIFY(covering->loadImage(good));
        QVERIFY(canvas->LoadSourceImage(good));
        QTest::mouseClick(Control<QPushButton>(canvas, "pushButtonAddOutput"), Qt::LeftButton);
        QCOMPARE(canvas->GetOutputCount(), 1);

        // Must be in place before the configuration is loaded, since the boxes appear during that
        // call.
        TestSupport::MessageBoxCatcher boxes;
        // Loading still counts as successful when both pictures are refused; the failures are
        // reported through the boxes only.
        QVERIFY(window.LoadConfigurationFile(configurationFile(dir, hostile)));
        // Comparing the whole list also fixes the order, covering before canvas, and rules out a
        // second box for the same refusal.
        QCOMPARE(boxes.texts(), QStringList({kCoveringError, kCanvasError}));
        const QString expected = detail.arg(hostile);
        for (const TestSupport::SeenMessageBox& box : boxes.seen()) {
            QCOMPARE(box.title, QStringLiteral("NV Slicora"));
            QCOMPARE(box.icon, QMessageBox::Warning);
            // A file name is shown as it is, never as markup.
            QCOMPARE(box.informativeTextFormat, Qt::PlainText);
            if (decoderSays) {
                // The decoder's wording may differ between library versions, so only the frame
                // around it is compared: the detail, the lead-in and the closing quote with its
                // full stop.
                QVERIFY2(box.informativeText.startsWith(expected + QStringLiteral(" The decoder reports \"")),
                         qPrintable(box.informativeText));
                QVERIFY2(box.informativeText.endsWith(QStringLiteral("\".")), qPrintable(box.informativeText));
                QVERIFY2(!box.informativeText.contains(QLatin1String("libpng")), qPrintable(box.informativeText));
            } else {
                QCOMPARE(box.informativeText, expected);
            }
        }

        QCOMPARE(Control<QLabel>(covering, "labelImageSize")->text(), QStringLiteral("0 x 0"));
        // The crop range must shrink with the picture; the good one was 300 x 200, and a leftover
        // maximum would allow cropping a picture that is gone.
        QCOMPARE(Control<QSpinBox>(covering, "spinBoxCropRight")->maximum(), 0);
        QVERIFY(!Control<QPushButton>(covering, "pushButtonGenerate")->isEnabled());
        QVERIFY(!Control<QPushButton>(covering, "pushButtonSave")->isEnabled());
        QVERIFY(Control<QGraphicsView>(covering, "graphicsViewSource")->scene()->items().isEmpty());

        QCOMPARE(Control<QLabel>(canvas, "labelImageSizeSource")->text(), QStringLiteral("0 x 0"));
        QVERIFY(canvas->GetPicturePath().isEmpty());
        // Was 1 before the configuration was loaded, so this shows that the output was dropped.
        QCOMPARE(canvas->GetOutputCount(), 0);
        QVERIFY(!Control<QPushButton>(canvas, "pushButtonSave")->isEnabled());
    }

    // The load buttons explain a refusal for size as the configuration does.
    void tooLargeThroughTheButtons()
    {
        QTemporaryDir dir;
        const QString huge = dir.filePath(QStringLiteral("huge.png"));
        QVERIFY(HostilePictures::WriteFile(huge, HostilePictures::PngClaiming(100000, 100000)));
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* covering = window.findChild<PAGE_COVERING_OPTION*>();
        auto* canvas = window.findChild<PAGE_CANVAS_OPTION*>();

        TestSupport::MessageBoxCatcher boxes;
        // Covering goes first because the expected list below has its sentence first.
        pickInFileDialog(Control<QPushButton>(covering, "pushButtonLoadImg"), huge);
        pickInFileDialog(Control<QPushButton>(canvas, "pushButtonLoadSource"), huge);
        QCOMPARE(boxes.texts(), QStringList({kCoveringError, kCanvasError}));
        for (const TestSupport::SeenMessageBox& box : boxes.seen())
            QCOMPARE(box.informativeText, refused(huge, tooLarge(100000, 100000)));
    }
};

// Supplies main() with an application object, which the widgets need before any window can be
// created.
QTEST_MAIN(TestHostilePictures)
#include "tst_hostilepictures.moc"
