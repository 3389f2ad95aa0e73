#pragma once

#include "covering/CoveringExport.h"
#include "covering/CoveringImages.h"
#include "shared/Manifest.h"

#include <QRect>
#include <QSize>

namespace Covering {

// The part of the placed picture (stretched to i_Placed) that the output of
// i_Record shows, in the placed picture's pixels; empty when it shows none.
// The same part that ProduceOutputImage draws.
QRect ShownPicturePart(const s_imgSizePosOnScreen& i_Record, const QSize& i_Placed);

// Writes the manifest of the files i_Result wrote into i_Folder and records it
// in i_Result: its path, or a failed file when it could not be written.
void AddManifest(const QString& i_Folder, const Manifest::Document& i_Document, ExportResult* io_Result);

} // namespace Covering
