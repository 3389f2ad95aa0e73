/*
 * Builds picture files in memory whose headers or data are false. The claiming functions either
 * assemble a minimal file by hand (PNG, GIF) or patch the size fields of a really encoded one
 * (JPEG); the damaging ones spoil chosen bytes of an encoded pattern image. Hand-made PNG chunks
 * get a matching checksum, so a decoder is not stopped by that before it meets the claimed size.
 */
#include "support/HostilePictures.h"

#include "support/TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QtEndian>

namespace HostilePictures {

namespace {

// Bitwise CRC-32 as PNG uses it. 0u - (crc & 1u) is all ones when the low bit is set and 0
// otherwise, so the polynomial is applied without a branch.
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

QByteArray PngChunk(const QByteArray& i_TypeAndData)
{
    char word[4];
    QByteArray chunk;
    // The length counts the data without the four type letters, while the checksum covers both:
    // "IEND" alone gives length 0. The argument must hold at least those four letters.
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

} // namespace

QByteArray Encoded(const QImage& i_Image, const char* i_Format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    i_Image.save(&buffer, i_Format);
    return bytes;
}

QByteArray PngClaiming(quint32 i_Width, quint32 i_Height, quint8 i_BitDepth, quint8 i_ColourType)
{
    QByteArray ihdr("IHDR");
    char words[8];
    qToBigEndian(i_Width, words);
    qToBigEndian(i_Height, words + 4);
    ihdr.append(words, 8);
    ihdr.append(char(i_BitDepth));
    ihdr.append(char(i_ColourType));
    // The explicit 3 is needed: without a length, append() would stop at the first zero byte.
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
    // Frame header: marker, length (2), precision (1), height, width.
    const int frame = jpegMarker(jpeg, i_Progressive ? '\xC2' : '\xC0');
    if (frame < 0)
        return QByteArray();
    // Counted from the marker's 0xFF, the height is at 2 + 2 + 1 = 5 and the width two bytes
    // later.
    putBigEndian16(jpeg, frame + 5, i_Height);
    putBigEndian16(jpeg, frame + 7, i_Width);
    return jpeg;
}

QByteArray GifClaiming(const QSize& i_Screen, const QSize& i_Frame, const QPoint& i_FramePosition)
{
    // Header, screen descriptor, a two-colour table, the
    // image descriptor at offset 19 and its data.
    QByteArray gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                   ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                   35);
    // The signature takes bytes 0 to 5, so the screen size starts at 6. The frame's comma is at 6
    // + 7 + 6 = 19, its position and size from 20 on.
    putLittleEndian16(gif, 6, quint16(i_Screen.width()));
    putLittleEndian16(gif, 8, quint16(i_Screen.height()));
    putLittleEndian16(gif, 20, quint16(i_FramePosition.x()));
    putLittleEndian16(gif, 22, quint16(i_FramePosition.y()));
    putLittleEndian16(gif, 24, quint16(i_Frame.width()));
    putLittleEndian16(gif, 26, quint16(i_Frame.height()));
    return gif;
}

QByteArray DamagedPng()
{
    QByteArray png = Encoded(picture(), "PNG");
    const int data = png.indexOf("IDAT") + 4;
    // The first 8 data bytes stay as encoded and at most 32 are changed, stopping before the
    // closing 12-byte IEND chunk.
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

bool WriteFile(const QString& i_Path, const QByteArray& i_Content)
{
    QFile file(i_Path);
    return file.open(QIODevice::WriteOnly) && file.write(i_Content) == i_Content.size();
}

} // namespace HostilePictures
