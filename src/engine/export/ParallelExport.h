#pragma once

#include "engine/export/Cut.h"
#include "engine/export/ExportReport.h"
#include "engine/export/FrameSource.h"
#include "engine/export/Manifest.h"
#include "engine/export/OutputSink.h"
#include "engine/export/PngEncoder.h"
#include "engine/shared/ProgressToken.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class ExportFolder;

// The export's frame driver: every frame of a source, in order, cut into its
// outputs, each output's bands made and encoded on all cores and handed to
// its sink; the next frames decoded while the current one is cut, as many
// held at once as the memory budget allows. A still is a source of one
// frame. Only the bands in flight are held, never an output whole.
namespace ParallelExport {

// The resolution every exported file states: 96 dots per inch, the common
// desktop's, in dots per meter as Qt rounds it.
constexpr int kDotsPerMeter = 3780;

// A still made by a function of its own (a test pattern, or any image):
// written as the one frame of its output by a PNG sink.
struct Job
{
    QString fileName;              // in the request's folder
    std::function<QImage()> image; // called in a worker thread; a null image could not be made
    qint64 bytes = 0; // memory the job holds while it runs (JobBytes); 0 counts as nothing
    // Where set, the output (of frameSize) is made a strip of rows at a time
    // as it is written, and image is not called: called in the worker
    // thread, it gives the strips; a null function: it could not be made.
    std::function<PngEncoder::Strips()> strips = nullptr;
    QSize frameSize = QSize();
};


// The memory a job holds while it renders, encodes and writes an output of
// i_Size at i_Quality: its image, and the rows and stream the encoder holds
// beside it.
qint64 JobBytes(const QSize& i_Size, int i_Quality);
// The same for an output of i_Size made a strip at a time: a strip and the
// encoder's rows and stream.
qint64 StripJobBytes(const QSize& i_Size);

// The memory an output of a cut holds while a frame of it is made, encoded
// and written: a band and the encoder's rows and stream, whatever it shows
// and however it is turned.
qint64 OutputBytes(const Cut::Output& i_Output, int i_Quality);

// What an export holds at most, its source's frame included (the loader's
// promise too), whatever the machine has; the program itself (its code, Qt,
// the threads' stacks) takes about kProgramBytes of it.
constexpr qint64 kExportMemoryCeiling = 1500000000;
constexpr qint64 kProgramBytes = qint64(128) << 20;
// The budget however large the source: a frame's outputs in flight.
constexpr qint64 kLeastMemoryBudget = qint64(64) << 20;

// The memory the jobs of an export may hold at once unless the request sets
// its own: half of the memory the process may still take (MemoryRoomBytes:
// the physical memory, or less where its address space limit or its control
// group says so), and no more than leaves the export within
// kExportMemoryCeiling beside the program and the source's frame of
// i_SourceBytes that the caller holds; at least kLeastMemoryBudget.
qint64 DefaultMemoryBudget(qint64 i_SourceBytes = 0);

// Everything an export of a page needs, made on the GUI thread and read only
// by the export.
struct Request
{
    QString folder; // opened once as the export starts, unless openedFolder is set
    // Where set, the folder the files go into, opened already (at folder):
    // a run of several exports under one folder opened once.
    std::shared_ptr<ExportFolder> openedFolder;
    // How long to wait for another export that holds the folder; none: for
    // as long as it holds it.
    std::optional<int> waitSeconds;
    // The stills made by jobs, in writing order; or none, and the outputs
    // of cut, cut from every frame of frames.
    QVector<Job> jobs;
    std::shared_ptr<const Cut> cut;
    std::shared_ptr<const FrameSource> frames;
    // Frames whose files are already in place (each came into place whole)
    // are not made again; nor are the sources of frames none of whose files is missing.
    bool resume = false;
    // Called in the worker thread as output i of the cut starts a frame.
    std::function<void(int i_Output)> outputStarts;
    // The sink of each output of the cut that is not a still, in the
    // export's folder; none: PNG files. A sink that brings its files into
    // place only at commit() (a clip) leaves nothing at a final name unless
    // every output succeeded: every sink is committed then, or else every
    // one aborted.
    std::function<std::unique_ptr<OutputSink>(const ExportFolder& i_Folder, int i_Output)> sinks;
    // The files those sinks bring into place in the folder (a clip per
    // output, a sound file beside them), checked before anything is written
    // as the outputs' own names are: none may be too long or replace the
    // picture.
    QStringList sinkFiles;
    // Called as each file comes into place at its final name, in the order
    // of the report's writtenFiles (a file once every file before it is
    // settled, a sink's at its commit), so a display can list them as they
    // come; under the export's lock, so it must be quick.
    std::function<void(const QString& i_Path)> fileWritten;
    // Called once every file is in place, before the manifest is written,
    // for what only the sinks know of their files (a clip's codec and frames).
    std::function<void(Manifest::Document& io_Manifest)> completeManifest;
    int quality = 100;   // PNG compression effort; the pixels are the same
    QString picturePath; // the picture being sliced, which no file may replace
    std::optional<Manifest::Document> manifest; // written beside the files unless cancelled
    QString manifestName; // its file's name; empty: Manifest::kFileName
    QStringList refusals; // what the page refused already; told first
    bool noImages = false;
    qint64 memoryBudget = 0; // the jobs' bytes in flight at once; 0: DefaultMemoryBudget()
};

using Progress = ProgressToken;
using ::WaitingText;

// Runs i_Work(index) for every index below i_Count on the global thread pool,
// with one worker per thread the pool allows (so a pool limited to one thread
// uses exactly one), each taking the next index in order; stops taking new
// indices once io_Progress.cancel is set. Counts finished indices in
// io_Progress.done. Blocks the calling thread.
void ForEachIndex(int i_Count, Progress& io_Progress, const std::function<void(int)>& i_Work);
// The same, starting an index only while the costs of those running and its
// own stay within i_Budget; an index whose cost alone exceeds it runs once
// nothing else does. Indices still start in order.
void ForEachIndex(int i_Count, Progress& io_Progress, const std::function<void(int)>& i_Work,
                  const std::function<qint64(int)>& i_Cost, qint64 i_Budget);

// How many files i_Request writes, the manifest aside: what a progress
// display counts to. 0: nothing to write.
int FileCount(const Request& i_Request);

// The export of i_Request, in this order: refuses it before anything is
// written when a file name is too long or a file would replace the picture;
// holds the folder's lock for the whole export, waiting while another export
// holds it; removes leftovers of an interrupted export and the old manifest;
// writes the files, several at once, each through its output's sink and
// ExportFolder; then the manifest of the files written. A cancel stops it
// between files. Stills keep going past a file that fails; a sequence stops
// at a frame that cannot be read or a file that cannot be written, keeping
// the files written before. Blocks the calling thread.
ExportReport Export(const Request& i_Request, Progress* io_Progress = nullptr);

} // namespace ParallelExport
