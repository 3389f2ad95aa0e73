#include "engine/trace/ClassWorker.h"

#include "engine/trace/TraceFormat.h"

#include <QMutexLocker>

CLASS_WORKER::CLASS_WORKER(const QString& i_TraceDirectory, const QString& i_InfoFileName,
                           const QString& i_ErrorFileName, QObject* parent)
    : QObject(parent)
    , m_InfoFile(new QFile(i_InfoFileName))
    , m_ErrorFile(new QFile(i_ErrorFileName))
    , m_TraceDirectory(i_TraceDirectory)
{
    // Automatic connections: direct while the worker shares the tracing
    // thread, queued once it lives in a thread of its own.
    connect(this, &CLASS_WORKER::SIGNAL_WriteTraceError, this, &CLASS_WORKER::SLOT_WriteTraceError);
    connect(this, &CLASS_WORKER::SIGNAL_WriteTraceInfo, this, &CLASS_WORKER::SLOT_WriteTraceInfo);
}

CLASS_WORKER::~CLASS_WORKER()
{
    // The files are not QObject children, so a worker in another thread can
    // own them without the thread-affinity rules of deleteLater.
    delete m_InfoFile;
    delete m_ErrorFile;
}

void CLASS_WORKER::ChangeFiles(const QString& i_InfoFileName, const QString& i_ErrorFileName)
{
    auto* info = new QFile(i_InfoFileName);
    auto* error = new QFile(i_ErrorFileName);
    QMutexLocker lock(&m_FilesMutex);
    delete m_InfoFile;
    delete m_ErrorFile;
    m_InfoFile = info;
    m_ErrorFile = error;
}

QString CLASS_WORKER::GetInfoFileName() const
{
    QMutexLocker lock(&m_FilesMutex);
    return m_InfoFile->fileName();
}

QString CLASS_WORKER::GetErrorFileName() const
{
    QMutexLocker lock(&m_FilesMutex);
    return m_ErrorFile->fileName();
}

void CLASS_WORKER::SLOT_WriteTraceError(const QString& TraceMessage)
{
    WriteLine(true, TraceMessage);
}

void CLASS_WORKER::SLOT_WriteTraceInfo(const QString& TraceMessage)
{
    WriteLine(false, TraceMessage);
}

void CLASS_WORKER::WriteLine(bool i_ToErrorFile, const QString& i_Line)
{
    // Open, append, close for every line, so each line is on disk when the
    // slot returns and a crash loses nothing already traced. A file that
    // cannot be opened simply receives nothing.
    QMutexLocker lock(&m_FilesMutex);
    QFile* file = i_ToErrorFile ? m_ErrorFile : m_InfoFile;
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    WriteTraceLine(*file, i_Line);
    file->close();
}
