#pragma once

#include "engine/export/Manifest.h"

#include <QMargins>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <optional>

namespace CanvasExport {

// The crop the picture on the screen was made with. The crop boxes keep their
// values while cropping is off, so they count only when the cropped picture
// is smaller than the loaded one.
QMargins AppliedCrop(const QSize& i_Loaded, const QSize& i_Cropped, const QMargins& i_Boxes);

// The part of the loaded picture that an output cut at i_Cut shows, for the
// cropped picture stretched over i_Placement on a screen of i_Screen; none
// when the output shows only background.
std::optional<QRectF> OutputPictureRect(const QRect& i_Cut, const QSize& i_Screen, const QRect& i_Placement,
                                        const QSize& i_Cropped, const QMargins& i_Crop);

} // namespace CanvasExport
