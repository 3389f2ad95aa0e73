#pragma once

#include "covering/CoveringImages.h"
#include "shared/ParallelExport.h"

#include <QString>
#include <QStringList>

namespace Covering {

// prefix + "_<column>_<row>.png", indices 0-based.
QString OutputFileName(const QString& i_Prefix, int i_Column, int i_Row);

// The prefix field's text, or the picture's base name when the field is empty.
QString ExportPrefix(const QString& i_FieldText, const QString& i_PicturePath);

// What an export did. Refused exports write nothing.
struct ExportResult
{
    enum class Refusal {
        None,
        InvalidPrefix, // the prefix field holds characters a file name part may not have
        NoImages,      // the last refresh did not produce every output image
    };
    Refusal refusal = Refusal::None;
    QStringList writtenFiles; // full paths, in column and row order
    QStringList failedFiles;  // full paths that could not be written
    QStringList skippedFiles; // full paths not attempted because the export was cancelled
    bool cancelled = false;
    QString manifestPath;     // the manifest written beside the files, if any

    bool succeeded() const { return refusal == Refusal::None && failedFiles.isEmpty() && !cancelled; }
};

// One job per image [0, i_Columns) x [0, i_Rows) of i_Images, column by
// column, writing it to i_Folder under its file name.
QVector<ParallelExport::Job> ExportJobs(const QString& i_Folder, const QString& i_Prefix,
                                        const ImageTable& i_Images, int i_Columns, int i_Rows);
ExportResult ToExportResult(const ParallelExport::Outcome& i_Outcome);

// Writes those images as PNG with i_Quality, several files at once;
// existing files are replaced. A file that cannot be written does not stop
// the others. Blocks until every file is done.
ExportResult WriteOutputImages(const QString& i_Folder, const QString& i_Prefix,
                               const ImageTable& i_Images, int i_Columns, int i_Rows,
                               int i_Quality);

} // namespace Covering
