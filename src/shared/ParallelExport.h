#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>

class QWidget;

// Writing many PNG files at once. PNG encoding is most of an export's time and
// each file is independent, so the files are encoded on all cores; images can
// be produced in the worker too, so only the images in flight are held.
namespace ParallelExport {

struct Job
{
    QString path;
    std::function<QImage()> image; // called in a worker thread; a null image fails the job
};

struct Outcome
{
    QStringList written;      // in job order
    QStringList failed;       // in job order: the image was null or could not be written
    QStringList notAttempted; // in job order: left out because the work was cancelled
    bool cancelled = false;
};

// Live counters of a run, for a progress display in another thread.
struct Progress
{
    std::atomic<int> done{0};
    std::atomic<bool> cancel{false};
};

// Runs i_Work(index) for every index below i_Count on the global thread pool,
// with one worker per thread the pool allows (so a pool limited to one thread
// uses exactly one), each taking the next index in order; stops taking new
// indices once io_Progress.cancel is set. Counts finished indices in
// io_Progress.done. Blocks the calling thread.
void ForEachIndex(int i_Count, Progress& io_Progress, const std::function<void(int)>& i_Work);

// Writes every job with the given PNG quality, on the global thread pool, and
// returns when all are done or cancelled. Blocks the calling thread.
Outcome WriteAll(const QVector<Job>& i_Jobs, int i_Quality, Progress* io_Progress = nullptr);

// Runs i_Work in a thread of its own while a modal progress dialog with a
// Cancel button shows io_Progress.done out of i_Total; the caller's event loop
// keeps running meanwhile, so the window repaints. The dialog appears only
// when the work lasts more than a moment. Returns what i_Work returned.
Outcome RunWithProgressDialog(QWidget* i_Parent, const QString& i_Label, int i_Total, Progress& io_Progress,
                              const std::function<Outcome()>& i_Work);

} // namespace ParallelExport
