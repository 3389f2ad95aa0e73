// The PNG decoder reads exactly the pictures Qt's reader reads, with the same
// pixels, format, colour space and metadata, and hands every other file back.
#include "engine/picture/PictureLoader.h"
#include "engine/picture/PngDecoder.h"
#include "support/HostilePictures.h"
#include "support/ImageDifference.h"
#include "support/TestPictures.h"

#include <QColorSpace>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstring>
#include <thread>

#include <zlib.h>

using PngDecoder::Outcome;
// Builds PNG files byte by byte, sound and damaged, and checks that PngDecoder either gives the
// same image as Qt's reader or hands the file back with no image. A Png value describes one file;
// small helpers return altered copies of it, and file() turns it into samples, packed rows,
// filtered rows, a zlib stream and chunks. The result is written to a temporary directory and read
// through the decoder, through Qt and, for the loader tests, through PictureLoader with the
// decoder off and on. The remaining tests cover the memory budget, cancelling, progress and rows
// read from another thread while decoding.
Q_DECLARE_METATYPE(PngDecoder::Outcome)
Q_DECLARE_METATYPE(PictureLoader::Problem)

namespace {

using HostilePictures::PngChunk;

// PNG stores its integers with the highest byte first, whatever the host's order: 37 becomes 00 00
// 00 25. The bytes are handed over with a length of 4, as a zero among them would otherwise end
// the array early.
QByteArray BigEndian32(quint32 i_Value)
{
    char bytes[4];
    qToBigEndian(i_Value, bytes);
    return QByteArray(bytes, 4);
}

// A PNG file written byte by byte, of any kind and damage.
struct Png
{
    int width = 37;
    int height = 23;
    int bitDepth = 8;
    // PNG's own numbers: 0 is grey, 2 RGB, 3 palette, 4 grey with alpha and 6 RGBA. channels()
    // depends on them.
    int colourType = 2;
    bool interlaced = false;
    // The row filters, cycled over the rows: all five by default.
    QVector<int> filters{0, 1, 2, 3, 4};
    QByteArray before;  // chunks before the pixel data (after the palette)
    QByteArray after;   // chunks after it
    QByteArray palette; // RGB triples, written as a PLTE chunk
    int pieces = 1;     // IDAT chunks the stream is cut into
    bool emptyPieces = false; // an IDAT of no data before each
    int missingRows = 0;      // rows left out of the stream
    QByteArray extraInStream; // bytes after the stream, in the last IDAT
    // Spoils the last byte of the zlib stream before the chunks are made, so the chunk checksums
    // still match and only the stream's own check fails.
    bool damagedAdler = false;
    quint32 seed = 7;

    int channels() const
    {
        switch (colourType) {
        case 0: return 1;
        case 2: return 3;
        case 3: return 1;
        case 4: return 2;
        default: return 4;
        }
    }
    // The bits are rounded up to whole bytes, as each PNG row starts on a byte: 37 grey pixels of
    // 1 bit take (37 + 7) / 8 = 5 bytes. The filter type byte is not counted here.
    int rowBytes(int i_Width) const { return (i_Width * channels() * bitDepth + 7) / 8; }
    // The distance back to the byte the filters treat as the left neighbour. It is at least 1, as
    // PNG demands for depths below 8: 4-bit grey would otherwise give 4 / 8 = 0, and each byte
    // would be predicted from itself.
    int pixelBytes() const { return qMax(1, channels() * bitDepth / 8); }

    // The samples: smooth gradients with some grain for 8 bits (as photos
    // filter), any bits for other depths, indices within the palette.
    QByteArray pixels() const
    {
        // The generator starts from the same seed at each call, so a given Png yields the same
        // samples every time. The two reads compared in a test, and two runs of the tests,
        // therefore work on equal files.
        QRandomGenerator random(seed);
        QByteArray bytes;
        const int paletteSize = palette.size() / 3;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (colourType == 3) {
                    const int index = int(random.bounded(qMax(1, paletteSize)));
                    bytes.append(char(index)); // packed below for small depths
                    continue;
                }
                for (int c = 0; c < channels(); ++c) {
                    if (bitDepth == 8) {
                        // The gradient wraps at 256 and the grain adds -4 to 4, wrapping again in
                        // the cast to char. At x = 1, y = 1, channel 0 the gradient is 3 + 5 = 8,
                        // so the sample lies between 4 and 12.
                        const int smooth = (x * (3 + c) + y * (5 + 2 * c)) & 0xff;
                        bytes.append(char(smooth + int(random.bounded(9)) - 4));
                    } else {
                        // For depths below 8 a whole random byte is stored per sample, and
                        // packedRows keeps only its low bits. For 16 bits a second byte follows,
                        // so the sample takes the two bytes the file needs.
                        bytes.append(char(random.generate()));
                        if (bitDepth == 16)
                            bytes.append(char(random.generate()));
                    }
                }
            }
        }
        return bytes;
    }

    // The rows of an i_Width x i_Height part of i_Pixels (one sample per
    // byte for depths below 8, as made above) packed for the depth.
    QByteArray packedRows(const QByteArray& i_Pixels, const QVector<QPoint>& i_Points, int i_Width) const
    {
        // i_Points lists the pixels row by row, so its size must be a multiple of i_Width. For
        // depths below 8 the source holds one byte per pixel, which works because those depths
        // occur only with a single channel.
        const int bytesPerPixel = bitDepth >= 8 ? channels() * bitDepth / 8 : 1;
        QByteArray rows;
        const int perRow = i_Width;
        for (int start = 0; start < i_Points.size(); start += perRow) {
            // Must start as zeros: values smaller than a byte are OR-ed into it, and the unused
            // bits at the end of a row stay zero.
            QByteArray row(rowBytes(i_Width), '\0');
            for (int i = 0; i < perRow; ++i) {
                const QPoint at = i_Points.at(start + i);
                // The offset uses the width of the full picture, not that of the pass, since
                // i_Pixels holds the whole picture. With 37 pixels across in RGB, the point (2, 1)
                // starts at (37 + 2) * 3 = 117.
                const int from = (at.y() * width + at.x()) * bytesPerPixel;
                if (bitDepth >= 8) {
                    for (int b = 0; b < bytesPerPixel; ++b)
                        row[i * bytesPerPixel + b] = i_Pixels.at(from + b);
                } else {
                    const int value = quint8(i_Pixels.at(from)) & ((1 << bitDepth) - 1);
                    const int bit = i * bitDepth;
                    // The leftmost pixel goes into the highest bits, as PNG packs them. At depth 2
                    // the second pixel has bit = 2 and is shifted by 8 - 2 - 2 = 4, just below the
                    // first one's two bits.
                    row[bit / 8] = char(quint8(row.at(bit / 8)) | value << (8 - bitDepth - bit % 8));
                }
            }
            rows += row;
        }
        return rows;
    }

    // The PNG predictor: whichever of left, above and upper left is nearest to a + b - c. Ties go
    // to a, then b, then c, and this order must hold or a reader would undo the filter with
    // another value. For a = 10, b = 20, c = 15 the estimate is 15 and c is chosen.
    static int paeth(int a, int b, int c)
    {
        const int p = a + b - c;
        const int pa = qAbs(p - a), pb = qAbs(p - b), pc = qAbs(p - c);
        return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
    }

    // i_Rows (i_Count rows of i_Bytes) filtered, each behind its filter type.
    QByteArray filtered(const QByteArray& i_Rows, int i_Count, int i_Bytes, int& io_Row) const
    {
        QByteArray out;
        const int n = pixelBytes();
        for (int y = 0; y < i_Count; ++y, ++io_Row) {
            const int type = filters.at(io_Row % filters.size());
            // Neighbours left of the row or above the first one count as zero, which is what a PNG
            // reader assumes for them. Predictions come from the unfiltered rows, not from what
            // has been written to out.
            const auto raw = [&](int i_Y, int i_X) {
                return i_Y < 0 || i_X < 0 ? 0 : int(quint8(i_Rows.at(i_Y * i_Bytes + i_X)));
            };
            out.append(char(type));
            for (int x = 0; x < i_Bytes; ++x) {
                const int a = raw(y, x - n), b = raw(y - 1, x), c = raw(y - 1, x - n);
                const int predictor = type == 0 ? 0 : type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : paeth(a, b, c);
                // The difference is kept modulo 256. With filter 1, a left byte of 250 and a value
                // of 4 give -246, stored as 10; a reader adds 250 + 10 = 260 and is back at 4.
                out.append(char(raw(y, x) - predictor));
            }
        }
        return out;
    }

    QByteArray file() const
    {
        const QByteArray samples = pixels();
        QByteArray stream;
        // Counts the rows of all passes together, so the filter cycle carries on from one pass to
        // the next. At the default height of 23 the first pass has rows 0, 8 and 16, which take
        // filters 0, 1 and 2, and the second pass begins with filter 3.
        int row = 0;
        // Adam7's passes: start and step across and down.
        const int passes[7][4] = {{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4},
                                  {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2}};
        const QVector<QVector<int>> plan = interlaced ? QVector<QVector<int>>{{0}, {1}, {2}, {3}, {4}, {5}, {6}}
                                                      : QVector<QVector<int>>{{-1}};
        // An uninterlaced picture is a single step marked -1, which starts at 0 and advances by 1
        // both ways. Both layouts then go through the same packing and filtering.
        for (const QVector<int>& step : plan) {
            const int pass = step.first();
            const int x0 = pass < 0 ? 0 : passes[pass][0], dx = pass < 0 ? 1 : passes[pass][1];
            const int y0 = pass < 0 ? 0 : passes[pass][2], dy = pass < 0 ? 1 : passes[pass][3];
            QVector<QPoint> points;
            int passWidth = 0;
            for (int x = x0; x < width; x += dx)
                ++passWidth;
            int passHeight = 0;
            for (int y = y0; y < height; y += dy, ++passHeight) {
                for (int x = x0; x < width; x += dx)
                    points.append(QPoint(x, y));
            }
            // A small picture leaves some passes empty: at a width of 4 the second pass, which
            // starts at x = 4, has no columns but may have rows. PNG stores nothing for such a
            // pass, whereas filtered() would still write a filter type byte for each row.
            if (passWidth == 0 || passHeight == 0)
                continue;
            stream += filtered(packedRows(samples, points, passWidth), passHeight, rowBytes(passWidth), row);
        }
        // Cut off before compression, so the zlib stream is complete and its check matches; it
        // just unpacks to too little. The length taken is that of full-width rows with their
        // filter byte, which fits uninterlaced pictures.
        if (missingRows > 0)
            stream.chop((rowBytes(width) + 1) * missingRows);
        QByteArray compressed(int(compressBound(uLong(stream.size()))), '\0');
        uLongf length = uLongf(compressed.size());
        // length goes in as the room available and comes back as the bytes written. The buffer has
        // to be cut to it, or the spare zeros would follow the stream into the last IDAT chunk.
        compress2(reinterpret_cast<Bytef*>(compressed.data()), &length,
                  reinterpret_cast<const Bytef*>(stream.constData()), uLong(stream.size()), 6);
        compressed.truncate(int(length));
        // The stream ends with its Adler-32, so this changes the check value and leaves the
        // compressed rows alone. XOR with a non-zero constant always gives a different byte.
        if (damagedAdler)
            compressed[compressed.size() - 1] = char(compressed.at(compressed.size() - 1) ^ 0x5a);
        compressed += extraInStream;

        QByteArray png("\x89PNG\r\n\x1a\n", 8);
        // After the size, depth and colour type come the compression and filter methods, both 0,
        // and then the interlace method, where 1 is Adam7. PngChunk takes the type and data
        // together and adds the length and checksum.
        png += PngChunk("IHDR" + BigEndian32(quint32(width)) + BigEndian32(quint32(height)) + char(bitDepth)
                        + char(colourType) + QByteArray(2, '\0') + char(interlaced ? 1 : 0));
        // The palette precedes the extra chunks because a tRNS chunk among them refers to its
        // entries and must follow it.
        if (!palette.isEmpty())
            png += PngChunk("PLTE" + palette);
        png += before;
        // Rounded up, so there are never more than the requested pieces, though there can be
        // fewer: 1001 bytes in 40 pieces gives 26 bytes each and 39 chunks. The minimum of 1 keeps
        // the loop below moving.
        const int piece = qMax(1, (compressed.size() + pieces - 1) / pieces);
        for (int at = 0; at < compressed.size(); at += piece) {
            if (emptyPieces)
                png += PngChunk("IDAT");
            png += PngChunk("IDAT" + compressed.mid(at, piece));
        }
        png += after;
        png += PngChunk("IEND");
        return png;
    }
};

// A palette gets one entry fewer than the depth could address: 3 at depth 2, 255 at depth 8.
// pixels() draws its indices from the entries present, so none points outside. The colours wrap at
// 256; entry 1 is (37, 244, 5).
Png Kind(int i_ColourType, int i_BitDepth = 8)
{
    Png png;
    png.colourType = i_ColourType;
    png.bitDepth = i_BitDepth;
    if (i_ColourType == 3) {
        for (int i = 0; i < (1 << qMin(i_BitDepth, 8)) - 1; ++i)
            png.palette.append(char(i * 37)).append(char(255 - i * 11)).append(char(i * 5));
    }
    return png;
}

// Takes the Png by value, as the next three helpers do, so the basic kinds can be varied over and
// over without changing. Calls can be nested, since each returns the altered copy.
Png Sized(Png i_Png, int i_Width, int i_Height)
{
    i_Png.width = i_Width;
    i_Png.height = i_Height;
    return i_Png;
}

Png Filtered(Png i_Png, const QVector<int>& i_Filters)
{
    i_Png.filters = i_Filters;
    return i_Png;
}

// Appends to the chunks already there instead of replacing them, so nested calls keep their chunks
// in the order they were added.
Png Before(Png i_Png, const QByteArray& i_Chunks)
{
    i_Png.before += i_Chunks;
    return i_Png;
}

Png After(Png i_Png, const QByteArray& i_Chunks)
{
    i_Png.after += i_Chunks;
    return i_Png;
}

QByteArray Text(const QByteArray& i_Type, const QByteArray& i_Data)
{
    return PngChunk(i_Type + i_Data);
}

QByteArray Exif(int i_Orientation)
{
    // A little-endian TIFF header and one IFD entry: orientation (0x0112),
    // SHORT, one value.
    QByteArray exif("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18);
    // A SHORT fills only two of the entry's four value bytes. The orientation is the low one,
    // three zeros complete the field, and the four zeros after them say that no further IFD
    // follows.
    exif += char(i_Orientation);
    exif += QByteArray(3, '\0');
    exif += QByteArray(4, '\0');
    return PngChunk("eXIf" + exif);
}

// The chunk starting at the first i_Type in i_File with its data byte
// i_Offset flipped, its checksum left as it was.
QByteArray DamagedChunk(const QByteArray& i_File, const char* i_Type, int i_Offset)
{
    QByteArray file = i_File;
    const int at = file.indexOf(i_Type) + 4 + i_Offset;
    file[at] = char(file.at(at) ^ 0x10);
    return file;
}

// An empty path means the file could not be written. Callers that check for it can tell a failed
// setup from a file the decoder refuses.
QString Write(const QTemporaryDir& i_Dir, const QByteArray& i_Content, const QString& i_Name)
{
    const QString path = i_Dir.filePath(i_Name);
    return HostilePictures::WriteFile(path, i_Content) ? path : QString();
}

// The default budget is 2 GiB, far above what the pictures here need, so only a test that passes
// its own value meets the limit. A file that does not open also counts as handed back.
Outcome DecoderRead(const QString& i_Path, QImage& o_Image, qint64 i_Budget = qint64(1) << 31)
{
    QFile file(i_Path);
    if (!file.open(QIODevice::ReadOnly))
        return Outcome::HandedBack;
    PngDecoder::Options options;
    options.memoryBudget = i_Budget;
    return PngDecoder::Decode(file, o_Image, options);
}

} // namespace

// Qt Test runs the private slots in the order they are declared and fills the rows for a test from
// the slot of the same name ending in _data. A new case is therefore usually one more add() line,
// stating whether the decoder is expected to take the file.
class TestPngDecoder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every kind of PNG the program accepts, every way one can be damaged:
    // what the decoder takes is exactly what Qt's reader gives, and what it
    // hands back is Qt's to read or refuse.
    void sameAsQt_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken");
        const QString name = QStringLiteral("picture.png");
        // Each row gets the same file name, so a case that depends on the name has to be added by
        // hand. The name of the row goes through "%s" because addRow reads its first argument as a
        // printf format.
        const auto add = [&](const char* i_Row, const QByteArray& i_Content, bool i_Taken) {
            QTest::addRow("%s", i_Row) << i_Content << name << i_Taken;
        };

        // What is taken: 8 bits of RGB, RGBA, grey and grey with alpha.
        const Png rgb = Kind(2), rgba = Kind(6), grey = Kind(0), greyAlpha = Kind(4);
        add("rgb", rgb.file(), true);
        add("rgba", rgba.file(), true);
        add("grey", grey.file(), true);
        add("grey and alpha", greyAlpha.file(), true);
        // Each row filter alone, on rows long enough for the decoder's
        // blocks of four pixels and with pixels left over.
        const char* filterNames[] = {"none", "sub", "up", "average", "paeth"};
        for (int filter = 0; filter < 5; ++filter) {
            for (const Png& kind : {rgb, rgba, grey, greyAlpha}) {
                const QByteArray row = QStringLiteral("colour type %1, filter %2")
                                           .arg(kind.colourType)
                                           .arg(filterNames[filter])
                                           .toUtf8();
                // 203 pixels are 50 blocks of four with three left over, and nine rows let the
                // filters that look upwards work on real rows as well as on the first one.
                add(row.constData(), Filtered(Sized(kind, 203, 9), {filter}).file(), true);
            }
        }
        // Sizes: one pixel, one row, one column, odd, wide, and a picture
        // of several megabytes (memory taken in huge pages).
        for (const Png& kind : {rgb, rgba, grey, greyAlpha}) {
            const QByteArray type = QByteArray::number(kind.colourType);
            add(("1 x 1, colour type " + type).constData(), Sized(kind, 1, 1).file(), true);
            add(("one row, colour type " + type).constData(), Sized(kind, 301, 1).file(), true);
            add(("one column, colour type " + type).constData(), Sized(kind, 1, 301).file(), true);
            add(("5 x 3, colour type " + type).constData(), Sized(kind, 5, 3).file(), true);
        }
        // 2000 * 700 * 4 = 5,600,000 bytes of samples; the next picture has 1500 * 1100 * 3 =
        // 4,950,000.
        add("2000 x 700 rgba", Sized(rgba, 2000, 700).file(), true);
        add("1500 x 1100 rgb", Sized(rgb, 1500, 1100).file(), true);

        // The pixel data in many chunks, with empty ones between them.
        Png many = rgb;
        many.pieces = 40;
        add("40 IDAT chunks", many.file(), true);
        many.emptyPieces = true;
        add("40 IDAT chunks, an empty one before each", many.file(), true);

        // Colours: those Qt reads the same way for certain are taken.
        const QByteArray sRgbChromaticities = TestPictures::PngChromaticitiesChunk(
            QPointF(0.3127, 0.329), QPointF(0.64, 0.33), QPointF(0.30, 0.60), QPointF(0.15, 0.06));
        add("sRGB", Before(rgb, TestPictures::PngSRgbChunk()).file(), true);
        // gAMA holds the exponent times 100000, so 1/2.2 is written as 45455, 1.0 as 100000 and
        // 1/1.8 as 55556.
        add("gAMA 1/2.2", Before(rgb, TestPictures::PngGammaChunk(45455)).file(), true);
        add("gAMA 1.0", Before(rgba, TestPictures::PngGammaChunk(100000)).file(), true);
        add("gAMA 1/1.8, grey", Before(grey, TestPictures::PngGammaChunk(55556)).file(), true);
        add("sRGB, gAMA and cHRM as libpng writes them",
            Before(rgb, TestPictures::PngSRgbChunk() + TestPictures::PngGammaChunk(45455) + sRgbChromaticities).file(),
            true);
        add("gAMA and sRGB's cHRM", Before(rgb, TestPictures::PngGammaChunk(50000) + sRgbChromaticities).file(), true);
        add("cHRM alone", Before(rgb, sRgbChromaticities).file(), true);
        add("gAMA with Display P3's cHRM",
            Before(rgb, TestPictures::PngGammaChunk(45455)
                            + TestPictures::PngChromaticitiesChunk(QPointF(0.3127, 0.329), QPointF(0.68, 0.32),
                                                                   QPointF(0.265, 0.69), QPointF(0.15, 0.06)))
                .file(),
            false);
        add("sRGB with a gAMA of 1.0", Before(rgb, TestPictures::PngSRgbChunk() + TestPictures::PngGammaChunk(100000)).file(),
            false);
        add("gAMA out of range", Before(rgb, TestPictures::PngGammaChunk(1)).file(), false);
        add("two gAMA chunks",
            Before(rgb, TestPictures::PngGammaChunk(45455) + TestPictures::PngGammaChunk(100000)).file(), false);
        add("gAMA after the pixel data", After(rgb, TestPictures::PngGammaChunk(100000)).file(), false);
        {
            QByteArray profile = TestPictures::SRgbProfileWithCurveTables();
            QByteArray compressed(int(compressBound(uLong(profile.size()))), '\0');
            uLongf length = uLongf(compressed.size());
            compress(reinterpret_cast<Bytef*>(compressed.data()), &length,
                     reinterpret_cast<const Bytef*>(profile.constData()), uLong(profile.size()));
            compressed.truncate(int(length));
            // The data of iCCP is a profile name, a zero, a compression method of 0 and then the
            // profile as a zlib stream. The explicit length of 10 keeps the two zeros behind the
            // name.
            add("iCCP", Before(rgb, PngChunk(QByteArray("iCCPsRGB\0\0", 10) + compressed)).file(), false);
        }

        // Orientation: Qt does not turn PNG pictures by their EXIF data.
        add("eXIf orientation 6", Before(rgb, Exif(6)).file(), true);
        add("eXIf orientation 3, after the pixel data", After(rgba, Exif(3)).file(), true);

        // Text, resolution, offset.
        add("tEXt before and after the pixel data",
            After(Before(rgb, Text("tEXt", QByteArray("Title\0Stage left", 16))),
                  Text("tEXt", QByteArray("Comment\0Latin-1: \xe9t\xe9", 20)))
                .file(),
            true);
        add("tEXt without a zero, and with two", Before(rgb, Text("tEXt", "Lonely") + Text("tEXt", QByteArray("A\0b\0c", 5))).file(),
            true);
        add("tEXt with a key used twice",
            Before(rgb, Text("tEXt", QByteArray("Author\0one", 10)) + Text("tEXt", QByteArray("Author\0two", 10))).file(),
            true);
        // After the keyword and its zero come the compression flag and method, then the language,
        // the translated keyword and the text, the first two of these each ended by a zero.
        // Lengths are given by hand throughout these rows because of such zeros and must be
        // changed along with the text.
        add("iTXt uncompressed",
            Before(rgb, Text("iTXt", QByteArray("XML:com.adobe.xmp\0\0\0de\0Titel\0<x>\xc3\xa9</x>", 38))).file(), true);
        add("iTXt with an empty text", Before(rgb, Text("iTXt", QByteArray("Key\0\0\0\0\0", 8))).file(), true);
        add("iTXt compressed", Before(rgb, Text("iTXt", QByteArray("Key\0\1\0\0\0x\x9c\x03\0\0\0\0\1", 16))).file(), false);
        add("iTXt without a keyword", Before(rgb, Text("iTXt", QByteArray("\0\0\0\0\0text", 9))).file(), false);
        add("zTXt", Before(rgb, Text("zTXt", QByteArray("Key\0\0x\x9c\x03\0\0\0\0\1", 13))).file(), false);
        // Pixels per metre: 2835 is about 72 dpi and 3780 about 96. The two differ, so swapping
        // across and down would show in the comparison.
        add("pHYs in metres", Before(rgb, PngChunk("pHYs" + BigEndian32(2835) + BigEndian32(3780) + char(1))).file(),
            true);
        add("pHYs without a unit", Before(rgb, PngChunk("pHYs" + BigEndian32(2) + BigEndian32(1) + char(0))).file(),
            true);
        add("oFFs in pixels", Before(rgb, PngChunk("oFFs" + BigEndian32(12) + BigEndian32(quint32(-7)) + char(0))).file(),
            true);
        add("oFFs in micrometres", Before(rgb, PngChunk("oFFs" + BigEndian32(12) + BigEndian32(7) + char(1))).file(), true);
        // Offsets are signed: these bits are -2147483648, which has no positive counterpart in 32
        // bits.
        add("oFFs of the lowest value", Before(rgb, PngChunk("oFFs" + BigEndian32(0x80000000u) + BigEndian32(1) + char(0))).file(),
            true);
        add("pHYs of the wrong length", Before(rgb, PngChunk("pHYs" + BigEndian32(2835) + char(1))).file(), false);
        add("other ancillary chunks: bKGD, tIME, sBIT, a private one",
            After(Before(rgb, PngChunk(QByteArray("bKGD\0\1\0\2\0\3", 10)) + PngChunk(QByteArray("sBIT\5\6\5", 7))
                                  + PngChunk("prVt" + QByteArray(100, 'x'))),
                  PngChunk(QByteArray("tIME\x07\xe8\1\2\3\4\5", 11)))
                .file(),
            true);
        {
            // Qt takes "@2x" at the end of a base name as a device pixel ratio of 2, so the image
            // must carry that ratio too, though nothing in the file's content says so.
            QTest::addRow("a file named for a device pixel ratio of 2")
                << rgb.file() << QStringLiteral("picture@2x.png") << true;
        }

        // Handed back: the kinds Qt reads its own way.
        for (int depth : {1, 2, 4})
            add(QByteArray("grey of " + QByteArray::number(depth) + " bits").constData(), Kind(0, depth).file(), false);
        for (int type : {0, 2, 4, 6})
            add(QByteArray("16 bits, colour type " + QByteArray::number(type)).constData(), Kind(type, 16).file(),
                false);
        for (int depth : {1, 2, 4, 8})
            add(QByteArray("palette of " + QByteArray::number(depth) + " bits").constData(), Kind(3, depth).file(),
                false);
        add("palette with tRNS", Before(Kind(3, 8), PngChunk(QByteArray("tRNS\0\x80\xff", 7))).file(), false);
        add("rgb with a colour key", Before(rgb, TestPictures::PngKeyChunk({1, 2, 3})).file(), false);
        add("grey with a colour key", Before(grey, TestPictures::PngKeyChunk({7})).file(), false);
        add("rgb with a suggested palette", Before(rgb, PngChunk(QByteArray("PLTE\1\2\3", 7))).file(), false);
        {
            Png interlaced = rgb;
            interlaced.interlaced = true;
            add("interlaced rgb", interlaced.file(), false);
            interlaced.colourType = 6;
            add("interlaced rgba", interlaced.file(), false);
        }

        // Damaged: whatever Qt says of them stays Qt's to say.
        const QByteArray whole = Sized(rgb, 64, 48).file();
        // The cuts follow the layout of the file. 20 bytes are the signature, the length and type
        // of IHDR and its width. IEND is 12 bytes long, length, type and checksum, so removing 12
        // drops it whole, 4 drops its checksum and 2 halves that.
        add("cut in the header", whole.left(20), false);
        add("cut in the pixel data", whole.left(whole.size() / 2), false);
        add("cut before IEND", whole.left(whole.size() - 12), false);
        add("cut in IEND's checksum", whole.left(whole.size() - 2), false);
        add("without IEND's checksum", whole.left(whole.size() - 4), false);
        add("empty", QByteArray(), false);
        add("signature alone", whole.left(8), false);
        add("bad checksum of the pixel data", DamagedChunk(whole, "IDAT", 40), false);
        add("bad checksum of an ancillary chunk", DamagedChunk(Before(rgb, Text("tEXt", QByteArray("A\0b", 3))).file(), "tEXt", 2),
            false);
        add("bad checksum of IHDR", DamagedChunk(whole, "IHDR", 3), false);
        {
            Png damaged = rgb;
            damaged.damagedAdler = true;
            add("bad Adler-32", damaged.file(), false);
        }
        {
            Png damaged = rgb;
            damaged.extraInStream = "more";
            add("data after the stream", damaged.file(), false);
        }
        {
            Png damaged = rgb;
            // The rows are 37 * 3 + 1 = 112 bytes long, so the stream unpacks to 224 bytes fewer
            // than the header calls for.
            damaged.missingRows = 2;
            add("stream shorter than the rows", damaged.file(), false);
        }
        // Taken, unlike the other rows of this group: the picture is complete at IEND, and what
        // follows must not change the result.
        add("data after IEND", whole + QByteArray("trailing bytes, and a whole second file") + whole, true);
        add("IDAT after a chunk after the pixel data",
            After(rgb, Text("tEXt", QByteArray("A\0b", 3)) + PngChunk("IDAT" + QByteArray(3, '\0'))).file(), false);
        // In PNG a capital first letter marks a chunk as critical, one a reader may not skip when
        // it does not know it. The private "prVt" chunk above is ancillary by its small letter.
        add("an unknown critical chunk", Before(rgb, PngChunk("CRIT")).file(), false);
        add("a chunk type that is not letters", Before(rgb, PngChunk("pr1v")).file(), false);
        {
            QByteArray huge = Before(rgb, PngChunk("prVt" + QByteArray(16, 'x'))).file();
            const int at = huge.indexOf("prVt") - 4;
            // Only the length in front of the type is overwritten. The chunk now claims 9,000,000
            // bytes while the file ends long before that.
            huge.replace(at, 4, BigEndian32(9000000));
            add("an ancillary chunk of 9 MB", huge, false);
        }
        {
            // A correct file whose IDAT is exchanged for one packed here. Each row is 4 * 3 = 12
            // bytes behind its filter type, and PngChunk computes a fitting checksum, so the type
            // of 5 is the only thing wrong. Both positions step back 4 bytes from the type to
            // include the chunk's length field.
            QByteArray badFilter = Filtered(Sized(rgb, 4, 4), {0}).file();
            Png plain = Filtered(Sized(rgb, 4, 4), {0});
            // A filter type of 5 in the second row.
            QByteArray samples = plain.pixels();
            QByteArray stream;
            for (int y = 0; y < 4; ++y)
                stream += char(y == 1 ? 5 : 0) + samples.mid(y * 12, 12);
            QByteArray compressed(int(compressBound(uLong(stream.size()))), '\0');
            uLongf length = uLongf(compressed.size());
            compress(reinterpret_cast<Bytef*>(compressed.data()), &length,
                     reinterpret_cast<const Bytef*>(stream.constData()), uLong(stream.size()));
            compressed.truncate(int(length));
            const int idat = badFilter.indexOf("IDAT") - 4;
            const int idatEnd = badFilter.indexOf("IEND") - 4;
            badFilter.replace(idat, idatEnd - idat, PngChunk("IDAT" + compressed));
            add("a row of filter type 5", badFilter, false);
        }
        add("wider than libpng allows", HostilePictures::PngClaiming(1000001, 1, 8, 2), false);
        add("a JPEG", HostilePictures::Encoded(TestPictures::Quadrants(16, 16), "JPEG"), false);
    }
    void sameAsQt()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        const QString path = Write(dir, content, name);
        QVERIFY(!path.isEmpty());
        QImage decoded;
        const Outcome outcome = DecoderRead(path, decoded);
        QCOMPARE(outcome, taken ? Outcome::Decoded : Outcome::HandedBack);
        if (!taken) {
            // A file handed back must leave no partial picture behind, even when the damage comes
            // only after rows have been decoded.
            QVERIFY(decoded.isNull());
            return;
        }
        const QImage qt = TestSupport::ReadWithQt(path);
        QVERIFY2(!qt.isNull(), "Qt does not read what the decoder takes");
        const QString difference = TestSupport::WhereImagesDiffer(qt, decoded);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // The loader gives the same result whether it reads these files with
    // the decoder or with Qt's reader alone: the picture, its format and
    // metadata after the loader's own conversions, or the same refusal with
    // the same reason.
    void loaderSameEitherWay_data() { sameAsQt_data(); }
    void loaderSameEitherWay()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = Write(dir, content, name);
        // The switch outlasts this test, so the order matters: Qt alone first, then the decoder,
        // which leaves it on for the tests that follow. No check stands between the two calls, so
        // a failure cannot end the test with the decoder off.
        PictureLoader::SetPngDecoderUsed(false);
        const PictureLoader::Result qt = PictureLoader::Load(path);
        PictureLoader::SetPngDecoderUsed(true);
        const PictureLoader::Result decoded = PictureLoader::Load(path);
        QCOMPARE(decoded.problem, qt.problem);
        QCOMPARE(decoded.cause, qt.cause);
        QCOMPARE(decoded.declaredSize, qt.declaredSize);
        const QString difference = TestSupport::WhereImagesDiffer(qt.image, decoded.image);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A load the decoder hands back leaves the file where Qt's reader reads
    // on: a 16-bit picture, one with a palette, an interlaced one.
    void loaderReadsWhatIsHandedBack_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addRow("16 bits") << Kind(6, 16).file();
        QTest::addRow("palette") << Kind(3, 4).file();
        Png interlaced = Sized(Kind(2), 300, 200);
        interlaced.interlaced = true;
        QTest::addRow("interlaced") << interlaced.file();
    }
    void loaderReadsWhatIsHandedBack()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = Write(dir, content, QStringLiteral("picture.png"));
        const PictureLoader::Result result = PictureLoader::Load(path);
        QCOMPARE(result.problem, PictureLoader::Problem::None);
        const QString difference = TestSupport::WhereImagesDiffer(TestSupport::ReadWithQt(path), result.image);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // A picture that would hold more than the budget is handed back to Qt,
    // which holds less.
    void memoryBudget()
    {
        QTemporaryDir dir;
        const QString path = Write(dir, Sized(Kind(6), 300, 200).file(), QStringLiteral("picture.png"));
        QImage decoded;
        // 240,000 bytes is the size of the finished picture alone, which leaves nothing for the
        // other memory decoding takes. Twice the sum of picture and file is enough for the same
        // file.
        QCOMPARE(DecoderRead(path, decoded, 300 * 200 * 4), Outcome::HandedBack);
        QVERIFY(decoded.isNull());
        QCOMPARE(DecoderRead(path, decoded, 2 * (300 * 200 * 4 + QFileInfo(path).size())), Outcome::Decoded);
    }

    void cancelAndProgress()
    {
        QTemporaryDir dir;
        const QString path = Write(dir, Sized(Kind(2), 300, 200).file(), QStringLiteral("picture.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Set before decoding starts, so the result does not depend on timing. The same open file
        // is then decoded again without a seek, which means a cancelled call must leave it usable
        // for the next one.
        std::atomic<bool> cancel{true};
        std::atomic<int> progress{0};
        PngDecoder::Options options;
        options.memoryBudget = qint64(1) << 30;
        options.cancel = &cancel;
        options.progress = &progress;
        QImage decoded;
        QCOMPARE(PngDecoder::Decode(file, decoded, options), Outcome::Cancelled);
        QVERIFY(decoded.isNull());
        cancel = false;
        QCOMPARE(PngDecoder::Decode(file, decoded, options), Outcome::Decoded);
        // Progress counts up to 1000, whatever the number of rows, and must have reached it when
        // Decode returns.
        QCOMPARE(progress.load(), 1000);
    }

    // Another thread sees the rows top to bottom, each final when counted.
    void rowsBecomeReadyInOrder()
    {
        QTemporaryDir dir;
        const Png png = Sized(Kind(6), 640, 1200);
        const QString path = Write(dir, png.file(), QStringLiteral("picture.png"));
        PngDecoder::Rows rows;
        QImage decoded;
        Outcome outcome = Outcome::HandedBack;
        // The decoder runs in its own thread while the test's thread follows through rows. outcome
        // and decoded belong to the decoding thread until join() and are read only after it.
        std::thread decoding([&] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return;
            PngDecoder::Options options;
            options.memoryBudget = qint64(1) << 30;
            options.rows = &rows;
            outcome = PngDecoder::Decode(file, decoded, options);
        });
        // The rows seen at each step, copied as they were then.
        QVector<QByteArray> seen(png.height);
        int ready = 0;
        while (ready < png.height) {
            const int now = rows.waitFor(ready + 1);
            // waitFor returns the number of finished rows, which may be more than asked for. No
            // gain over the last count means decoding ended early; without this exit the loop
            // would never finish.
            if (now <= ready)
                break; // ended
            const QImage picture = rows.picture();
            // Copies just the rows that are new, 640 * 4 = 2560 bytes each. Since they are deep
            // copies, a row the decoder changed after counting it as ready would differ from the
            // finished image in the last loop.
            for (int y = ready; y < now; ++y)
                seen[y] = QByteArray(reinterpret_cast<const char*>(picture.constScanLine(y)), picture.width() * 4);
            ready = now;
        }
        decoding.join();
        QCOMPARE(outcome, Outcome::Decoded);
        QCOMPARE(ready, png.height);
        QVERIFY(rows.ended());
        for (int y = 0; y < png.height; ++y)
            QVERIFY(seen.at(y) == QByteArray(reinterpret_cast<const char*>(decoded.constScanLine(y)), decoded.width() * 4));
    }

    // A file handed back ends the rows without a picture.
    void rowsOfAFileHandedBack()
    {
        QTemporaryDir dir;
        const QString path = Write(dir, Kind(2, 16).file(), QStringLiteral("picture.png"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        PngDecoder::Rows rows;
        PngDecoder::Options options;
        options.memoryBudget = qint64(1) << 30;
        options.rows = &rows;
        QImage decoded;
        QCOMPARE(PngDecoder::Decode(file, decoded, options), Outcome::HandedBack);
        QVERIFY(rows.ended());
        // With the rows ended, waitFor must return at once with 0 and not block for a row that
        // will never come. A viewer waiting in another thread depends on this to get away.
        QCOMPARE(rows.waitFor(1), 0);
        QVERIFY(rows.picture().isNull());
    }
};

// Runs with a QCoreApplication only, so no display is needed; QImage and the file classes work
// without one.
QTEST_GUILESS_MAIN(TestPngDecoder)

#include "tst_pngdecoder.moc"
