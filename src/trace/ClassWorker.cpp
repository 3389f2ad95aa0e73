/*
 * Holds the two file objects and routes the write signals to their slots, whose bodies are empty,
 * so nothing is opened or written here.
 */
#include "trace/ClassWorker.h"

CLASS_WORKER::CLASS_WORKER(const QString& i_TraceDirectory, const QString& i_InfoFileName,
                           const QString& i_ErrorFileName, QObject* parent)
    : QObject(parent)
    , m_InfoFile(new QFile(i_InfoFileName))
    , m_ErrorFile(new QFile(i_ErrorFileName))
    , m_TraceDirectory(i_TraceDirectory)
{
    // Sender and receiver are the same object, so a signal emitted from a thread other than the
    // worker's is queued to the worker's thread.
    connect(this, &CLASS_WORKER::SIGNAL_WriteTraceError, this, &CLASS_WORKER::SLOT_WriteTraceError);
    connect(this, &CLASS_WORKER::SIGNAL_WriteTraceInfo, this, &CLASS_WORKER::SLOT_WriteTraceInfo);
}

CLASS_WORKER::~CLASS_WORKER()
{
    // The files have no QObject parent that would delete them.
    delete m_InfoFile;
    delete m_ErrorFile;
}

void CLASS_WORKER::ChangeFiles(const QString&, const QString&) {}
QString CLASS_WORKER::GetInfoFileName() const { return m_InfoFile->fileName(); }
QString CLASS_WORKER::GetErrorFileName() const { return m_ErrorFile->fileName(); }
void CLASS_WORKER::SLOT_WriteTraceError(const QString&) {}
void CLASS_WORKER::SLOT_WriteTraceInfo(const QString&) {}
