/*
 * Keeps tracing off: messages are dropped, set-up and state queries answer false and names are
 * empty, so callers can trace without checking first.
 */
#include "trace/Trace.h"

Bool InitTrace(const QString&, const QString&, const QDir&, QThread*, TraceErrorHook, TraceCountHook, DWord,
               TraceRunNumberSource)
{
    return false;
}
Bool RestartTrace(Bool) { return false; }
void DisableTrace() {}
void TraceError(const QString&, int) {}
void TraceInfo(const QString&, int) {}
Bool IsTraceInitialised() { return false; }
Bool IsTraceEnabled() { return false; }
QString TraceDirectory() { return QString(); }
QString TraceErrorFileName() { return QString(); }
QString TraceInfoFileName() { return QString(); }
