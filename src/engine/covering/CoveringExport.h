#pragma once

#include "engine/covering/CoveringImages.h"
#include "engine/export/ParallelExport.h"

#include <QString>

namespace Covering {

// prefix + "_<column>_<row>.png", indices 0-based.
QString OutputFileName(const QString& i_Prefix, int i_Column, int i_Row);

// The prefix field's text, or the picture's base name when the field is empty.
QString ExportPrefix(const QString& i_FieldText, const QString& i_PicturePath);

// One job per image [0, i_Columns) x [0, i_Rows) of i_Images, column by
// column, writing it under its file name.
QVector<ParallelExport::Job> ExportJobs(const QString& i_Prefix, const ImageTable& i_Images, int i_Columns,
                                        int i_Rows);

} // namespace Covering
