#pragma once

#include "engine/export/PngEncoder.h"

#include <QSize>
#include <QString>

class QIODevice;

// Writes an 8-bit grey picture (a blend mask) a strip of rows at a time
// through libpng, set up as Qt's PNG writer sets it up (Qt's compression
// level for the quality, libpng's own filters and buffers, the resolution
// chunk), so that the file is byte for byte the one QImageWriter writes of
// the whole picture, without the picture ever being whole. The strips are
// of Format_Grayscale8. Returns why it failed, or an empty string.
QString WriteGreyPng(const QSize& i_Size, int i_DotsPerMeterX, int i_DotsPerMeterY,
                     const PngEncoder::Strips& i_Strips, int i_Quality, QIODevice& io_Device);
