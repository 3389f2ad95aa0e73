#include "shared/PictureLoader.h"
#include "support/HostilePictures.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using PictureLoader::Problem;
Q_DECLARE_METATYPE(PictureLoader::Problem)

using HostilePictures::Encoded;
using HostilePictures::PngClaiming;

class TestPictureLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void brokenAndOddFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Problem>("problem");
        const QImage picture = TestSupport::MakePatternImage(64, 48);
        const QByteArray png = Encoded(picture, "PNG");
        const QByteArray jpeg = Encoded(picture, "JPEG");
        QTest::addRow("png") << png << Problem::None;
        QTest::addRow("jpeg") << jpeg << Problem::None;
        QTest::addRow("bmp") << Encoded(picture, "BMP") << Problem::None;
        QTest::addRow("empty file") << QByteArray() << Problem::NotAPicture;
        QTest::addRow("text") << QByteArray("not a picture at all\n") << Problem::NotAPicture;
        QTest::addRow("png cut short") << png.left(png.size() / 2) << Problem::Damaged;
        QTest::addRow("jpeg cut short") << jpeg.left(jpeg.size() / 2) << Problem::Damaged;
        QTest::addRow("png claiming 100000 x 100000") << PngClaiming(100000, 100000) << Problem::TooLarge;
        QTest::addRow("png without pixel data") << PngClaiming(64, 48) << Problem::Damaged;
        QTest::addRow("png with damaged pixel data") << HostilePictures::DamagedPng() << Problem::Damaged;
        // Its size is behind the tables, so it is not recognised as a picture.
        QTest::addRow("jpeg with damaged tables") << HostilePictures::DamagedJpeg() << Problem::NotAPicture;
        QTest::addRow("jpeg claiming 60000 x 60000") << HostilePictures::JpegClaiming(60000, 60000)
                                                     << Problem::TooLarge;
        QTest::addRow("gif claiming 65535 x 65535")
            << HostilePictures::GifClaiming(QSize(65535, 65535), QSize(65535, 65535)) << Problem::TooLarge;
        // Decoded onto its whole screen, which is larger than the frame that
        // Qt declares.
        QTest::addRow("gif screen of 30000 x 30000 around one pixel")
            << HostilePictures::GifClaiming(QSize(30000, 30000), QSize(1, 1)) << Problem::TooLarge;
        // A screen side of 0 is taken from the frame's far edge.
        QTest::addRow("gif screen 65535 wide and 0 high around a frame reaching row 40000")
            << HostilePictures::GifClaiming(QSize(65535, 0), QSize(1, 1), QPoint(0, 39999)) << Problem::TooLarge;
    }

    void brokenAndOddFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(Problem, problem);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("picture.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        const PictureLoader::Result result = PictureLoader::Load(path);
        QCOMPARE(result.problem, problem);
        QCOMPARE(result.image.isNull(), problem != Problem::None);
        if (problem == Problem::None)
            QCOMPARE(result.image.size(), QSize(64, 48));
    }

    void tooLargeIsExplained()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(PngClaiming(100000, 100000));
        file.close();
        const PictureLoader::Result result = PictureLoader::Load(path);
        QCOMPARE(result.declaredSize, QSize(100000, 100000));
        QVERIFY(PictureLoader::TooLargeMessage(result).contains(QStringLiteral("100000 x 100000")));
        QVERIFY(PictureLoader::TooLargeMessage(PictureLoader::Result()).isEmpty());
    }

    void thingsThatAreNotFiles()
    {
        QTemporaryDir dir;
        QCOMPARE(PictureLoader::Load(dir.path()).problem, Problem::NotAFile);
        QCOMPARE(PictureLoader::Load(dir.filePath(QStringLiteral("missing.png"))).problem, Problem::Missing);
        QCOMPARE(PictureLoader::Load(QString()).problem, Problem::Missing);
        // A pipe would block a reader forever; it must be refused unopened.
        const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("pipe.png")));
        QVERIFY(mkfifo(fifo.constData(), 0600) == 0);
        QCOMPARE(PictureLoader::Load(QFile::decodeName(fifo)).problem, Problem::NotAFile);
        QCOMPARE(PictureLoader::Load(QStringLiteral("/dev/zero")).problem, Problem::NotAFile);
    }

    void fileWithoutReadPermission()
    {
        if (geteuid() == 0)
            QSKIP("root reads every file");
        QTemporaryDir dir;
        const QString path = TestSupport::SaveImage(dir.path(), QStringLiteral("locked.png"),
                                                    TestSupport::MakePatternImage(8, 8));
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        QCOMPARE(PictureLoader::Load(path).problem, Problem::Unreadable);
    }
};

QTEST_MAIN(TestPictureLoader)
#include "tst_pictureloader.moc"
