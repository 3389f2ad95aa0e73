/*
 * Runs a trace of its own for one source: construction makes the directory, picks a run number,
 * writes a start line to both logs and enables the object only if all of that worked. A later
 * message is formatted in the caller's thread and emitted as a signal, which the base class's slot
 * turns into a line in the file. After a failed set-up the trace calls return without effect.
 */
#include "engine/trace/ClassWorkerDeport.h"

#include "engine/trace/TraceFormat.h"

#include <QDateTime>
#include <QDir>
#include <QMutexLocker>

CLASS_WORKER_DEPORT::CLASS_WORKER_DEPORT(const QString& i_Directory, const QString& i_SourceName, QObject* parent)
    : CLASS_WORKER(i_Directory, QString(), QString(), parent)
    , m_SourceName(i_SourceName)
{
    // The base starts with empty file names, since the run number is known only once the directory
    // has been read; InitFiles puts the real ones in.
    m_Enabled = InitFiles();
}

Bool CLASS_WORKER_DEPORT::InitFiles()
{
    QDir directory(m_TraceDirectory);
    if (!directory.exists() && !directory.mkpath(QStringLiteral("."))) {
        PrintTraceProblem("Can't create directory %s for trace\n", directory.absolutePath());
        return false;
    }
    // Full paths, so that the links point at the logs whatever the current
    // directory of whoever follows them.
    const QString path = directory.absolutePath();
    const DWord run = RunNumberFromDirectory(path);
    const QDateTime now = QDateTime::currentDateTime();
    ChangeFiles(TraceLogFileName(path, run, QStringLiteral("INFO"), now),
                TraceLogFileName(path, run, QStringLiteral("ERROR"), now));

    // Taken only after ChangeFiles, which locks this same non-recursive mutex and would deadlock
    // under it.
    QMutexLocker lock(&m_FilesMutex);
    QFile* const files[] = {m_ErrorFile, m_InfoFile};
    for (QFile* file : files) {
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
            PrintTraceProblem("Can't open file %s for trace\n", file->fileName());
            m_ErrorFile->close();
            m_InfoFile->close();
            return false;
        }
    }
    const QString startLine = TraceDeportStartLine(QDateTime::currentMSecsSinceEpoch(), m_SourceName);
    for (QFile* file : files) {
        if (!WriteTraceLine(*file, startLine)) {
            PrintTraceProblem("Can't write file %s for trace\n", file->fileName());
            m_ErrorFile->close();
            m_InfoFile->close();
            return false;
        }
    }
    // WriteLine opens the file anew for every line, and a QFile that is still open refuses a
    // second open.
    m_ErrorFile->close();
    m_InfoFile->close();
    PointTraceLinks(path, m_ErrorFile->fileName(), m_InfoFile->fileName());
    return true;
}

void CLASS_WORKER_DEPORT::TraceError(const QString& i_Message, const QString& i_SourceText)
{
    if (!m_Enabled)
        return;
    emit SIGNAL_WriteTraceError(TraceDeportMessageLine(QDateTime::currentMSecsSinceEpoch(), i_SourceText, i_Message));
}

void CLASS_WORKER_DEPORT::TraceInfo(const QString& i_Message, const QString& i_SourceText)
{
    if (!m_Enabled)
        return;
    emit SIGNAL_WriteTraceInfo(TraceDeportMessageLine(QDateTime::currentMSecsSinceEpoch(), i_SourceText, i_Message));
}
