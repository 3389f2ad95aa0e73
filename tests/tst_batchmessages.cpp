/*
 * Tests which messages of Qt and its image decoders reach a user of the batch exporter. Single
 * messages are put straight to the filter. Whole runs write a picture and a covering configuration
 * into a temporary folder, start the exporter as a process of its own and then judge its error
 * stream, exit code and out folder. The data slots build pictures in memory as complete file
 * contents, so damage can be placed at known bytes before the file is written.
 */
#include "cli/QtMessageFilter.h"
#include "support/ConfigurationRoots.h"
#include "support/ExporterProcess.h"
#include "support/HostilePictures.h"
#include "support/TestPictures.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A picture libpng reads with a warning: a text chunk whose checksum is wrong
// is dropped, the pixels are whole.
QByteArray PngWithDamagedTextChunk(const QImage& i_Image)
{
    QByteArray png = HostilePictures::Encoded(i_Image, "PNG");
    // The length is given because a zero byte parts keyword and value: 4 bytes of type, 7 of
    // keyword, 1 zero and 5 of value make 17.
    QByteArray text = HostilePictures::PngChunk(QByteArray("tEXtComment\0hello", 17));
    // A PNG chunk ends with its checksum, so flipping one bit of the last byte makes it wrong and
    // leaves length, type and text intact. The 25 bytes of the header chunk skipped below are 4 of
    // length, 4 of type, 13 of data and 4 of checksum.
    text[text.size() - 1] = char(text.at(text.size() - 1) ^ 0x01);
    // After the signature and the header chunk.
    png.insert(8 + 25, text);
    return png;
}

bool WriteCoveringConfiguration(const QString& i_Path, const QString& i_Picture)
{
    QFile file(i_Path);
    return file.open(QIODevice::WriteOnly)
        && file.write(QJsonDocument(TestSupport::CoveringRoot(i_Picture)).toJson()) > 0;
}

// Slices i_Picture, written as i_Dir's stage.png, with a covering set-up into
// i_Dir's out folder.
TestSupport::ExporterRun ExportPicture(const QTemporaryDir& i_Dir, const QByteArray& i_Picture)
{
    // JPEG, TIFF and BMP contents get this name too, so those rows also need the exporter to go by
    // the content and not by the suffix.
    const QString path = i_Dir.filePath(QStringLiteral("stage.png"));
    const QString config = i_Dir.filePath(QStringLiteral("wall.dat"));
    if (!HostilePictures::WriteFile(path, i_Picture) || !WriteCoveringConfiguration(config, path))
        return TestSupport::ExporterRun();
    return TestSupport::RunExporter({config, i_Dir.filePath(QStringLiteral("out"))});
}

} // namespace

class TestBatchMessages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void harmless_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("harmless");
        QTest::addRow("runtime folder unset")
            << int(QtWarningMsg) << "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'"
            << true;
        QTest::addRow("runtime folder permissions")
            << int(QtWarningMsg)
            << "QStandardPaths: wrong permissions on runtime directory /run/user/0, 0755 instead of 0700" << true;
        QTest::addRow("libpng warning") << int(QtWarningMsg) << "libpng warning: tEXt: CRC error" << true;
        QTest::addRow("libpng error") << int(QtWarningMsg) << "libpng error: IDAT: CRC error" << false;
        // Shares its prefix with the harmless notes above, so the prefix alone must not be enough
        // to hide a message.
        QTest::addRow("other standard paths note")
            << int(QtWarningMsg) << "QStandardPaths: error creating config folder /root/.config" << false;
        // Worded like a note that is hidden as a warning; the severity has to let it through.
        QTest::addRow("runtime note as a critical")
            << int(QtCriticalMsg) << "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/x'" << false;
        QTest::addRow("platform plugin")
            << int(QtWarningMsg) << "qt.qpa.plugin: Could not find the Qt platform plugin \"none\" in \"\"" << false;
    }

    void harmless()
    {
        QFETCH(int, type);
        QFETCH(QString, message);
        QFETCH(bool, harmless);
        QCOMPARE(QtMessageFilter::IsHarmless(QtMsgType(type), message), harmless);
    }

    // As a user without a desktop session runs it: no runtime folder, no
    // display, no platform chosen; the decoders say something of each
    // picture, which changes none of its pixels.
    void successLeavesTheErrorStreamEmpty_data()
    {
        QTest::addColumn<QByteArray>("picture");
        const QImage image = TestSupport::MakePatternImage(80, 60);
        const QByteArray jpeg = HostilePictures::Encoded(image, "JPEG");
        QTest::addRow("png with a damaged text chunk") << PngWithDamagedTextChunk(image);
        QTest::addRow("png with a colour profile Qt cannot read")
            << TestPictures::WithPngIccProfile(HostilePictures::Encoded(image, "PNG"),
                                               TestPictures::ProfileWithoutRedColorant());
        QTest::addRow("jpeg with a colour profile Qt cannot read")
            << TestPictures::WithIccProfile(jpeg, TestPictures::ProfileWithoutRedColorant());
        // The end marker FF D9 is taken off, three zero bytes are added and the marker is put
        // back: 3 bytes more, with the coded pixels untouched.
        QTest::addRow("jpeg with bytes after its last scan")
            << jpeg.chopped(2) + QByteArray(3, '\0') + QByteArray("\xFF\xD9", 2);
        HostilePictures::TiffPage tagged;
        tagged.size = image.size();
        // Three bytes for each of the 80 x 60 pixels, 14400 in all, which has to agree with the
        // size set above.
        tagged.pixels = QByteArray(80 * 60 * 3, char(100));
        tagged.extraTags = {{40000, 1}};
        QTest::addRow("tiff with a tag libtiff does not know") << HostilePictures::Tiff({tagged});
    }

    void successLeavesTheErrorStreamEmpty()
    {
        QFETCH(QByteArray, picture);
        QTemporaryDir dir;
        const TestSupport::ExporterRun run = ExportPicture(dir, picture);
        // Compared first because a failed comparison ends the test: the report then shows the
        // stray message and not just a wrong exit code.
        QCOMPARE(run.err, QString());
        QCOMPARE(run.exitCode, 0);
        // The covering set-up gives 2 x 2 images; the name filter keeps manifest.json out of the
        // count.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("out"))).entryList({QStringLiteral("*.png")}).size(), 4);
    }

    // A picture whose pixels are missing or corrupt is refused, with what
    // the decoder said in the tool's own message and nowhere else.
    void damagedPictureIsRefused_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QString>("decoderSaid");
        const QByteArray jpeg = HostilePictures::Encoded(TestSupport::MakePatternImage(800, 600), "JPEG");
        // Starts with a space because it follows the sentence on damage directly; an empty string
        // then leaves no space at the line's end.
        const QString endOfData = QStringLiteral(" The decoder reports \"Corrupt JPEG data: premature end of data "
                                                 "segment\".");
        QTest::addRow("jpeg cut to a tenth, its end marker appended")
            << HostilePictures::CutWithItsEnd(jpeg, 10) << endOfData;
        // The header now claims 16 million pixels while the scan codes 480000, so the data ends
        // after about 3 percent of them.
        QTest::addRow("jpeg whose frame header was enlarged")
            << HostilePictures::WithFrameSize(jpeg, 4000, 4000) << endOfData;
        // 16384 x 16384 pixels of 3 bytes each are 805306368 bytes. No words of a decoder are
        // expected here.
        QTest::addRow("bmp holding 100 bytes of its 805 MB of pixels")
            << HostilePictures::BmpClaiming(16384, 16384, 24, 100) << QString();
    }

    void damagedPictureIsRefused()
    {
        QFETCH(QByteArray, picture);
        QFETCH(QString, decoderSaid);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stage.png"));
        const TestSupport::ExporterRun run = ExportPicture(dir, picture);
        // The whole stream is compared, so a decoder line printed beside the tool's message fails
        // the test. Both arguments are filled in one pass, so a percent sign in the path is not
        // taken for a place marker.
        QCOMPARE(run.err, QStringLiteral("slicora-export: %1: Error while loading image file in Covering menu.\n"
                                         "  The file %1 is damaged or cut short.%2\n")
                              .arg(path, decoderSaid));
        QCOMPARE(run.exitCode, 4);
        QVERIFY(QDir(dir.filePath(QStringLiteral("out"))).entryList({QStringLiteral("*.png")}).isEmpty());
    }

    // What stops a run is still said, Qt's words included.
    void problemsStillReachTheErrorStream_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("pictureMissing");
        QTest::addColumn<QString>("expected");
        QTest::addRow("missing picture") << QString() << true << "stage.png";
        QTest::addRow("unknown platform") << "nosuchplatform" << false << "Qt platform plugin";
    }

    void problemsStillReachTheErrorStream()
    {
        QFETCH(QString, platform);
        QFETCH(bool, pictureMissing);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString picture = dir.filePath(QStringLiteral("stage.png"));
        if (!pictureMissing)
            QVERIFY(!TestSupport::SaveImage(dir.path(), QStringLiteral("stage.png"),
                                            TestSupport::MakePatternImage(80, 60))
                         .isEmpty());
        const QString config = dir.filePath(QStringLiteral("wall.dat"));
        // Written for the missing picture too, so that the run fails on the picture and not on the
        // configuration.
        QVERIFY(WriteCoveringConfiguration(config, picture));

        TestSupport::ExporterProcess process;
        QProcessEnvironment environment = process.processEnvironment();
        if (!platform.isEmpty())
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        // The environment changed above is a copy, so it has to be set back, and before start(),
        // when the process receives it.
        process.setProcessEnvironment(environment);
        process.start({config, dir.filePath(QStringLiteral("out"))});
        const TestSupport::ExporterRun run = process.finish();
        QVERIFY(run.exitCode != 0);
        QVERIFY2(run.err.contains(expected), qPrintable(run.err));
        // The runtime folder note has to stay hidden even while a real problem is reported.
        QVERIFY2(!run.err.contains(QStringLiteral("XDG_RUNTIME_DIR")), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestBatchMessages)
#include "tst_batchmessages.moc"
