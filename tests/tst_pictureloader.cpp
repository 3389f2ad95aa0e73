#include "shared/PictureLoader.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using PictureLoader::Problem;
Q_DECLARE_METATYPE(PictureLoader::Problem)

namespace {

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

quint32 crc32Of(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const QByteArray& typeAndData)
{
    char word[4];
    QByteArray chunk;
    qToBigEndian<quint32>(typeAndData.size() - 4, word);
    chunk.append(word, 4);
    chunk.append(typeAndData);
    qToBigEndian<quint32>(crc32Of(typeAndData), word);
    chunk.append(word, 4);
    return chunk;
}

// A PNG of a few dozen bytes whose header claims width x height; its pixel
// data is empty.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray ihdr("IHDR");
    char words[8];
    qToBigEndian(width, words);
    qToBigEndian(height, words + 4);
    ihdr.append(words, 8);
    ihdr.append("\x08\x06\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk(ihdr) + pngChunk("IDAT") + pngChunk("IEND");
}

} // namespace

class TestPictureLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void brokenAndOddFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Problem>("problem");
        const QImage picture = TestSupport::MakePatternImage(64, 48);
        const QByteArray png = encoded(picture, "PNG");
        const QByteArray jpeg = encoded(picture, "JPEG");
        QTest::addRow("png") << png << Problem::None;
        QTest::addRow("jpeg") << jpeg << Problem::None;
        QTest::addRow("bmp") << encoded(picture, "BMP") << Problem::None;
        QTest::addRow("empty file") << QByteArray() << Problem::NotAPicture;
        QTest::addRow("text") << QByteArray("not a picture at all\n") << Problem::NotAPicture;
        QTest::addRow("png cut short") << png.left(png.size() / 2) << Problem::Damaged;
        QTest::addRow("jpeg cut short") << jpeg.left(jpeg.size() / 2) << Problem::Damaged;
        QTest::addRow("png claiming 100000 x 100000") << pngClaiming(100000, 100000) << Problem::TooLarge;
        QTest::addRow("png without pixel data") << pngClaiming(64, 48) << Problem::Damaged;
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
        file.write(pngClaiming(100000, 100000));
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
