/*
 * Builds picture files in memory, many of them with headers that claim sizes or lengths their data
 * does not back, others damaged or encoded by hand. Headers are laid out as byte arrays and their
 * fields patched at fixed offsets by the byte-order helpers. PngChunk frames the chunks of both
 * PNG and MNG, JpegClaiming encodes a real picture and hands it to WithFrameSize, and RunLengthBmp
 * extends the header from BmpClaiming. The builders share no state, and WriteFile puts their bytes
 * on disk.
 */
#include "support/HostilePictures.h"

#include "support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QtEndian>

#include <algorithm>

namespace HostilePictures {

namespace {

// Works bit by bit with the reflected CRC-32 polynomial. 0u - (crc & 1u) is all ones when the low
// bit is set and zero otherwise, so the polynomial is mixed in only for a set bit.
quint32 crc32Of(const QByteArray& i_Bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char c : i_Bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace

// i_TypeAndData starts with the four-letter type, so it needs at least 4 bytes. The length field
// leaves the type out while the checksum covers it: "IEND" alone gives length 0 and a 12-byte
// chunk.
QByteArray PngChunk(const QByteArray& i_TypeAndData)
{
    char word[4];
    QByteArray chunk;
    qToBigEndian<quint32>(quint32(i_TypeAndData.size() - 4), word);
    chunk.append(word, 4);
    chunk.append(i_TypeAndData);
    qToBigEndian<quint32>(crc32Of(i_TypeAndData), word);
    chunk.append(word, 4);
    return chunk;
}

namespace {

QImage picture()
{
    return TestSupport::MakePatternImage(64, 48);
}

// Offset of the first JPEG marker i_Marker (after its 0xFF), or -1.
int jpegMarker(const QByteArray& i_Jpeg, char i_Marker)
{
    return i_Jpeg.indexOf(QByteArray("\xFF", 1) + i_Marker);
}

void putBigEndian16(QByteArray& io_Bytes, int i_At, quint16 i_Value)
{
    io_Bytes[i_At] = char(i_Value >> 8);
    io_Bytes[i_At + 1] = char(i_Value & 0xFF);
}

void putLittleEndian16(QByteArray& io_Bytes, int i_At, quint16 i_Value)
{
    io_Bytes[i_At] = char(i_Value & 0xFF);
    io_Bytes[i_At + 1] = char(i_Value >> 8);
}

void putLittleEndian32(QByteArray& io_Bytes, int i_At, quint32 i_Value)
{
    putLittleEndian16(io_Bytes, i_At, quint16(i_Value & 0xFFFF));
    putLittleEndian16(io_Bytes, i_At + 2, quint16(i_Value >> 16));
}

} // namespace

QByteArray Encoded(const QImage& i_Image, const char* i_Format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    i_Image.save(&buffer, i_Format);
    return bytes;
}

// The checksums match, so a reader gets as far as the claimed size, but IDAT is empty: the file
// has 57 bytes whatever it claims.
QByteArray PngClaiming(quint32 i_Width, quint32 i_Height, quint8 i_BitDepth, quint8 i_ColourType)
{
    QByteArray ihdr("IHDR");
    char words[8];
    qToBigEndian(i_Width, words);
    qToBigEndian(i_Height, words + 4);
    ihdr.append(words, 8);
    ihdr.append(char(i_BitDepth));
    ihdr.append(char(i_ColourType));
    // Compression, filter and interlace methods, all 0. The explicit count is needed because a
    // plain string would end at the first zero.
    ihdr.append("\x00\x00\x00", 3);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + PngChunk(ihdr) + PngChunk("IDAT") + PngChunk("IEND");
}

QByteArray JpegClaiming(quint16 i_Width, quint16 i_Height, bool i_Progressive)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setProgressiveScanWrite(i_Progressive);
    writer.write(picture());
    return WithFrameSize(jpeg, i_Width, i_Height);
}

// Keeps the first 1/i_Parts of the bytes and adds an end-of-image marker, so the file closes like
// a whole one although its data stops early. i_Parts must not be 0.
QByteArray CutWithItsEnd(const QByteArray& i_Jpeg, int i_Parts)
{
    return i_Jpeg.left(i_Jpeg.size() / i_Parts) + QByteArray("\xFF\xD9", 2);
}

QByteArray WithFrameSize(const QByteArray& i_Jpeg, quint16 i_Width, quint16 i_Height)
{
    QByteArray jpeg = i_Jpeg;
    // Frame header: marker, length (2), precision (1), height, width; the
    // first of a baseline or a progressive one.
    const int baseline = jpegMarker(jpeg, '\xC0');
    const int progressive = jpegMarker(jpeg, '\xC2');
    // A missing marker is -1 and must not win as the smaller offset. With both missing this yields
    // progressive, also -1, and the result is an empty array.
    const int frame = baseline < 0 ? progressive : progressive < 0 ? baseline : qMin(baseline, progressive);
    if (frame < 0)
        return QByteArray();
    putBigEndian16(jpeg, frame + 5, i_Height);
    putBigEndian16(jpeg, frame + 7, i_Width);
    return jpeg;
}

// The directory takes 22 bytes, 6 of header and 16 for the single entry, so the image starts at
// offset 22. i_DirectorySide is independent of the size the embedded image itself states.
QByteArray IconEmbedding(const QByteArray& i_Image, int i_DirectorySide)
{
    QByteArray icon(22, '\0');
    putLittleEndian16(icon, 2, 1); // an icon, not a cursor
    putLittleEndian16(icon, 4, 1); // one image
    // The side has one byte, in which 0 stands for 256.
    icon[6] = char(i_DirectorySide % 256);
    icon[7] = char(i_DirectorySide % 256);
    putLittleEndian16(icon, 10, 1);  // planes
    putLittleEndian16(icon, 12, 32); // bits per pixel
    putLittleEndian32(icon, 14, quint32(i_Image.size()));
    putLittleEndian32(icon, 18, 22);
    return icon + i_Image;
}

QByteArray BmpClaiming(qint32 i_Width, qint32 i_Height, int i_Bits, int i_PixelBytes)
{
    QByteArray bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    // Rows are padded to whole 4-byte words: 5 pixels of 24 bits are 120 bits, which round up to 4
    // words, 16 bytes.
    const quint32 lineBytes = (quint32(i_Width) * quint32(i_Bits) + 31) / 32 * 4;
    // The file size counts the pixel bytes really appended, while the image size at offset 34
    // follows the claimed dimensions.
    putLittleEndian32(bmp, 2, quint32(54 + i_PixelBytes));
    putLittleEndian32(bmp, 10, 54);
    putLittleEndian32(bmp, 14, 40);
    putLittleEndian32(bmp, 18, quint32(i_Width));
    putLittleEndian32(bmp, 22, quint32(i_Height));
    putLittleEndian16(bmp, 26, 1);
    putLittleEndian16(bmp, 28, quint16(i_Bits));
    putLittleEndian32(bmp, 34, lineBytes * quint32(i_Height));
    for (int i = 0; i < i_PixelBytes; ++i)
        bmp.append(char(i * 7));
    return bmp;
}

// Lays out each page as directory, outsized values, then pixels. Block offsets depend on the size
// of everything before them, so the entries are first built with zeros in their place, measured,
// and only then written with the real offsets.
QByteArray Tiff(const QVector<TiffPage>& i_Pages)
{
    // Each directory entry: tag, type (3 SHORT, 4 LONG), count, values.
    struct Entry
    {
        quint16 tag;
        quint16 type;
        QVector<quint32> values;
    };
    QByteArray tiff("II*\0\0\0\0\0", 8);
    int linkAt = 4; // where the offset of the next directory goes
    for (const TiffPage& page : i_Pages) {
        const bool tiled = page.tile.isValid();
        // A strip is handled as a block as wide as the page, one across.
        const QSize block = tiled ? page.tile : QSize(page.size.width(), page.rowsPerStrip);
        const int across = tiled ? (page.size.width() + block.width() - 1) / block.width() : 1;
        const int down = (page.size.height() + block.height() - 1) / block.height();
        const int lineBytes = (block.width() * page.samples * page.bits + 7) / 8;
        QVector<quint32> lengths;
        for (int row = 0; row < down; ++row) {
            // The last strip holds only the rows left, 2 of them for a height of 50 in strips of
            // 16, whereas tiles keep their full height.
            const int rows = tiled ? block.height() : qMin(block.height(), page.size.height() - row * block.height());
            for (int column = 0; column < across; ++column)
                lengths.append(page.claimedBytes > 0 ? page.claimedBytes : quint32(rows * lineBytes));
        }
        // The interpretation in tag 262 is RGB from three samples on, otherwise grey with 0 as
        // black. Tag 284 says that a pixel's samples lie together.
        QVector<Entry> entries{{256, 4, {quint32(page.size.width())}},
                               {257, 4, {quint32(page.size.height())}},
                               {258, 3, QVector<quint32>(page.samples, quint32(page.bits))},
                               {259, 3, {quint32(page.compression)}},
                               {262, 3, {page.samples >= 3 ? 2u : 1u}},
                               {277, 3, {quint32(page.samples)}},
                               {284, 3, {1}}};
        if (page.samples == 4)
            entries.append({338, 3, {2}}); // unassociated alpha
        if (tiled) {
            entries.append({322, 4, {quint32(block.width())}});
            entries.append({323, 4, {quint32(block.height())}});
            entries.append({324, 4, QVector<quint32>(lengths.size(), 0)});
            entries.append({325, 4, lengths});
        } else {
            // Placeholders: their number has to be right already, as it decides how much room the
            // values take.
            entries.append({273, 4, QVector<quint32>(lengths.size(), 0)});
            entries.append({278, 4, {quint32(block.height())}});
            entries.append({279, 4, lengths});
        }
        for (const auto& extra : page.extraTags)
            entries.append({extra.first, 4, {extra.second}});
        // TIFF wants the entries in ascending order of tag, and the extra tags were appended at
        // the end.
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });

        const int directoryAt = tiff.size();
        putLittleEndian32(tiff, linkAt, quint32(directoryAt));
        const int directorySize = 2 + 12 * entries.size() + 4;
        int valuesAt = directoryAt + directorySize;
        for (const Entry& entry : entries) {
            // Up to 4 bytes of values fit in the entry itself. Four SHORTs of bit depths take 8
            // and go behind the directory.
            const int size = (entry.type == 3 ? 2 : 4) * entry.values.size();
            if (size > 4)
                valuesAt += size;
        }
        // The pixels follow the directory and its values, block after block.
        QVector<quint32> offsets;
        quint32 pixelsAt = quint32(valuesAt);
        for (const quint32 length : lengths) {
            offsets.append(pixelsAt);
            // With a claimed length the blocks share one offset, since the claim says nothing
            // about the bytes present. Otherwise they follow one another.
            pixelsAt += page.claimedBytes > 0 ? 0 : length;
        }
        QByteArray directory(2, '\0');
        putLittleEndian16(directory, 0, quint16(entries.size()));
        QByteArray values;
        for (Entry entry : entries) {
            if (entry.tag == 273 || entry.tag == 324)
                entry.values = offsets;
            QByteArray data;
            for (const quint32 value : entry.values) {
                QByteArray word(entry.type == 3 ? 2 : 4, '\0');
                if (entry.type == 3)
                    putLittleEndian16(word, 0, quint16(value));
                else
                    putLittleEndian32(word, 0, value);
                data += word;
            }
            QByteArray field(12, '\0');
            putLittleEndian16(field, 0, entry.tag);
            putLittleEndian16(field, 2, entry.type);
            putLittleEndian32(field, 4, quint32(entry.values.size()));
            if (data.size() <= 4) {
                field.replace(8, data.size(), data);
            } else {
                // Offsets count from the start of the file. Values are added in the same entry
                // order as they were measured, so they end where the pixel offsets begin.
                putLittleEndian32(field, 8, quint32(directoryAt + directorySize + values.size()));
                values += data;
            }
            directory += field;
        }
        // The link closing this directory stays 0, the end of the chain, unless another page
        // follows and writes its own offset here.
        linkAt = directoryAt + directory.size();
        directory += QByteArray(4, '\0');
        tiff += directory + values + page.pixels;
    }
    return tiff;
}

// Only the width and height of the seven header fields are set, and the end chunk follows
// directly, with no picture between.
QByteArray Mng(quint32 i_Width, quint32 i_Height)
{
    QByteArray header("MHDR");
    QByteArray fields(28, '\0');
    qToBigEndian(i_Width, fields.data());
    qToBigEndian(i_Height, fields.data() + 4);
    return QByteArray("\x8aMNG\r\n\x1a\n", 8) + PngChunk(header + fields) + PngChunk("MEND");
}

QByteArray GifClaiming(const QSize& i_Screen, const QSize& i_Frame, const QPoint& i_FramePosition)
{
    // Header, screen descriptor, a two-colour table, the
    // image descriptor at offset 19 and its data.
    QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                   ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                   35);
    // Only the claims change; the compressed data remains that of a single pixel. The descriptor's
    // fields start at 20, after its separator byte.
    putLittleEndian16(gif, 6, quint16(i_Screen.width()));
    putLittleEndian16(gif, 8, quint16(i_Screen.height()));
    putLittleEndian16(gif, 20, quint16(i_FramePosition.x()));
    putLittleEndian16(gif, 22, quint16(i_FramePosition.y()));
    putLittleEndian16(gif, 24, quint16(i_Frame.width()));
    putLittleEndian16(gif, 26, quint16(i_Frame.height()));
    return gif;
}

// Stores each pixel's blue value as an index into a grey table, so grey pictures keep their look.
// The codes are plain literals: valid LZW, but without compression.
QByteArray Gif(const QImage& i_Image)
{
    QByteArray gif("GIF89a", 6);
    QByteArray screen(7, '\0');
    putLittleEndian16(screen, 0, quint16(i_Image.width()));
    putLittleEndian16(screen, 2, quint16(i_Image.height()));
    screen[4] = char(0xF7); // a global table of 256 colours
    gif += screen;
    for (int i = 0; i < 256; ++i)
        gif += QByteArray(3, char(i));
    QByteArray descriptor(10, '\0');
    descriptor[0] = ',';
    putLittleEndian16(descriptor, 5, quint16(i_Image.width()));
    putLittleEndian16(descriptor, 7, quint16(i_Image.height()));
    gif += descriptor + QByteArray(1, char(8)); // 8-bit codes at least
    // Nine bits a code, and a clear code often enough that no code needs a
    // tenth.
    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    const auto put = [&](int i_Code) {
        // Codes are packed from the lowest bit up. The first, 256, emits a 0 byte and leaves one
        // bit set; a literal 5 then gives 5 * 2 + 1, the byte 11, with two bits left over.
        bits |= quint32(i_Code) << count;
        for (count += 9; count >= 8; count -= 8, bits >>= 8)
            data += char(bits & 0xFF);
    };
    int written = 0;
    for (int y = 0; y < i_Image.height(); ++y) {
        for (int x = 0; x < i_Image.width(); ++x, ++written) {
            // A decoder adds an entry from 258 on for each code after the first, so 250 literals
            // reach 506, short of the 512 that would widen the codes.
            if (written % 250 == 0)
                put(256);
            put(qBlue(i_Image.pixel(x, y)));
        }
    }
    put(257);
    if (count > 0)
        data += char(bits & 0xFF);
    // A block's length is a single byte, so 600 bytes of data become blocks of 255, 255 and 90.
    // The zero-length block added below ends them.
    for (int at = 0; at < data.size(); at += 255) {
        const QByteArray block = data.mid(at, 255);
        gif += char(block.size()) + block;
    }
    return gif + QByteArray("\0;", 2);
}

// Each row is a single run of i_Width pixels and an end-of-line pair: at width 64, row 1 is the
// bytes 64, 3, 0, 0. The run's count is one byte, so i_Width must be 1 to 255.
QByteArray RunLengthBmp(int i_Width, int i_Height)
{
    QByteArray palette;
    for (int i = 0; i < 256; ++i)
        palette += QByteArray(3, char(i)) + '\0';
    QByteArray runs;
    for (int y = 0; y < i_Height; ++y)
        runs += QByteArray(1, char(i_Width)) + char(y * 3) + QByteArray(2, '\0');
    runs += QByteArray("\0\x01", 2); // the end of the picture
    QByteArray bmp = BmpClaiming(i_Width, i_Height, 8, 0);
    // The palette's 1024 bytes come between header and runs, moving the pixel data from 54 to
    // 1078.
    putLittleEndian32(bmp, 10, quint32(bmp.size() + palette.size()));
    putLittleEndian32(bmp, 30, 1); // RLE8
    putLittleEndian32(bmp, 34, quint32(runs.size()));
    putLittleEndian32(bmp, 46, 256);
    return bmp + palette + runs;
}

QByteArray DamagedPng()
{
    QByteArray png = Encoded(picture(), "PNG");
    const int data = png.indexOf("IDAT") + 4;
    // Skips the first 8 data bytes, which leaves the zlib header intact, and stops before the 12
    // bytes of IEND. The chunk's checksum is not recomputed, so it no longer fits the data.
    for (int i = data + 8; i < qMin(data + 40, png.size() - 12); ++i)
        png[i] = char(png.at(i) ^ 0x5A);
    return png;
}

QByteArray DamagedJpeg()
{
    QByteArray jpeg = Encoded(picture(), "JPEG");
    for (int table = jpegMarker(jpeg, '\xC4'); table >= 0; table = jpeg.indexOf("\xFF\xC4", table + 2)) {
        // Keep the marker and length, claim impossible code counts.
        for (int i = table + 5; i < table + 21 && i < jpeg.size(); ++i)
            jpeg[i] = char(0xFF);
    }
    return jpeg;
}

// Replaces what the file held; false if it cannot be opened or takes fewer bytes than given.
bool WriteFile(const QString& i_Path, const QByteArray& i_Content)
{
    QFile file(i_Path);
    return file.open(QIODevice::WriteOnly) && file.write(i_Content) == i_Content.size();
}

} // namespace HostilePictures
