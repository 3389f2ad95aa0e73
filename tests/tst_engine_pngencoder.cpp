/*
 * Tests PngEncoder by comparing its files with those Qt's own PNG writer makes from the same
 * picture. Helper functions build repeatable pictures, encode them and take PNG files apart; the
 * test slots then compare pixels, header values, chunk order, file size and, for some pictures and
 * qualities, the compressed stream itself. Each file from the encoder can be decoded twice,
 * leniently through QImage and strictly through libpng, so that a file which merely happens to
 * open does not pass. Later tests reuse one encoder, run several on different threads, and change
 * the size of the global thread pool around a job, putting it back afterwards. The helpers mostly
 * signal failure by an empty byte array or a null image, which the tests check for.
 */
#include "engine/export/PngEncoder.h"

#include <QBuffer>
#include <QImageWriter>
#include <QSemaphore>
#include <QtConcurrent>
#include <QtTest>

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Picks the alpha values Picture() writes and the format it returns. Opaque, Translucent and
// Transparent stay Format_ARGB32, so even Opaque has an alpha channel and is expected as an RGBA
// file; NoAlpha becomes RGB32, the one choice expected as RGB.
enum class Alpha { Opaque, Translucent, Transparent, NoAlpha, Premultiplied };

// Random pixels, which libdeflate stores rather than compresses.
QImage NoisePicture(int i_Width, int i_Height)
{
    // A fixed seed gives the same pixels on each call, so files made from separate calls can be
    // compared.
    std::mt19937 random(5);
    QImage image(i_Width, i_Height, QImage::Format_ARGB32);
    for (int y = 0; y < i_Height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        // All 32 random bits go into the pixel, so alpha is as noisy as the colours.
        for (int x = 0; x < i_Width; ++x)
            line[x] = random();
    }
    return image;
}

// Areas of one colour each, as a test card or a slide has; i_Areas 1 is one
// colour all over.
QImage FlatPicture(int i_Width, int i_Height, int i_Areas)
{
    QImage image(i_Width, i_Height, QImage::Format_ARGB32);
    image.fill(qRgb(24, 40, 72));
    const QRgb colours[] = {qRgb(230, 230, 230), qRgb(200, 60, 40), qRgb(250, 200, 0), qRgb(255, 255, 255)};
    for (int area = 1; area < i_Areas; ++area) {
        // Each area starts further right and down than the last. Nothing clips the rectangle, so
        // i_Areas has to stay at 6 or below: area 5 ends at 5/8 + 1/3 = 23/24 of the width, while
        // area 6 would end at 6/8 + 1/3 and run past the row.
        const QRect rect(i_Width * area / 8, i_Height * area / 7, i_Width / 3, i_Height / 4);
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            // QRect::right() is the last column inside the rectangle, hence the + 1 for
            // std::fill's end. The index wraps at four colours: area 1 takes colours[1] and area 4
            // takes colours[0].
            std::fill(line + rect.left(), line + rect.right() + 1, colours[area % 4]);
        }
    }
    return image;
}

// Soft gradients with grain, as a slice of a rendered picture looks; with
// i_Stride wider than the picture the rows sit inside a larger buffer, as a
// view into a bigger image does.
QImage Picture(int i_Width, int i_Height, Alpha i_Alpha, std::vector<QRgb>* o_Storage = nullptr,
               int i_Stride = 0)
{
    // Counted in pixels, not bytes. A stride of 0, or one narrower than the picture, falls back to
    // the width, giving rows without a gap.
    const int stride = std::max(i_Stride, i_Width);
    QImage image;
    if (o_Storage) {
        // With storage given, the QImage only points into the vector and does not own the pixels.
        // The vector must therefore outlive the image and not be resized meanwhile, which is why
        // the data function that uses it keeps its vectors static.
        o_Storage->assign(size_t(stride) * i_Height, 0u);
        image = QImage(reinterpret_cast<uchar*>(o_Storage->data()), i_Width, i_Height, stride * 4,
                       QImage::Format_ARGB32);
    } else {
        image = QImage(i_Width, i_Height, QImage::Format_ARGB32);
    }
    quint32 seed = 12345;
    for (int y = 0; y < i_Height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < i_Width; ++x) {
            // A linear congruential step whose unsigned overflow wraps at 2^32 by definition, so
            // the grain is the same on every platform and in every run.
            seed = seed * 1664525u + 1013904223u;
            // The top four bits give 0 to 15, so the grain runs from -8 to 7.
            const int grain = int(seed >> 28) - 8;
            // A picture one pixel wide or high would divide by zero without the max. The clamp
            // matters at the ends of the gradient: at x = 0 a grain of -8 would give -8, and is
            // raised to 0.
            const int r = qBound(0, x * 255 / std::max(1, i_Width - 1) + grain, 255);
            const int g = qBound(0, y * 255 / std::max(1, i_Height - 1) - grain, 255);
            const int b = qBound(0, 128 + (x + 2 * y) % 96 - 48 + grain, 255);
            int a = 255;
            // Alpha changes by 7 from pixel to pixel and wraps: x = 36, y = 2 gives 252 + 6 = 258,
            // so 2. Fully transparent, partly transparent and opaque pixels thus lie next to each
            // other in larger pictures.
            if (i_Alpha == Alpha::Translucent || i_Alpha == Alpha::Premultiplied)
                a = (x * 7 + y * 3) % 256;
            else if (i_Alpha == Alpha::Transparent)
                a = 0;
            // The colours are kept even where alpha is 0, so a fully transparent picture still has
            // varied colour that a lossless file must bring back.
            line[x] = qRgba(r, g, b, a);
        }
    }
    if (i_Alpha == Alpha::NoAlpha)
        return image.convertToFormat(QImage::Format_RGB32);
    // Premultiplying rounds colours and loses them altogether at alpha 0. Tests therefore take the
    // returned image converted back to ARGB32 as the expected pixels, not the values computed
    // above.
    if (i_Alpha == Alpha::Premultiplied)
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return image;
}

// The upper half of i_Top above the lower half of i_Bottom, both of a size.
QImage Stacked(const QImage& i_Top, const QImage& i_Bottom)
{
    // The conversion gives a separate QImage that detaches on the first scanLine() call, so i_Top
    // itself is not altered.
    QImage image = i_Top.convertToFormat(QImage::Format_ARGB32);
    const QImage bottom = i_Bottom.convertToFormat(QImage::Format_ARGB32);
    // With an odd height the extra row comes from i_Bottom: height 5 keeps rows 0 and 1 and
    // replaces 2, 3 and 4.
    for (int y = image.height() / 2; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), bottom.constScanLine(y), std::size_t(image.width()) * 4);
    return image;
}

// The reference file. An empty result means Qt could not write the picture.
QByteArray QtWrites(const QImage& i_Image, int i_Quality)
{
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "PNG");
    writer.setQuality(i_Quality);
    if (!writer.write(i_Image))
        return {};
    return file;
}

// Copies the bytes out, so the result stays valid when the same encoder goes on to its next
// picture or is destroyed.
QByteArray Encoded(PngEncoder& io_Encoder)
{
    return QByteArray(reinterpret_cast<const char*>(io_Encoder.data()), int(io_Encoder.size()));
}

// Converting to ARGB32 lets RGB and RGBA files be compared pixel by pixel, with alpha 255 filled
// in for RGB. A file Qt cannot decode gives a null image, which equals no real picture.
QImage ReadBack(const QByteArray& i_File)
{
    return QImage::fromData(i_File, "PNG").convertToFormat(QImage::Format_ARGB32);
}

// The file as libpng reads it when told to accept nothing doubtful: every CRC
// checked, benign errors and warnings taken as failures, the image data read to
// the end and nothing after IEND.
struct StrictRead
{
    // Empty when the file passed. After a libpng error or warning the pixels stay null; after one
    // of the checks made once reading is done, they are filled in as well.
    QString problem;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    // The -1 here and in unit cannot be mistaken for a value read from a file, as PNG colour types
    // and units start at 0.
    int colorType = -1;
    bool resolution = false;
    png_uint_32 dotsX = 0;
    png_uint_32 dotsY = 0;
    int unit = -1;
    QImage pixels;
};

// The state the libpng callbacks share with ReadStrictly(): where the next read starts, and the
// message that ended the reading. It borrows the file. The message is a plain array because the
// callbacks leave by longjmp, which would skip the destructor of a string built there.
struct Reading
{
    const QByteArray* file;
    size_t at;
    char problem[256];
};

// Decodes a file with libpng from memory and turns each complaint into result.problem. Errors and
// warnings alike jump back to the setjmp below, so the code after it runs to the end only for a
// file libpng takes without comment.
StrictRead ReadStrictly(const QByteArray& i_File)
{
    StrictRead result;
    Reading reading{&i_File, 0, {}};
    // Both vectors are declared ahead of setjmp, so that a jump back does not leave their scope
    // and they are freed by the normal return.
    std::vector<unsigned char> rows;
    std::vector<png_bytep> rowPointers;
    png_structp png = png_create_read_struct(
        PNG_LIBPNG_VER_STRING, &reading,
        [](png_structp i_Png, png_const_charp i_Message) {
            auto* r = static_cast<Reading*>(png_get_error_ptr(i_Png));
            std::snprintf(r->problem, sizeof(r->problem), "error: %s", i_Message);
            // libpng requires that an error handler does not return, so it has to jump.
            png_longjmp(i_Png, 1);
        },
        [](png_structp i_Png, png_const_charp i_Message) {
            auto* r = static_cast<Reading*>(png_get_error_ptr(i_Png));
            std::snprintf(r->problem, sizeof(r->problem), "warning: %s", i_Message);
            // libpng would carry on after a warning. Jumping here makes the first warning end the
            // reading just as an error does.
            png_longjmp(i_Png, 1);
        });
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 on the direct call and 1 when a callback jumps back, so this branch is the
    // single clean-up path for failures.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        result.problem = QString::fromUtf8(reading.problem);
        return result;
    }
    // The first action is for critical chunks, the second for ancillary ones such as pHYs, where
    // libpng by default would only warn and drop the chunk.
    png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
    png_set_benign_errors(png, 0);
    png_set_read_fn(png, &reading, [](png_structp i_Png, png_bytep o_Data, png_size_t i_Length) {
        auto* r = static_cast<Reading*>(png_get_io_ptr(i_Png));
        // png_error() does not return, so a truncated file ends here before memcpy can read beyond
        // the array.
        if (r->at + i_Length > size_t(r->file->size()))
            png_error(i_Png, "read past the end of the file");
        std::memcpy(o_Data, r->file->constData() + r->at, i_Length);
        r->at += i_Length;
    });
    png_read_info(png, info);
    int depth = 0, interlace = 0;
    png_get_IHDR(png, info, &result.width, &result.height, &depth, &result.colorType, &interlace, nullptr,
                 nullptr);
    if (png_get_valid(png, info, PNG_INFO_pHYs)) {
        result.resolution = true;
        png_get_pHYs(png, info, &result.dotsX, &result.dotsY, &result.unit);
    }
    // No transformations have been asked for, so rows arrive as the file stores them: for 8-bit
    // samples 3 bytes a pixel in RGB and 4 in RGBA.
    const size_t rowBytes = png_get_rowbytes(png, info);
    rows.resize(rowBytes * result.height);
    // The pointers are taken after the resize, since resizing may move the buffer.
    for (png_uint_32 y = 0; y < result.height; ++y)
        rowPointers.push_back(rows.data() + y * rowBytes);
    png_read_image(png, rowPointers.data());
    // Reads the chunks after the image data up to IEND, so their CRCs are checked too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    // libpng asks for no more than the chunks need, so reading.at now stands just behind IEND and
    // a difference from the file size means trailing bytes.
    if (reading.at != size_t(i_File.size()))
        result.problem = QStringLiteral("%1 bytes after IEND").arg(i_File.size() - qint64(reading.at));
    if (depth != 8 || interlace != 0)
        result.problem = QStringLiteral("depth %1, interlace %2").arg(depth).arg(interlace);
    const bool alpha = result.colorType == PNG_COLOR_TYPE_RGB_ALPHA;
    QImage pixels(int(result.width), int(result.height), QImage::Format_ARGB32);
    for (png_uint_32 y = 0; y < result.height; ++y) {
        const unsigned char* in = rowPointers[y];
        QRgb* out = reinterpret_cast<QRgb*>(pixels.scanLine(int(y)));
        // The input moves on by 3 or 4 bytes a pixel. RGB pixels get alpha 255, as Qt gives them
        // when it converts RGB32 to ARGB32, so both readings compare equal.
        for (png_uint_32 x = 0; x < result.width; ++x, in += alpha ? 4 : 3)
            out[x] = qRgba(in[0], in[1], in[2], alpha ? in[3] : 255);
    }
    result.pixels = pixels;
    return result;
}

// What libpng writes by itself at a zlib level, with the same header chunks
// as Qt's writer.
QByteArray LibpngWrites(const QImage& i_Image, int i_Level)
{
    QByteArray file;
    // No error handlers are passed, so libpng's defaults print the message and jump to the setjmp
    // below, which returns an empty array.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &file,
        [](png_structp i_Png, png_bytep i_Data, png_size_t i_Length) {
            static_cast<QByteArray*>(png_get_io_ptr(i_Png))->append(reinterpret_cast<const char*>(i_Data),
                                                                    int(i_Length));
        },
        nullptr);
    // Only the level is set. The filters are left to libpng's own choice, which is what
    // mapsQualityAsQtDoes() relies on.
    png_set_compression_level(png, i_Level);
    // The colour type is fixed at RGBA, so the picture passed in must be ARGB32 with 4 bytes a
    // pixel.
    png_set_IHDR(png, info, png_uint_32(i_Image.width()), png_uint_32(i_Image.height()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, 0, 0, 0);
    png_set_pHYs(png, info, png_uint_32(i_Image.dotsPerMeterX()), png_uint_32(i_Image.dotsPerMeterY()),
                 PNG_RESOLUTION_METER);
    png_write_info(png, info);
    // On a little-endian machine an ARGB32 pixel lies in memory as B, G, R, A. Without this, red
    // and blue would change places in the file.
    png_set_bgr(png);
    for (int y = 0; y < i_Image.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(i_Image.constScanLine(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return file;
}

// The image data of a file: its IDAT chunks joined.
QByteArray ImageData(const QByteArray& i_File)
{
    QByteArray data;
    // Starts behind the 8-byte PNG signature. A chunk is a 4-byte length, a 4-byte type, the data
    // and a 4-byte CRC, so at least 12 bytes must remain for another one.
    for (qint64 at = 8; at + 12 <= i_File.size();) {
        const quint32 length = qFromBigEndian<quint32>(i_File.constData() + at);
        if (i_File.mid(int(at) + 4, 4) == "IDAT")
            data += i_File.mid(int(at) + 8, int(length));
        // The length covers the data alone, so 12 is added for the rest: an IHDR at 8 with 13
        // bytes of data puts the next chunk at 33. The sum is 64-bit, so a huge length cannot wrap
        // and send the loop back.
        at += 12 + qint64(length);
    }
    return data;
}

// The chunk types in file order, a run of IDAT chunks written once.
QStringList ChunkTypes(const QByteArray& i_File)
{
    QStringList types;
    for (qint64 at = 8; at + 12 <= i_File.size();) {
        const quint32 length = qFromBigEndian<quint32>(i_File.constData() + at);
        const QString type = QString::fromLatin1(i_File.mid(int(at) + 4, 4));
        // IHDR, pHYs, IDAT, IDAT, IEND becomes IHDR, pHYs, IDAT, IEND. IDAT chunks parted by
        // another type would still show up as two entries.
        if (types.isEmpty() || type != QLatin1String("IDAT") || types.last() != type)
            types.append(type);
        at += 12 + qint64(length);
    }
    return types;
}

int IdatCount(const QByteArray& i_File)
{
    int count = 0;
    for (qint64 at = 8; at + 12 <= i_File.size();) {
        const quint32 length = qFromBigEndian<quint32>(i_File.constData() + at);
        count += i_File.mid(int(at) + 4, 4) == "IDAT";
        at += 12 + qint64(length);
    }
    return count;
}

// The files of three qualities, by an encoder that the calling thread keeps.
QByteArray EncodeWithThisThreadsEncoder(const QImage& i_Picture)
{
    // Made on a thread's first call and kept for its later ones, so successive pictures on a
    // thread go through an encoder that has been used before, while no two threads share one.
    thread_local PngEncoder encoder;
    QByteArray files;
    for (int quality : {100, 75, 50}) {
        if (!encoder.encode(i_Picture, quality))
            return QByteArray();
        // Has to be copied before the next quality is encoded, because the encoder then holds the
        // new file in place of this one.
        files += Encoded(encoder);
    }
    return files;
}

} // namespace

// Qt Test runs the slots one after the other. Where a slot has a partner ending in _data, that one
// fills a table first and the test runs once for each of its rows, fetching the columns by name.
class TestPngEncoder : public QObject
{
    Q_OBJECT

private slots:
    void matchesQtsWriter_data();
    void matchesQtsWriter();
    void encodesWithEveryFilter_data();
    void encodesWithEveryFilter();
    void splitsTheImageData_data();
    void splitsTheImageData();
    void streamsTheSameFile_data();
    void streamsTheSameFile();
    void reusesItsBuffers();
    void encodesOnManyThreads();
    void sharesSegmentsWithIdleThreads_data();
    void sharesSegmentsWithIdleThreads();
    void stopsWithSegmentsShared();
    void refusesWhatItCannotEncode_data();
    void refusesWhatItCannotEncode();
    void mapsQualityAsQtDoes_data();
    void mapsQualityAsQtDoes();
};

void TestPngEncoder::matchesQtsWriter_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("quality");
    // The 1920 x 1080 slices are views into a picture two outputs wide.
    static std::vector<QRgb> opaqueWall, translucentWall;
    struct Case
    {
        const char* name;
        QImage image;
    };
    const Case cases[] = {
        {"1x1 opaque", Picture(1, 1, Alpha::Opaque)},
        {"1x1 transparent", Picture(1, 1, Alpha::Transparent)},
        {"1x1 no alpha", Picture(1, 1, Alpha::NoAlpha)},
        {"7x5 translucent", Picture(7, 5, Alpha::Translucent)},
        {"33x1 premultiplied", Picture(33, 1, Alpha::Premultiplied)},
        {"1x33 opaque", Picture(1, 33, Alpha::Opaque)},
        {"641x359 translucent", Picture(641, 359, Alpha::Translucent)},
        {"641x359 no alpha", Picture(641, 359, Alpha::NoAlpha)},
        {"1920x1080 opaque slice", Picture(1920, 1080, Alpha::Opaque, &opaqueWall, 3840)},
        {"1920x1080 translucent slice", Picture(1920, 1080, Alpha::Translucent, &translucentWall, 3840)},
        {"1920x1080 transparent", Picture(1920, 1080, Alpha::Transparent)},
        {"1920x1080 no alpha", Picture(1920, 1080, Alpha::NoAlpha)},
        {"1920x1080 one colour", FlatPicture(1920, 1080, 1)},
        {"1920x1080 flat areas", FlatPicture(1920, 1080, 5)},
        // Each segment's level is chosen on a sample of it: grain turning
        // into flat areas and back.
        {"1920x1080 grain above flat areas", Stacked(Picture(1920, 1080, Alpha::Opaque), FlatPicture(1920, 1080, 5))},
        {"1920x1080 flat areas above grain", Stacked(FlatPicture(1920, 1080, 5), Picture(1920, 1080, Alpha::Opaque))},
    };
    // Columns must all be added before the first row. The loops below make 16 pictures x 4
    // qualities x 2 ways of writing = 128 rows, and two more follow for the low qualities.
    QTest::addColumn<bool>("streamed");
    for (const Case& c : cases) {
        for (int quality : {50, 75, 99, 100}) {
            QTest::addRow("%s, quality %d", c.name, quality) << c.image << quality << false;
            QTest::addRow("%s, quality %d, streamed", c.name, quality) << c.image << quality << true;
        }
    }
    // Below the program's range too: zlib's higher levels.
    for (int quality : {0, 30})
        QTest::addRow("641x359 translucent, quality %d", quality) << Picture(641, 359, Alpha::Translucent) << quality
                                                                 << false;
}

void TestPngEncoder::matchesQtsWriter()
{
    QFETCH(QImage, image);
    QFETCH(int, quality);
    image.setDotsPerMeterX(3780); // 96 dpi, as the program's pictures carry
    image.setDotsPerMeterY(3780);
    // Written after the resolution is set, so that Qt's file carries the same pHYs values as the
    // encoder's.
    const QByteArray qt = QtWrites(image, quality);
    QVERIFY(!qt.isEmpty());

    // In memory, and as an export writes it: streamed, a segment at a time.
    QFETCH(bool, streamed);
    PngEncoder encoder;
    QByteArray mine;
    if (streamed) {
        QBuffer device(&mine);
        QVERIFY(device.open(QIODevice::WriteOnly));
        QVERIFY2(encoder.encodeTo(image, quality, device), qPrintable(encoder.errorString()));
    } else {
        QVERIFY2(encoder.encode(image, quality), qPrintable(encoder.errorString()));
        mine = Encoded(encoder);
    }
    QVERIFY(encoder.errorString().isEmpty());

    const QImage expected = ReadBack(qt);
    QCOMPARE(ReadBack(mine), expected);
    // Checks the reference as well: Qt's file must hold the source pixels, otherwise agreeing with
    // it would prove nothing.
    QCOMPARE(expected, image.convertToFormat(QImage::Format_ARGB32));
    // Allows 3 percent over Qt's size: against 100000 bytes the encoder may use up to 103000.
    QVERIFY2(mine.size() <= qt.size() * 1.03,
             qPrintable(QStringLiteral("%1 bytes against Qt's %2").arg(mine.size()).arg(qt.size())));

    const StrictRead strict = ReadStrictly(mine);
    QVERIFY2(strict.problem.isEmpty(), qPrintable(strict.problem));
    QCOMPARE(strict.pixels, expected);
    QCOMPARE(int(strict.width), image.width());
    QCOMPARE(int(strict.height), image.height());
    QCOMPARE(strict.colorType, image.format() == QImage::Format_RGB32 ? PNG_COLOR_TYPE_RGB
                                                                      : PNG_COLOR_TYPE_RGB_ALPHA);
    QCOMPARE(strict.colorType, ReadStrictly(qt).colorType);
    QVERIFY(strict.resolution);
    QCOMPARE(strict.unit, PNG_RESOLUTION_METER);
    QCOMPARE(strict.dotsX, png_uint_32(3780));
    QCOMPARE(strict.dotsY, png_uint_32(3780));
    // The chunk order is compared with Qt's for files made in memory; a streamed file is held to
    // the other checks alone.
    if (!streamed)
        QCOMPARE(ChunkTypes(mine), ChunkTypes(qt));
    // Where zlib compresses, the rows are filtered as libpng filters them for
    // Qt, so the stream is Qt's own (libpng narrows the window of small images).
    const qint64 rows = qint64(image.height()) * (1 + image.width() * (image.hasAlphaChannel() ? 4 : 3));
    // rows is the length before compression, with one filter byte ahead of each row. The 7x5
    // translucent picture has 5 x (1 + 28) = 145 bytes and is left out; 641x359 translucent has
    // 359 x 2565 = 920835 and must match Qt's stream byte for byte.
    if (PngEncoder::MethodFor(quality).deflater == PngEncoder::Deflater::Zlib && rows > 16384)
        QCOMPARE(ImageData(mine), ImageData(qt));
}

void TestPngEncoder::encodesWithEveryFilter_data()
{
    using Filter = PngEncoder::Filter;
    using Deflater = PngEncoder::Deflater;
    // The enums travel through the table as ints and are cast back in the test. Six filters, with
    // and without alpha, through two compressors make 24 rows.
    QTest::addColumn<int>("filter");
    QTest::addColumn<int>("deflater");
    QTest::addColumn<bool>("alpha");
    const std::pair<const char*, Filter> filters[] = {{"none", Filter::None}, {"sub", Filter::Sub},
                                                      {"up", Filter::Up}, {"average", Filter::Average},
                                                      {"paeth", Filter::Paeth}, {"minimum sum", Filter::MinimumSum}};
    for (const auto& filter : filters) {
        for (bool alpha : {true, false}) {
            QTest::addRow("%s, libdeflate, %s", filter.first, alpha ? "RGBA" : "RGB")
                << int(filter.second) << int(Deflater::Libdeflate) << alpha;
            QTest::addRow("%s, zlib, %s", filter.first, alpha ? "RGBA" : "RGB")
                << int(filter.second) << int(Deflater::Zlib) << alpha;
        }
    }
}

void TestPngEncoder::encodesWithEveryFilter()
{
    QFETCH(int, filter);
    QFETCH(int, deflater);
    QFETCH(bool, alpha);
    const QImage image = Picture(257, 31, alpha ? Alpha::Translucent : Alpha::NoAlpha);
    PngEncoder encoder;
    // Level 6 is one that both compressors accept, so the same Method works for each deflater in
    // the table.
    QVERIFY(encoder.encode(image, PngEncoder::Method{6, PngEncoder::Filter(filter), PngEncoder::Deflater(deflater)}));
    const StrictRead strict = ReadStrictly(Encoded(encoder));
    QVERIFY2(strict.problem.isEmpty(), qPrintable(strict.problem));
    QCOMPARE(strict.pixels, image.convertToFormat(QImage::Format_ARGB32));
}

void TestPngEncoder::splitsTheImageData_data()
{
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("quality");
    QTest::addRow("one byte a chunk, stored") << 1 << 100;
    QTest::addRow("7 bytes, compressed") << 7 << 50;
    QTest::addRow("1000 bytes, stored") << 1000 << 100;
    QTest::addRow("1000 bytes, compressed") << 1000 << 75;
    // -1 stands for the stream's own length, which is known only once the picture has been
    // encoded. It tests the boundary where one chunk is filled exactly and no second one may
    // follow.
    QTest::addRow("exactly the stream") << -1 << 100;
}

// Readers that want short chunks get the same stream in pieces.
void TestPngEncoder::splitsTheImageData()
{
    QFETCH(int, chunk);
    QFETCH(int, quality);
    const QImage image = Picture(97, 61, Alpha::Translucent);
    // Encoded with the default chunk limit, which must leave the stream in one IDAT, so its length
    // can be read from the file.
    PngEncoder whole;
    QVERIFY(whole.encode(image, quality));
    const QByteArray single = Encoded(whole);
    QCOMPARE(IdatCount(single), 1);
    // The stream's length: the one IDAT's.
    const int idat = single.indexOf("IDAT");
    // A chunk's length stands in the four bytes ahead of its type, big-endian.
    const int stream = int(qFromBigEndian<quint32>(single.constData() + idat - 4));
    if (chunk < 0)
        chunk = stream;

    PngEncoder split(static_cast<size_t>(chunk));
    QVERIFY(split.encode(image, quality));
    const QByteArray pieces = Encoded(split);
    // Division rounded up: a stream of 2500 bytes in chunks of 1000 needs (2500 + 999) / 1000 = 3.
    QCOMPARE(IdatCount(pieces), (stream + chunk - 1) / chunk);
    // Each further IDAT adds 12 bytes for its length, type and CRC. Any other difference in size
    // would mean the stream itself had changed.
    QCOMPARE(pieces.size(), single.size() + 12 * (IdatCount(pieces) - 1));
    const StrictRead strict = ReadStrictly(pieces);
    QVERIFY2(strict.problem.isEmpty(), qPrintable(strict.problem));
    QCOMPARE(strict.pixels, image.convertToFormat(QImage::Format_ARGB32));
}

// One encoder for pictures of different sizes in turn writes each as a new
// encoder would.
void TestPngEncoder::streamsTheSameFile_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("segment");
    QTest::addColumn<bool>("qtsStream"); // zlib's stream, as Qt's writer gives it
    const QImage pictures[] = {Picture(641, 359, Alpha::Translucent), Picture(641, 359, Alpha::Premultiplied),
                               Picture(641, 359, Alpha::NoAlpha), Picture(1, 33, Alpha::Opaque)};
    // Matched to pictures by index, so the two lists must keep the same order.
    const char* names[] = {"641x359 translucent", "641x359 premultiplied", "641x359 no alpha", "1x33 opaque"};
    for (int quality : {100, 75, 50, 30}) {
        // A segment of 0 in this table means the encoder's default, PngEncoder::kSegment.
        for (int i = 0; i < 4; ++i)
            QTest::addRow("%s, quality %d", names[i], quality) << pictures[i] << quality << 0 << false;
    }
    // Where libdeflate compresses, rows longer than a segment are compressed
    // a segment at a time and joined: segments ending inside a row, on a
    // row's end, and of a single byte.
    for (int quality : {75, 50}) {
        for (int i = 0; i < 3; ++i) {
            // 641 * 4 + 1 = 2565 is one RGBA row with its filter byte, so those segments end where
            // rows end. The picture without alpha has rows of 641 * 3 + 1 = 1924 bytes, so there
            // the same segment ends 641 bytes into the second row.
            for (int segment : {4000, 641 * 4 + 1, 100000})
                QTest::addRow("%s, quality %d, segments of %d", names[i], quality, segment)
                    << pictures[i] << quality << segment << false;
        }
        // This picture comes to 33 x (1 + 4) = 165 bytes before compression, few enough to be cut
        // into segments of one byte.
        QTest::addRow("%s, quality %d, segments of 1", names[3], quality) << pictures[3] << quality << 1 << false;
    }
    // Flat rows: where zlib at Qt's level compresses the first segment
    // better, it takes them all; elsewhere the segments are joined.
    QTest::addRow("flat 3000x2900, quality 50") << FlatPicture(3000, 2900, 5) << 50 << 0 << true;
    QTest::addRow("flat 3000x2900, quality 75") << FlatPicture(3000, 2900, 5) << 75 << 0 << false;
    QTest::addRow("flat 641x359, quality 50, segments of 4000") << FlatPicture(641, 359, 5) << 50 << 4000 << false;
    // Stored blocks joined: they end on a whole byte.
    for (int quality : {85, 50})
        QTest::addRow("noise 641x359, quality %d, segments of 4000", quality) << NoisePicture(641, 359) << quality
                                                                               << 4000 << false;
}

// Written a row at a time into a device, in IDAT chunks of a bounded
// length: the pixels, colour type and resolution of Qt's file, and where
// zlib compresses, Qt's own stream.
void TestPngEncoder::streamsTheSameFile()
{
    QFETCH(QImage, image);
    QFETCH(int, quality);
    QFETCH(int, segment);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    const QByteArray qt = QtWrites(image, quality);
    // The first argument limits an IDAT chunk to 4000 bytes, the second sets how much is
    // compressed at a time.
    PngEncoder encoder(4000, segment > 0 ? size_t(segment) : PngEncoder::kSegment);
    QByteArray streamed;
    QBuffer device(&streamed);
    QVERIFY(device.open(QIODevice::WriteOnly));
    QVERIFY2(encoder.encodeTo(image, quality, device), qPrintable(encoder.errorString()));

    const QImage expected = ReadBack(qt);
    QCOMPARE(ReadBack(streamed), expected);
    const StrictRead strict = ReadStrictly(streamed);
    QVERIFY2(strict.problem.isEmpty(), qPrintable(strict.problem));
    QCOMPARE(strict.pixels, expected);
    QCOMPARE(strict.colorType, ReadStrictly(qt).colorType);
    QCOMPARE(strict.dotsX, png_uint_32(3780));
    // Short segments cost size; those of the program do not.
    if (segment == 0)
        QVERIFY2(streamed.size() <= qt.size() * 1.03,
                 qPrintable(QStringLiteral("%1 bytes against Qt's %2").arg(streamed.size()).arg(qt.size())));
    QVERIFY(ChunkTypes(streamed).count(QStringLiteral("IDAT")) >= 1);
    const qint64 rows = qint64(image.height()) * (1 + image.width() * (image.hasAlphaChannel() ? 4 : 3));
    if (PngEncoder::MethodFor(quality).deflater == PngEncoder::Deflater::Zlib && rows > 16384)
        QCOMPARE(ImageData(streamed), ImageData(qt));
    QFETCH(bool, qtsStream);
    // Stricter than the check above, which covers qualities whose method uses zlib: here the
    // encoder has to turn to zlib by itself and still arrive at Qt's stream.
    if (qtsStream)
        QCOMPARE(ImageData(streamed), ImageData(qt));
    // Rows that fit in one segment make encode()'s stream.
    if (segment == 0 && PngEncoder::ZlibLevel(quality) > 0 && rows <= qint64(PngEncoder::kSegment)) {
        // This encoder uses its default chunk limit rather than 4000, so the files may differ in
        // their chunks. Joining the IDAT data first makes the streams comparable.
        PngEncoder whole;
        QVERIFY(whole.encode(image, quality));
        QCOMPARE(ImageData(streamed), ImageData(Encoded(whole)));
    }

    // Made a strip at a time, the same file.
    PngEncoder fromStrips(4000, segment > 0 ? size_t(segment) : PngEncoder::kSegment);
    QByteArray stripped;
    QBuffer stripDevice(&stripped);
    QVERIFY(stripDevice.open(QIODevice::WriteOnly));
    int asked = 0;
    // Called with the first row and the number of rows wanted, and returns just those as an image
    // of full width. Counting the calls shows below that no strip is asked for twice.
    const PngEncoder::Strips strips = [&](int i_First, int i_Count) {
        ++asked;
        return image.copy(0, i_First, image.width(), i_Count);
    };
    // The size and resolution are passed separately, since the encoder gets no whole picture to
    // take them from.
    QVERIFY2(fromStrips.encodeTo(image.size(), 3780, 3780, strips, quality, stripDevice),
             qPrintable(fromStrips.errorString()));
    QCOMPARE(stripped, streamed);
    // Rounded up, because the last strip may be short: 359 rows in strips of 100, say, would take
    // (359 + 99) / 100 = 4 calls.
    QCOMPARE(asked, (image.height() + PngEncoder::StripRows(image.width()) - 1) / PngEncoder::StripRows(image.width()));
}

void TestPngEncoder::reusesItsBuffers()
{
    // A large picture comes before a tiny one, and a large one again at the end, so that bytes
    // left over from a bigger picture, or buffers not grown again, would show up as a difference.
    const QImage pictures[] = {Picture(1920, 1080, Alpha::Opaque), Picture(3, 2, Alpha::Translucent),
                               Picture(1000, 9, Alpha::NoAlpha), Picture(1920, 1080, Alpha::Translucent)};
    PngEncoder reused;
    for (int quality : {100, 50}) {
        for (const QImage& picture : pictures) {
            PngEncoder fresh;
            QVERIFY(fresh.encode(picture, quality));
            QVERIFY(reused.encode(picture, quality));
            QCOMPARE(Encoded(reused), Encoded(fresh));
        }
    }
    // Streamed in turn, as a new encoder streams each.
    for (int quality : {100, 75, 50}) {
        for (const QImage& picture : pictures) {
            PngEncoder fresh;
            QByteArray first, second;
            QBuffer freshDevice(&first), reusedDevice(&second);
            QVERIFY(freshDevice.open(QIODevice::WriteOnly) && reusedDevice.open(QIODevice::WriteOnly));
            QVERIFY(fresh.encodeTo(picture, quality, freshDevice));
            QVERIFY(reused.encodeTo(picture, quality, reusedDevice));
            QCOMPARE(second, first);
        }
    }
    // A failure leaves nothing behind and the next picture is written.
    QVERIFY(!reused.encode(QImage(), 100));
    // The encoder held a file from the loops above when the call failed, so a size of 0 shows that
    // the old result was dropped.
    QCOMPARE(reused.size(), size_t(0));
    QVERIFY(reused.encode(pictures[1], 100));
    // pictures[1] is ARGB32 already, so it can be compared without conversion.
    QCOMPARE(ReadBack(Encoded(reused)), pictures[1]);
}

// Encoders on different threads at once give what one thread gives.
void TestPngEncoder::encodesOnManyThreads()
{
    QVector<QImage> pictures;
    // Widths run from 200 to 1051 and heights from 50 to 303, so the jobs take unequal time. Every
    // third picture, from the first on, has no alpha.
    for (int i = 0; i < 24; ++i)
        pictures.append(Picture(200 + 37 * i, 50 + 11 * i, i % 3 ? Alpha::Translucent : Alpha::NoAlpha));
    QVector<QByteArray> serial;
    for (const QImage& picture : pictures)
        serial.append(EncodeWithThisThreadsEncoder(picture));
    // blockingMapped() returns results in the order of its input whichever thread finishes first,
    // so the two vectors can be compared entry by entry.
    const QVector<QByteArray> parallel
        = QtConcurrent::blockingMapped<QVector<QByteArray>>(pictures, EncodeWithThisThreadsEncoder);
    QCOMPARE(parallel, serial);
    // Failed encodes give empty arrays on both sides, which would compare equal, so emptiness is
    // ruled out separately.
    for (const QByteArray& files : serial)
        QVERIFY(!files.isEmpty());
}

namespace {

// encodeTo() as an export's job runs it, on a thread of the global pool,
// with i_Threads threads in the pool.
QByteArray StreamedOnThePool(const QImage& i_Image, int i_Quality, std::size_t i_Segment, int i_Threads,
                             std::size_t* o_Shared = nullptr)
{
    QThreadPool* pool = QThreadPool::globalInstance();
    // The pool is shared by the whole process, so its limit is put back before returning.
    const int before = pool->maxThreadCount();
    pool->setMaxThreadCount(i_Threads);
    QByteArray file;
    QSemaphore done;
    // Started, not run: a future's wait would run it on this thread.
    pool->start([&] {
        PngEncoder encoder(PngEncoder::kLargestChunk, i_Segment);
        QBuffer device(&file);
        device.open(QIODevice::WriteOnly);
        if (!encoder.encodeTo(i_Image, i_Quality, device))
            file.clear();
        if (o_Shared)
            *o_Shared = encoder.sharedSegments();
        // Comes after the file and the count are set, because the waiting thread goes on to use
        // both. The job captures the caller's locals by reference, so the caller must not return
        // before this.
        done.release();
    });
    // With i_Threads at 1 the job itself takes up the pool's one thread and none is left to help;
    // with 8, up to seven others may.
    done.acquire();
    pool->setMaxThreadCount(before);
    return file;
}

} // namespace

void TestPngEncoder::sharesSegmentsWithIdleThreads_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("segment");
    for (int quality : {75, 60, 50}) {
        QTest::addRow("1920x1080 translucent, quality %d", quality)
            << Picture(1920, 1080, Alpha::Translucent) << quality << int(PngEncoder::kSegment);
        QTest::addRow("noise 1000x700, quality %d, segments of 65536", quality)
            << NoisePicture(1000, 700) << quality << 65536;
    }
    // Rows that compress so well that a sample cannot tell: every segment at
    // the method's level once the first says so.
    QTest::addRow("flat 3000x2900 and noise, quality 50, segments of 100000")
        << [] {
               QImage picture = FlatPicture(3000, 2900, 5);
               const QImage noise = NoisePicture(3000, 400);
               // The noise replaces rows 2000 to 2399 of 2900, so a long flat stretch comes first
               // and the data stops compressing well partway through. Both pictures are 3000 wide
               // in the same format, so their rows have equal length.
               for (int y = 0; y < noise.height(); ++y)
                   std::memcpy(picture.scanLine(2000 + y), noise.constScanLine(y), size_t(noise.bytesPerLine()));
               return picture;
           }()
        << 50 << 100000;
}

// Where the pool has idle threads, they compress the picture's segments, and
// the file is byte for byte the one its own thread writes alone.
void TestPngEncoder::sharesSegmentsWithIdleThreads()
{
    QFETCH(QImage, image);
    QFETCH(int, quality);
    QFETCH(int, segment);
    std::size_t alone = 0;
    std::size_t shared = 0;
    const QByteArray own = StreamedOnThePool(image, quality, size_t(segment), 1, &alone);
    const QByteArray helped = StreamedOnThePool(image, quality, size_t(segment), 8, &shared);
    QVERIFY(!own.isEmpty());
    // With one thread in the pool no segment may be handed over, which makes this file the
    // reference for the encoder working alone.
    QCOMPARE(alone, size_t(0));
    // Without this the comparison below could pass with no help given at all, and prove nothing
    // about joining segments from other threads.
    QVERIFY(shared > 0);
    QCOMPARE(helped, own);
    QCOMPARE(ReadBack(helped), ReadBack(QtWrites(image, quality)));
}

// A strip that cannot be made while other threads hold segments: the
// encoder fails, waits for them and is ready for the next picture.
void TestPngEncoder::stopsWithSegmentsShared()
{
    const QImage image = NoisePicture(1000, 700);
    QThreadPool* pool = QThreadPool::globalInstance();
    const int before = pool->maxThreadCount();
    pool->setMaxThreadCount(8);
    bool failed = false;
    QByteArray next;
    QSemaphore done;
    pool->start([&] {
        // The picture is 700 x 4001 = 2800700 bytes with its filter bytes, so segments of 65536
        // make 43, enough to keep several threads busy when the failure comes.
        PngEncoder encoder(PngEncoder::kLargestChunk, 65536);
        QByteArray file;
        QBuffer device(&file);
        device.open(QIODevice::WriteOnly);
        const PngEncoder::Strips strips = [&](int i_First, int i_Count) {
            // Strips that start at row 500 or above it in the picture are delivered, so
            // compression is under way when a later one comes back null.
            return i_First > 500 ? QImage() : image.copy(0, i_First, image.width(), i_Count);
        };
        // Needs both a false return and a message, so a failure without a reason does not count.
        failed = !encoder.encodeTo(image.size(), 0, 0, strips, 50, device) && !encoder.errorString().isEmpty();
        QBuffer again(&next);
        again.open(QIODevice::WriteOnly);
        // Uses the same encoder on purpose: a segment left over from the failed picture would
        // spoil this file.
        if (!encoder.encodeTo(image, 50, again))
            next.clear();
        done.release();
    });
    done.acquire();
    pool->setMaxThreadCount(before);
    // Checked on the test's own thread after the pool limit is restored, since a failing QVERIFY
    // returns from the function at once.
    QVERIFY(failed);
    QCOMPARE(ReadBack(next), ReadBack(QtWrites(image, 50)));
}

void TestPngEncoder::refusesWhatItCannotEncode_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("error");
    const QImage picture = Picture(8, 8, Alpha::Opaque);
    QTest::addRow("no picture") << QImage() << 0 << QStringLiteral("The picture to encode is empty.");
    // The message carries the number of QImage's format enum: Format_Indexed8 is 3, and
    // Format_RGB888 in the next row is 13.
    QTest::addRow("indexed colours") << picture.convertToFormat(QImage::Format_Indexed8) << 0
                                     << QStringLiteral("A picture of pixel format 3 cannot be encoded: only "
                                                       "32-bit RGB and ARGB pictures can.");
    QTest::addRow("24-bit colour") << picture.convertToFormat(QImage::Format_RGB888) << 6
                                   << QStringLiteral("A picture of pixel format 13 cannot be encoded: only "
                                                     "32-bit RGB and ARGB pictures can.");
    QTest::addRow("level beyond libdeflate's") << picture << 13
                                               << QStringLiteral("Compression level 13 is outside 0 to 12.");
    QTest::addRow("negative level") << picture << -1
                                    << QStringLiteral("Compression level -1 is outside 0 to 12.");
    // 110 is turned into zlib level 10 by the test, one above zlib's highest. libdeflate takes
    // that level, so the limit must depend on the compressor.
    QTest::addRow("level beyond zlib's") << picture << 110
                                         << QStringLiteral("Compression level 10 is outside 0 to 9.");
}

void TestPngEncoder::refusesWhatItCannotEncode()
{
    QFETCH(QImage, image);
    QFETCH(int, level);
    QFETCH(QString, error);
    PngEncoder encoder;
    // A picture is encoded first, so the size of 0 at the end shows that a refusal also clears an
    // earlier file.
    QVERIFY(encoder.encode(Picture(4, 4, Alpha::Opaque), 100));
    // Levels from 100 up are zlib's.
    const PngEncoder::Method method{level >= 100 ? level - 100 : level, PngEncoder::Filter::Up,
                                    level >= 100 ? PngEncoder::Deflater::Zlib : PngEncoder::Deflater::Libdeflate};
    QVERIFY(!encoder.encode(image, method));
    QCOMPARE(encoder.errorString(), error);
    QCOMPARE(encoder.size(), size_t(0));
}

void TestPngEncoder::mapsQualityAsQtDoes_data()
{
    QTest::addColumn<int>("quality");
    // Includes neighbours such as 79 and 80 or 89 and 90, so a step between zlib levels placed one
    // quality off would be noticed.
    for (int quality : {0, 30, 50, 55, 60, 64, 70, 75, 79, 80, 85, 89, 90, 99, 100})
        QTest::addRow("quality %d", quality) << quality;
}

// Qt's writer at a quality writes what libpng, left to its own filter
// choice, writes at the zlib level the encoder takes for that quality.
void TestPngEncoder::mapsQualityAsQtDoes()
{
    QFETCH(int, quality);
    // Has to be ARGB32, because LibpngWrites() describes its rows as four bytes a pixel.
    QImage image = Picture(300, 200, Alpha::Translucent);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    // Compares whole files, header chunks included, which is why the resolution is set above. The
    // bytes can agree only if Qt and this test compress with libpng and zlib builds that give the
    // same output.
    QCOMPARE(LibpngWrites(image, PngEncoder::ZlibLevel(quality)), QtWrites(image, quality));
}

// Runs with a QCoreApplication and no window system, which is enough for QImage and the PNG reader
// and writer. The moc file is included after it because the Q_OBJECT class is declared in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestPngEncoder)
#include "tst_engine_pngencoder.moc"
