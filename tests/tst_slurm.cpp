// slicora-slurm on a real one-node Slurm cluster of the test's own, with a
// stand-in for slicora-export that records how each task and the join were
// called: the array and its join, a failed and a cancelled task, --resume,
// and the refusals. The cluster itself is tested too: it comes up, two run
// at once, and none of its processes outlives it or the test.
#include "support/ConfigurationRoots.h"
#include "support/EngineVideoClips.h"
#include "support/ExporterProcess.h"
#include "support/SlurmCluster.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>

namespace {

using TestSupport::ClusterRun;
using TestSupport::SlurmCluster;

const QString kSlurmProgram = QStringLiteral(SLICORA_SLURM_PROGRAM);
const QString kStandIn = QStringLiteral(SLICORA_SLURM_STAND_IN);

// Arguments that a shell would split, expand or unquote.
const QStringList kExportArguments = {QStringLiteral("--quality"), QStringLiteral("90"),
                                      QString(),                   QStringLiteral("it's \"quoted\""),
                                      QStringLiteral("two  blanks"), QStringLiteral("$HOME * ~"),
                                      QStringLiteral("show set-up.dat"), QStringLiteral("out folder")};

struct Call
{
    QString task;
    // Size of the Slurm array, not of the export: when --resume runs tasks 1 and 3 of four again
    // this is 2, while --shard still says 1/4 and 3/4.
    QString count;
    qint64 started = 0;
    qint64 ended = 0; // 0 when it did not end by itself
    QStringList arguments;
};

// A file that cannot be opened gives a default Call with no arguments and ended 0. A check of
// ended == 0 alone therefore does not prove that the record exists; the tests also compare the
// list from calls().
Call ReadCall(const QString& i_Path)
{
    Call call;
    QFile file(i_Path);
    if (!file.open(QIODevice::ReadOnly))
        return call;
    // The piece after the last newline is empty and matches no prefix below, so it is skipped.
    // Arguments are stored one to a line, so kExportArguments must not hold a newline.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QString text = QString::fromLocal8Bit(line);
        // Everything after the first blank, later blanks included.
        const QString value = text.section(QLatin1Char(' '), 1);
        // Each prefix includes its blank. An argument line also counts without one, as an empty
        // argument: mid(9) skips the nine characters of "argument " and gives an empty string for
        // both "argument " and a bare "argument", so the empty entry in kExportArguments is kept
        // in its place.
        if (text.startsWith(QLatin1String("task ")))
            call.task = value;
        else if (text.startsWith(QLatin1String("count ")))
            call.count = value;
        else if (text.startsWith(QLatin1String("started ")))
            call.started = value.toLongLong();
        else if (text.startsWith(QLatin1String("ended ")))
            call.ended = value.toLongLong();
        else if (text.startsWith(QLatin1String("argument ")) || text == QLatin1String("argument"))
            call.arguments << text.mid(9);
    }
    return call;
}

// What a task must have been called with: its shard first, then the export's arguments unchanged.
// Both numbers are the export's, so TaskArguments(3, 4) starts with --shard 3/4 even if the array
// holds only the tasks that were missing.
QStringList TaskArguments(int i_Task, int i_Count)
{
    return QStringList{QStringLiteral("--shard"), QStringLiteral("%1/%2").arg(i_Task).arg(i_Count)} + kExportArguments;
}

// The id sbatch gave the array and the tasks it runs, from slicora-slurm's report.
QString ArrayJob(const QString& i_Out, QString* o_Tasks = nullptr)
{
    // The task list is taken as Slurm writes it, such as "0-3", "1,3" or "2". Without a match both
    // captures are empty, and o_Tasks is overwritten all the same, so a list kept from an earlier
    // run cannot pass for this one's.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^Array job (\\d+): tasks (\\S+) of \\d+$"), QRegularExpression::MultilineOption)
            .match(i_Out);
    if (o_Tasks)
        *o_Tasks = match.captured(2);
    return match.captured(1);
}

// Empty when the report names no join job. The pattern is open at the end, so more text may follow
// the id on its line.
QString JoinJob(const QString& i_Out)
{
    return QRegularExpression(QStringLiteral("^Join job (\\d+)"), QRegularExpression::MultilineOption)
        .match(i_Out)
        .captured(1);
}

// The failure text for the checks. Both outputs go in through a single arg() call: with one call
// each, a "%3" inside the program's output would be taken for a place marker and filled with the
// error text.
QString RunText(const ClusterRun& i_Run)
{
    return QStringLiteral("exit %1\nout: %2\nerr: %3").arg(i_Run.exitCode).arg(i_Run.out, i_Run.err);
}

// Replaces a file that is already there. The file is closed on return, so a program started next
// sees the whole text. An empty text counts as written, which suits marker files whose mere
// presence matters.
bool WriteText(const QString& i_Path, const QByteArray& i_Text)
{
    QFile file(i_Path);
    return file.open(QIODevice::WriteOnly) && file.write(i_Text) == i_Text.size();
}

} // namespace

// A macro because QSKIP and QVERIFY2 leave the function they stand in: from a helper they would
// leave only the helper and the test would run on. A machine that cannot run Slurm skips the test;
// a cluster that should have started but is not running fails it, with the reason start() gave.
#define REQUIRE_CLUSTER()                                                                                              \
    do {                                                                                                               \
        if (!m_Unavailable.isEmpty())                                                                                  \
            QSKIP(qPrintable(m_Unavailable));                                                                          \
        QVERIFY2(m_Cluster.isRunning(), qPrintable(m_Failure));                                                        \
    } while (false)

// Qt Test calls init and cleanup around each data row, not just around each test function, so rows
// share the cluster but never a folder.
class SlurmTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void clusterStartsAndStops();
    void clusterEndsWithItsStarter();
    void arrayThenJoin_data();
    void arrayThenJoin();
    void resumeRunsOnlyMissingTasks();
    void resumeStopsWhenPiecesCannotBeChecked();
    void cancelledTaskRunsAgain();
    void sbatchRefusals_data();
    void sbatchRefusals();
    void commandLineRefusals_data();
    void commandLineRefusals();
    void withoutSlurm();
    void realExportJoinsAsOneRun_data();
    void realExportJoinsAsOneRun();

private:
    // Path of a name in the row's folder, or the folder itself without a name. Valid only between
    // init and cleanup, while m_Work is set.
    QString work(const QString& i_Name = QString()) const { return QDir(m_Work->path()).filePath(i_Name); }
    QStringList calls() const;
    void startSlurm(QProcess& io_Process, const QStringList& i_Arguments, const QString& i_Export = QString()) const;
    ClusterRun runSlurm(const QStringList& i_Arguments) const;

    SlurmCluster m_Cluster;
    // Set only when Slurm cannot run on this machine; REQUIRE_CLUSTER skips on it.
    QString m_Unavailable;
    // The reason given by start(), for the skip as well as for the failure message.
    QString m_Failure;
    // Held by pointer so that init can make a new folder for each row and cleanup can delete it at
    // a chosen moment, after the jobs have ended.
    std::unique_ptr<QTemporaryDir> m_Work;
};

// Neither skips nor fails here, because Qt Test would then leave out every test, also those of the
// command line that need no cluster. The outcome is only kept, for REQUIRE_CLUSTER to act on.
void SlurmTest::initTestCase()
{
    const SlurmCluster::Start start = m_Cluster.start(&m_Failure);
    if (start == SlurmCluster::Start::Unavailable)
        m_Unavailable = QStringLiteral("no Slurm cluster can run here: ") + m_Failure;
}

// Runs after skipped tests too, so stop() has to succeed for a cluster that never came up.
void SlurmTest::cleanupTestCase()
{
    QString problem;
    QVERIFY2(m_Cluster.stop(&problem), qPrintable(problem));
}

// A check that fails here keeps the test function from running for that row.
void SlurmTest::init()
{
    m_Work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_Work->isValid());
    QVERIFY(QDir(work()).mkpath(QStringLiteral("calls")));
    QVERIFY(QDir(work()).mkpath(QStringLiteral("pieces")));
    // The copy gets the name slicora-export, and its mode is set explicitly so that it can be
    // executed whatever the mode of the source file.
    QVERIFY(QFile::copy(kStandIn, work(QStringLiteral("slicora-export"))));
    QVERIFY(QFile::setPermissions(work(QStringLiteral("slicora-export")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void SlurmTest::cleanup()
{
    // No job of one test may run into the next.
    if (m_Cluster.isRunning()) {
        // scancel returns before the jobs are gone, hence the wait for an empty queue: a task
        // still running would write into the folder that is about to be removed, and its leftovers
        // would break the next test's checks of squeue.
        m_Cluster.run(QStringLiteral("scancel"), {QStringLiteral("--user=root")});
        QTRY_VERIFY_WITH_TIMEOUT(
            m_Cluster.run(QStringLiteral("squeue"), {QStringLiteral("--noheader")}).out.trimmed().isEmpty(), 30000);
    }
    // Deletes the folder with everything in it, so it must stay after the wait.
    m_Work.reset();
}

// Sorted by name, so expected lists must be too: "join.1" comes before "task-0.1". The number
// after the dot counts the calls, so task-1.2 is the second call of task 1.
QStringList SlurmTest::calls() const
{
    return QDir(work(QStringLiteral("calls"))).entryList(QDir::Files, QDir::Name);
}

// Only starts the program, for tests that act while it waits; the caller keeps io_Process alive
// and ends it with FinishCommand. prepare() has to come first: the environment is read back from
// the process and added to, so what prepare() put there is kept.
void SlurmTest::startSlurm(QProcess& io_Process, const QStringList& i_Arguments, const QString& i_Export) const
{
    m_Cluster.prepare(io_Process, kSlurmProgram, i_Arguments);
    QProcessEnvironment environment = io_Process.processEnvironment();
    // Tells slicora-slurm which exporter its jobs shall call.
    environment.insert(QStringLiteral("SLICORA_EXPORT"),
                       i_Export.isEmpty() ? work(QStringLiteral("slicora-export")) : i_Export);
    io_Process.setProcessEnvironment(environment);
    // The jobs run, and sbatch leaves their output, in the folder it is run in.
    io_Process.setWorkingDirectory(work());
    io_Process.start();
}

// Starts the program and waits for its end, for at most 120 seconds, which has to cover the jobs
// as well when --wait is given.
ClusterRun SlurmTest::runSlurm(const QStringList& i_Arguments) const
{
    QProcess process;
    startSlurm(process, i_Arguments);
    return TestSupport::FinishCommand(process, 120000);
}

void SlurmTest::clusterStartsAndStops()
{
    // A second cluster beside the one of the other tests: same ports, same
    // node name, neither sees the other.
    REQUIRE_CLUSTER();
    SlurmCluster second;
    QString reason;
    QVERIFY2(second.start(&reason) == SlurmCluster::Start::Ready, qPrintable(reason));
    // Process ids and names, taken while the cluster runs: after stop() they are needed to look
    // for each process by its id.
    const QMap<qint64, QString> daemons = second.processes();
    for (const char* name : {"munged", "slurmctld", "slurmd"})
        QVERIFY2(daemons.values().contains(QLatin1String(name)), qPrintable(QStringList(daemons.values()).join(' ')));

    // munged has to run as the munge user and not as the user who starts the cluster. getpwnam
    // gives null where there is no such user.
    const passwd* munge = getpwnam("munge");
    QVERIFY(munge);
    // The Uid line of /proc/PID/status lists several ids; the pattern takes the first, the real
    // one.
    QFile status(QStringLiteral("/proc/%1/status").arg(daemons.key(QStringLiteral("munged"))));
    QVERIFY(status.open(QIODevice::ReadOnly));
    const QString uid = QRegularExpression(QStringLiteral("^Uid:\\s+(\\d+)"), QRegularExpression::MultilineOption)
                            .match(QString::fromLatin1(status.readAll()))
                            .captured(1);
    QCOMPARE(uid, QString::number(munge->pw_uid));

    // The first cluster is asked again while the second runs, which shows that starting the second
    // did not disturb it.
    for (const SlurmCluster* cluster : {&m_Cluster, &second}) {
        const ClusterRun ping = cluster->run(QStringLiteral("scontrol"), {QStringLiteral("ping")});
        QVERIFY2(ping.exitCode == 0 && ping.out.contains(QLatin1String("is UP")), qPrintable(RunText(ping)));
    }
    // With --oneliner the node's whole record is one line of KEY=value words. The blanks around
    // State=IDLE rule out compound states such as IDLE+DRAIN, in which the node would take no
    // jobs.
    const ClusterRun node = second.run(QStringLiteral("scontrol"), {QStringLiteral("show"), QStringLiteral("node"),
                                                                    QStringLiteral("--oneliner")});
    QVERIFY2(node.out.contains(QLatin1String(" State=IDLE ")), qPrintable(RunText(node)));

    QString problem;
    QVERIFY2(second.stop(&problem), qPrintable(problem));
    // Looks for the noted ids themselves, independently of what the stopped cluster object says of
    // its processes.
    for (auto daemon = daemons.cbegin(); daemon != daemons.cend(); ++daemon)
        QVERIFY2(TestSupport::LiveProcessName(daemon.key()).isNull(), qPrintable(daemon.value()));
    QVERIFY(second.processes().isEmpty());
}

void SlurmTest::clusterEndsWithItsStarter()
{
    // The test that started a cluster is killed: its daemons go with it.
    REQUIRE_CLUSTER();
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // A temporary folder is closed to other users. Daemons that run as another user, as munged
    // does, must be able to pass through it to the files below, so group and others get the
    // execute bit, but no right to list it.
    QVERIFY(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                     | QFile::ExeGroup | QFile::ExeOther));
    // The cluster's input is a pipe it holds open itself, so that its end
    // (which stops the cluster too) does not come with the starter's: only
    // the parent-death signal may end it.
    QProcess starter;
    const QString keep = QDir(folder.path()).filePath(QStringLiteral("keep"));
    QVERIFY(::mkfifo(QFile::encodeName(keep).constData(), 0600) == 0);
    // In the shell $0 is the pipe and "$@" the launch command. Opening the pipe for reading and
    // writing does not block and makes the launcher, which inherits descriptor 4, a writer of its
    // own input. The redirection is needed because a shell may give a background command /dev/null
    // as input. The echo reports the launcher's id, and wait keeps the shell alive as its parent.
    starter.start(QStringLiteral("sh"),
                  QStringList{QStringLiteral("-c"), QStringLiteral("exec 4<>\"$0\"; \"$@\" <&4 & echo \"pid $!\"; wait"), keep}
                      + SlurmCluster::LaunchCommand(QDir(folder.path()).filePath(QStringLiteral("cluster"))));
    QVERIFY(starter.waitForStarted());
    QByteArray output;
    // Ends on success, on a reported failure, when the shell exits or after 90 seconds. The output
    // is collected and searched as a whole, since the pid line and "ready" may arrive in separate
    // reads.
    QDeadlineTimer deadline(90000);
    while (!output.contains("ready\n") && !output.contains("failed: ") && starter.state() == QProcess::Running
           && !deadline.hasExpired()) {
        starter.waitForReadyRead(1000);
        output += starter.readAllStandardOutput();
    }
    // 0 when no pid line was seen, which the code below treats as no launcher.
    const qint64 launcher = QRegularExpression(QStringLiteral("^pid (\\d+)$"), QRegularExpression::MultilineOption)
                                .match(QString::fromLatin1(output))
                                .captured(1)
                                .toLongLong();
    // The namespace is found through the launcher's child, so it has to be looked up now, while
    // both live; after the kill only this name is left to search by.
    const QString space = launcher > 0 ? TestSupport::ChildProcessNamespace(launcher) : QString();
    const QMap<qint64, QString> daemons = TestSupport::ProcessesInNamespace(space);
    // Whatever happens below, nothing of this cluster may stay: its unshare
    // ends the namespace.
    auto endAll = qScopeGuard([&] {
        // The test for a positive id matters: kill with 0 would signal the test's own process
        // group. The launcher is left alone once the namespace is empty, as its id may by then
        // belong to another process.
        if (launcher > 0 && !TestSupport::ProcessesInNamespace(space).isEmpty())
            ::kill(pid_t(launcher), SIGKILL);
        if (starter.state() != QProcess::NotRunning) {
            starter.kill();
            starter.waitForFinished();
        }
    });
    QVERIFY2(output.contains("ready\n"), output.constData());
    QVERIFY2(daemons.values().contains(QStringLiteral("slurmd")), qPrintable(QStringList(daemons.values()).join(' ')));

    // SIGKILL cannot be caught, so the shell has no chance to stop the launcher itself.
    QVERIFY(::kill(pid_t(starter.processId()), SIGKILL) == 0);
    QVERIFY(starter.waitForFinished());
    // The daemons end some time after the shell, so their end is polled for.
    QTRY_VERIFY_WITH_TIMEOUT(TestSupport::ProcessesInNamespace(space).isEmpty(), 30000);
    for (auto daemon = daemons.cbegin(); daemon != daemons.cend(); ++daemon)
        QVERIFY2(TestSupport::LiveProcessName(daemon.key()).isNull(), qPrintable(daemon.value()));
}

void SlurmTest::arrayThenJoin_data()
{
    QTest::addColumn<int>("tasks");
    QTest::addColumn<QString>("failing"); // the call that fails
    QTest::addColumn<int>("status");      // with this exit status
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");

    QTest::addRow("four tasks, then the join") << 4 << QString() << 0 << 0 << QString();
    QTest::addRow("one task") << 1 << QString() << 0 << 0 << QString();
    // A failed task gives slicora-slurm's own exit code 12, and the task's status 5 shows only in
    // the message. A failed join passes its status on: 3 in the file, 3 as exit code.
    QTest::addRow("a task fails: no join") << 4 << QStringLiteral("task-2") << 5 << 12
                                           << QStringLiteral("task 2 failed with exit status 5");
    QTest::addRow("the join fails: its status")
        << 3 << QStringLiteral("join") << 3 << 3 << QStringLiteral("failed with exit status 3");
}

void SlurmTest::arrayThenJoin()
{
    QFETCH(int, tasks);
    QFETCH(QString, failing);
    QFETCH(int, status);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    REQUIRE_CLUSTER();
    // The file is named after the call that shall fail and holds its exit status, so the third row
    // writes "5" into fail-task-2.
    if (!failing.isEmpty())
        QVERIFY(WriteText(work(QStringLiteral("fail-") + failing), QByteArray::number(status)));

    const ClusterRun run = runSlurm(QStringList{QStringLiteral("--tasks"), QString::number(tasks),
                                                QStringLiteral("--wait"), QStringLiteral("--")}
                                    + kExportArguments);
    QVERIFY2(run.exitCode == exitCode, qPrintable(RunText(run)));
    // An empty error is contained in any text, so rows that expect success check nothing here.
    QVERIFY2(run.err.contains(error), qPrintable(RunText(run)));
    QString indices;
    // Both ids are expected in the failing rows as well: the join is submitted with the array,
    // before any task's outcome is known.
    QVERIFY2(!ArrayJob(run.out, &indices).isEmpty() && !JoinJob(run.out).isEmpty(), qPrintable(RunText(run)));
    QCOMPARE(indices, tasks == 1 ? QStringLiteral("0") : QStringLiteral("0-%1").arg(tasks - 1));

    QStringList expected;
    qint64 lastEnd = 0;
    for (int task = 0; task < tasks; ++task) {
        expected << QStringLiteral("task-%1.1").arg(task);
        const Call call = ReadCall(work(QStringLiteral("calls/task-%1.1").arg(task)));
        QCOMPARE(call.arguments, TaskArguments(task, tasks));
        QCOMPARE(call.task, QString::number(task));
        QCOMPARE(call.count, QString::number(tasks));
        // Holds for the failing task too, and for those beside it: one failure must not cut the
        // others short.
        QVERIFY(call.ended > 0);
        lastEnd = qMax(lastEnd, call.ended);
    }
    // A failed join was still called and has a record; only a failed task means that there is
    // none.
    if (!failing.startsWith(QLatin1String("task-"))) {
        expected.prepend(QStringLiteral("join.1"));
        const Call join = ReadCall(work(QStringLiteral("calls/join.1")));
        // The join gets nothing of the export's arguments but the last one, the output folder.
        QCOMPARE(join.arguments, (QStringList{QStringLiteral("--join"), kExportArguments.last()}));
        QCOMPARE(join.task, QString());
        // Equal times pass, as the join may start within the same clock tick.
        QVERIFY2(join.started >= lastEnd, "the join started before every task had ended");
    }
    // The exact list also shows that no task was called twice.
    QCOMPARE(calls(), expected);
}

// Three runs with the same command line in one folder: all tasks with two failing, then the two
// that are missing, then none.
void SlurmTest::resumeRunsOnlyMissingTasks()
{
    REQUIRE_CLUSTER();
    const QStringList arguments = QStringList{QStringLiteral("--tasks"), QStringLiteral("4"), QStringLiteral("--wait"),
                                              QStringLiteral("--resume"), QStringLiteral("--")}
                                  + kExportArguments;
    // Two different statuses, so that each message can be matched to its own task.
    QVERIFY(WriteText(work(QStringLiteral("fail-task-1")), "1"));
    QVERIFY(WriteText(work(QStringLiteral("fail-task-3")), "4"));
    ClusterRun run = runSlurm(arguments);
    QVERIFY2(run.exitCode == 12, qPrintable(RunText(run)));
    QVERIFY2(run.err.contains(QLatin1String("task 1 failed with exit status 1"))
                 && run.err.contains(QLatin1String("task 3 failed with exit status 4"))
                 && !run.err.contains(QLatin1String("task 0")) && !run.err.contains(QLatin1String("task 2")),
             qPrintable(RunText(run)));
    QString indices;
    ArrayJob(run.out, &indices);
    QCOMPARE(indices, QStringLiteral("0-3")); // nothing was there yet

    // Left in place, these files would make the same tasks fail again.
    QVERIFY(QFile::remove(work(QStringLiteral("fail-task-1"))));
    QVERIFY(QFile::remove(work(QStringLiteral("fail-task-3"))));
    run = runSlurm(arguments);
    QVERIFY2(run.exitCode == 0, qPrintable(RunText(run)));
    ArrayJob(run.out, &indices);
    QCOMPARE(indices, QStringLiteral("1,3"));
    // Tasks 0 and 2 have one call only, and the join's first call comes in this second run, as the
    // first one had failed tasks.
    QCOMPARE(calls(), (QStringList{"join.1", "task-0.1", "task-1.1", "task-1.2", "task-2.1", "task-3.1", "task-3.2"}));
    for (int task : {1, 3}) {
        // The array of two holds tasks 1 and 3 of the export's four.
        const Call call = ReadCall(work(QStringLiteral("calls/task-%1.2").arg(task)));
        QCOMPARE(call.arguments, TaskArguments(task, 4));
        QCOMPARE(call.task, QString::number(task));
        QCOMPARE(call.count, QStringLiteral("2"));
    }

    // Every piece there: only the join runs again.
    run = runSlurm(arguments);
    QVERIFY2(run.exitCode == 0, qPrintable(RunText(run)));
    QVERIFY2(ArrayJob(run.out).isEmpty() && run.out.contains(QLatin1String("no task to run again")),
             qPrintable(RunText(run)));
    QVERIFY(calls().contains(QStringLiteral("join.2")));
    // The seven calls from before and join.2, so no task ran.
    QCOMPARE(calls().size(), 8);
}

// Pieces that cannot be read are neither complete nor missing. The program must stop at the first
// such task, with exit code 13, and submit nothing, rather than run the task again or join what is
// there.
void SlurmTest::resumeStopsWhenPiecesCannotBeChecked()
{
    REQUIRE_CLUSTER();
    QVERIFY(WriteText(work(QStringLiteral("check-fails")), ""));
    const ClusterRun run = runSlurm(QStringList{QStringLiteral("--tasks"), QStringLiteral("3"),
                                                QStringLiteral("--resume"), QStringLiteral("--")}
                                    + kExportArguments);
    QVERIFY2(run.exitCode == 13, qPrintable(RunText(run)));
    QVERIFY2(run.err.contains(QLatin1String("cannot check the pieces of task 0 of 3: show.dat cannot be read")),
             qPrintable(RunText(run)));
    QVERIFY2(m_Cluster.run(QStringLiteral("squeue"), {QStringLiteral("--noheader")}).out.trimmed().isEmpty(),
             "a job was submitted");
}

// Cancels one task while slicora-slurm waits, so the program is started without waiting for its
// end. The file block-task-2 keeps task 2 running long enough to be cancelled.
void SlurmTest::cancelledTaskRunsAgain()
{
    REQUIRE_CLUSTER();
    QVERIFY(WriteText(work(QStringLiteral("block-task-2")), ""));
    const QStringList arguments = QStringList{QStringLiteral("--tasks"), QStringLiteral("4"), QStringLiteral("--wait"),
                                              QStringLiteral("--resume"), QStringLiteral("--")}
                                  + kExportArguments;
    QProcess waiting;
    startSlurm(waiting, arguments);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(work(QStringLiteral("started-task-2"))), 60000);
    // Takes in output that has already arrived, without blocking. peek leaves it in the buffer, so
    // that FinishCommand can still read it.
    waiting.waitForReadyRead(0);
    const QString array = ArrayJob(QString::fromLocal8Bit(waiting.peek(4096)));
    QVERIFY(!array.isEmpty());
    // Slurm names one task of an array as ARRAY_INDEX, so this leaves tasks 0, 1 and 3 alone.
    const ClusterRun cancel = m_Cluster.run(QStringLiteral("scancel"), {array + QStringLiteral("_2")});
    QVERIFY2(cancel.exitCode == 0, qPrintable(RunText(cancel)));
    ClusterRun run = TestSupport::FinishCommand(waiting, 120000);
    QVERIFY2(run.exitCode == 12 && run.err.contains(QLatin1String("task 2 was cancelled")), qPrintable(RunText(run)));
    QVERIFY(!calls().contains(QStringLiteral("join.1")));
    // The cancelled task was ended from outside and never got to record its end.
    QCOMPARE(ReadCall(work(QStringLiteral("calls/task-2.1"))).ended, qint64(0));

    run = runSlurm(arguments);
    QVERIFY2(run.exitCode == 0, qPrintable(RunText(run)));
    QString indices;
    ArrayJob(run.out, &indices);
    QCOMPARE(indices, QStringLiteral("2"));
    QCOMPARE(calls(), (QStringList{"join.1", "task-0.1", "task-1.1", "task-2.1", "task-2.2", "task-3.1"}));
    QCOMPARE(ReadCall(work(QStringLiteral("calls/task-2.2"))).arguments, TaskArguments(2, 4));
}

void SlurmTest::sbatchRefusals_data()
{
    QTest::addColumn<QStringList>("options");
    // Matched against sbatch's wording, so another wording in Slurm would fail these rows although
    // the program is unchanged.
    QTest::addColumn<QString>("reason"); // the start of sbatch's own words after ours

    QTest::addRow("no such partition") << QStringList{"--tasks", "2", "--partition", "nowhere"}
                                       << QString("sbatch refused the array: invalid partition specified: nowhere");
    // 5000 lies within the program's own range, which ends at 9999999, so the refusal comes from
    // Slurm.
    QTest::addRow("more tasks than an array may have") << QStringList{"--tasks", "5000"}
                                                       << QString("sbatch refused the array: Batch job submission failed: "
                                                          "Invalid job array");
    QTest::addRow("a time sbatch cannot read") << QStringList{"--tasks", "2", "--time=soon"}
                                               << QString("sbatch refused the array: Invalid --time");
}

void SlurmTest::sbatchRefusals()
{
    QFETCH(QStringList, options);
    QFETCH(QString, reason);
    REQUIRE_CLUSTER();
    const ClusterRun run = runSlurm(options + QStringList{QStringLiteral("--")} + kExportArguments);
    // 11 stands for a refusal by sbatch, as against 2 for a command line the program itself
    // refuses. The look at the queue makes sure that no join was left waiting for an array that
    // does not exist.
    QVERIFY2(run.exitCode == 11 && run.err.contains(reason), qPrintable(RunText(run)));
    QVERIFY2(m_Cluster.run(QStringLiteral("squeue"), {QStringLiteral("--noheader")}).out.trimmed().isEmpty(),
             "a job was left queued");
}

void SlurmTest::commandLineRefusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    const QStringList exportArguments{QStringLiteral("--"), QStringLiteral("show.dat"), QStringLiteral("out")};
    QTest::addRow("no --tasks") << exportArguments << QString("--tasks N is needed");
    // Zero, a sign, a leading zero, a word, a fraction and a number of eight digits, one more than
    // the limit of 9999999 allows.
    for (const char* tasks : {"0", "-2", "08", "four", "3.5", "12345678"}) {
        QTest::addRow("--tasks %s", tasks)
            << QStringList{"--tasks", tasks} + exportArguments
            << QStringLiteral("--tasks must be a whole number from 1 to 9999999, not '%1'").arg(QLatin1String(tasks));
    }
    // Without the export's arguments, so that nothing follows --tasks that could be taken for its
    // value.
    QTest::addRow("--tasks without a number") << QStringList{"--tasks"} << QString("--tasks needs a value");
    // A value given as empty counts as none.
    QTest::addRow("--partition=") << QStringList{"--tasks", "2", "--partition="} + exportArguments
                                  << QString("--partition needs a value");
    QTest::addRow("no --") << QStringList{"--tasks", "2", "show.dat", "out"}
                           << QString("put -- before the export's arguments ('show.dat' and after)");
    QTest::addRow("nothing after --") << QStringList{"--tasks", "2", "--"}
                                      << QString("the export's arguments after -- need at least CONFIG and OUTDIR");
    QTest::addRow("no OUTDIR") << QStringList{"--tasks", "2", "--", "show.dat"}
                               << QString("the export's arguments after -- need at least CONFIG and OUTDIR");
    QTest::addRow("an option last") << QStringList{"--tasks", "2", "--", "show.dat", "--quality"}
                                    << QString("the last export argument must be OUTDIR, the output folder, not the option "
                                       "'--quality'");
    QTest::addRow("--shard given") << QStringList{"--tasks", "2", "--", "--shard", "0/2", "show.dat", "out"}
                                   << QString("the export's arguments may not hold --shard: slicora-slurm gives it");
    QTest::addRow("an unknown option") << QStringList{"--tasks", "2", "--nodes", "4"} + exportArguments
                                       << QString("unknown option '--nodes'");
}

void SlurmTest::commandLineRefusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // Refused before Slurm is asked anything: no cluster needed.
    QProcess process;
    process.start(kSlurmProgram, arguments);
    const ClusterRun run = TestSupport::FinishCommand(process);
    QVERIFY2(run.exitCode == 2, qPrintable(RunText(run)));
    // The newline in the comparison makes the message the whole first line and not just its
    // beginning.
    QVERIFY2(run.err.startsWith(QStringLiteral("slicora-slurm: ") + message + QLatin1Char('\n')),
             qPrintable(RunText(run)));
    QVERIFY2(run.err.endsWith(QLatin1String("Try 'slicora-slurm --help'.\n")), qPrintable(RunText(run)));
    QVERIFY(run.out.isEmpty());
}

// Here the command line is valid, so the program gets as far as looking for sbatch, and must
// answer with exit code 10.
void SlurmTest::withoutSlurm()
{
    QTemporaryDir nothing;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // PATH names only an empty folder, so sbatch is not found even on a machine that has it.
    environment.insert(QStringLiteral("PATH"), nothing.path());
    process.setProcessEnvironment(environment);
    // bash is given by its full path and the program as its script, so that starting it does not
    // depend on the emptied PATH.
    process.start(QStringLiteral("/bin/bash"), {kSlurmProgram, QStringLiteral("--tasks"), QStringLiteral("2"),
                                                QStringLiteral("--"), QStringLiteral("show.dat"), QStringLiteral("out")});
    const ClusterRun run = TestSupport::FinishCommand(process);
    QVERIFY2(run.exitCode == 10, qPrintable(RunText(run)));
    QVERIFY2(run.err.contains(QLatin1String("slicora-slurm: sbatch is not installed or not on PATH")),
             qPrintable(RunText(run)));
}

void SlurmTest::realExportJoinsAsOneRun_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<bool>("resumed"); // task 2 missing, as though cancelled, and run again by --resume
    QTest::newRow("ffv1") << "ffv1" << false;
    QTest::newRow("ffv1, a task run again") << "ffv1" << true;
    QTest::newRow("png sequence") << "png" << false;
    QTest::newRow("a sequence of pictures, a task run again") << "sequence" << true;
}

// slicora-slurm with the real slicora-export: the joined files and manifest
// are one run's.
void SlurmTest::realExportJoinsAsOneRun()
{
    REQUIRE_CLUSTER();
    QFETCH(QString, codec);
    QFETCH(bool, resumed);
    VideoClips::Clip clip;
    // The picture is as large as the wall configured below: 2 by 1 outputs of 40x60 make 80x60. 22
    // frames do not divide evenly among four tasks, nor into groups of 5, so the pieces differ in
    // length and the last group is short.
    clip.size = QSize(80, 60);
    clip.frames = 22;
    const QString video = work(QStringLiteral("show.mkv"));
    // Make returns the text of its error, empty on success.
    QCOMPARE(VideoClips::Make(video, clip), QString());
    const QString config = work(QStringLiteral("wall.dat"));
    QVERIFY(WriteText(config, QJsonDocument(TestSupport::CoveringRoot(QString(), {{"ScreenW", "2"}, {"ScreenH", "1"},
                                                                                  {"OutputW", "40"}, {"OutputH", "60"}}))
                                  .toJson()));
    QStringList arguments{QStringLiteral("--video"), video, QStringLiteral("--codec"), codec};
    if (codec != QLatin1String("png"))
        arguments << QStringLiteral("--gop") << QStringLiteral("5");
    // "sequence" is no codec but chooses pictures as input; it is never passed on.
    const bool pictures = codec == QLatin1String("sequence");
    if (pictures) {
        const QString shots = work(QStringLiteral("shots"));
        QVERIFY(QDir().mkpath(shots));
        // Saved as shot_001.png to shot_022.png, padded with zeros so that sorting by name keeps
        // the order of the frames.
        for (int frame = 0; frame < clip.frames; ++frame)
            QVERIFY(VideoClips::ClipFrame(clip, frame).save(QDir(shots).filePath(QStringLiteral("shot_%1.png").arg(frame + 1, 3, 10, QLatin1Char('0')))));
        // Replaces the whole list, so --video, --codec and --gop are all dropped for this row.
        arguments = QStringList{QStringLiteral("--sequence"), shots};
    }
    const QString single = work(QStringLiteral("single"));
    // The blank in the name has to survive the way through sbatch to the tasks and the join.
    const QString joined = work(QStringLiteral("joined out"));
    // The reference: the same export in one process, without Slurm.
    const auto one = TestSupport::RunExporter(arguments + QStringList{config, single});
    QVERIFY2(one.exitCode == 0, qPrintable(one.err));
    const QString program = QStringLiteral(SLICORA_EXPORT_PROGRAM);
    QStringList slurm{QStringLiteral("--tasks"), QStringLiteral("4"), QStringLiteral("--wait")};
    if (resumed) {
        // Makes the pieces of tasks 0, 1 and 3 directly, with the arguments and folder the Slurm
        // run will use, so that --resume finds only task 2 missing.
        for (int task : {0, 1, 3}) {
            const auto run = TestSupport::RunExporter(
                QStringList{QStringLiteral("--shard"), QStringLiteral("%1/4").arg(task)} + arguments + QStringList{config, joined});
            QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        }
        slurm << QStringLiteral("--resume");
    }
    QProcess process;
    startSlurm(process, slurm + QStringList{QStringLiteral("--")} + arguments + QStringList{config, joined}, program);
    const ClusterRun run = TestSupport::FinishCommand(process, 120000);
    QVERIFY2(run.exitCode == 0, qPrintable(RunText(run)));
    if (resumed) {
        QString indices;
        ArrayJob(run.out, &indices);
        QCOMPARE(indices, QStringLiteral("2"));
    }
    // A file that cannot be read gives an empty object. The check for "joined" below therefore
    // also catches a missing manifest of the joined run, before the two are compared.
    const auto readJson = [](const QString& i_Path) {
        QFile file(i_Path);
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    };
    QJsonObject manifest = readJson(QDir(joined).filePath(QStringLiteral("manifest.json")));
    QVERIFY(manifest.contains(QStringLiteral("joined")));
    // The one difference allowed between the manifests.
    manifest.remove(QStringLiteral("joined"));
    QCOMPARE(manifest, readJson(QDir(single).filePath(QStringLiteral("manifest.json"))));
    // Hidden entries count too, so anything the join leaves behind in the output folder shows up
    // as a difference.
    const QStringList names = QDir(single).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    QCOMPARE(QDir(joined).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden), names);
    for (const QString& name : names) {
        // Picture outputs are folders with one file per frame, compared by number and names.
        if ((codec == QLatin1String("png") || pictures) && QFileInfo(QDir(single).filePath(name)).isDir()) {
            const QStringList frames = QDir(QDir(single).filePath(name)).entryList(QDir::Files);
            QCOMPARE(frames.size(), clip.frames);
            QCOMPARE(QDir(QDir(joined).filePath(name)).entryList(QDir::Files), frames);
            continue;
        }
        // Other files, such as the manifest, have been compared already or only need to exist.
        if (!name.endsWith(QLatin1String(".mkv")))
            continue;
        // Compared by times, keyframes and decoded pictures rather than by bytes, since a video
        // joined from pieces may be laid out differently in its file and still play the same.
        const VideoClips::ReadBack a = VideoClips::Read(QDir(single).filePath(name));
        const VideoClips::ReadBack b = VideoClips::Read(QDir(joined).filePath(name));
        QCOMPARE(b.frameTimes, a.frameTimes);
        QCOMPARE(b.keyframes, a.keyframes);
        QVERIFY(VideoClips::DecodedPictures(QDir(joined).filePath(name))
                == VideoClips::DecodedPictures(QDir(single).filePath(name)));
    }
}

// Without a GUI, so that no display is needed. The moc file has to be included because the
// Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(SlurmTest)
#include "tst_slurm.moc"
