/*
 * Keeps the program-wide trace: one state object, shared by all threads, holds the flags, the
 * hooks, the log names and the worker that writes the lines. InitTrace prepares the logs but
 * leaves tracing off; RestartTrace turns it on, with those logs or with fresh ones. A message
 * passes the enabled flag and the kind check, runs the hooks, is counted and reaches the worker as
 * a signal. The mutex covers the set-up state and the emit, but is released while the hooks run.
 */
#include "engine/trace/Trace.h"

#include "engine/trace/ClassWorker.h"
#include "engine/trace/TraceFormat.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

#include <atomic>

namespace {

// One per program. The flags and the count are atomics because any thread may
// trace; everything InitTrace and RestartTrace set up is guarded by the mutex.
struct s_TraceState
{
    std::atomic<bool> initialised{false};
    std::atomic<bool> enabled{false};
    std::atomic<DWord> messageCount{0};

    QMutex mutex;
    QString traceDirectory;
    QString errorBaseName;
    QString infoBaseName;
    // Both counts rise together, so the error and info logs of one restart carry the same suffix.
    DWord errorRestartCount = 0;
    DWord infoRestartCount = 0;
    DWord countPeriod = 1;
    TraceCountHook countHook;
    TraceErrorHook errorHook;
    // Null until the first successful InitTrace, and used only under the mutex.
    CLASS_WORKER* worker = nullptr;
};

s_TraceState& State()
{
    // Built on first use, so code that traces during static initialisation finds it ready; the
    // language makes this step thread-safe.
    static s_TraceState state;
    return state;
}

void CloseBoth(QFile& i_First, QFile& i_Second)
{
    // Closing a QFile that never opened has no effect, so a caller need not track how far it got.
    i_First.close();
    i_Second.close();
}

// Which log could not be opened or written; an empty name when both were.
struct s_WriteFailure
{
    QString fileName;
    bool atOpen = false;
};

// Opens both logs for appending and writes i_Line to the error log, then to the
// info log; both are closed afterwards whatever happened.
s_WriteFailure WriteToBoth(const QString& i_ErrorFileName, const QString& i_InfoFileName, const QString& i_Line)
{
    QFile error(i_ErrorFileName);
    QFile info(i_InfoFileName);
    // Both logs are opened before either is written, so when one cannot be opened the other gains
    // no line, at most an empty file.
    for (QFile* file : {&error, &info}) {
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
            CloseBoth(error, info);
            return {file->fileName(), true};
        }
    }
    for (QFile* file : {&error, &info}) {
        if (!WriteTraceLine(*file, i_Line)) {
            CloseBoth(error, info);
            return {file->fileName(), false};
        }
    }
    CloseBoth(error, info);
    return {};
}

enum class e_Log
{
    Error,
    Info,
};

void Trace(e_Log i_Log, const QString& i_Message, int i_Kind)
{
    s_TraceState& state = State();
    if (!state.enabled.load())
        return;
    const QString letter = TraceKindLetter(i_Kind);
    if (letter.isEmpty())
        return;

    // The hooks are copied under the lock, so an InitTrace in another thread may replace them
    // while these copies run.
    TraceErrorHook errorHook;
    TraceCountHook countHook;
    DWord period = 1;
    {
        QMutexLocker lock(&state.mutex);
        errorHook = state.errorHook;
        countHook = state.countHook;
        period = state.countPeriod;
    }
    // Hooks run without the lock, so that they may trace themselves.
    if (i_Log == e_Log::Error && errorHook)
        errorHook();
    // Time and label are taken here, in the tracing thread and after the error hook; in the
    // worker's thread they would describe the writing instead.
    const QString line =
        TraceMessageLine(QDateTime::currentMSecsSinceEpoch(), CurrentTraceThreadLabel(), i_Kind, i_Message);
    // fetch_add returns the value before the addition, hence + 1: the first message is number 1,
    // and concurrent callers get different numbers. With a period of 100 the count hook sees 100,
    // 200 and so on. The period is never 0, because InitTrace refuses that.
    const DWord count = state.messageCount.fetch_add(1) + 1;
    if (count % period == 0 && countHook)
        countHook(count);

    // The worker may have been replaced while the hooks ran, so it is read afresh, and the lock
    // keeps it in place until the emit is done. A direct connection writes the line inside this
    // lock; the order is this mutex first, then the worker's file mutex, as in RestartTrace.
    QMutexLocker lock(&state.mutex);
    if (state.worker == nullptr)
        return;
    if (i_Log == e_Log::Error)
        emit state.worker->SIGNAL_WriteTraceError(line);
    else
        emit state.worker->SIGNAL_WriteTraceInfo(line);
}

} // namespace

Bool InitTrace(const QString& i_ApplicationName, const QString& i_VersionText, const QDir& i_LogRoot,
               QThread* i_WorkerThread, TraceErrorHook i_ErrorHook, TraceCountHook i_CountHook,
               DWord i_CountPeriod, TraceRunNumberSource i_RunNumberSource)
{
    // Every count would be a multiple of 0, or none; refuse rather than guess.
    if (i_CountPeriod == 0)
        return false;

    s_TraceState& state = State();
    QMutexLocker lock(&state.mutex);
    state.initialised = false;
    // A repeated initialisation starts disabled like the first one, so a
    // failed one cannot leave tracing running into the previous files.
    state.enabled = false;
    state.messageCount = 0;
    state.errorRestartCount = 0;
    state.infoRestartCount = 0;
    state.errorHook = std::move(i_ErrorHook);
    state.countHook = std::move(i_CountHook);
    state.countPeriod = i_CountPeriod;

    const QString rootPath = i_LogRoot.absolutePath();
    if (rootPath.isEmpty())
        return false;
    if (!i_LogRoot.exists()) {
        PrintTraceProblem("Can't write logs, %s do not exist\n", rootPath);
        return false;
    }

    QDir traceDirectory(rootPath + QLatin1Char('/') + i_ApplicationName);
    const QString tracePath = traceDirectory.absolutePath();
    if (!traceDirectory.exists() && !traceDirectory.mkpath(QStringLiteral("."))) {
        PrintTraceProblem("Can't create directory %s for trace\n", tracePath);
        return false;
    }

    // The source's value is raised by one, while the directory scan already returns the next
    // number: a source giving 7 and a directory whose highest log is 7 both lead to run 8.
    const DWord run = i_RunNumberSource ? i_RunNumberSource() + 1 : RunNumberFromDirectory(tracePath);
    // One time serves both names, so the two logs of a run differ only in the kind.
    const QDateTime now = QDateTime::currentDateTime();
    const QString errorName = TraceLogFileName(tracePath, run, QStringLiteral("ERROR"), now);
    const QString infoName = TraceLogFileName(tracePath, run, QStringLiteral("INFO"), now);

    const s_WriteFailure failure = WriteToBoth(
        errorName, infoName,
        TraceStartLine(QDateTime::currentMSecsSinceEpoch(), CurrentTraceThreadLabel(), i_ApplicationName,
                       i_VersionText));
    if (!failure.fileName.isEmpty()) {
        PrintTraceProblem(failure.atOpen ? "Can't open file %s for trace\n" : "Can't write file %s for trace\n",
                          failure.fileName);
        return false;
    }
    PointTraceLinks(tracePath, errorName, infoName);

    state.traceDirectory = tracePath;
    state.errorBaseName = errorName;
    state.infoBaseName = infoName;
    // A second initialisation replaces the worker of the first; lines still
    // queued for the old one are dropped with it.
    if (state.worker != nullptr)
        state.worker->deleteLater();
    state.worker = new CLASS_WORKER(tracePath, infoName, errorName);
    // The move works because the worker was just created in this thread and has no parent; Qt
    // refuses to move an object that has one.
    if (i_WorkerThread != nullptr)
        state.worker->moveToThread(i_WorkerThread);
    state.initialised = true;
    return true;
}

Bool RestartTrace(Bool i_NewFiles)
{
    s_TraceState& state = State();
    QMutexLocker lock(&state.mutex);
    if (!state.initialised)
        return false;
    if (!i_NewFiles) {
        state.enabled = true;
        return true;
    }

    // Threads that test the flag from here on drop their messages; one already past the test waits
    // for the mutex and emits after the switch.
    state.enabled = false;
    // A failed attempt uses up its number too: if .001 cannot be written, the next try takes .002.
    ++state.errorRestartCount;
    ++state.infoRestartCount;
    // The suffix goes on the name from InitTrace, not on the latest one, so suffixes do not pile
    // up.
    const QString errorName = TraceRestartFileName(state.errorBaseName, state.errorRestartCount);
    const QString infoName = TraceRestartFileName(state.infoBaseName, state.infoRestartCount);
    const s_WriteFailure failure = WriteToBoth(
        errorName, infoName, TraceRestartLine(QDateTime::currentMSecsSinceEpoch(), CurrentTraceThreadLabel()));
    if (!failure.fileName.isEmpty())
        return false;

    PointTraceLinks(state.traceDirectory, errorName, infoName);
    // Swapped only after the restart line is written, so that it comes first even when lines still
    // queued for the worker land in the new files. The info name goes first here, but second in
    // WriteToBoth.
    state.worker->ChangeFiles(infoName, errorName);
    state.enabled = true;
    return true;
}

void DisableTrace()
{
    // The files stay as they are, so RestartTrace(false) resumes in them.
    State().enabled = false;
}

void TraceError(const QString& i_Message, int i_Kind)
{
    Trace(e_Log::Error, i_Message, i_Kind);
}

void TraceInfo(const QString& i_Message, int i_Kind)
{
    Trace(e_Log::Info, i_Message, i_Kind);
}

Bool IsTraceInitialised()
{
    return State().initialised.load();
}

Bool IsTraceEnabled()
{
    return State().enabled.load();
}

QString TraceDirectory()
{
    QMutexLocker lock(&State().mutex);
    return State().traceDirectory;
}

QString TraceErrorFileName()
{
    QMutexLocker lock(&State().mutex);
    // The worker is asked because its names follow each restart, while errorBaseName keeps the one
    // from InitTrace.
    return State().worker ? State().worker->GetErrorFileName() : QString();
}

QString TraceInfoFileName()
{
    QMutexLocker lock(&State().mutex);
    return State().worker ? State().worker->GetInfoFileName() : QString();
}
