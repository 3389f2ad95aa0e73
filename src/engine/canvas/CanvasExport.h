#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The canvas outputs' file names: one prefix_label.png per output in one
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

} // namespace CanvasExport
