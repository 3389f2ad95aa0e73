#include "shared/ParallelExport.h"

#include "platform/ReplaceFile.h"

#include <QEventLoop>
#include <QImageWriter>
#include <QProgressDialog>
#include <QTemporaryFile>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

namespace ParallelExport {

namespace {

enum class State { Pending, Written, Failed };

// A temporary file written without a buffer: every write reports what really
// reached the disk, so a full disk fails the picture instead of leaving a cut
// file that a later flush could not complete.
class UnbufferedTemporaryFile : public QTemporaryFile
{
public:
    using QTemporaryFile::QTemporaryFile;
    bool openUnbuffered() { return QTemporaryFile::open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
};

// An existing file is replaced only once the new one is complete, so a write
// that fails part way leaves the old file rather than a broken one.
bool writePng(const QString& i_Path, const QImage& i_Image, int i_Quality)
{
    if (i_Image.isNull())
        return false;
    UnbufferedTemporaryFile file(i_Path + QStringLiteral(".XXXXXX"));
    if (!file.openUnbuffered())
        return false;
    QImageWriter writer(&file, "PNG");
    writer.setQuality(i_Quality);
    const bool complete = writer.write(i_Image) && file.error() == QFileDevice::NoError;
    file.close();
    // Temporary files are private; the picture gets the old file's
    // permissions, or those of an ordinary new file.
    const QFileDevice::Permissions permissions = QFile::exists(i_Path)
        ? QFile::permissions(i_Path)
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (!complete || !file.setPermissions(permissions) || !ReplaceFile(file.fileName(), i_Path))
        return false;
    // Renamed into place: nothing is left for the temporary file to remove.
    file.setAutoRemove(false);
    return true;
}

} // namespace

void ForEachIndex(int i_Count, Progress& io_Progress, const std::function<void(int)>& i_Work)
{
    std::atomic<int> next{0};
    auto worker = [&] {
        for (;;) {
            if (io_Progress.cancel.load())
                return;
            const int index = next.fetch_add(1);
            if (index >= i_Count)
                return;
            i_Work(index);
            io_Progress.done.fetch_add(1);
        }
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    const int workers = qMax(1, qMin(pool->maxThreadCount(), i_Count));
    QVector<QFuture<void>> futures;
    futures.reserve(workers);
    for (int i = 0; i < workers; ++i)
        futures.append(QtConcurrent::run(pool, worker));
    for (QFuture<void>& future : futures)
        future.waitForFinished();
}

Outcome WriteAll(const QVector<Job>& i_Jobs, int i_Quality, Progress* io_Progress)
{
    Progress localProgress;
    Progress& progress = io_Progress ? *io_Progress : localProgress;
    QVector<State> states(i_Jobs.size(), State::Pending);

    // The files are started in job order and a cancel stops the rest at once.
    ForEachIndex(i_Jobs.size(), progress, [&](int i_Index) {
        const Job& job = i_Jobs.at(i_Index);
        const QImage image = job.image ? job.image() : QImage();
        states[i_Index] = writePng(job.path, image, i_Quality) ? State::Written : State::Failed;
    });

    Outcome outcome;
    outcome.cancelled = progress.cancel.load();
    for (int i = 0; i < i_Jobs.size(); ++i) {
        switch (states.at(i)) {
        case State::Written: outcome.written.append(i_Jobs.at(i).path); break;
        case State::Failed: outcome.failed.append(i_Jobs.at(i).path); break;
        case State::Pending: outcome.notAttempted.append(i_Jobs.at(i).path); break;
        }
    }
    return outcome;
}

Outcome RunWithProgressDialog(QWidget* i_Parent, const QString& i_Label, int i_Total, Progress& io_Progress,
                              const std::function<Outcome()>& i_Work)
{
    Outcome outcome;
    // Not a pool thread: the work itself waits for pool threads.
    QThread* thread = QThread::create([&] { outcome = i_Work(); });

    QProgressDialog dialog(i_Label, QObject::tr("Cancel"), 0, qMax(1, i_Total), i_Parent);
    dialog.setWindowTitle(QStringLiteral("NV Slicora"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(400);
    dialog.setAutoReset(false);
    dialog.setAutoClose(false);
    dialog.setValue(0);
    QObject::connect(&dialog, &QProgressDialog::canceled, [&] { io_Progress.cancel.store(true); });

    QEventLoop loop;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (dialog.wasCanceled())
            io_Progress.cancel.store(true);
        else
            dialog.setValue(qMin(io_Progress.done.load(), qMax(1, i_Total)));
    });
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    timer.start();
    thread->start();
    loop.exec();
    thread->wait();
    delete thread;
    return outcome;
}

} // namespace ParallelExport
