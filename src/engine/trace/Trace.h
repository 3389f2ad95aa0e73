#pragma once

// Diagnostic trace: time-stamped lines appended to an error log and an info
// log under <log root>/<application name>. Nothing is written until InitTrace
// has succeeded and RestartTrace has enabled tracing; before that every call
// returns at once. All functions may be called from any thread.

#include "engine/shared/Types.h"

#include <QDir>
#include <QString>

#include <functional>

class QThread;

using TraceErrorHook = std::function<void()>;
using TraceCountHook = std::function<void(DWord i_MessageCount)>;
using TraceRunNumberSource = std::function<DWord()>;

// Makes the trace directory, picks the run number (i_RunNumberSource() + 1, or
// one above the highest number found among the directory's logs), writes the
// start line to both logs and points CURRENT_ERROR.log and CURRENT_INFO.log at
// them. The worker is moved to i_WorkerThread when one is given.
// Returns false, and leaves the trace uninitialised, on any failure, with the
// reason on the standard error stream. A count period of 0 is refused at once:
// the call returns false and changes nothing. Otherwise tracing is disabled
// until RestartTrace, also when an earlier initialisation had enabled it.
Bool InitTrace(const QString& i_ApplicationName, const QString& i_VersionText, const QDir& i_LogRoot,
               QThread* i_WorkerThread = nullptr, TraceErrorHook i_ErrorHook = {},
               TraceCountHook i_CountHook = {}, DWord i_CountPeriod = 1,
               TraceRunNumberSource i_RunNumberSource = {});

// false: enable tracing. true: switch to fresh files (base name + ".001",
// ".002", ...) and enable; if they cannot be written tracing stays disabled.
// Does nothing before a successful InitTrace. Returns whether tracing is enabled.
Bool RestartTrace(Bool i_NewFiles);

void DisableTrace();

// Kind 0 is written with the letter M, kind 1 with V; any other kind is ignored
// (no hook is called and nothing is counted).
void TraceError(const QString& i_Message, int i_Kind);
void TraceInfo(const QString& i_Message, int i_Kind);

// Current state, for whoever needs to know where the logs go.
Bool IsTraceInitialised();
Bool IsTraceEnabled();
QString TraceDirectory();
QString TraceErrorFileName();
QString TraceInfoFileName();
