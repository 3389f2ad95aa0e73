#pragma once

#include "cli/TerminalProgress.h"
#include "engine/export/ExportReport.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <mutex>

struct ProgressToken;

namespace BatchExport {

// Everything slicora-export tells of a run: as text, the files on standard
// output as they come into place, the summary after them, the problems on
// standard error and the progress line on a terminal; or, with --json, one
// object on standard output at the end (the problems still on standard
// error too). Its calls may come from any thread: the engine tells each file
// from its workers.
class BatchReport
{
public:
    BatchReport(std::FILE* i_Out, std::FILE* i_Err);

    void setJson(bool i_Json) { m_Json = i_Json; }
    bool json() const { return m_Json; }
    // What the run exports, for the JSON report.
    void setRun(const QString& i_Configuration, const QString& i_OutputFolder, const QString& i_Page);

    // A line of the text result after the files (a summary).
    void result(const QString& i_Text);
    // Lines on standard error (a problem, a wrong command line), kept with
    // the source being exported, or with the run.
    void error(const QString& i_Text);
    // The progress line, on a terminal only.
    void progress(const QString& i_Text);

    // A source (a picture, a sequence, a video, the test patterns) starts;
    // the one before it ends with the status it was given, or the run's.
    void beginSource(const QString& i_Kind, const QString& i_Path, const QString& i_Folder);
    // A sequence's or a video's frames, for its report.
    void setSourceFrames(int i_Frames);
    void endSource(int i_ExitCode);

    // An export of i_Files files (0: unknown, or frames shown instead)
    // starts writing; i_Step begins its progress line.
    void beginWriting(const QString& i_Step, const ProgressToken* i_Progress);
    void setFileCount(int i_Files);
    // A file in place, told by the engine as it comes: listed at once.
    void fileWritten(const QString& i_Path);
    // Redraws the count of files with its time left.
    void showWriting();
    // "frame 12 of 240, 0:05 left": a video's progress while it writes.
    QString framesText(int i_Done, int i_Total) const;
    // The export has ended: lists its files not told yet, then its manifest.
    void endWriting(const ExportReport& i_Report);
    // Lists files written outside the engine's telling, then i_Manifest.
    void listFiles(const QStringList& i_Paths, const QString& i_Manifest);
    // The files listed in the run, manifests included.
    int filesListed() const;

    // The run's end: with --json the object on standard output.
    void finish(int i_ExitCode);

    // "12 / 32 files, 1.4 GB written, 0:03 left"; the time left from the
    // rate so far, once a file is done.
    static QString FilesText(int i_Done, int i_Total, qint64 i_Bytes, qint64 i_ElapsedMs);
    // "0:03", "12:05", "1:02:03": i_Seconds rounded up.
    static QString Duration(qint64 i_Seconds);
    // ", 0:03 left" for i_Done of i_Total after i_ElapsedMs; empty where it
    // cannot be estimated yet or nothing is left.
    static QString TimeLeft(qint64 i_Done, qint64 i_Total, qint64 i_ElapsedMs);

private:
    // Under m_Mutex.
    void printLine(std::FILE* i_Stream, const QString& i_Text);
    void listFile(const QString& i_Path);
    void closeSource(int i_ExitCode);
    QJsonObject& source();
    QString filesTextNow() const;

    std::FILE* m_Out;
    std::FILE* m_Err;
    bool m_Json = false;
    mutable std::recursive_mutex m_Mutex;
    TerminalProgress m_Progress;
    QElapsedTimer m_RunTimer;
    QJsonObject m_Run;
    QJsonArray m_Sources;
    QJsonArray m_RunProblems;
    QStringList m_Results;
    // The source being exported, while one is.
    bool m_InSource = false;
    QJsonObject m_Source;
    QJsonArray m_SourceWritten;
    QJsonArray m_SourceProblems;
    QElapsedTimer m_SourceTimer;
    // The export writing.
    QString m_Step;
    const ProgressToken* m_Token = nullptr;
    QElapsedTimer m_WriteTimer;
    int m_Files = 0;  // to write, 0: unknown
    int m_Told = 0;   // files the engine told of this export
    qint64 m_Bytes = 0;
    int m_Listed = 0; // files listed in the run
};

} // namespace BatchExport
