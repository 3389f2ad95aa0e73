/*
 * Builds the base worker with empty file names and stores the answer of InitFiles(), which is
 * false, so m_Enabled ends up false.
 */
#include "trace/ClassWorkerDeport.h"

CLASS_WORKER_DEPORT::CLASS_WORKER_DEPORT(const QString& i_Directory, const QString& i_SourceName, QObject* parent)
    : CLASS_WORKER(i_Directory, QString(), QString(), parent)
    , m_SourceName(i_SourceName)
{
    m_Enabled = InitFiles();
}

Bool CLASS_WORKER_DEPORT::InitFiles() { return false; }
void CLASS_WORKER_DEPORT::TraceError(const QString&, const QString&) {}
void CLASS_WORKER_DEPORT::TraceInfo(const QString&, const QString&) {}
