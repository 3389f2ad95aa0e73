/*
 * Checks tracing on real files in temporary directories, from the text of single lines and file
 * names up to whole runs. The global trace state goes through fixed steps: InitTrace creates the
 * logs but stays silent, RestartTrace(false) starts writing to them, RestartTrace(true) moves on
 * to numbered files, and DisableTrace silences it again. The tests call them in that order and
 * read the files back between steps. CLASS_WORKER_DEPORT is tested apart, as an object that opens
 * its own logs in its constructor. Hooks given to InitTrace refer to locals of the test, so
 * tracing has to be off once a test has ended.
 */
#include "engine/platform/SymbolicLink.h"
#include "engine/trace/ClassWorkerDeport.h"
#include "engine/trace/Trace.h"
#include "engine/trace/TraceFormat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// Collects what is written to the standard error stream while it lives.
class StderrCapture
{
public:
    // Redirects the descriptor, not the stream, so that output is caught whichever way it reaches
    // standard error. The flush comes first so that text buffered earlier still goes to the real
    // stream.
    StderrCapture()
    {
        std::fflush(stderr);
        m_Saved = ::dup(STDERR_FILENO);
        m_File = std::tmpfile();
        ::dup2(::fileno(m_File), STDERR_FILENO);
    }

    // Restores standard error even when a failed check returns from the test before finish() was
    // called.
    ~StderrCapture() { finish(); }

    QString finish()
    {
        // An open m_File means that the capture is still running. A second call, such as the
        // destructor's after an explicit finish(), skips the block and returns the kept text.
        if (m_File != nullptr) {
            // Text still buffered belongs to the capture. It has to be flushed before the
            // descriptor is switched back, or it would land in the real stream.
            std::fflush(stderr);
            ::dup2(m_Saved, STDERR_FILENO);
            ::close(m_Saved);
            // The duplicated descriptor shares its file position with m_File, so after the writes
            // the position is at the end and reading would find nothing.
            std::rewind(m_File);
            QByteArray bytes;
            char buffer[512];
            size_t read = 0;
            while ((read = std::fread(buffer, 1, sizeof buffer, m_File)) > 0)
                bytes.append(buffer, int(read));
            std::fclose(m_File);
            m_File = nullptr;
            m_Text = QString::fromUtf8(bytes);
        }
        return m_Text;
    }

private:
    // A duplicate of the original standard error descriptor, held for restoring it and closed in
    // finish().
    int m_Saved = -1;
    std::FILE* m_File = nullptr;
    // Filled by the first finish() and returned unchanged by later ones.
    QString m_Text;
};

// A file that cannot be opened reads as empty text, so a missing log shows up in the tests as a
// wrong line count or a failed match.
QString ReadText(const QString& i_Path)
{
    QFile file(i_Path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Skipping empty parts drops the piece behind the final newline: "a\nb\n" gives two lines, not
// three. Blank lines within a file are not counted either.
QStringList Lines(const QString& i_Path)
{
    return ReadText(i_Path).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Creates an empty file, or empties an existing one. A failure is recorded by QVERIFY, but it
// returns from this helper and not from the calling test.
void Touch(const QString& i_Path)
{
    QFile file(i_Path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// A pattern piece for the bracketed time, put into larger patterns. Present-day times in
// milliseconds since 1970 have 13 digits, and the lines carry the real clock, so the tests match
// its shape and not its value.
const QString kStamp = QStringLiteral("\\[\\d{13}\\]");

} // namespace

class TestTrace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The main thread gets a name with the prefix that TraceThreadLabel removes, which is why
    // later tests look for [Main] in the lines they trace themselves.
    void initTestCase()
    {
        RegisterTypeAliases();
        QThread::currentThread()->setObjectName(QStringLiteral("THREAD_Main"));
    }

    // Qt Test runs this after every test function and data row, failed ones included. Without it,
    // tracing could stay on with hooks that refer to variables of a finished test.
    void cleanup() { DisableTrace(); }

    void timeStamp_data()
    {
        // Thirteen digits are a minimum width: 12345 has five digits and gets eight zeros in
        // front, while a value of fourteen digits keeps them all.
        QTest::addColumn<qint64>("msecs");
        QTest::addColumn<QString>("text");
        QTest::addRow("13 digits") << qint64(1234567890123) << "1234567890123";
        QTest::addRow("padded") << qint64(12345) << "0000000012345";
        QTest::addRow("epoch") << qint64(0) << "0000000000000";
        QTest::addRow("longer is not cut") << qint64(12345678901234) << "12345678901234";
    }

    void timeStamp()
    {
        QFETCH(qint64, msecs);
        QFETCH(QString, text);
        QCOMPARE(TraceTimeStamp(msecs), text);
    }

    void threadLabel_data()
    {
        // The prefix is removed wherever it occurs, not just at the front: THREAD_A_THREAD_B loses
        // both and leaves A_ and B, so A_B. An empty name is replaced with UNKNOWN.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::addRow("prefixed") << "THREAD_Main" << "Main";
        QTest::addRow("unnamed") << "" << "UNKNOWN";
        QTest::addRow("every occurrence") << "THREAD_A_THREAD_B" << "A_B";
        QTest::addRow("case-sensitive") << "thread_Worker" << "thread_Worker";
        QTest::addRow("plain") << "Loader" << "Loader";
    }

    void threadLabel()
    {
        QFETCH(QString, name);
        QFETCH(QString, label);
        QCOMPARE(TraceThreadLabel(name), label);
    }

    void lines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        // A fixed time makes whole lines comparable; it shows as 0000000012345. The expected texts
        // end in a newline, so the functions return finished lines. Kind 0 gives the letter M and
        // kind 1 the letter V.
        const qint64 t = 12345;
        QTest::addRow("message kind 0") << TraceMessageLine(t, "Main", 0, "Unknown button id 7")
                                        << "[0000000012345][Main][M]Unknown button id 7\n";
        QTest::addRow("message kind 1") << TraceMessageLine(t, "UNKNOWN", 1, "détail")
                                        << "[0000000012345][UNKNOWN][V]détail\n";
        QTest::addRow("start") << TraceStartLine(t, "Main", "NV Slicora", "02.00.05")
                               << "[0000000012345][Main][M]NV Slicora 02.00.05 PROGRAM START\n";
        QTest::addRow("restart") << TraceRestartLine(t, "Main") << "[0000000012345][Main][M]PROGRAM RESTART\n";
        QTest::addRow("variant start") << TraceDeportStartLine(t, "Camera")
                                       << "[0000000012345][TRACES_DEPORT][M]Camera PROGRAM START\n";
        QTest::addRow("variant message") << TraceDeportMessageLine(t, "CAM1", "lost frame")
                                         << "[0000000012345][CAM1][M]lost frame\n";
    }

    void lines()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(line, expected);
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // With a fixed date the names can be compared in full. The run number is padded to eight
        // digits, so 12 becomes 00000012 and log files sort by run.
        const QDateTime when(QDate(2016, 3, 1), QTime(14, 5, 33));
        const QString error = TraceLogFileName("/logs/App", 12, "ERROR", when);
        QTest::addRow("error log") << error << "/logs/App/00000012_ERROR_2016-03-01_14-05-33.log";
        QTest::addRow("info log") << TraceLogFileName("/logs/App", 0, "INFO", when)
                                  << "/logs/App/00000000_INFO_2016-03-01_14-05-33.log";
        // The restart number is added behind .log and padded to three digits. Like the time stamp
        // it is not cut: restart 1000 gets four.
        QTest::addRow("first restart") << TraceRestartFileName(error, 1)
                                       << "/logs/App/00000012_ERROR_2016-03-01_14-05-33.log.001";
        QTest::addRow("second restart") << TraceRestartFileName(error, 2)
                                        << "/logs/App/00000012_ERROR_2016-03-01_14-05-33.log.002";
        QTest::addRow("thousandth restart") << TraceRestartFileName(error, 1000)
                                            << "/logs/App/00000012_ERROR_2016-03-01_14-05-33.log.1000";
    }

    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(name, expected);
    }

    void runNumberFromDirectory_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("directories");
        QTest::addColumn<DWord>("run");
        QTest::addRow("empty") << QStringList() << QStringList() << DWord(0);
        // The numbers in front are 3 and 7, so the next run is 8. A restarted log ending in
        // .log.002 counts like a plain one.
        QTest::addRow("highest plus one")
            << QStringList({"00000003_INFO_2016-01-01_10-00-00.log", "00000007_ERROR_2016-01-02_11-00-00.log.002"})
            << QStringList() << DWord(8);
        // None of these gives a number: two names start with words, one has the wrong ending, and
        // 9.log has no underscore behind its digit. The result is 0, as for an empty directory.
        QTest::addRow("links and other logs ignored")
            << QStringList({"CURRENT_ERROR.log", "notes.log", "00000004_x.txt", "9.log"}) << QStringList()
            << DWord(0);
        // With the empty pieces around the underscores left out, 5 is the first piece, which makes
        // the next run 6.
        QTest::addRow("empty parts dropped") << QStringList({"__5__x.log"}) << QStringList() << DWord(6);
        // The directory's 9 would lead to 10; the file's 2 leads to 3.
        QTest::addRow("directories ignored") << QStringList({"00000002_INFO_a.log"})
                                             << QStringList({"00000009_ERROR_b.log"}) << DWord(3);
    }

    void runNumberFromDirectory()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, directories);
        QFETCH(DWord, run);
        QTemporaryDir dir;
        for (const QString& name : files)
            Touch(dir.filePath(name));
        for (const QString& name : directories)
            QVERIFY(QDir(dir.path()).mkdir(name));
        QCOMPARE(RunNumberFromDirectory(dir.path()), run);
    }

    void initWritesStartLinesAndLinksButStaysDisabled()
    {
        QTemporaryDir root;
        int errorHookCalls = 0;
        QList<DWord> counts;
        // No writer thread is given, so the test can read the files straight after a call. The
        // period of 1 makes the count hook report each counted trace.
        QVERIFY(InitTrace("SlicoraTrace", "02.00.05", QDir(root.path()), nullptr, [&] { ++errorHookCalls; },
                          [&](DWord i_Count) { counts.append(i_Count); }, 1));
        QVERIFY(IsTraceInitialised());
        QVERIFY(!IsTraceEnabled());

        const QString traceDir = root.filePath("SlicoraTrace");
        QCOMPARE(TraceDirectory(), traceDir);
        const QString errorFile = TraceErrorFileName();
        const QString infoFile = TraceInfoFileName();
        // The temporary path is escaped because it may hold characters with a meaning in a
        // pattern. The time of day is matched by shape, as it comes from the clock.
        const QRegularExpression name("^" + QRegularExpression::escape(traceDir)
                                      + "/00000000_(ERROR|INFO)_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.log$");
        QVERIFY2(name.match(errorFile).hasMatch() && errorFile.contains("_ERROR_"), qPrintable(errorFile));
        QVERIFY2(name.match(infoFile).hasMatch() && infoFile.contains("_INFO_"), qPrintable(infoFile));
        // Anchored at both ends, so that the start line has to be the whole content of the file.
        const QRegularExpression start("^" + kStamp + "\\[Main\\]\\[M\\]SlicoraTrace 02\\.00\\.05 PROGRAM START\n$");
        QVERIFY(start.match(ReadText(errorFile)).hasMatch());
        QVERIFY(start.match(ReadText(infoFile)).hasMatch());

        QVERIFY(QFileInfo(traceDir + "/CURRENT_ERROR.log").isSymLink());
        QCOMPARE(QFileInfo(traceDir + "/CURRENT_ERROR.log").symLinkTarget(), errorFile);
        QCOMPARE(QFileInfo(traceDir + "/CURRENT_INFO.log").symLinkTarget(), infoFile);

        // Initialised but not yet enabled: nothing happens.
        TraceError("too early", 0);
        TraceInfo("too early", 0);
        QCOMPARE(errorHookCalls, 0);
        QVERIFY(counts.isEmpty());
        // The one line is the start line, written by InitTrace itself although tracing was not yet
        // enabled.
        QCOMPARE(Lines(errorFile).size(), 1);

        // With false, tracing is switched on for the files that InitTrace made: the lines below
        // turn up under the names taken earlier.
        QVERIFY(RestartTrace(false));
        TraceError("Unknown button id 42", 0);
        TraceInfo("canvas ready", 1);
        // The error hook answers to TraceError alone, while both calls are counted: one hook call,
        // and the counts 1 and 2.
        QCOMPARE(errorHookCalls, 1);
        QCOMPARE(counts, QList<DWord>({1, 2}));
        const QStringList errors = Lines(errorFile);
        QCOMPARE(errors.size(), 2);
        QVERIFY(QRegularExpression("^" + kStamp + "\\[Main\\]\\[M\\]Unknown button id 42$").match(errors.at(1)).hasMatch());
        const QStringList infos = Lines(infoFile);
        QCOMPARE(infos.size(), 2);
        QVERIFY(QRegularExpression("^" + kStamp + "\\[Main\\]\\[V\\]canvas ready$").match(infos.at(1)).hasMatch());

        // Disabled again: nothing is written, hooked or counted.
        DisableTrace();
        TraceError("after", 0);
        QCOMPARE(errorHookCalls, 1);
        QCOMPARE(Lines(errorFile).size(), 2);
    }

    void runNumberComesFromSourceOrDirectory()
    {
        QTemporaryDir root;
        // The number source returns 41 and the log gets 42, so the source names the last run and
        // one is added. The directory is still empty here and would have led to 0.
        QVERIFY(InitTrace("App", "1", QDir(root.path()), nullptr, {}, {}, 1, [] { return DWord(41); }));
        QVERIFY(QFileInfo(TraceErrorFileName()).fileName().startsWith("00000042_ERROR_"));
        // Without a source the directory decides. It now holds the logs of run 42, so this run is
        // 43, for both the error and the info log.
        QVERIFY(InitTrace("App", "1", QDir(root.path())));
        QVERIFY(QFileInfo(TraceErrorFileName()).fileName().startsWith("00000043_ERROR_"));
        QVERIFY(QFileInfo(TraceInfoFileName()).fileName().startsWith("00000043_INFO_"));
    }

    void countHookEveryPeriodAcrossErrorsAndInfos()
    {
        QTemporaryDir root;
        QList<DWord> counts;
        QVERIFY(InitTrace("App", "1", QDir(root.path()), nullptr, {}, [&](DWord i_Count) { counts.append(i_Count); },
                          10));
        QVERIFY(RestartTrace(false));
        for (int i = 0; i < 35; ++i) {
            // Of the 35 calls 12 are infos and 23 are errors. One shared counter reaches 10, 20
            // and 30, and the last five calls complete no further period. Separate counters would
            // have reported 10 for the infos and 10 and 20 for the errors.
            if (i % 3 == 0)
                TraceInfo(QString::number(i), 1);
            else
                TraceError(QString::number(i), 0);
        }
        QCOMPARE(counts, QList<DWord>({10, 20, 30}));
    }

    void unknownKindIsIgnored()
    {
        QTemporaryDir root;
        int errorHookCalls = 0;
        QList<DWord> counts;
        QVERIFY(InitTrace("App", "1", QDir(root.path()), nullptr, [&] { ++errorHookCalls; },
                          [&](DWord i_Count) { counts.append(i_Count); }, 1));
        QVERIFY(RestartTrace(false));
        // Kinds 2 and -1 lie on either side of the two that have a letter. Such a call is dropped
        // before it reaches a hook, the counter or a file.
        TraceError("no letter", 2);
        TraceInfo("no letter", -1);
        QCOMPARE(errorHookCalls, 0);
        QVERIFY(counts.isEmpty());
        QCOMPARE(Lines(TraceErrorFileName()).size(), 1);
        QCOMPARE(Lines(TraceInfoFileName()).size(), 1);
    }

    void restartsSwitchToSuffixedFiles()
    {
        QTemporaryDir root;
        QVERIFY(InitTrace("App", "1", QDir(root.path())));
        // Taken before the restarts, which change what the name functions return. Suffixes are
        // added to these first names, so the second restart gives .002 and not .001.002.
        const QString errorBase = TraceErrorFileName();
        const QString infoBase = TraceInfoFileName();
        QVERIFY(RestartTrace(false));
        TraceError("before restart", 0);

        QVERIFY(RestartTrace(true));
        QVERIFY(RestartTrace(true));
        QVERIFY(IsTraceEnabled());
        const QRegularExpression restart("^" + kStamp + "\\[Main\\]\\[M\\]PROGRAM RESTART\n$");
        // Has to run before the next trace, since the pattern accepts a file with the restart line
        // and nothing else.
        for (const QString& suffix : {QStringLiteral(".001"), QStringLiteral(".002")}) {
            QVERIFY(restart.match(ReadText(errorBase + suffix)).hasMatch());
            QVERIFY(restart.match(ReadText(infoBase + suffix)).hasMatch());
        }
        QCOMPARE(TraceErrorFileName(), errorBase + ".002");
        QCOMPARE(TraceInfoFileName(), infoBase + ".002");
        const QString dir = root.filePath("App");
        QCOMPARE(QFileInfo(dir + "/CURRENT_ERROR.log").symLinkTarget(), errorBase + ".002");
        QCOMPARE(QFileInfo(dir + "/CURRENT_INFO.log").symLinkTarget(), infoBase + ".002");

        TraceError("after restart", 0);
        // The first log has its start line and one error, .001 just its restart line, and .002 its
        // restart line and the error traced last.
        QCOMPARE(Lines(errorBase).size(), 2);
        QCOMPARE(Lines(errorBase + ".001").size(), 1);
        QCOMPARE(Lines(errorBase + ".002").size(), 2);
        QVERIFY(Lines(errorBase + ".002").at(1).endsWith("[M]after restart"));
    }

    void failedRestartLeavesTracingOff()
    {
        QTemporaryDir root;
        QVERIFY(InitTrace("App", "1", QDir(root.path())));
        const QString errorBase = TraceErrorFileName();
        QVERIFY(RestartTrace(false));
        // A directory where the next error log would go cannot be appended to.
        QVERIFY(QDir().mkpath(errorBase + ".001"));
        // Started after the obstacle is in place, to show that a failed restart reports through
        // its return value and prints nothing.
        StderrCapture stderrText;
        QVERIFY(!RestartTrace(true));
        QCOMPARE(stderrText.finish(), QString());
        QVERIFY(!IsTraceEnabled());
        // The failed restart leaves the current name as it was, though nothing is written there
        // any more: the log keeps its start line alone.
        QCOMPARE(TraceErrorFileName(), errorBase);
        TraceError("lost", 0);
        QCOMPARE(Lines(errorBase).size(), 1);
        // The next restart takes the next suffix.
        QVERIFY(RestartTrace(true));
        // The failed attempt used up .001, so a retry does not run into the same obstacle again.
        QCOMPARE(TraceErrorFileName(), errorBase + ".002");
    }

    void refusedInitialisation_data()
    {
        QTest::addColumn<QString>("logRoot");
        QTest::addColumn<QString>("blockingFile");
        QTest::addColumn<DWord>("period");
        QTest::addColumn<QString>("message");
        // The temporary directory does not exist yet when the rows are built, so the message keeps
        // a %1 that the test fills in.
        QTest::addRow("missing log root") << "missing" << "" << DWord(1)
                                          << "Can't write logs, %1/missing do not exist\n";
        // A plain file named App stands where the trace directory should be created.
        QTest::addRow("trace directory blocked") << "" << "App" << DWord(1)
                                                 << "Can't create directory %1/App for trace\n";
        // A period of 0 is refused silently, hence the empty message.
        QTest::addRow("count period 0") << "" << "" << DWord(0) << "";
    }

    void refusedInitialisation()
    {
        QFETCH(QString, logRoot);
        QFETCH(QString, blockingFile);
        QFETCH(DWord, period);
        QFETCH(QString, message);
        QTemporaryDir root;
        if (!blockingFile.isEmpty())
            Touch(root.filePath(blockingFile));
        const QString rootPath = logRoot.isEmpty() ? root.path() : root.filePath(logRoot);

        int errorHookCalls = 0;
        StderrCapture stderrText;
        QVERIFY(!InitTrace("App", "1", QDir(rootPath), nullptr, [&] { ++errorHookCalls; }, {}, period));
        // arg() is called just for a text with a %1, as Qt warns about an argument that has no
        // place to go.
        QCOMPARE(stderrText.finish(), message.contains("%1") ? message.arg(root.path()) : message);
        QVERIFY(!IsTraceInitialised());
        // A refused initialisation leaves nothing to restart, so tracing cannot be enabled and the
        // error hook stays quiet.
        QVERIFY(!RestartTrace(false));
        TraceError("nobody listens", 0);
        QCOMPARE(errorHookCalls, 0);
        // Holds for the blocked row too, where App exists but is a file.
        QVERIFY(!QFileInfo(root.filePath("App")).isDir());
    }

    void workerThreadWritesLinesFromEveryThread()
    {
        QTemporaryDir root;
        // Declared before InitTrace is called and running by then, as it is handed over as the
        // thread that writes the lines.
        QThread writer;
        writer.setObjectName("THREAD_Writer");
        writer.start();
        std::atomic<DWord> lastCount{0};
        QVERIFY(InitTrace("App", "1", QDir(root.path()), &writer, {},
                          [&](DWord i_Count) {
                              // Keeps the highest count, whatever thread calls the hook and in
                              // whatever order the counts arrive. A failed exchange reloads seen,
                              // and the loop ends as soon as a count at least as high is stored.
                              DWord seen = lastCount.load();
                              while (i_Count > seen && !lastCount.compare_exchange_weak(seen, i_Count)) {
                              }
                          },
                          1));
        QVERIFY(RestartTrace(false));

        constexpr int kThreads = 4;
        constexpr int kLinesEach = 50;
        std::vector<std::unique_ptr<QThread>> tracers;
        for (int t = 0; t < kThreads; ++t) {
            // The number is captured by value; the loop has moved on by the time the thread runs.
            tracers.emplace_back(QThread::create([t] {
                for (int i = 0; i < kLinesEach; ++i)
                    TraceError(QStringLiteral("line %1 of %2").arg(i).arg(t), 0);
            }));
            // Named before start(), so that the label is settled when the thread traces its first
            // line.
            tracers.back()->setObjectName(QStringLiteral("THREAD_Tracer%1").arg(t));
        }
        for (auto& tracer : tracers)
            tracer->start();
        // With all tracers finished, the line from the main thread is the last one handed over,
        // and the test can require it at the end of the file. The tracers' own lines may mix in
        // any order.
        for (auto& tracer : tracers)
            QVERIFY(tracer->wait());
        TraceError("from main", 0);

        const QString errorFile = TraceErrorFileName();
        // 4 threads with 50 lines give 200; the start line and the one from main make 202.
        const int expected = kThreads * kLinesEach + 2;
        // The writer works in its own thread, so the lines may not be in the file yet. This polls
        // until the number is right or the time is up.
        QTRY_COMPARE(Lines(errorFile).size(), expected);
        // 201 and not 202, because the start line is not counted.
        QCOMPARE(lastCount.load(), DWord(kThreads * kLinesEach + 1));
        const QStringList lines = Lines(errorFile);
        QVERIFY(lines.last().endsWith("[Main][M]from main"));
        QCOMPARE(lines.filter(QRegularExpression("^" + kStamp + "\\[Tracer2\\]\\[M\\]line 49 of 2$")).size(), 1);
        // Fifty lines under each label show that no thread lost lines or had them marked as
        // another's.
        for (int t = 0; t < kThreads; ++t)
            QCOMPARE(lines.filter(QStringLiteral("][Tracer%1][M]").arg(t)).size(), kLinesEach);

        // Tracing is off before the writer stops, so no new line is sent to it. The wait matters
        // because destroying a running QThread ends the program.
        DisableTrace();
        writer.quit();
        QVERIFY(writer.wait());
        // Leave no worker behind in the stopped thread.
        QVERIFY(InitTrace("App", "1", QDir(root.path())));
    }

    void variantWritesItsOwnLogs()
    {
        QTemporaryDir root;
        const QString dir = root.filePath("deport/camera");
        // Neither level of the path exists yet. The constructor creates both, opens the logs,
        // writes the start lines and sets the links, with no further call needed.
        CLASS_WORKER_DEPORT first(dir, "Camera");
        QVERIFY(first.IsEnabled());
        const QString errorFile = first.GetErrorFileName();
        const QString infoFile = first.GetInfoFileName();
        QVERIFY2(QFileInfo(errorFile).fileName().startsWith("00000000_ERROR_"), qPrintable(errorFile));
        QVERIFY2(QFileInfo(infoFile).fileName().startsWith("00000000_INFO_"), qPrintable(infoFile));
        // The start line bears the fixed label TRACES_DEPORT; later lines take the label passed
        // with the message.
        const QRegularExpression start("^" + kStamp + "\\[TRACES_DEPORT\\]\\[M\\]Camera PROGRAM START\n$");
        QVERIFY(start.match(ReadText(errorFile)).hasMatch());
        QVERIFY(start.match(ReadText(infoFile)).hasMatch());
        QCOMPARE(QFileInfo(dir + "/CURRENT_ERROR.log").symLinkTarget(), errorFile);
        QCOMPARE(QFileInfo(dir + "/CURRENT_INFO.log").symLinkTarget(), infoFile);

        first.TraceError("lost frame", "CAM1");
        first.TraceInfo("frame 12", "CAM2");
        QVERIFY(QRegularExpression("^" + kStamp + "\\[CAM1\\]\\[M\\]lost frame$").match(Lines(errorFile).at(1)).hasMatch());
        QVERIFY(QRegularExpression("^" + kStamp + "\\[CAM2\\]\\[M\\]frame 12$").match(Lines(infoFile).at(1)).hasMatch());
        QCOMPARE(Lines(errorFile).size(), 2);
        QCOMPARE(Lines(infoFile).size(), 2);

        // The first object is still alive and its files carry number 0, so the second takes 1 and
        // the links move to the newer logs.
        CLASS_WORKER_DEPORT second(dir, "Camera");
        QVERIFY(QFileInfo(second.GetErrorFileName()).fileName().startsWith("00000001_ERROR_"));
        QCOMPARE(QFileInfo(dir + "/CURRENT_ERROR.log").symLinkTarget(), second.GetErrorFileName());
    }

    void variantThatCannotMakeItsDirectoryStaysOff()
    {
        QTemporaryDir root;
        Touch(root.filePath("blocked"));
        StderrCapture stderrText;
        // No directory can be made below a plain file, so the constructor fails and says so on
        // standard error.
        CLASS_WORKER_DEPORT deport(root.filePath("blocked/logs"), "Camera");
        QCOMPARE(stderrText.finish(),
                 QStringLiteral("Can't create directory %1 for trace\n").arg(root.filePath("blocked/logs")));
        QVERIFY(!deport.IsEnabled());
        // Tracing through the disabled object must be harmless: the listing below still shows the
        // blocking file alone.
        deport.TraceError("nothing", "CAM1");
        QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"blocked"}));
    }

    void linkReplacesAnEarlierOneAndTakesPathsWhole()
    {
        QTemporaryDir root;
        // Space, semicolon, quotes, a leading dash and $HOME would all be changed or split by a
        // shell. The link has to take them literally.
        const QString dir = root.filePath("a dir; with 'quotes'");
        QVERIFY(QDir().mkpath(dir));
        const QString first = dir + "/-first.log";
        const QString second = dir + "/second $HOME.log";
        Touch(first);
        Touch(second);
        const QString link = dir + "/CURRENT_ERROR.log";
        PointSymbolicLink(link, first);
        QCOMPARE(QFileInfo(link).symLinkTarget(), first);
        // The name is already in use, and the system call for symbolic links refuses an existing
        // name, so the old link has to give way.
        PointSymbolicLink(link, second);
        QCOMPARE(QFileInfo(link).symLinkTarget(), second);
        // Two logs and one link; a leftover from the replacement would make it four. QDir::System
        // also lists links whose target is missing.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::System).size(), 3);
    }
};

QTEST_MAIN(TestTrace)
#include "tst_trace.moc"
