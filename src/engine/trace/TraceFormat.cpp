/*
 * Builds the texts of the trace, finds the next run number from the logs already present, and does
 * the small writes that go with them. Every line has the form [time][label][letter]text plus a
 * newline; the line functions differ only in what they put in those places. They are handed the
 * time instead of reading a clock, so equal arguments give equal lines.
 */
#include "engine/trace/TraceFormat.h"

#include "engine/platform/SymbolicLink.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QThread>

#include <cstdio>

QString TraceTimeStamp(qint64 i_MSecsSinceEpoch)
{
    // Pads but never cuts: 1234 becomes 0000000001234. Equal widths let lines sort by time as
    // text.
    return QString::number(i_MSecsSinceEpoch).rightJustified(13, QLatin1Char('0'));
}

QString TraceThreadLabel(const QString& i_ThreadName)
{
    if (i_ThreadName.isEmpty())
        return QStringLiteral("UNKNOWN");
    // Every occurrence goes, not just a leading one: THREAD_MAIN gives MAIN, and a name that is
    // only THREAD_ gives an empty label, not UNKNOWN. The copy is needed because remove works in
    // place.
    return QString(i_ThreadName).remove(QStringLiteral("THREAD_"), Qt::CaseSensitive);
}

QString CurrentTraceThreadLabel()
{
    return TraceThreadLabel(QThread::currentThread()->objectName());
}

QString TraceKindLetter(int i_Kind)
{
    switch (i_Kind) {
    case 0: return QStringLiteral("M");
    case 1: return QStringLiteral("V");
    // The empty letter is what makes Trace drop a message of another kind.
    default: return QString();
    }
}

namespace {

QString LinePrefix(qint64 i_Time, const QString& i_Label, const QString& i_Letter)
{
    return QLatin1Char('[') + TraceTimeStamp(i_Time) + QStringLiteral("][") + i_Label + QStringLiteral("][")
        + i_Letter + QLatin1Char(']');
}

} // namespace

QString TraceMessageLine(qint64 i_Time, const QString& i_ThreadLabel, int i_Kind, const QString& i_Message)
{
    return LinePrefix(i_Time, i_ThreadLabel, TraceKindLetter(i_Kind)) + i_Message + QLatin1Char('\n');
}

QString TraceStartLine(qint64 i_Time, const QString& i_ThreadLabel, const QString& i_ApplicationName,
                       const QString& i_VersionText)
{
    return LinePrefix(i_Time, i_ThreadLabel, QStringLiteral("M")) + i_ApplicationName + QLatin1Char(' ')
        + i_VersionText + QStringLiteral(" PROGRAM START\n");
}

QString TraceRestartLine(qint64 i_Time, const QString& i_ThreadLabel)
{
    return LinePrefix(i_Time, i_ThreadLabel, QStringLiteral("M")) + QStringLiteral("PROGRAM RESTART\n");
}

QString TraceDeportStartLine(qint64 i_Time, const QString& i_SourceName)
{
    return LinePrefix(i_Time, QStringLiteral("TRACES_DEPORT"), QStringLiteral("M")) + i_SourceName
        + QStringLiteral(" PROGRAM START\n");
}

QString TraceDeportMessageLine(qint64 i_Time, const QString& i_SourceText, const QString& i_Message)
{
    return LinePrefix(i_Time, i_SourceText, QStringLiteral("M")) + i_Message + QLatin1Char('\n');
}

QString TraceLogFileName(const QString& i_Directory, DWord i_RunNumber, const QString& i_Kind,
                         const QDateTime& i_LocalTime)
{
    // The padded number makes names sort by run: run 12 starts with 00000012_ERROR_. The time uses
    // hyphens because Windows allows no colon in a file name.
    return i_Directory + QLatin1Char('/') + QString::number(i_RunNumber).rightJustified(8, QLatin1Char('0'))
        + QLatin1Char('_') + i_Kind + QLatin1Char('_') + i_LocalTime.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"))
        + QStringLiteral(".log");
}

QString TraceRestartFileName(const QString& i_BaseName, DWord i_RestartCount)
{
    return i_BaseName + QLatin1Char('.') + QString::number(i_RestartCount).rightJustified(3, QLatin1Char('0'));
}

DWord RunNumberFromDirectory(const QString& i_Directory)
{
    DWord next = 0;
    // The trailing star also catches restarted logs, which end in .log.001 and the like.
    const QStringList names =
        QDir(i_Directory).entryList({QStringLiteral("*.log*")}, QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QString& name : names) {
        const QStringList parts = name.split(QLatin1Char('_'), Qt::SkipEmptyParts);
        if (parts.size() < 2)
            continue;
        // The CURRENT_ links match the pattern too, but their first part is no number, so they are
        // passed over.
        bool isNumber = false;
        const DWord run = parts.first().toUInt(&isNumber, 10);
        // next is already one above the highest run so far, hence >= : with next at 0, a log of
        // run 0 must still raise it to 1.
        if (isNumber && run >= next)
            next = run + 1;
    }
    return next;
}

Bool WriteTraceLine(QIODevice& i_File, const QString& i_Line)
{
    // Lengths are compared in UTF-8 bytes, since a character may take several; a failed write
    // returns -1 and so counts as not written.
    const QByteArray bytes = i_Line.toUtf8();
    return i_File.write(bytes) == bytes.size();
}

void PointTraceLinks(const QString& i_Directory, const QString& i_ErrorFileName, const QString& i_InfoFileName)
{
    PointSymbolicLink(i_Directory + QLatin1Char('/') + kTraceErrorLinkName,
                      QFileInfo(i_ErrorFileName).absoluteFilePath());
    PointSymbolicLink(i_Directory + QLatin1Char('/') + kTraceInfoLinkName,
                      QFileInfo(i_InfoFileName).absoluteFilePath());
}

void PrintTraceProblem(const char* i_Format, const QString& i_Path)
{
    std::fprintf(stderr, i_Format, i_Path.toUtf8().constData());
    std::fflush(stderr);
}
