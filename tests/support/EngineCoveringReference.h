#pragma once

#include "engine/covering/CoveringImages.h"

#include <QImage>
#include <QRgb>

// The straightforward way to make the covering outputs, which the program's
// own rendering is held to: the whole picture placed at once, then cut.
namespace CoveringReference {

// The working picture stretched to i_Width x i_Height (smooth filtering) as
// 32-bit ARGB. A side of 0 or less gives a null image on purpose; a positive
// size that exceeds i_ByteBudget or cannot be allocated gives a null image
// and sets o_OutOfMemory.
QImage PlacePicture(const QImage& i_Working, int i_Width, int i_Height, qint64 i_ByteBudget,
                    bool* o_OutOfMemory);

// One output image: the output's size filled with i_Background and the part
// of i_PlacedPicture the record names drawn over it. Null when the image
// cannot be allocated.
QImage ProduceOutputImage(const s_imgSizePosOnScreen& i_Record, const QImage& i_PlacedPicture,
                          QRgb i_Background, qint64 i_ByteBudget);

} // namespace CoveringReference
