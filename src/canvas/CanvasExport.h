#pragma once

#include "shared/ParallelExport.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

// Writing the canvas outputs' images: one prefix_label.png per output in one
// folder. A label or prefix becomes part of a file name, so names are checked
// before anything is written, and nothing is replaced by a sibling output.
namespace CanvasExport {

QString OutputFileName(const QString& i_Prefix, const QString& i_Label);

struct OutputFile
{
    int output = 0;
    QString fileName;
};

struct OutputFilePlan
{
    QList<OutputFile> files;   // to be written, in output order
    QStringList problems;      // one sentence per refused output or clash
};

// Decides the files of the outputs labelled i_Labels. i_Prefix is the text of
// the prefix field; when it is empty i_PictureBaseName is used, which comes
// from an existing file's name and so is already one name without folders.
// Labels and a typed prefix must keep to the file name part characters;
// outputs whose names differ only in case would replace each other on the
// file systems the program is mostly used on, so they clash too.
OutputFilePlan PlanOutputFiles(const QString& i_Prefix, const QString& i_PictureBaseName,
                               const QStringList& i_Labels);

struct ExportReport
{
    QStringList writtenPaths;
    QString manifestPath;      // the manifest written beside the files, if any
    QStringList problems;      // refused outputs, clashes, then files that could not be written
};

// The jobs that write the planned files into i_Folder, output i's image made
// by i_Image(i) when its file is written, so that only the images being
// written are held.
struct OutputJobs
{
    QVector<ParallelExport::Job> jobs;                    // in plan order
    std::shared_ptr<std::vector<char>> unmade;            // per job: its image could not be made
};
OutputJobs MakeOutputJobs(const QString& i_Folder, const OutputFilePlan& i_Plan,
                          const std::function<QImage(int)>& i_Image);

// What the export tells once its jobs ran: the plan's problems, images that
// could not be made for want of memory, files that could not be written and,
// after a cancel, which files were written.
ExportReport ReportOutcome(const OutputFilePlan& i_Plan, const OutputJobs& i_Jobs,
                           const ParallelExport::Outcome& i_Outcome);

// Writes i_Images[i] for every planned output i into i_Folder as PNG with
// i_Quality (compression effort only), on all cores. A file is replaced only
// once its new content is complete; a failed write leaves the old file and is
// reported, the other files are still written.
ExportReport WriteOutputImages(const QString& i_Folder, const OutputFilePlan& i_Plan,
                               const QList<QImage>& i_Images, int i_Quality);

} // namespace CanvasExport
