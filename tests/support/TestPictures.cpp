/*
 * Builds small image files in memory for tests: some start from Qt's JPEG encoder, others are put
 * together field by field. The helpers in the unnamed namespace turn numbers into the big-endian
 * bytes that JPEG, ICC and PNG share. The functions that add something to a finished file cut it
 * at a fixed offset and put a segment or chunk in between, so they can be applied one after
 * another. TIFF files and the framing of PNG chunks are left to HostilePictures. No state is kept
 * between calls.
 */
#include "support/TestPictures.h"

#include "support/HostilePictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

#include <zlib.h>

#include <cmath>

namespace TestPictures {

namespace {

QByteArray bigEndian16(quint16 i_Value)
{
    char bytes[2];
    qToBigEndian(i_Value, bytes);
    return QByteArray(bytes, 2);
}

QByteArray bigEndian32(quint32 i_Value)
{
    char bytes[4];
    qToBigEndian(i_Value, bytes);
    return QByteArray(bytes, 4);
}

// A JPEG segment right after the start-of-image marker.
QByteArray withSegment(const QByteArray& i_Jpeg, char i_Marker, const QByteArray& i_Data)
{
    // The length field counts its own two bytes but not the marker: the 32 bytes of EXIF data from
    // WithExifOrientation give 34. It is 16 bits wide, so i_Data can hold at most 65533 bytes.
    return i_Jpeg.left(2) + QByteArray("\xFF", 1) + i_Marker + bigEndian16(quint16(i_Data.size() + 2)) + i_Data
        + i_Jpeg.mid(2);
}

QByteArray s15Fixed16(double i_Value)
{
    // Signed fixed point with 16 fraction bits: 1.0 becomes 0x00010000 and 0.9642 becomes 63190
    // (0x0000F6D6).
    return bigEndian32(quint32(qint32(std::lround(i_Value * 65536.0))));
}

QByteArray xyzTag(double i_X, double i_Y, double i_Z)
{
    return QByteArray("XYZ \0\0\0\0", 8) + s15Fixed16(i_X) + s15Fixed16(i_Y) + s15Fixed16(i_Z);
}

} // namespace

QImage Quadrants(int i_Width, int i_Height)
{
    QImage image(i_Width, i_Height, QImage::Format_RGB32);
    // Halves round down, so an odd size gives its extra column or row to the right or bottom: a
    // width of 5 is split into 2 and 3.
    const int halfW = i_Width / 2;
    const int halfH = i_Height / 2;
    for (int y = 0; y < i_Height; ++y) {
        for (int x = 0; x < i_Width; ++x) {
            QRgb colour = 0;
            if (y < halfH)
                colour = x < halfW ? qRgb(255, 0, 0) : qRgb(0, 255, 0);
            else
                colour = x < halfW ? qRgb(255, 255, 255) : qRgb(0, 0, 255);
            image.setPixel(x, y, colour);
        }
    }
    return image;
}

QByteArray Jpeg(const QImage& i_Image, bool i_Progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(95);
    writer.setProgressiveScanWrite(i_Progressive);
    writer.write(i_Image);
    return bytes;
}

QByteArray WithExifOrientation(const QByteArray& i_Jpeg, int i_Orientation)
{
    // A little-endian TIFF header and one directory holding the orientation
    // (tag 0x0112, a short).
    QByteArray tiff("II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 18);
    // The value field is four bytes wide. The orientation is its first byte; the seven zeros fill
    // the other three and then give a next-directory offset of 0, which ends the list.
    tiff.append(char(i_Orientation));
    tiff.append(QByteArray(7, '\0'));
    return withSegment(i_Jpeg, '\xE1', QByteArray("Exif\0\0", 6) + tiff);
}

QByteArray JpegWithScans(const QImage& i_Image, int i_Scans)
{
    const QByteArray jpeg = Jpeg(i_Image, true);
    // The encoder's entropy data holds no 0xFF 0xDA: every 0xFF in it is
    // followed by 0.
    const int lastScan = jpeg.lastIndexOf("\xFF\xDA");
    const int end = jpeg.lastIndexOf("\xFF\xD9");
    // Runs from the last scan's marker up to the end-of-image marker, so each copy brings its own
    // scan header along.
    const QByteArray scan = jpeg.mid(lastScan, end - lastScan);
    QByteArray result = jpeg.left(end);
    // Counting starts at what the encoder wrote: with 10 scans there and i_Scans 12, two copies
    // are added; with i_Scans 10 or less the file stays as it was.
    for (int scans = jpeg.count("\xFF\xDA"); scans < i_Scans; ++scans)
        result += scan;
    return result + jpeg.mid(end);
}

QByteArray SRgbProfileWithCurveTables()
{
    QByteArray curve("curv\0\0\0\0", 8);
    curve += bigEndian32(1024);
    for (int i = 0; i < 1024; ++i) {
        const double v = i / 1023.0;
        // The sRGB decoding formula, linear near black and a power above it. Dividing by 1023
        // makes the first entry 0 and the last 65535.
        const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        curve += bigEndian16(quint16(std::lround(linear * 65535.0)));
    }
    // sRGB's colorants adapted to the D50 of the connection space, as the
    // common sRGB profiles give them.
    const QList<QPair<QByteArray, QByteArray>> tags{
        {"wtpt", xyzTag(0.9642, 1.0, 0.8249)},      {"rXYZ", xyzTag(0.4361, 0.2225, 0.0139)},
        {"gXYZ", xyzTag(0.3851, 0.7169, 0.0971)},   {"bXYZ", xyzTag(0.1431, 0.0606, 0.7141)},
        {"rTRC", curve},                             {"gTRC", curve},
        {"bTRC", curve},
        {"desc", QByteArray("desc\0\0\0\0", 8) + bigEndian32(5) + QByteArray("sRGB\0", 5) + QByteArray(79, '\0')},
    };
    QByteArray table = bigEndian32(quint32(tags.size()));
    QByteArray data;
    // Offsets count from the start of the profile: 128 bytes of header, 4 of tag count and 12 for
    // each of the eight tags put the first data at 228, and the second, after 20 bytes of white
    // point, at 248.
    const int dataStart = 128 + 4 + 12 * tags.size();
    for (const auto& tag : tags) {
        // Has to come before data grows, since data.size() is this tag's offset. The size leaves
        // out the padding below, which keeps the next offset a multiple of 4.
        table += tag.first + bigEndian32(quint32(dataStart + data.size())) + bigEndian32(quint32(tag.second.size()));
        data += tag.second;
        while (data.size() % 4 != 0)
            data.append('\0');
    }
    QByteArray header(128, '\0');
    const QByteArray size = bigEndian32(quint32(128 + table.size() + data.size()));
    // Each replacement is as long as the range it replaces; otherwise the header would no longer
    // be 128 bytes and the table's offsets would miss their data.
    header.replace(0, 4, size);
    header.replace(8, 4, bigEndian32(0x02100000));
    header.replace(12, 12, QByteArray("mntrRGB XYZ "));
    header.replace(36, 4, QByteArray("acsp"));
    header.replace(68, 12, s15Fixed16(0.9642) + s15Fixed16(1.0) + s15Fixed16(0.8249));
    return header + table + data;
}

QByteArray WithIccProfile(const QByteArray& i_Jpeg, const QByteArray& i_Profile)
{
    // Marked as part 1 of 1, so the whole profile has to fit one segment: 65533 less these 14
    // bytes leaves 65519.
    return withSegment(i_Jpeg, '\xE2', QByteArray("ICC_PROFILE\0\x01\x01", 14) + i_Profile);
}

// qCompress puts a 4-byte length before the zlib stream; mid(4) drops it, because an iCCP chunk
// holds the bare stream.
QByteArray WithPngIccProfile(const QByteArray& i_Png, const QByteArray& i_Profile)
{
    // The profile's name, its end, the compression method (0), its data.
    const QByteArray chunk = QByteArray("iCCPprofile\0\0", 13) + qCompress(i_Profile).mid(4);
    return i_Png.left(33) + HostilePictures::PngChunk(chunk) + i_Png.mid(33);
}

QByteArray ProfileWithoutRedColorant()
{
    QByteArray profile = SRgbProfileWithCurveTables();
    // The first match is the entry in the tag table, which comes before the tag data. The new name
    // is as long as the old one, so sizes and offsets stay right.
    const int red = profile.indexOf("rXYZ");
    profile.replace(red, 4, "xXYZ");
    return profile;
}

QByteArray Tga(const QImage& i_Image)
{
    QByteArray tga(18, '\0');
    tga[2] = 2; // uncompressed true colour
    // The sizes are 16-bit fields, so a side can have at most 65535 pixels.
    qToLittleEndian(quint16(i_Image.width()), tga.data() + 12);
    qToLittleEndian(quint16(i_Image.height()), tga.data() + 14);
    tga[16] = 24;
    tga[17] = 0x20; // the top row first
    for (int y = 0; y < i_Image.height(); ++y) {
        for (int x = 0; x < i_Image.width(); ++x) {
            const QRgb pixel = i_Image.pixel(x, y);
            tga += char(qBlue(pixel));
            tga += char(qGreen(pixel));
            tga += char(qRed(pixel));
        }
    }
    return tga + QByteArray(8, '\0') + QByteArray("TRUEVISION-XFILE.\0", 18);
}

QByteArray Tiff(const QVector<QImage>& i_Pages, int i_RowsPerStrip)
{
    QVector<HostilePictures::TiffPage> pages;
    for (const QImage& image : i_Pages) {
        HostilePictures::TiffPage page;
        page.size = image.size();
        page.rowsPerStrip = i_RowsPerStrip;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                page.pixels += char(qRed(pixel));
                page.pixels += char(qGreen(pixel));
                page.pixels += char(qBlue(pixel));
            }
        }
        pages.append(page);
    }
    return HostilePictures::Tiff(pages);
}

QByteArray WithPngGamma(const QByteArray& i_Png)
{
    // Signature (8) and header chunk (25), then the gamma times 100000.
    return i_Png.left(33) + PngGammaChunk(45455) + i_Png.mid(33);
}

QByteArray Png(int i_Width, int i_Height, int i_BitDepth, int i_ColourType, const QVector<quint16>& i_Samples,
               const QByteArray& i_Chunks)
{
    const int channels = i_ColourType == 0 ? 1 : i_ColourType == 2 ? 3 : i_ColourType == 4 ? 2 : 4;
    QByteArray rows;
    for (int y = 0; y < i_Height; ++y) {
        rows.append('\0'); // no filter
        for (int i = 0; i < i_Width * channels; ++i) {
            // value() gives 0 past the end, so a short i_Samples leaves the rest of the picture
            // zero. At 8 bits only the low byte of a sample is kept.
            const quint16 sample = i_Samples.value(y * i_Width * channels + i);
            rows += i_BitDepth == 16 ? bigEndian16(sample) : QByteArray(1, char(sample));
        }
    }
    QByteArray compressed(int(compressBound(uLong(rows.size()))), '\0');
    // Goes in as the room available and comes back as the bytes used, which truncate() then cuts
    // to.
    uLongf length = uLongf(compressed.size());
    compress(reinterpret_cast<Bytef*>(compressed.data()), &length, reinterpret_cast<const Bytef*>(rows.constData()),
             uLong(rows.size()));
    compressed.truncate(int(length));
    const QByteArray header = bigEndian32(quint32(i_Width)) + bigEndian32(quint32(i_Height))
        + QByteArray(1, char(i_BitDepth)) + QByteArray(1, char(i_ColourType)) + QByteArray(3, '\0');
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + HostilePictures::PngChunk("IHDR" + header) + i_Chunks
        + HostilePictures::PngChunk("IDAT" + compressed) + HostilePictures::PngChunk("IEND");
}

QByteArray PngGammaChunk(quint32 i_Gamma)
{
    return HostilePictures::PngChunk(QByteArray("gAMA") + bigEndian32(i_Gamma));
}

QByteArray PngChromaticitiesChunk(const QPointF& i_White, const QPointF& i_Red, const QPointF& i_Green,
                                  const QPointF& i_Blue)
{
    QByteArray chunk("cHRM");
    for (const QPointF& point : {i_White, i_Red, i_Green, i_Blue}) {
        // Stored times 100000, x before y: an x of 0.3127 becomes 31270.
        chunk += bigEndian32(quint32(std::lround(point.x() * 100000)));
        chunk += bigEndian32(quint32(std::lround(point.y() * 100000)));
    }
    return HostilePictures::PngChunk(chunk);
}

QByteArray PngKeyChunk(const QVector<quint16>& i_Key)
{
    // Each sample takes two bytes whatever the picture's bit depth, as the PNG format lays down
    // for this chunk.
    QByteArray chunk("tRNS");
    for (const quint16 sample : i_Key)
        chunk += bigEndian16(sample);
    return HostilePictures::PngChunk(chunk);
}

QByteArray PngSRgbChunk()
{
    return HostilePictures::PngChunk(QByteArray("sRGB\0", 5)); // perceptual rendering intent
}

} // namespace TestPictures
