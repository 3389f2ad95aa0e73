#include "FuzzSupport.h"

#include "engine/shared/Types.h"
#include "widgets/MessageBox.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEvent>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

namespace {

int ThreadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The threads the run keeps for good: the pool's, all made at the start and
// never let go, and Qt's own.
int g_LastingThreads = 0;

// Makes every thread of the global pool now, so none is made or ends while
// inputs run.
void WarmThreadPool()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    const int threads = pool->maxThreadCount();
    QSemaphore started;
    QSemaphore release;
    for (int i = 0; i < threads; ++i) {
        pool->start([&] {
            started.release();
            release.acquire();
        });
    }
    started.acquire(threads);
    release.release(threads);
    pool->waitForDone();
}

} // namespace

QApplication& FuzzApplication()
{
    static int argc = 1;
    static char name[] = "slicora-fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* app = new QApplication(argc, argv);
        RegisterTypeAliases();
        // A message box would wait for a click that never comes.
        SetPageMessageSink([](QMessageBox::Icon, const QString&) {});
        WarmThreadPool();
        g_LastingThreads = ThreadCount();
        return app;
    }();
    return *application;
}

void FuzzSettle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A picture loads on a thread of its own, which Qt lets end on its own
    // after it is waited for; LeakSanitizer's check after the input stops
    // every thread and crashes on one that is still ending. A thread that
    // stays longer than this is taken as lasting.
    const QDeadlineTimer deadline(2000);
    while (ThreadCount() > g_LastingThreads && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    g_LastingThreads = qMax(g_LastingThreads, ThreadCount());
}
