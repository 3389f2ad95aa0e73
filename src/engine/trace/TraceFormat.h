#pragma once

// Names and line layouts of the trace logs, as plain functions so that each
// can be checked on its own.

#include "engine/shared/Types.h"

#include <QDateTime>
#include <QString>

class QIODevice;

inline const QString kTraceErrorLinkName = QStringLiteral("CURRENT_ERROR.log");
inline const QString kTraceInfoLinkName = QStringLiteral("CURRENT_INFO.log");

// Milliseconds since the epoch, at least 13 digits, padded with "0".
QString TraceTimeStamp(qint64 i_MSecsSinceEpoch);

// A thread's object name without "THREAD_" (case-sensitive), or "UNKNOWN" for
// an unnamed thread.
QString TraceThreadLabel(const QString& i_ThreadName);
QString CurrentTraceThreadLabel();

// "M" for kind 0, "V" for kind 1, an empty text for any other kind.
QString TraceKindLetter(int i_Kind);

QString TraceMessageLine(qint64 i_Time, const QString& i_ThreadLabel, int i_Kind, const QString& i_Message);
QString TraceStartLine(qint64 i_Time, const QString& i_ThreadLabel, const QString& i_ApplicationName,
                       const QString& i_VersionText);
QString TraceRestartLine(qint64 i_Time, const QString& i_ThreadLabel);
QString TraceDeportStartLine(qint64 i_Time, const QString& i_SourceName);
QString TraceDeportMessageLine(qint64 i_Time, const QString& i_SourceText, const QString& i_Message);

// i_Directory "/" run number in 8 digits "_" i_Kind "_" local time ".log", with
// i_Kind "ERROR" or "INFO".
QString TraceLogFileName(const QString& i_Directory, DWord i_RunNumber, const QString& i_Kind,
                         const QDateTime& i_LocalTime);

// The log that follows the n-th restart: i_BaseName "." n in at least 3 digits.
QString TraceRestartFileName(const QString& i_BaseName, DWord i_RestartCount);

// One above the highest run number among the directory's logs ("*.log*" files
// whose name starts with a number followed by "_"), or 0 when there is none.
DWord RunNumberFromDirectory(const QString& i_Directory);

// Writes one line to a file that is open, whole or not at all.
Bool WriteTraceLine(QIODevice& i_File, const QString& i_Line);

// Points CURRENT_ERROR.log and then CURRENT_INFO.log in i_Directory at the two
// logs.
void PointTraceLinks(const QString& i_Directory, const QString& i_ErrorFileName, const QString& i_InfoFileName);

// The trace's complaints go to the standard error stream; i_Format holds one
// %s for the path.
void PrintTraceProblem(const char* i_Format, const QString& i_Path);
