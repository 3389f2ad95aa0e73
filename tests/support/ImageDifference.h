#pragma once

#include <QImage>

namespace Covering {

// Peak signal-to-noise ratio, in decibels, between two images of one size,
// over the four 8-bit channels of their 32-bit ARGB pixels: infinity when
// they are equal, 0 when the sizes differ or an image is null. About 48 dB
// means every channel of every pixel one step off.
double Psnr(const QImage& i_A, const QImage& i_B);

} // namespace Covering
