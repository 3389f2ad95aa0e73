#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QString>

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

// A GIF of one colour whose logical screen claims i_Screen and whose one
// frame claims i_Frame at i_FramePosition.
QByteArray GifClaiming(const QSize& i_Screen, const QSize& i_Frame, const QPoint& i_FramePosition = QPoint());

// A real PNG with some of its pixel data overwritten (its checksum no longer
// matches).
QByteArray DamagedPng();

// A real JPEG whose Huffman tables are overwritten, so no decoder can read
// its pixels.
QByteArray DamagedJpeg();

// Writes i_Content to i_Path; returns whether all of it was written.
bool WriteFile(const QString& i_Path, const QByteArray& i_Content);

} // namespace HostilePictures
