/*
 * Feeds pictures, whole, cut short or with false headers, to PictureLoader::Load and checks the
 * Problem, the image and the words of refusal that come back. Most tests are pairs: a _data
 * function builds the file's bytes in memory, and its partner writes them to a temporary file
 * through LoadBytes or LoadBytesWatchingErrors and loads that. Expected colours are worked out
 * here by ToSRgb, separately from the loader, and compared by Distance. Refusals made before
 * decoding are told from those made during it by their Problem: a header with no pixels that comes
 * back as Damaged has passed the checks of size and memory. Tests that redirect the standard error
 * stream restore it before they check anything.
 */
#include "engine/picture/DecoderMessages.h"
#include "engine/picture/JpegScans.h"
#include "engine/picture/PictureLoader.h"
#include "support/HostilePictures.h"
#include "support/TestPictures.h"
#include "support/TestSupport.h"

#include <QColorSpace>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <cstdio>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using PictureLoader::Problem;
// Lets QFETCH and addColumn carry a Problem in a QVariant. The macro specialises a Qt template, so
// it has to stand outside every namespace.
Q_DECLARE_METATYPE(PictureLoader::Problem)

namespace PictureLoader {
// For QCOMPARE's report of a difference.
char* toString(const Problem& i_Problem)
{
    // Found by argument-dependent lookup, which is why it lives in Problem's own namespace. It
    // prints the enumerator's number; QCOMPARE frees the returned string.
    return QTest::toString(int(i_Problem));
}
} // namespace PictureLoader

using HostilePictures::Encoded;
using HostilePictures::PngClaiming;

namespace {

// Writes the bytes under a name without a suffix, so that only the content can tell the kind of
// picture. If the file cannot be written, a default Result comes back. The folder is gone when
// this returns, so the result cannot lean on the file any more.
PictureLoader::Result LoadBytes(const QByteArray& i_Content)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture"));
    if (!HostilePictures::WriteFile(path, i_Content))
        return PictureLoader::Result();
    return PictureLoader::Load(path);
}

// Which quadrant colour (R, G, B or W) each corner of i_Image shows, clockwise
// from the top left.
QString Corners(const QImage& i_Image)
{
    const int w = i_Image.width();
    const int h = i_Image.height();
    QString corners;
    // The samples lie two pixels inside each corner (w - 3 is 61 for a width of 64), clear of the
    // outermost pixels.
    for (const QPoint& at : {QPoint(2, 2), QPoint(w - 3, 2), QPoint(w - 3, h - 3), QPoint(2, h - 3)}) {
        const QRgb pixel = i_Image.pixel(at);
        const bool r = qRed(pixel) > 128;
        const bool g = qGreen(pixel) > 128;
        const bool b = qBlue(pixel) > 128;
        // White is asked for first because it has all three channels set. The threshold of 128
        // leaves room for JPEG's small errors: a stored red that reads back as (250, 4, 2) still
        // gives R.
        corners += r && g && b ? 'W' : r ? 'R' : g ? 'G' : b ? 'B' : '?';
    }
    return corners;
}

// i_Colour (8 bits per channel) in a colour space of i_Primaries to sRGB,
// worked out here from the published matrices: linear light, the matrix,
// clipped, sRGB's curve.
QRgb ToSRgb(QRgb i_Colour, const double (&i_Matrix)[3][3], double i_Gamma)
{
    // An i_Gamma above 0 is a plain exponent; 0 selects sRGB's own curve, which has a straight
    // part near black.
    const auto linear = [i_Gamma](int i_Value) {
        const double v = i_Value / 255.0;
        if (i_Gamma > 0)
            return std::pow(v, i_Gamma);
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double in[3] = {linear(qRed(i_Colour)), linear(qGreen(i_Colour)), linear(qBlue(i_Colour))};
    int out[3];
    for (int row = 0; row < 3; ++row) {
        // Saturated colours of a wider space fall outside sRGB and give values below 0 or above 1;
        // these are clipped before the curve, as pow has no real result for a negative base here.
        // For Display P3 (200, 100, 50) the linear red is 1.2249 * 0.5776 - 0.2249 * 0.1274 =
        // 0.679, which encodes to 215; the whole colour becomes (215, 93, 31).
        const double l = qBound(0.0, i_Matrix[row][0] * in[0] + i_Matrix[row][1] * in[1] + i_Matrix[row][2] * in[2], 1.0);
        const double e = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
        out[row] = int(std::lround(e * 255));
    }
    return qRgb(out[0], out[1], out[2]);
}

// The identity, for pictures that differ from sRGB by their curve alone.
constexpr double kSRgbToSRgb[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
// The entries of each row add up to 1 but for rounding, so greys and white pass through unchanged.
// The negative entries are what takes saturated colours out of range.
constexpr double kDisplayP3ToSRgb[3][3] = {
    {1.2249401, -0.2249404, 0.0}, {-0.0420569, 1.0420571, 0.0}, {-0.0196376, -0.0786361, 1.0982735}};
// The middle row copies green as it is, and red and blue take their corrections from it.
constexpr double kAdobeRgbToSRgb[3][3] = {{1.3982832, -0.3982831, 0.0}, {0.0, 1.0, 0.0}, {0.0, -0.0429383, 1.0429383}};

int Distance(QRgb i_A, QRgb i_B)
{
    // The largest difference of the three channels, not their sum: (200, 100, 50) and (201, 98,
    // 50) are 2 apart. Alpha is not looked at.
    return qMax(qAbs(qRed(i_A) - qRed(i_B)), qMax(qAbs(qGreen(i_A) - qGreen(i_B)), qAbs(qBlue(i_A) - qBlue(i_B))));
}

// Loads i_Content from a file as PictureLoader::Load does; what reaches the
// error stream meanwhile goes to *o_Written.
PictureLoader::Result LoadBytesWatchingErrors(const QByteArray& i_Content, QString* o_Written)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture"));
    const QString errors = dir.filePath(QStringLiteral("errors.txt"));
    if (!HostilePictures::WriteFile(path, i_Content))
        return PictureLoader::Result();
    // Redirected only around the load, and restored before the file is read back and before the
    // caller's checks can print a failure.
    TestSupport::StandardErrorTo redirected(errors);
    const PictureLoader::Result result = PictureLoader::Load(path);
    redirected.restore();
    // An unreadable error file yields "?" and not an empty string, so callers that expect silence
    // fail instead of passing by accident.
    QFile written(errors);
    *o_Written = written.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(written.readAll()) : QStringLiteral("?");
    return result;
}

// A JPEG file that grows while it is read, as one still being written: a
// read that reaches its end finds i_Step more bytes of i_Whole there, until
// all of it.
class GrowingFile : public QIODevice
{
public:
    // Opens itself, so it can be handed to a reader at once. It is unbuffered because QIODevice
    // would otherwise read ahead in blocks of its own, and the file would grow further than the
    // reader asked for.
    GrowingFile(const QByteArray& i_Whole, int i_Start, int i_Step)
        : m_Whole(i_Whole)
        , m_Available(i_Start)
        , m_Step(i_Step)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    // The size is what has been written so far. It changes between reads, and code that asked for
    // it at the start holds an outdated value later.
    qint64 size() const override { return m_Available; }
    // How much of it was written by the end.
    int written() const { return m_Available; }

protected:
    qint64 readData(char* o_Data, qint64 i_MaxSize) override
    {
        // Grows only when a read starts at the present end. With 1000 bytes there and a step of
        // 8192, a read at position 1000 first raises the end to 9192; the last step is cut to the
        // size of the whole.
        if (pos() >= m_Available)
            m_Available = qMin(m_Whole.size(), m_Available + m_Step);
        // A read stops at the present end and may return less than was asked for. The qMax below
        // keeps a negative count, from a position beyond the end, from turning into a huge size
        // for memcpy.
        const qint64 count = qMin<qint64>(i_MaxSize, m_Available - pos());
        std::memcpy(o_Data, m_Whole.constData() + pos(), size_t(qMax<qint64>(0, count)));
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray m_Whole;
    int m_Available;
    const int m_Step;
};

} // namespace

// Slots that end in _data fill the table for the slot of the same name, which Qt Test then runs
// once for each row.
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
        // Half of the file still has the signature and the header, so it is recognised as a
        // picture and fails only while its pixels are decoded. That separates Damaged from
        // NotAPicture.
        QTest::addRow("png cut short") << png.left(png.size() / 2) << Problem::Damaged;
        QTest::addRow("jpeg cut short") << jpeg.left(jpeg.size() / 2) << Problem::Damaged;
        QTest::addRow("png claiming 100000 x 100000") << PngClaiming(100000, 100000) << Problem::TooLarge;
        // The size is harmless here, so the check of size lets it through and the lack of image
        // data is what makes it fail. The row above uses the same kind of file with a size that is
        // refused.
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
        // The name ends in .png for every row, the JPEG and BMP ones included, so a loader that
        // went by the suffix would fail them.
        const QString path = dir.filePath(QStringLiteral("picture.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closed before loading, as bytes still in QFile's buffer would make the file look cut
        // short.
        file.close();
        const PictureLoader::Result result = PictureLoader::Load(path);
        QCOMPARE(result.problem, problem);
        // An image comes with Problem::None and with no other problem. Callers may test either of
        // the two.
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
        // A refused picture still tells the size that its header declares, and the reason given to
        // the user quotes it. A default Result has no reason at all.
        QCOMPARE(result.declaredSize, QSize(100000, 100000));
        QVERIFY(PictureLoader::RefusalReason(result).contains(QStringLiteral("100000 x 100000")));
        QVERIFY(PictureLoader::RefusalReason(PictureLoader::Result()).isEmpty());
    }

    void thingsThatAreNotFiles()
    {
        QTemporaryDir dir;
        QCOMPARE(PictureLoader::Load(dir.path()).problem, Problem::NotAFile);
        QCOMPARE(PictureLoader::Load(dir.filePath(QStringLiteral("missing.png"))).problem, Problem::Missing);
        // An empty path is treated as a missing file, not as a picture that cannot be read.
        QCOMPARE(PictureLoader::Load(QString()).problem, Problem::Missing);
        // A pipe would block a reader forever; it must be refused unopened.
        const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("pipe.png")));
        QVERIFY(mkfifo(fifo.constData(), 0600) == 0);
        QCOMPARE(PictureLoader::Load(QFile::decodeName(fifo)).problem, Problem::NotAFile);
        // A device that can be read without end. Like the pipe it exists and can be opened, so the
        // kind of the entry has to be checked and not just its presence.
        QCOMPARE(PictureLoader::Load(QStringLiteral("/dev/zero")).problem, Problem::NotAFile);
    }

    void fileWithoutReadPermission()
    {
        // Permission bits do not stop root from reading, so the load would succeed and the test
        // would fail for no fault of the loader.
        if (geteuid() == 0)
            QSKIP("root reads every file");
        QTemporaryDir dir;
        const QString path = TestSupport::SaveImage(dir.path(), QStringLiteral("locked.png"),
                                                    TestSupport::MakePatternImage(8, 8));
        // The file stays visible but cannot be opened for reading, which has to be told apart from
        // Missing. The folder can still be removed, since deleting a file needs rights on the
        // folder and not on the file.
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        QCOMPARE(PictureLoader::Load(path).problem, Problem::Unreadable);
    }

    // A JPEG is whole when its decoder reaches the end-of-image marker,
    // whatever follows it; one cut short is refused.
    void jpegEnd_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Problem>("problem");
        const QImage picture = TestSupport::MakePatternImage(64, 48);
        const QByteArray jpeg = Encoded(picture, "JPEG");
        const QByteArray progressive = TestPictures::Jpeg(picture, true);
        // A phone's video after the picture: its first bytes look like
        // hundreds of scan and end markers, the last 64 KiB hold none.
        QByteArray video;
        // 300 rounds of 7 bytes give 2100 bytes full of FF DA and FF D9 pairs. A search for
        // markers over the whole file would count 300 extra scans, well over the limit, or take
        // the wrong end.
        for (int i = 0; i < 300; ++i)
            video += QByteArray("\xFF\xDA\x00\x02\x11\xFF\xD9", 7);
        // The remainder after division by 255 is at most 254, so the byte FF never occurs and no
        // marker can form. A check that looks for the end marker only in the file's last part
        // finds none there.
        for (int i = video.size(); i < 200 * 1024; ++i)
            video += char((i * 37 + 11) % 255);
        QTest::addRow("motion photo") << jpeg + video << Problem::None;
        QTest::addRow("progressive motion photo") << progressive + video << Problem::None;
        QTest::addRow("padded after its end") << jpeg + QByteArray(100, '\0') << Problem::None;
        // The end marker is the last two bytes. All the pixel data is still there, and the picture
        // is refused nonetheless.
        QTest::addRow("cut just before its end marker") << jpeg.left(jpeg.size() - 2) << Problem::Damaged;
        QTest::addRow("progressive, cut short") << progressive.left(progressive.size() * 6 / 10) << Problem::Damaged;
    }
    void jpegEnd()
    {
        QFETCH(QByteArray, content);
        QFETCH(Problem, problem);
        const PictureLoader::Result result = LoadBytes(content);
        QCOMPARE(result.problem, problem);
        if (problem == Problem::None)
            QCOMPARE(result.image.size(), QSize(64, 48));
    }

    // Each scan is a pass over the whole picture: more than any encoder
    // writes are refused before decoding, with the reason.
    void scans_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Problem>("problem");
        const QImage picture = TestSupport::MakePatternImage(16, 16);
        QTest::addRow("progressive as encoded") << TestPictures::Jpeg(picture, true) << Problem::None;
        // 100 scans are the largest number allowed and 101 the smallest refused, so these two rows
        // pin the limit from both sides.
        QTest::addRow("100 scans") << TestPictures::JpegWithScans(picture, 100) << Problem::None;
        QTest::addRow("101 scans") << TestPictures::JpegWithScans(picture, 101) << Problem::TooManyScans;
        QTest::addRow("1000 scans") << TestPictures::JpegWithScans(picture, 1000) << Problem::TooManyScans;
    }
    void scans()
    {
        QFETCH(QByteArray, content);
        QFETCH(Problem, problem);
        const PictureLoader::Result result = LoadBytes(content);
        QCOMPARE(result.problem, problem);
        if (problem == Problem::TooManyScans) {
            // The sentence is compared whole, including the number 100, so it has to be changed
            // here together with the limit.
            QCOMPARE(PictureLoader::RefusalReason(result),
                     QStringLiteral("The picture is a JPEG of more than 100 scans, which no camera or program "
                                    "writes; decoding it could take minutes."));
        }
    }

    // Every kind of picture is checked before decoding: its size (an icon's
    // from the image it embeds, a TIFF's from its first page), the memory its
    // decoder holds (a TIFF's strips), and whether the file holds all the
    // pixels its header declares, where its reader would fill in the rest.
    // Kinds whose size only decoding tells are refused.
    void kindsOfPicture_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Problem>("problem");
        QTest::addColumn<QSize>("size"); // loaded, or declared when refused for it
        QTest::addColumn<QString>("reason");
        using HostilePictures::TiffPage;
        const QImage picture = TestSupport::MakePatternImage(64, 48);
        // Of another size than the first picture, so that loading the wrong page of a TIFF shows
        // in the size alone.
        const QImage second = TestSupport::MakePatternImage(200, 100);
        const QByteArray tiff = TestPictures::Tiff({picture});
        const QByteArray tga = TestPictures::Tga(picture);
        const QByteArray bmp = Encoded(picture, "BMP");
        const QByteArray gif = HostilePictures::Gif(picture);
        const QByteArray xbm = Encoded(picture.convertToFormat(QImage::Format_Mono), "XBM");
        const QByteArray runLength = HostilePictures::RunLengthBmp(64, 48);
        const QSize none;

        QTest::addRow("tiff as an editor writes it") << tiff << Problem::None << QSize(64, 48) << QString();
        QTest::addRow("tiff written by Qt") << Encoded(picture, "TIFF") << Problem::None << QSize(64, 48) << QString();
        QTest::addRow("tiff of two pages: the first")
            << TestPictures::Tiff({picture, second}) << Problem::None << QSize(64, 48) << QString();
        // Declares a size and holds no pixels. As the second page it must not matter; as the only
        // page, further down, it must be refused.
        TiffPage huge;
        huge.size = QSize(30000, 30000);
        TiffPage first;
        first.size = QSize(64, 48);
        // Three bytes for each pixel, 64 * 48 * 3 = 9216, all of the same value.
        first.pixels = QByteArray(64 * 48 * 3, char(100));
        QTest::addRow("tiff whose second page is too large")
            << HostilePictures::Tiff({first, huge}) << Problem::None << QSize(64, 48) << QString();
        QTest::addRow("tiff claiming 30000 x 30000") << HostilePictures::Tiff({huge}) << Problem::TooLarge
                                                     << QSize(30000, 30000) << QString();
        // 16000 * 16000 pixels of 4 samples with 2 bytes each are 2,048,000,000 bytes, about 1953
        // MiB, more than the 1280 MiB allowed. The side of 16000 alone is not refused, so the
        // depth is what the reason has to name.
        TiffPage deep;
        deep.size = QSize(16000, 16000);
        deep.samples = 4;
        deep.bits = 16;
        QTest::addRow("16-bit tiff of 16000 x 16000") << HostilePictures::Tiff({deep}) << Problem::TooMuchMemory
                                                      << QSize(16000, 16000) << "it has 16 bits per channel";
        // The whole picture is a single strip, which a decoder has to unpack in one piece. At four
        // bytes a pixel the picture itself is 1024 MiB and under the limit, so the strip held
        // beside it tips the balance, as the expected reason says.
        TiffPage strip;
        strip.size = QSize(16384, 16384);
        strip.rowsPerStrip = 16384;
        strip.compression = 8; // deflate
        strip.claimedBytes = 100;
        QTest::addRow("tiff of one compressed strip of 16384 x 16384")
            << HostilePictures::Tiff({strip}) << Problem::TooMuchMemory << QSize(16384, 16384)
            << "it is stored in TIFF strips of 16384 rows";
        // Keeps rowsPerStrip from the page it is copied from and adds a tile size. The reason has
        // to speak of tiles, so the tile size takes precedence.
        TiffPage tiled = strip;
        tiled.tile = QSize(16384, 16384);
        QTest::addRow("tiff of one tile of 16384 x 16384")
            << HostilePictures::Tiff({tiled}) << Problem::TooMuchMemory << QSize(16384, 16384)
            << "it is stored in TIFF tiles of 16384 x 16384 pixels";
        QTest::addRow("tiff cut short") << tiff.left(tiff.size() / 2) << Problem::Damaged << none << QString();

        QTest::addRow("tga") << tga << Problem::None << QSize(64, 48) << QString();
        // A TGA's footer is its last 26 bytes. With the footer kept the file still looks complete
        // at both ends, and only the amount of pixel data gives the cut away.
        QTest::addRow("tga cut short, its footer kept")
            << tga.left(tga.size() / 2) + tga.right(26) << Problem::Damaged << none << QString();
        // The 18 bytes of the header, 100 bytes in place of the pixels, and the footer. Bytes 12
        // to 15 are width and height with the low byte first: 0x4E20 is 20000.
        QByteArray tgaClaiming = tga.left(18) + QByteArray(100, '\0') + tga.right(26);
        tgaClaiming[12] = char(0x20);
        tgaClaiming[13] = char(0x4E); // 20000
        tgaClaiming[14] = char(0x20);
        tgaClaiming[15] = char(0x4E);
        QTest::addRow("tga claiming 20000 x 20000") << tgaClaiming << Problem::TooLarge << QSize(20000, 20000)
                                                    << QString();

        QTest::addRow("webp") << Encoded(picture, "WEBP") << Problem::None << QSize(64, 48) << QString();
        QTest::addRow("icon") << Encoded(picture, "ICO") << Problem::None << QSize(64, 48) << QString();
        // The icon's directory says 16 x 16 while the embedded PNG says 32768 x 32768. The decoder
        // would unpack the embedded picture, so its size is the one that counts.
        QTest::addRow("icon of 16 x 16 embedding a png of 32768 x 32768")
            << HostilePictures::IconEmbedding(PngClaiming(32768, 32768)) << Problem::TooLarge << QSize(32768, 32768)
            << QString();
        // A bitmap inside an icon has no file header, so mid(14) drops those 14 bytes. It also
        // declares twice its height, for the colours and the mask below them, which is why 40000
        // is written and 20000 expected.
        QTest::addRow("icon of 16 x 16 embedding a bitmap of 20000 x 20000")
            << HostilePictures::IconEmbedding(HostilePictures::BmpClaiming(20000, 40000, 32, 0).mid(14))
            << Problem::TooLarge << QSize(20000, 20000) << QString();

        // 16384 * 16384 * 3 is 805,306,368 bytes of declared pixels. The comparison with the
        // file's real size refuses it, where a reader might return an image that was mostly never
        // filled.
        QTest::addRow("bmp holding 100 bytes of its 805 MB of pixels")
            << HostilePictures::BmpClaiming(16384, 16384, 24, 100) << Problem::Damaged << none << QString();
        QTest::addRow("bmp cut short") << bmp.left(bmp.size() / 2) << Problem::Damaged << none << QString();
        // A row of 63 pixels takes 189 bytes and is padded to 192, so the last byte of the file
        // carries no pixel. The check of completeness has to count pixels and not padded rows, or
        // it would refuse this file.
        QTest::addRow("bmp without its last line's padding")
            << Encoded(TestSupport::MakePatternImage(63, 48), "BMP").chopped(1) << Problem::None << QSize(63, 48)
            << QString();
        QTest::addRow("run-length bmp") << runLength << Problem::None << QSize(64, 48) << QString();
        QTest::addRow("run-length bmp cut short")
            << runLength.left(runLength.size() - 40) << Problem::Damaged << none << QString();
        QTest::addRow("gif") << gif << Problem::None << QSize(64, 48) << QString();
        // The last two bytes close the data and the file. Keeping them means that the end looks
        // right and only the decoded rows are too few.
        QTest::addRow("gif cut short, its end kept")
            << gif.left(gif.size() / 2) + gif.right(2) << Problem::Damaged << none << QString();
        QTest::addRow("xbm") << xbm << Problem::None << QSize(64, 48) << QString();
        QTest::addRow("xbm cut short") << xbm.left(xbm.size() / 2) << Problem::Damaged << none << QString();

        QTest::addRow("mng") << HostilePictures::Mng(64, 48) << Problem::Unchecked << none
                             << "The picture is in the MNG format, whose size NV Slicora cannot check before "
                                "decoding it; save it as PNG, JPEG or TIFF.";
    }
    void kindsOfPicture()
    {
        QFETCH(QByteArray, content);
        QFETCH(Problem, problem);
        QFETCH(QSize, size);
        QFETCH(QString, reason);
        QString written;
        const PictureLoader::Result result = LoadBytesWatchingErrors(content, &written);
        QCOMPARE(result.problem, problem);
        // Silence is asked for in every row, the loaded and the refused ones alike.
        QCOMPARE(written, QString());
        if (problem == Problem::None) {
            QCOMPARE(result.image.size(), size);
            return;
        }
        QVERIFY(result.image.isNull());
        // The declared size is compared only where it is the ground of the refusal; rows for
        // damaged files leave the column at an invalid QSize.
        if (problem == Problem::TooLarge || problem == Problem::TooMuchMemory)
            QCOMPARE(result.declaredSize, size);
        // The column holds just the part in brackets, which tells the user what makes this picture
        // costly. For unchecked kinds it holds the whole sentence.
        if (problem == Problem::TooMuchMemory)
            QVERIFY2(PictureLoader::RefusalReason(result).contains(QStringLiteral("(%1)").arg(reason)),
                     qPrintable(PictureLoader::RefusalReason(result)));
        if (problem == Problem::Unchecked)
            QCOMPARE(PictureLoader::RefusalReason(result), reason);
    }

    // A TIFF's first page is the picture, as it is stored.
    void firstPageOfATiff()
    {
        const QImage first = TestSupport::MakePatternImage(64, 48);
        const PictureLoader::Result result =
            LoadBytes(TestPictures::Tiff({first, TestSupport::MakePatternImage(200, 100)}, 7));
        QCOMPARE(result.problem, Problem::None);
        // The loader chooses its own pixel format, so the original is converted to that format
        // before the two are compared.
        QCOMPARE(result.image, first.convertToFormat(result.image.format()));
    }

    // What a decoder says decides: missing or corrupt pixel data is a
    // refusal with its words, however the decoder filled them in; a colour
    // profile it cannot read, bytes after the last scan and tags it does not
    // know change nothing. Neither reaches the error stream.
    // A chunk that claims more bytes than the file holds: libpng allocates a
    // text chunk's whole claimed length before reading it (512 MiB for a file
    // of a few dozen bytes). Measured in a child, whose peak of address space
    // starts where the test's stands.
    void chunkClaimingMoreThanTheFile_data()
    {
        // One type that libpng knows and one it does not: a lower-case first letter marks a chunk
        // as ancillary, which a decoder may skip. The two can take different ways through the
        // library.
        QTest::addColumn<QByteArray>("chunkType");
        QTest::addRow("text before the image data") << QByteArray("tEXt");
        QTest::addRow("unknown ancillary chunk") << QByteArray("zzZz");
    }

    void chunkClaimingMoreThanTheFile()
    {
        QFETCH(QByteArray, chunkType);
        const QByteArray whole = HostilePictures::PngClaiming(16, 16);
        char claim[4];
        // 512 MiB and 11 bytes, in the byte order that PNG uses for lengths.
        qToBigEndian(quint32(536870923), claim);
        // Signature and header chunk, then the lying chunk's length and type
        // and a few bytes of it.
        const QByteArray file = whole.left(33) + QByteArray(claim, 4) + chunkType + QByteArray("Title\0a", 7);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("lying.png"));
        QVERIFY(HostilePictures::WriteFile(path, file));

        // Reads the highest address space the process has had so far, in KiB, or -1 where the
        // system does not offer it. Memory that is reserved and never touched counts too, which
        // resident memory would not show.
        const auto peakKiB = [] {
            QFile status(QStringLiteral("/proc/self/status"));
            if (!status.open(QIODevice::ReadOnly))
                return qint64(-1);
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("VmPeak:"))
                    return line.mid(7).trimmed().split(' ').value(0).toLongLong();
            }
            return qint64(-1);
        };
        // The peak never falls, so growth measured in the test's own process could be hidden by an
        // earlier test that had used more.
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            const qint64 before = peakKiB();
            const PictureLoader::Result result = PictureLoader::Load(path);
            // The exit code carries the verdict: 3 if the peak could not be read, 1 if it grew by
            // more than 64 MiB, 2 if the problem was not Damaged, 0 if all is well. _exit leaves
            // without running destructors, so the child does not delete the folder that the parent
            // still uses or report test results of its own.
            const qint64 grown = peakKiB() - before;
            ::_exit(before < 0 ? 3 : grown > 64 * 1024 ? 1 : result.problem != PictureLoader::Problem::Damaged ? 2 : 0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // A child that was ended by a signal has no exit code to look at, so this comes before the
        // code is read.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void decoderReports_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Problem>("problem");
        QTest::addColumn<QString>("cause"); // how the reason begins
        const QImage picture = TestSupport::MakePatternImage(64, 48);
        const QByteArray jpeg = Encoded(picture, "JPEG");
        const QByteArray png = Encoded(picture, "PNG");
        const QString endOfData = QStringLiteral("\"Corrupt JPEG data: premature end of data segment\"");
        // Larger than the other picture, so that a tenth of the file still holds its headers and
        // some of its scan.
        const QByteArray photo = Encoded(TestSupport::MakePatternImage(800, 600), "JPEG");
        QTest::addRow("jpeg cut to a tenth, its end marker appended")
            << HostilePictures::CutWithItsEnd(photo, 10) << Problem::Damaged << endOfData;
        // The file is whole and only its header lies: data for 64 x 48 pixels runs out early in a
        // frame of 2000 x 2000, and the decoder says so although it would fill in the rest.
        QTest::addRow("jpeg whose frame header was enlarged to 2000 x 2000")
            << HostilePictures::WithFrameSize(jpeg, 2000, 2000) << Problem::Damaged << endOfData;
        QTest::addRow("progressive jpeg cut to a half, its end marker appended")
            << HostilePictures::CutWithItsEnd(TestPictures::Jpeg(picture, true), 2) << Problem::Damaged << endOfData;
        // The end marker is taken off, three zero bytes are put after the scan and the marker is
        // added again. The pixels are complete, so whatever the decoder remarks on the extra bytes
        // must not refuse the picture.
        QTest::addRow("jpeg with bytes after its last scan")
            << jpeg.chopped(2) + QByteArray(3, '\0') + QByteArray("\xFF\xD9", 2) << Problem::None << QString();
        QTest::addRow("jpeg with a colour profile Qt cannot read")
            << TestPictures::WithIccProfile(jpeg, TestPictures::ProfileWithoutRedColorant()) << Problem::None
            << QString();
        QTest::addRow("jpeg with a colour profile of no sense")
            << TestPictures::WithIccProfile(jpeg, QByteArray(300, 'x')) << Problem::None << QString();
        QTest::addRow("png with a colour profile Qt cannot read")
            << TestPictures::WithPngIccProfile(png, TestPictures::ProfileWithoutRedColorant()) << Problem::None
            << QString();
        HostilePictures::TiffPage tagged;
        tagged.size = QSize(64, 48);
        tagged.pixels = QByteArray(64 * 48 * 3, char(100));
        tagged.extraTags = {{40000, 1}};
        // The page has all of its pixels, so the unknown tag is the only thing a decoder could
        // remark on.
        QTest::addRow("tiff with a tag libtiff does not know")
            << HostilePictures::Tiff({tagged}) << Problem::None << QString();
        const QByteArray tiff = TestPictures::Tiff({picture});
        // The expected text stops before the byte counts, which depend on how the file happens to
        // be encoded.
        QTest::addRow("tiff cut short") << tiff.left(tiff.size() / 2) << Problem::Damaged
                                        << "\"Read error on strip 1; got ";
    }
    void decoderReports()
    {
        QFETCH(QByteArray, content);
        QFETCH(Problem, problem);
        QFETCH(QString, cause);
        QString written;
        const PictureLoader::Result result = LoadBytesWatchingErrors(content, &written);
        QCOMPARE(result.problem, problem);
        // The cause quotes the decoder, so a row that expects one checks its beginning and the
        // closing quotation mark. A row with an empty column asks nothing of the cause.
        QVERIFY2(result.cause.startsWith(cause) && (cause.isEmpty() || result.cause.endsWith('"')),
                 qPrintable(result.cause));
        QCOMPARE(written, QString());
        QCOMPARE(result.image.isNull(), problem != Problem::None);
    }

    // The scans a decoder starts are counted as it reads them: a JPEG that
    // grows while it is read (still being written, or made to) stops at the
    // limit as the whole file is refused before decoding.
    void scansOfAGrowingFile()
    {
        // Each scan refines the picture's coefficients and is longer than a
        // decoder's read.
        const QByteArray whole = TestPictures::JpegWithScans(TestSupport::MakePatternImage(1024, 1024), 300);
        // The offset of the first scan marker, whatever the variable's name suggests. The file
        // starts out as just its headers and tables, so every scan arrives while it is being read.
        const int tenth = whole.indexOf("\xFF\xDA");
        GrowingFile file(whole, tenth, 8 * 1024);
        // Sits between the file and the reader and counts the scans in the bytes that pass. A
        // count made on the file beforehand would have found none.
        JpegScans::Gate gate(file, PictureLoader::kMaximumScans);
        // Has to exist before the read begins, and stays until the end of the test, to take in
        // what the decoder says about the data being cut off.
        const DecoderMessages quiet;
        QImageReader reader(&gate, "jpeg");
        QImage image;
        // The return value is left aside: what matters is that the gate closed, not what the
        // decoder made of the part it got.
        reader.read(&image);
        QVERIFY(gate.tooManyScans());
        // Counts the scans in the part of the file that had been written when reading stopped. One
        // above the limit is allowed, since the scan that exceeds it has to be read to be noticed;
        // without the gate the count could go up to 300.
        const int scansWritten = whole.left(file.written()).count("\xFF\xDA");
        QVERIFY2(scansWritten <= PictureLoader::kMaximumScans + 1, qPrintable(QString::number(scansWritten)));
    }

    // The picture is what a viewer shows: turned as its EXIF orientation
    // says (the stored picture has red, green, blue and white quadrants
    // clockwise from the top left).
    void exifOrientation_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("corners");
        // The corners are read clockwise from the top left. For orientation 6 the stored RGBW is
        // turned a quarter to the right: the white from the bottom left comes to the top left and
        // the red moves to the top right, giving WRGB. Orientations 5 to 8 swap width and height.
        QTest::addRow("1 as stored") << 1 << QSize(64, 32) << "RGBW";
        QTest::addRow("2 mirrored") << 2 << QSize(64, 32) << "GRWB";
        QTest::addRow("3 upside down") << 3 << QSize(64, 32) << "BWRG";
        QTest::addRow("4 flipped") << 4 << QSize(64, 32) << "WBGR";
        QTest::addRow("5 transposed") << 5 << QSize(32, 64) << "RWBG";
        QTest::addRow("6 turned right") << 6 << QSize(32, 64) << "WRGB";
        QTest::addRow("7 transversed") << 7 << QSize(32, 64) << "BGRW";
        QTest::addRow("8 turned left") << 8 << QSize(32, 64) << "GBWR";
    }
    void exifOrientation()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(QString, corners);
        // The same JPEG serves all eight rows and only the tag put into it differs. At 64 x 32 it
        // is not square, so a turn that was left out shows in the size too.
        const QByteArray jpeg = TestPictures::Jpeg(TestPictures::Quadrants(64, 32));
        const PictureLoader::Result result = LoadBytes(TestPictures::WithExifOrientation(jpeg, orientation));
        QCOMPARE(result.problem, Problem::None);
        QCOMPARE(result.image.size(), size);
        QCOMPARE(Corners(result.image), corners);
    }

    // A picture with a colour profile is converted to sRGB; one without
    // (or with a PNG gamma value only, or with an sRGB profile of its own)
    // keeps its numbers.
    void colourProfiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QRgb>("expected");
        QTest::addColumn<int>("tolerance");
        const QRgb colour = qRgb(200, 100, 50);
        QImage flat(16, 16, QImage::Format_RGB32);
        // A single colour over the whole picture, so that JPEG's blocks have no edges to blur and
        // only small rounding errors remain. Hence a tolerance of 3 for JPEG, 1 for a converted
        // PNG and 0 where the numbers are to be kept.
        flat.fill(colour);
        QImage p3 = flat;
        p3.setColorSpace(QColorSpace::DisplayP3);
        QImage adobe = flat;
        adobe.setColorSpace(QColorSpace::AdobeRgb);
        const QRgb fromP3 = ToSRgb(colour, kDisplayP3ToSRgb, 0);
        // Adobe RGB's exponent is 563/256 = 2.19921875, not exactly 2.2. The 0 in the line above
        // selects sRGB's curve, which Display P3 shares.
        const QRgb fromAdobe = ToSRgb(colour, kAdobeRgbToSRgb, 563.0 / 256.0);
        QTest::addRow("PNG in Display P3") << Encoded(p3, "PNG") << fromP3 << 1;
        QTest::addRow("JPEG in Display P3") << TestPictures::Jpeg(p3) << fromP3 << 3;
        QTest::addRow("JPEG in Adobe RGB") << TestPictures::Jpeg(adobe) << fromAdobe << 3;
        QTest::addRow("untagged PNG") << Encoded(flat, "PNG") << colour << 0;
        QTest::addRow("PNG with a gamma value only") << TestPictures::WithPngGamma(Encoded(flat, "PNG")) << colour << 0;
    }
    void colourProfiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QRgb, expected);
        QFETCH(int, tolerance);
        const PictureLoader::Result result = LoadBytes(content);
        QCOMPARE(result.problem, Problem::None);
        const QRgb pixel = result.image.pixel(8, 8);
        QVERIFY2(Distance(pixel, expected) <= tolerance,
                 qPrintable(QStringLiteral("%1 instead of %2").arg(pixel, 8, 16).arg(expected, 8, 16)));
    }

    // Cameras embed sRGB profiles whose curves are tables; converting
    // through them would move some values by one.
    void sRgbProfileKeepsThePixels()
    {
        const QByteArray jpeg = TestPictures::Jpeg(TestSupport::MakePatternImage(64, 48));
        const QByteArray tagged = TestPictures::WithIccProfile(jpeg, TestPictures::SRgbProfileWithCurveTables());
        // Makes sure that Qt accepts the profile at all. If it did not, the pixels would stay as
        // they are for the wrong reason and the test would prove nothing.
        QVERIFY(QImage::fromData(tagged).colorSpace().isValid());
        const PictureLoader::Result result = LoadBytes(tagged);
        QCOMPARE(result.problem, Problem::None);
        // Compared with the same JPEG data decoded without a profile. Exact equality is asked for,
        // so even a change of one in one channel fails.
        QCOMPARE(result.image, QImage::fromData(jpeg).convertToFormat(result.image.format()));
    }

    // What decoding would hold at once is checked before decoding: the
    // decoded picture at its own depth and what a decoder, a turn or the
    // reduction to 8 bits per channel needs beside it.
    void memory_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<Problem>("problem");
        QTest::addColumn<QSize>("declared");
        QTest::addColumn<QString>("cause");
        // Depth 16 and colour type 6 mean four channels of two bytes: 16000 * 16000 * 8 is about
        // 1953 MiB, over the limit of 1280 MiB.
        QTest::addRow("16-bit PNG of 16000 x 16000")
            << PngClaiming(16000, 16000, 16, 6) << Problem::TooMuchMemory << QSize(16000, 16000)
            << "it has 16 bits per channel";
        // The same kind of picture at 4000 x 4000 needs some 122 MiB and is allowed. It has no
        // pixels, so Damaged is the sign that the check let it through to the decoder.
        QTest::addRow("16-bit PNG of 4000 x 4000") << PngClaiming(4000, 4000, 16, 6) << Problem::Damaged
                                                   << QSize(4000, 4000) << QString();
        // At its own depth this takes only 32,000,000 bytes, and about 977 MiB even at four bytes
        // a pixel. A check that went by the number of pixels and the deepest format would refuse
        // it.
        QTest::addRow("1-bit PNG of 16000 x 16000") << PngClaiming(16000, 16000, 1, 0) << Problem::Damaged
                                                    << QSize(16000, 16000) << QString();
        // A decoder has to keep the coefficients of a progressive JPEG for the whole picture until
        // the last scan. They come on top of the 1024 MiB that the picture takes at four bytes a
        // pixel.
        QTest::addRow("progressive JPEG of 16384 x 16384")
            << HostilePictures::JpegClaiming(16384, 16384, true) << Problem::TooMuchMemory << QSize(16384, 16384)
            << "it is a progressive JPEG";
        // One copy is 15000 * 12000 * 4 bytes, about 687 MiB, and fits. Turning needs the stored
        // and the turned picture at once, some 1373 MiB, which does not. The size is expected as
        // the viewer would see it, with width and height swapped.
        QTest::addRow("JPEG of 15000 x 12000 turned right")
            << TestPictures::WithExifOrientation(HostilePictures::JpegClaiming(15000, 12000), 6)
            << Problem::TooMuchMemory << QSize(12000, 15000) << "it has to be turned upright";
    }
    void memory()
    {
        QFETCH(QByteArray, content);
        QFETCH(Problem, problem);
        QFETCH(QSize, declared);
        QFETCH(QString, cause);
        const PictureLoader::Result result = LoadBytes(content);
        QCOMPARE(result.problem, problem);
        QCOMPARE(result.declaredSize, declared);
        if (problem == Problem::TooMuchMemory) {
            // The beginning and the end of the sentence are checked, and the number of MiB between
            // them is left open. The end names the one cause that the row expects.
            const QString reason = PictureLoader::RefusalReason(result);
            QVERIFY2(reason.startsWith(QStringLiteral("Decoding this picture of %1 x %2 pixels needs ")
                                           .arg(declared.width())
                                           .arg(declared.height())),
                     qPrintable(reason));
            QVERIFY2(reason.endsWith(QStringLiteral(" MiB at once (%1), more than the 1280 MiB NV Slicora allows "
                                                    "for loading a picture.")
                                         .arg(cause)),
                     qPrintable(reason));
        }
    }

    // A 16-bit picture is held at 8 bits per channel, as Qt converts it.
    void sixteenBitsPerChannel()
    {
        QImage deep(40, 30, QImage::Format_RGBA64);
        // Four different values, so that swapped channels show. The alpha of 0x8000 is 32768 / 257
        // = 127.502 in 8 bits and has to come out as 128, not as 127.
        const QRgba64 colour = QRgba64::fromRgba64(0x1234, 0x89ab, 0xfedc, 0x8000);
        deep.fill(QColor::fromRgba64(colour));
        const PictureLoader::Result result = LoadBytes(Encoded(deep, "PNG"));
        QCOMPARE(result.problem, Problem::None);
        QCOMPARE(result.image.format(), QImage::Format_ARGB32);
        QCOMPARE(result.image.pixel(20, 15), colour.toArgb32());
    }

    // A 16-bit picture's colour key makes exactly its colour transparent,
    // as an 8-bit one's does.
    void colourKeys_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QVector<QRgb>>("expected"); // the row's pixels; only the alpha of transparent ones counts
        using TestPictures::Png;
        using TestPictures::PngKeyChunk;
        // Reduced to 8 bits, 3000 and 3001 both become 12 (3000 / 257 = 11.67), so the first two
        // pixels look the same afterwards. Only the first matches the key, so the comparison has
        // to be made at 16 bits, before the reduction.
        const QVector<quint16> rgb16{1000, 2000, 3000, 1000, 2000, 3001, 65535, 0, 0, 1000, 2000, 3000};
        const QVector<QRgb> keyedFirstAndLast{qRgba(4, 8, 12, 0), qRgb(4, 8, 12), qRgb(255, 0, 0), qRgba(4, 8, 12, 0)};
        QTest::addRow("16-bit RGB") << Png(4, 1, 16, 2, rgb16, PngKeyChunk({1000, 2000, 3000})) << keyedFirstAndLast;
        // The same four pixels in two rows of two, which shows that the key is applied beyond the
        // first row.
        QTest::addRow("16-bit RGB of two rows")
            << Png(2, 2, 16, 2, rgb16, PngKeyChunk({1000, 2000, 3000})) << keyedFirstAndLast;
        // A key of 2999 also reduces to 12, yet no pixel has that value, so all four stay opaque.
        QTest::addRow("16-bit RGB, key of no pixel's colour")
            << Png(4, 1, 16, 2, rgb16, PngKeyChunk({1000, 2000, 2999}))
            << QVector<QRgb>{qRgb(4, 8, 12), qRgb(4, 8, 12), qRgb(255, 0, 0), qRgb(4, 8, 12)};
        // This gamma leaves the numbers as they are, so the same pixels are expected; the point is
        // that the key still works with a gamma chunk in front of it.
        QTest::addRow("16-bit RGB with a gamma of 1/2.2")
            << Png(4, 1, 16, 2, rgb16, TestPictures::PngGammaChunk(45455) + PngKeyChunk({1000, 2000, 3000}))
            << keyedFirstAndLast;
        // 500 and 501 both reduce to 2, and only the first is the key.
        QTest::addRow("16-bit grey") << Png(3, 1, 16, 0, {500, 501, 65535}, PngKeyChunk({500}))
                                     << QVector<QRgb>{qRgba(2, 2, 2, 0), qRgb(2, 2, 2), qRgb(255, 255, 255)};
        QTest::addRow("8-bit RGB") << Png(2, 1, 8, 2, {10, 20, 30, 10, 20, 31}, PngKeyChunk({10, 20, 30}))
                                   << QVector<QRgb>{qRgba(10, 20, 30, 0), qRgb(10, 20, 31)};
    }
    void colourKeys()
    {
        QFETCH(QByteArray, content);
        QFETCH(QVector<QRgb>, expected);
        const PictureLoader::Result result = LoadBytes(content);
        QCOMPARE(result.problem, Problem::None);
        QCOMPARE(result.image.format(), QImage::Format_ARGB32);
        QVector<QRgb> pixels;
        for (int y = 0; y < result.image.height(); ++y) {
            for (int x = 0; x < result.image.width(); ++x) {
                const QRgb pixel = result.image.pixel(x, y);
                pixels.append(qAlpha(pixel) == 0 ? qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), 0) : pixel);
            }
        }
        for (int i = 0; i < pixels.size(); ++i) {
            const QRgb want = expected.at(i % expected.size());
            const QRgb have = pixels.at(i);
            // The colour of a fully transparent pixel cannot be seen, so there only the alpha is
            // compared. An opaque pixel has to match in every channel.
            const bool same = qAlpha(want) == 0 ? qAlpha(have) == 0 : have == want;
            QVERIFY2(same, qPrintable(QStringLiteral("pixel %1: %2 instead of %3").arg(i).arg(have, 8, 16).arg(want, 8, 16)));
        }
    }

    // Every 16-bit alpha is reduced to 8 bits by rounding, whichever way the
    // picture goes: as it is, converted from a gamma value or a profile.
    void sixteenBitAlphaRounds_data()
    {
        QTest::addColumn<int>("colourType");
        QTest::addColumn<QByteArray>("chunks");
        QTest::addRow("RGBA") << 6 << QByteArray();
        QTest::addRow("grey and alpha") << 4 << QByteArray();
        QTest::addRow("RGBA with a gamma of 1/1.8") << 6 << TestPictures::PngGammaChunk(55556);
        QImage adobe(1, 1, QImage::Format_RGB32);
        adobe.setColorSpace(QColorSpace::AdobeRgb);
        const QByteArray adobePng = Encoded(adobe, "PNG");
        // A chunk begins with a length of four bytes ahead of its type, so it starts 4 bytes
        // before the name. Length, type and checksum take 4 bytes each, hence the 12 added to the
        // length of the data. The chunk is copied whole, so its checksum stays right.
        const int profileAt = adobePng.indexOf("iCCP") - 4;
        const int profileLength = int(qFromBigEndian<quint32>(adobePng.constData() + profileAt)) + 12;
        QTest::addRow("RGBA in Adobe RGB") << 6 << adobePng.mid(profileAt, profileLength);
    }
    void sixteenBitAlphaRounds()
    {
        QFETCH(int, colourType);
        QFETCH(QByteArray, chunks);
        // Colour type 6 has red, green, blue and alpha; type 4 has grey and alpha. Alpha is the
        // last sample in both.
        const int channels = colourType == 6 ? 4 : 2;
        QVector<quint16> samples;
        // 256 * 256 pixels hold each of the 65536 alpha values once. The counter is an int because
        // a quint16 could never exceed 65535 and the loop would not end.
        for (int alpha = 0; alpha <= 65535; ++alpha) {
            for (int c = 1; c < channels; ++c)
                samples.append(40000);
            samples.append(quint16(alpha));
        }
        const PictureLoader::Result result = LoadBytes(TestPictures::Png(256, 256, 16, colourType, samples, chunks));
        QCOMPARE(result.problem, Problem::None);
        for (int alpha = 0; alpha <= 65535; ++alpha) {
            const int have = qAlpha(result.image.pixel(alpha % 256, alpha / 256));
            // Adding 32767, half the divisor, turns the integer division into rounding. An alpha
            // of 129 gives (32895 + 32767) / 65535 = 1, where keeping just the high byte would
            // give 0; 128 still gives 0. The largest product is about 16.7 million and fits an
            // int.
            const int want = (alpha * 255 + 32767) / 65535;
            if (have != want)
                QFAIL(qPrintable(QStringLiteral("alpha %1 gave %2 instead of %3").arg(alpha).arg(have).arg(want)));
        }
    }

    // A PNG that gives its colours by a gamma value alone is shown as a
    // browser shows it, its chromaticities honoured; one of 1/2.2 on sRGB's
    // primaries keeps its numbers.
    void pngGamma_data()
    {
        using TestPictures::PngChromaticitiesChunk;
        using TestPictures::PngGammaChunk;
        QTest::addColumn<QByteArray>("chunks");
        QTest::addColumn<bool>("kept"); // the pixels as without the chunks
        QTest::addColumn<double>("gamma"); // else: the colour's decoding exponent
        QTest::addColumn<int>("primaries"); // 0 sRGB, 1 Display P3, 2 Adobe RGB
        // The white point shared by all three sets of chromaticities here, so the sets differ in
        // their primaries only.
        const QPointF d65(0.3127, 0.3290);
        const QByteArray sRgbChromaticities =
            PngChromaticitiesChunk(d65, QPointF(0.64, 0.33), QPointF(0.30, 0.60), QPointF(0.15, 0.06));
        const QByteArray p3Chromaticities =
            PngChromaticitiesChunk(d65, QPointF(0.680, 0.320), QPointF(0.265, 0.690), QPointF(0.150, 0.060));
        const QByteArray adobeChromaticities =
            PngChromaticitiesChunk(d65, QPointF(0.64, 0.33), QPointF(0.21, 0.71), QPointF(0.15, 0.06));
        // The chunk holds the gamma times 100000, and decoding uses its inverse: 55556 stands for
        // 1/1.8, and 100000 / 55556 gives the exponent 1.8 back.
        QTest::addRow("1/1.8") << PngGammaChunk(55556) << false << 100000.0 / 55556 << 0;
        QTest::addRow("1.0, linear") << PngGammaChunk(100000) << false << 1.0 << 0;
        QTest::addRow("1/2.5") << PngGammaChunk(40000) << false << 2.5 << 0;
        QTest::addRow("1/2.2") << PngGammaChunk(45455) << true << 0.0 << 0;
        // 45001 and 45909 are 1 % to either side of 45455 and still count as 1/2.2, while 44546, 2
        // % below, is converted. The three rows hold the tolerance between these bounds.
        QTest::addRow("1/2.2 less 1 %%") << PngGammaChunk(45001) << true << 0.0 << 0;
        QTest::addRow("1/2.2 plus 1 %%") << PngGammaChunk(45909) << true << 0.0 << 0;
        QTest::addRow("1/2.2 less 2 %%") << PngGammaChunk(44546) << false << 100000.0 / 44546 << 0;
        QTest::addRow("1/2.2 on sRGB's chromaticities") << PngGammaChunk(45455) + sRgbChromaticities << true << 0.0
                                                        << 0;
        QTest::addRow("1/1.8 on sRGB's chromaticities")
            << PngGammaChunk(55556) + sRgbChromaticities << false << 100000.0 / 55556 << 0;
        // The gamma alone would leave the numbers as they are. With other primaries the picture
        // has to be converted all the same, so the two chunks must be judged together.
        QTest::addRow("1/2.2 on Display P3's chromaticities")
            << PngGammaChunk(45455) + p3Chromaticities << false << 100000.0 / 45455 << 1;
        // Here the chromaticities come before the gamma; the other rows have them after it. The
        // order of the two chunks must not matter.
        QTest::addRow("1/1.8 on Adobe RGB's chromaticities")
            << adobeChromaticities + PngGammaChunk(55556) << false << 100000.0 / 55556 << 2;
        // An sRGB chunk says it all; a gamma of 0 or a damaged chunk says
        // nothing, as libpng takes them.
        QTest::addRow("1/1.8 with an sRGB chunk") << TestPictures::PngSRgbChunk() + PngGammaChunk(55556) << true << 0.0
                                                  << 0;
        QTest::addRow("gamma 0") << PngGammaChunk(0) << true << 0.0 << 0;
        QByteArray damaged = PngGammaChunk(55556);
        // The last byte of a chunk belongs to its checksum, so flipping one bit there spoils the
        // checksum and leaves the gamma value intact.
        damaged[damaged.size() - 1] = char(damaged.at(damaged.size() - 1) ^ 0x01);
        QTest::addRow("1/1.8 with a wrong checksum") << damaged << true << 0.0 << 0;
        // Primaries without a curve do not describe the colours fully, so the picture is left as
        // it is.
        QTest::addRow("chromaticities alone") << p3Chromaticities << true << 0.0 << 0;
    }
    void pngGamma()
    {
        QFETCH(QByteArray, chunks);
        QFETCH(bool, kept);
        QFETCH(double, gamma);
        QFETCH(int, primaries);
        // Two mixed colours, then black and white. The last two must come through every conversion
        // here unchanged, as each curve keeps 0 and 1 and each matrix keeps white.
        const QVector<QRgb> colours{qRgb(200, 100, 50), qRgb(10, 128, 250), qRgb(0, 0, 0), qRgb(255, 255, 255)};
        QVector<quint16> samples;
        for (const QRgb colour : colours)
            samples << quint16(qRed(colour)) << quint16(qGreen(colour)) << quint16(qBlue(colour));
        // Loaded without the extra chunks, as the reference for the rows whose numbers are to be
        // kept.
        const PictureLoader::Result untagged = LoadBytes(TestPictures::Png(4, 1, 8, 2, samples));
        const PictureLoader::Result result = LoadBytes(TestPictures::Png(4, 1, 8, 2, samples, chunks));
        QCOMPARE(result.problem, Problem::None);
        if (kept) {
            QCOMPARE(result.image, untagged.image);
            return;
        }
        // A reference to the array, as ToSRgb takes it: the type keeps the size of 3 x 3, which a
        // pointer would lose.
        const double(&matrix)[3][3] = primaries == 1 ? kDisplayP3ToSRgb : primaries == 2 ? kAdobeRgbToSRgb : kSRgbToSRgb;
        for (int x = 0; x < colours.size(); ++x) {
            const QRgb pixel = result.image.pixel(x, 0);
            const QRgb expected = ToSRgb(colours.at(x), matrix, gamma);
            QVERIFY2(Distance(pixel, expected) <= 1,
                     qPrintable(QStringLiteral("%1 instead of %2").arg(pixel, 8, 16).arg(expected, 8, 16)));
        }
        // 16-bit samples are converted at their own depth.
        QVector<quint16> deep;
        // Multiplying by 257 puts the same byte in both halves: 200 becomes 51400 and 255 becomes
        // 65535. These are the same colours at 16 bits, so the same results are expected. Rows
        // that keep their numbers have returned before this.
        for (const quint16 sample : qAsConst(samples))
            deep.append(quint16(sample * 257));
        const PictureLoader::Result deepResult = LoadBytes(TestPictures::Png(4, 1, 16, 2, deep, chunks));
        QCOMPARE(deepResult.problem, Problem::None);
        for (int x = 0; x < colours.size(); ++x)
            QVERIFY(Distance(deepResult.image.pixel(x, 0), ToSRgb(colours.at(x), matrix, gamma)) <= 1);
    }

    // What a decoder says while a picture loads is the reason of a failed
    // load; none of it reaches the error stream, which works as before
    // around the load, and in other threads during it.
    void decoderMessagesBecomeTheReason_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("cause");
        // Large enough that a cut in the middle of the file falls into the pixel data and not into
        // the headers.
        const QImage picture = TestSupport::MakePatternImage(400, 300);
        const QByteArray png = Encoded(picture, "PNG");
        const QByteArray jpeg = Encoded(picture, "JPEG");
        // libpng prints its errors itself, Qt passes on libjpeg's words.
        QTest::addRow("png cut short") << png.left(png.size() / 2) << "\"Read Error\"";
        QTest::addRow("jpeg cut short") << jpeg.left(jpeg.size() / 2)
                                        << "\"Corrupt JPEG data: premature end of data segment\"";
        // zlib's words on the stream of the damaged chunk.
        QTest::addRow("png with damaged pixel data") << HostilePictures::DamagedPng() << "\"IDAT: ";
    }
    void decoderMessagesBecomeTheReason()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, cause);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("picture"));
        QVERIFY(HostilePictures::WriteFile(path, content));
        const QString errors = dir.filePath(QStringLiteral("errors.txt"));
        // All that goes to the error stream until restore ends up in this file. The two lines
        // written by the test itself show that the stream works before and after a load.
        TestSupport::StandardErrorTo redirected(errors);
        std::fputs("before\n", stderr);
        const PictureLoader::Result result = PictureLoader::Load(path);
        std::fputs("after\n", stderr);
        PictureLoader::Result other;
        // A second load in a thread of its own, finished before the test goes on. It has to give
        // the same cause, so what decoders say must be collected for whichever thread is loading.
        std::thread([&] { other = PictureLoader::Load(path); }).join();
        redirected.restore();
        QCOMPARE(result.problem, Problem::Damaged);
        QVERIFY2(result.cause.startsWith(cause) && result.cause.endsWith('"'), qPrintable(result.cause));
        QCOMPARE(other.cause, result.cause);
        QFile written(errors);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Exactly the test's two lines in their order: neither of the two loads let a word of its
        // decoder through, and neither left the stream closed or redirected.
        QCOMPARE(QString::fromLocal8Bit(written.readAll()), QStringLiteral("before\nafter\n"));
    }

    // While a load keeps what decoders say, only libpng's lines of its own
    // thread are kept; what else it writes on the error stream passes.
    void onlyDecoderLinesAreKept()
    {
#if !defined(__GLIBC__)
        // Ends the test here on other C libraries, as QSKIP returns from the function.
        QSKIP("libpng's own lines are kept with glibc only");
#endif
        QTemporaryDir dir;
        const QString errors = dir.filePath(QStringLiteral("errors.txt"));
        QString cause;
        {
            // Made before the object that keeps the messages, so it is destroyed after it. Text
            // which that object still holds back at its end therefore goes to the redirected
            // stream.
            TestSupport::StandardErrorTo redirected(errors);
            const DecoderMessages kept;
            // One message in two calls, as a library may print it. It has to be put together into
            // a line before it is judged.
            std::fputs("libpng error: ", stderr);
            std::fputs("bad chunk\n", stderr);
            // The note comes in parts too and has to pass in one piece. The line "libpng" after it
            // begins like a message but has no "error:" or "warning:", so it passes as well.
            std::fputs("a note, ", stderr);
            std::fputs("in two parts\nlibpng\n", stderr);
            // The warning is held back from the stream without becoming part of the cause, which
            // names only the error. The rest has no line end, so it can be judged at the earliest
            // when the keeping ends; it is expected in the file then.
            std::fprintf(stderr, "%s", "libpng warning: kept too\nno line end");
            // Taken while the object still exists, and checked after the block, when the stream is
            // back in its usual place.
            cause = kept.cause();
        }
        QCOMPARE(cause, QStringLiteral("\"bad chunk\""));
        QFile written(errors);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLocal8Bit(written.readAll()), QStringLiteral("a note, in two parts\nlibpng\nno line end"));
    }

    // A cropped part shares the picture's pixels and outlives it.
    void croppedPartSharesThePixels()
    {
        QImage picture = TestSupport::MakePatternImage(100, 80);
        const QRect rect(40, 20, 30, 50);
        const QImage copy = picture.copy(rect);
        const QImage part = PictureLoader::CroppedPart(picture, rect);
        // The part starts 20 rows down and 40 pixels in, at four bytes each. An equal address
        // proves that no pixels were copied; constBits is used because bits() could detach the
        // image and copy them itself.
        QCOMPARE(part.constBits(), picture.constBits() + 20 * picture.bytesPerLine() + 40 * 4);
        // Drops the test's own hold on the picture. The part must keep the shared pixels alive by
        // itself, or the comparison below would read freed memory.
        picture = QImage();
        QCOMPARE(part, copy);
        // Writing to a copy of the part has to give that copy pixels of its own, so the part still
        // equals the reference afterwards.
        QImage written = part;
        written.setPixel(0, 0, 0);
        QCOMPARE(part, copy);
    }
};

// The moc output is included after the class because its declaration is in this source file, where
// no header could bring it in.
QTEST_MAIN(TestPictureLoader)
#include "tst_pictureloader.moc"
