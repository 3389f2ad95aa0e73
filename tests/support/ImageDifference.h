#pragma once

#include <QImage>
#include <QString>

namespace Covering {

// Peak signal-to-noise ratio, in decibels, between two images of one size,
// over the four 8-bit channels of their 32-bit ARGB pixels: infinity when
// they are equal, 0 when the sizes differ or an image is null. About 48 dB
// means every channel of every pixel one step off.
double Psnr(const QImage& i_A, const QImage& i_B);

} // namespace Covering

namespace TestSupport {

// What Qt's reader gives for the file at i_Path, read as the picture loader
// reads it (by its content, turned upright) and widened to a 32-bit format
// as the loader widens it; null when Qt does not read it.
QImage ReadWithQt(const QString& i_Path);

// Where two pictures differ, or an empty string when they do not: size,
// format, pixels, colour space, text, resolution, offset and device pixel
// ratio.
QString WhereImagesDiffer(const QImage& i_Expected, const QImage& i_Actual);

} // namespace TestSupport
