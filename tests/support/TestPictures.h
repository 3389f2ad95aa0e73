#pragma once

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QVector>

// Picture files as cameras, phones and editors write them, made from Qt's own
// encoders: motion photos, EXIF orientations, colour profiles and progressive
// JPEGs with many scans.
namespace TestPictures {

// A picture of four flat quadrants (red, green, blue, white from the top left,
// clockwise), so where each corner went survives JPEG compression.
QImage Quadrants(int i_Width, int i_Height);

// i_Image as a JPEG; progressive when asked.
QByteArray Jpeg(const QImage& i_Image, bool i_Progressive = false);

// i_Jpeg with an EXIF segment whose orientation tag is i_Orientation (1 to 8).
QByteArray WithExifOrientation(const QByteArray& i_Jpeg, int i_Orientation);

// A progressive JPEG of i_Image whose last scan is repeated until it has
// i_Scans scans (at least as many as the encoder wrote).
QByteArray JpegWithScans(const QImage& i_Image, int i_Scans);

// An ICC profile of sRGB as cameras embed it: colorants, white point and
// tone curves as 1024-entry tables rather than formulas.
QByteArray SRgbProfileWithCurveTables();

// i_Jpeg with an ICC profile segment (APP2) holding i_Profile.
QByteArray WithIccProfile(const QByteArray& i_Jpeg, const QByteArray& i_Profile);

// i_Png with an iCCP chunk holding i_Profile.
QByteArray WithPngIccProfile(const QByteArray& i_Png, const QByteArray& i_Profile);

// A profile whose header and tag table are sound, as libpng checks them, but
// whose red colorant is missing, so that Qt cannot read it (as some
// printers' and scanners' profiles).
QByteArray ProfileWithoutRedColorant();

// i_Image as an uncompressed TGA 2.0 file (24 bits per pixel, top row
// first, with the footer that Qt's reader wants).
QByteArray Tga(const QImage& i_Image);

// i_Pages as the pages of an uncompressed 8-bit RGB TIFF, in strips of
// i_RowsPerStrip rows.
QByteArray Tiff(const QVector<QImage>& i_Pages, int i_RowsPerStrip = 16);

// i_Png with a gAMA chunk of 1/2.2 and nothing else about its colours.
QByteArray WithPngGamma(const QByteArray& i_Png);

// A PNG of i_Width x i_Height written byte by byte, as no encoder of Qt's
// writes it: i_BitDepth bits per sample (8 or 16) of i_ColourType (0 grey,
// 2 RGB, 4 grey and alpha, 6 RGBA), i_Samples row by row, and i_Chunks
// (whole chunks, see HostilePictures::PngChunk) before the pixel data.
QByteArray Png(int i_Width, int i_Height, int i_BitDepth, int i_ColourType, const QVector<quint16>& i_Samples,
               const QByteArray& i_Chunks = QByteArray());

// Chunks for it: a gamma value times 100000 (gAMA); chromaticities of the
// white point, red, green and blue (cHRM); a colour key of 16-bit samples
// (tRNS, one for grey, three for RGB); an sRGB chunk.
QByteArray PngGammaChunk(quint32 i_Gamma);
QByteArray PngChromaticitiesChunk(const QPointF& i_White, const QPointF& i_Red, const QPointF& i_Green,
                                  const QPointF& i_Blue);
QByteArray PngKeyChunk(const QVector<quint16>& i_Key);
QByteArray PngSRgbChunk();

} // namespace TestPictures
