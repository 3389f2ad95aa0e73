#pragma once

#include "engine/covering/CoveringImages.h"
#include "engine/covering/CoveringSetup.h"
#include "engine/export/ParallelExport.h"

#include <QImage>
#include <QString>

#include <memory>

namespace Covering {

// prefix + "_<column>_<row>.png", indices 0-based.
QString OutputFileName(const QString& i_Prefix, int i_Column, int i_Row);

// The prefix field's text, or the picture's base name when the field is empty.
QString ExportPrefix(const QString& i_FieldText, const QString& i_PicturePath);

// The export of i_Setup's outputs into i_Folder, i_Picture being the picture
// as loaded (before the crop). Each job renders its output when the writer
// asks for it, so only the images being written are held. Refused before
// anything is written for a prefix that cannot be used or output images that
// do not fit in memory; no images at all when the crop keeps none of the
// picture.
// The jobs of each output in an export request: its file, then its blend
// mask when masks are written.
int JobsPerOutput(const Setup& i_Setup);

ParallelExport::Request ExportRequest(const Setup& i_Setup, const QImage& i_Picture, const QString& i_Folder);
// The same for every frame of i_Frames, all of one size; a sequence's
// outputs get a folder each, holding a file per frame.
ParallelExport::Request ExportRequest(const Setup& i_Setup, const std::shared_ptr<const FrameSource>& i_Frames,
                                      const QString& i_Folder);

} // namespace Covering
