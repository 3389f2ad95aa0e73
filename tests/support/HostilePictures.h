#pragma once

#include <QByteArray>
#include <QImage>
#include <QPair>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVector>

// Picture files that lie about themselves, for the loader's and the pages'
// tests: headers claiming sizes no file of that length could hold, files cut
// short or damaged in their headers.
namespace HostilePictures {

// i_Image encoded in i_Format ("PNG", "JPEG", "BMP", ...).
QByteArray Encoded(const QImage& i_Image, const char* i_Format);

// A PNG of a few dozen bytes whose header claims i_Width x i_Height at
// i_BitDepth bits per sample of i_ColourType (6: RGBA, 0: grey); its pixel
// data is empty.
QByteArray PngClaiming(quint32 i_Width, quint32 i_Height, quint8 i_BitDepth = 8, quint8 i_ColourType = 6);

// A PNG chunk of i_TypeAndData (the four letters of its type, then its data)
// with its length and checksum.
QByteArray PngChunk(const QByteArray& i_TypeAndData);

// A real JPEG whose frame header is changed to claim i_Width x i_Height;
// progressive when asked.
QByteArray JpegClaiming(quint16 i_Width, quint16 i_Height, bool i_Progressive = false);

// i_Jpeg cut to a part of 1/i_Parts of its length, its end-of-image marker
// put back after it: the decoder runs out of data before the end.
QByteArray CutWithItsEnd(const QByteArray& i_Jpeg, int i_Parts);

// i_Jpeg with its frame header changed to claim i_Width x i_Height: its
// scans then hold the data of a small part only.
QByteArray WithFrameSize(const QByteArray& i_Jpeg, quint16 i_Width, quint16 i_Height);

// An icon file whose directory says i_DirectorySide x i_DirectorySide and
// whose one image is i_Image (a PNG file, or a bitmap's header and pixels).
QByteArray IconEmbedding(const QByteArray& i_Image, int i_DirectorySide = 16);

// A BMP whose header declares i_Width x i_Height at i_Bits bits per pixel,
// uncompressed, followed by i_PixelBytes bytes of pixels.
QByteArray BmpClaiming(qint32 i_Width, qint32 i_Height, int i_Bits, int i_PixelBytes);

// One page of a TIFF written byte by byte: its directory first, then its
// pixels, uncompressed, in strips (or tiles).
struct TiffPage
{
    QSize size;
    int samples = 3;
    int bits = 8;
    QByteArray pixels; // row by row, as long as the page asks or cut short or left out
    int rowsPerStrip = 16;
    QSize tile;        // tiled when valid
    int compression = 1;
    // Each strip or tile claims this many bytes instead of its real length.
    quint32 claimedBytes = 0;
    QVector<QPair<quint16, quint32>> extraTags; // more tags of one LONG each
};
QByteArray Tiff(const QVector<TiffPage>& i_Pages);

// The smallest MNG animation of i_Width x i_Height: its signature, header
// and end, no frame.
QByteArray Mng(quint32 i_Width, quint32 i_Height);

// A GIF of one colour whose logical screen claims i_Screen and whose one
// frame claims i_Frame at i_FramePosition.
QByteArray GifClaiming(const QSize& i_Screen, const QSize& i_Frame, const QPoint& i_FramePosition = QPoint());

// i_Image's grey levels (its blue channel) as a GIF of one frame, its codes
// written without compression.
QByteArray Gif(const QImage& i_Image);

// A BMP of i_Width x i_Height at 8 bits per pixel, run-length coded, one
// run per line.
QByteArray RunLengthBmp(int i_Width, int i_Height);

// A real PNG with some of its pixel data overwritten (its checksum no longer
// matches).
QByteArray DamagedPng();

// A real JPEG whose Huffman tables are overwritten, so no decoder can read
// its pixels.
QByteArray DamagedJpeg();

// Writes i_Content to i_Path; returns whether all of it was written.
bool WriteFile(const QString& i_Path, const QByteArray& i_Content);

} // namespace HostilePictures
