// The threads both programs start follow the processors they may run on:
// their affinity mask and their control group's CPU quota, not the machine's
// count of processors.
#include "engine/export/ParallelExport.h"
#include "engine/platform/PhysicalMemory.h"
#include "engine/platform/UsableProcessors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QThreadPool>
#include <QtTest>

#include <cstdio>

#include <sched.h>

namespace {

// Set in the child that reports the size of its global thread pool.
const char kReportPool[] = "SLICORA_TEST_REPORT_POOL";

// The processors this process may run on, in order.
QVector<int> OwnProcessors()
{
    cpu_set_t set;
    // The set lives on the stack and starts with arbitrary bits, so it is cleared before the
    // kernel fills it in.
    CPU_ZERO(&set);
    QVector<int> processors;
    // A pid of 0 asks about the calling thread. On failure the list stays empty, which the callers
    // see as no processor at all.
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return processors;
    // Walking the numbers upwards keeps the list sorted: a mask of processors 2 and 5 gives {2,
    // 5}, so an index into the list is not itself a processor number.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set))
            processors.append(cpu);
    }
    return processors;
}

bool WriteFile(const QString& i_Path, const QByteArray& i_Content)
{
    // Opening a file for writing does not create its directories, and the rows name deep paths in
    // an empty temporary tree.
    QDir().mkpath(QFileInfo(i_Path).absolutePath());
    QFile file(i_Path);
    // True only when every byte was accepted. The file closes as it goes out of scope, which
    // flushes it, so a caller can read the content back at once.
    return file.open(QIODevice::WriteOnly) && file.write(i_Content) == i_Content.size();
}

// The size of the global thread pool of this test program started as a child
// under `taskset -c i_Processors`, once it has sized the pool as the programs
// do; -1 when it did not report.
int ChildPoolSize(const QString& i_Processors)
{
    QProcess child;
    // The child starts from a full copy of this environment with one variable added, so it finds
    // its libraries and settings as this process does.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kReportPool), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    // taskset sets the mask and then executes this same program in its own place, so the output
    // and exit code read below are those of the program.
    child.start(QStandardPaths::findExecutable(QStringLiteral("taskset")),
                {QStringLiteral("-c"), i_Processors, QCoreApplication::applicationFilePath()});
    // This also returns false when the child could not be started, so that case ends in -1 as well
    // as a child that runs past 60 seconds.
    if (!child.waitForFinished(60000)) {
        child.kill();
        // The killed child is waited for, so that the QProcess is not destroyed while its process
        // is still running.
        child.waitForFinished();
        return -1;
    }
    bool ok = false;
    // The child prints its number with a newline, which is trimmed off. Empty or other output
    // leaves ok false and so gives -1, not a pool of 0.
    const int size = child.readAllStandardOutput().trimmed().toInt(&ok);
    return ok && child.exitCode() == 0 ? size : -1;
}

} // namespace

// Qt Test runs the private slots in turn, and a slot whose name ends in _data fills the table of
// rows for the slot of the same name. The tests of the pool need real child processes, while those
// of the control groups read only made-up files.
class TestProcessors : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Under taskset the pool has one thread per processor of the mask (fewer
    // only where the quota says so).
    void poolFollowsTheAffinityMask_data()
    {
        QTest::addColumn<int>("processors");
        QTest::addRow("one") << 1;
        QTest::addRow("two") << 2;
    }
    void poolFollowsTheAffinityMask()
    {
        QFETCH(int, processors);
        if (QStandardPaths::findExecutable(QStringLiteral("taskset")).isEmpty())
            QSKIP("taskset (util-linux) is not installed");
        const QVector<int> own = OwnProcessors();
        if (own.size() < processors)
            QSKIP("this process may not run on that many processors");
        // The list is taken from the processors this process really has, not from 0 upwards: with
        // a mask of {2, 5}, two processors become "2,5".
        QStringList list;
        for (int i = 0; i < processors; ++i)
            list.append(QString::number(own.at(i)));
        // A limit of 0 means no quota, so it must not enter the minimum. With two processors in
        // the mask, a quota of 1 makes the expected size 1 and a quota of 3 leaves it at 2.
        const int quota = CgroupProcessorLimit();
        const int expected = quota > 0 ? qMin(quota, processors) : processors;
        QCOMPARE(ChildPoolSize(list.join(QLatin1Char(','))), expected);
    }

    // Without taskset the child sizes its pool as this process counts.
    void poolOfTheWholeMask()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("taskset")).isEmpty())
            QSKIP("taskset (util-linux) is not installed");
        // The child gets the whole mask of this process by way of taskset, so its pool must have
        // the size that UsableProcessors() gives here.
        const QVector<int> own = OwnProcessors();
        QStringList list;
        for (int cpu : own)
            list.append(QString::number(cpu));
        QCOMPARE(ChildPoolSize(list.join(QLatin1Char(','))), UsableProcessors());
        QVERIFY(UsableProcessors() >= 1);
        // A quota can only lower the count, never raise it above the mask.
        QVERIFY(UsableProcessors() <= own.size());
    }

    // The quota as the files of both cgroup versions give it, from a tree of
    // files laid out as /proc and /sys show them.
    // The memory a control group leaves the process: its limit beyond what
    // the group uses, less the file cache it could give back, the tightest
    // on the way up.
    void memoryRoomFromTheGroupsFiles_data()
    {
        QTest::addColumn<QByteArray>("cgroup");
        QTest::addColumn<QByteArray>("mountinfo");
        QTest::addColumn<QStringList>("files"); // path, content, path, content, ...
        // In bytes; 0 stands for no limit found, not for a group that is full.
        QTest::addColumn<qint64>("room");

        const QByteArray v2Mount = "30 25 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
        const QByteArray v1Mount = "36 30 0:32 / /sys/fs/cgroup/memory rw,nosuid shared:10 - cgroup cgroup rw,memory\n";
        const QString v2Group = QStringLiteral("/sys/fs/cgroup/user.slice/job.scope/");
        const QString v1Group = QStringLiteral("/sys/fs/cgroup/memory/batch/job/");
        const qint64 mib = qint64(1) << 20;
        QTest::addRow("v2, no limit") << QByteArray("0::/user.slice/job.scope\n") << v2Mount
                                      << QStringList{v2Group + "memory.max", "max\n"} << qint64(0);
        // 1024 MiB less 300 used plus 100 of inactive file cache is 824. The comparison is exact
        // to the byte, so counting the anon or active_file line would fail it.
        QTest::addRow("v2, the limit beyond what is used, cache given back")
            << QByteArray("0::/user.slice/job.scope\n") << v2Mount
            << QStringList{v2Group + "memory.max", QString::number(1024 * mib), v2Group + "memory.current",
                           QString::number(300 * mib), v2Group + "memory.stat",
                           QStringLiteral("anon 1\ninactive_file %1\nactive_file 5\n").arg(100 * mib)}
            << 824 * mib;
        // The group itself would leave 4096 MiB, its parent 512 - 12 = 500, and the smaller one
        // counts.
        QTest::addRow("v2, a parent's limit is tighter")
            << QByteArray("0::/user.slice/job.scope\n") << v2Mount
            << QStringList{v2Group + "memory.max", QString::number(4096 * mib), "/sys/fs/cgroup/user.slice/memory.max",
                           QString::number(512 * mib), "/sys/fs/cgroup/user.slice/memory.current",
                           QString::number(12 * mib)}
            << 500 * mib;
        QTest::addRow("v1, a limit") << QByteArray("4:memory:/batch/job\n0::/\n") << v1Mount
                                     << QStringList{v1Group + "memory.limit_in_bytes", QString::number(2048 * mib),
                                                    v1Group + "memory.usage_in_bytes", QString::number(48 * mib)}
                                     << 2000 * mib;
        // The number is 2^63 - 4096, which still fits a qint64, so it has to be recognised as no
        // limit and not returned as room.
        QTest::addRow("v1, none written as a page-rounded 2^63")
            << QByteArray("4:memory:/batch/job\n") << v1Mount
            << QStringList{v1Group + "memory.limit_in_bytes", "9223372036854771712\n"} << qint64(0);
        // Followed literally, the path leads from /sys/fs/cgroup to /sys/etc. A limit is planted
        // there, so the 0 shows that it was not read.
        QTest::addRow("a path that climbs out of the mount")
            << QByteArray("0::/../../etc\n") << v2Mount
            << QStringList{"/sys/etc/memory.max", QString::number(512 * mib)} << qint64(0);
        // The group does not lie below /kubepods/pod1, the part that is mounted, so the limit at
        // the mount point applies. With no memory.current file the usage counts as 0, which leaves
        // the full 256 MiB.
        QTest::addRow("a group outside a mount of part of the hierarchy is read at the mount")
            << QByteArray("0::/elsewhere/job\n")
            << QByteArray("30 25 0:26 /kubepods/pod1 /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n")
            << QStringList{"/sys/fs/cgroup/memory.max", QString::number(256 * mib)} << 256 * mib;
        QTest::addRow("no files") << QByteArray() << QByteArray() << QStringList() << qint64(0);
    }
    void memoryRoomFromTheGroupsFiles()
    {
        QFETCH(QByteArray, cgroup);
        QFETCH(QByteArray, mountinfo);
        QFETCH(QStringList, files);
        QFETCH(qint64, room);
        QTemporaryDir root;
        // The list holds pairs of path and content, hence the step of two. Each absolute path is
        // put below the temporary directory, which stands in for the root of the file system.
        for (int i = 0; i + 1 < files.size(); i += 2)
            QVERIFY(WriteFile(root.path() + files.at(i), files.at(i + 1).toUtf8()));
        QCOMPARE(ControlGroupRoom(cgroup, mountinfo, root.path()), room);
    }

    // An address space limit counts: the export's budget is half of what it
    // leaves, in a child that has one.
    void budgetFollowsTheAddressSpaceLimit()
    {
        const qint64 limit = qint64(3) << 30;
        // The limit is set in a forked child because it would otherwise stay in force for the
        // tests that follow: a lowered hard limit cannot be raised again without privilege.
        const pid_t child = ::fork();
        if (child == 0) {
            rlimit as{rlim_t(limit), rlim_t(limit)};
            // Exit code 2 tells a limit that could not be set from 1, a check that failed.
            if (::setrlimit(RLIMIT_AS, &as) != 0)
                ::_exit(2);
            const qint64 room = MemoryRoomBytes();
            const qint64 budget = ParallelExport::DefaultMemoryBudget(qint64(512) << 20);
            ::_exit(room > 0 && room < limit && budget <= room / 2 && budget >= ParallelExport::kLeastMemoryBudget ? 0 : 1);
        }
        QVERIFY(child > 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // The exit status has a meaning only if the child exited by itself; one ended by a signal
        // fails here.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        // Beside a source of 1 GiB the export keeps within the ceiling.
        QVERIFY(ParallelExport::DefaultMemoryBudget(qint64(1) << 30) <= ParallelExport::kExportMemoryCeiling - ParallelExport::kProgramBytes - (qint64(1) << 30));
    }

    void quotaFromTheGroupsFiles_data()
    {
        QTest::addColumn<QByteArray>("cgroup");
        QTest::addColumn<QByteArray>("mountinfo");
        QTest::addColumn<QStringList>("files"); // path, content, path, content, ...
        // In whole processors, with 0 for no quota.
        QTest::addColumn<int>("limit");

        const QByteArray v2Mount = "30 25 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
        const QByteArray v1Mount =
            "35 30 0:31 / /sys/fs/cgroup/cpu,cpuacct rw,nosuid shared:9 - cgroup cgroup rw,cpu,cpuacct\n"
            "36 30 0:32 / /sys/fs/cgroup/memory rw,nosuid shared:10 - cgroup cgroup rw,memory\n";
        const QByteArray hybridMount = "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
        const QString v2Group = QStringLiteral("/sys/fs/cgroup/user.slice/job.scope/");
        const QString v1Group = QStringLiteral("/sys/fs/cgroup/cpu,cpuacct/batch/job/");

        QTest::addRow("v2, no quota") << QByteArray("0::/user.slice/job.scope\n") << v2Mount
                                      << QStringList{v2Group + "cpu.max", "max 100000\n"} << 0;
        QTest::addRow("v2, one and a half rounded up")
            << QByteArray("0::/user.slice/job.scope\n") << v2Mount
            << QStringList{v2Group + "cpu.max", "150000 100000\n"} << 2;
        QTest::addRow("v2, half a processor is one") << QByteArray("0::/user.slice/job.scope\n") << v2Mount
                                                     << QStringList{v2Group + "cpu.max", "50000 100000\n"} << 1;
        QTest::addRow("v2, a parent's quota is tighter")
            << QByteArray("0::/user.slice/job.scope\n") << v2Mount
            << QStringList{v2Group + "cpu.max", "max 100000\n", "/sys/fs/cgroup/user.slice/cpu.max",
                           "300000 100000\n"}
            << 3;
        // The periods differ, so quotas compare only after division: 200000 / 50000 is 4, against
        // 800000 / 100000 = 8 for the parent.
        QTest::addRow("v2, the group's own is tighter")
            << QByteArray("0::/user.slice/job.scope\n") << v2Mount
            << QStringList{v2Group + "cpu.max", "200000 50000\n", "/sys/fs/cgroup/user.slice/cpu.max",
                           "800000 100000\n"}
            << 4;
        QTest::addRow("v2, in a container that sees its own group as the root")
            << QByteArray("0::/\n") << v2Mount << QStringList{"/sys/fs/cgroup/cpu.max", "600000 100000\n"} << 6;
        // The mount shows the hierarchy from /kubepods/pod1 down, so that prefix is dropped and
        // box is looked up directly below the mount point. 2.5 processors round up to 3.
        QTest::addRow("v2, a mount of part of the hierarchy")
            << QByteArray("0::/kubepods/pod1/box\n")
            << QByteArray("30 25 0:26 /kubepods/pod1 /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n")
            << QStringList{"/sys/fs/cgroup/box/cpu.max", "250000 100000\n"} << 3;
        QTest::addRow("v1, quota of the cpu controller")
            << QByteArray("4:memory:/batch/job\n3:cpu,cpuacct:/batch/job\n0::/\n") << v1Mount
            << QStringList{v1Group + "cpu.cfs_quota_us", "250000\n", v1Group + "cpu.cfs_period_us", "100000\n"}
            << 3;
        QTest::addRow("v1, a quota of -1 is none")
            << QByteArray("3:cpu,cpuacct:/batch/job\n") << v1Mount
            << QStringList{v1Group + "cpu.cfs_quota_us", "-1\n", v1Group + "cpu.cfs_period_us", "100000\n"} << 0;
        // The v1 side has no quota and the v2 side gives 2. Having none must not win as the
        // smaller number.
        QTest::addRow("v1 and v2 side by side, the tighter counts")
            << QByteArray("3:cpu,cpuacct:/batch/job\n0::/job\n") << v1Mount + hybridMount
            << QStringList{v1Group + "cpu.cfs_quota_us", "-1\n", v1Group + "cpu.cfs_period_us", "100000\n",
                           "/sys/fs/cgroup/unified/job/cpu.max", "200000 100000\n"}
            << 2;
        // The planted files would give a quota of one processor, but they lie in the memory
        // hierarchy, so the result stays 0.
        QTest::addRow("a controller other than cpu does not count")
            << QByteArray("4:memory:/batch/job\n") << v1Mount
            << QStringList{"/sys/fs/cgroup/memory/batch/job/cpu.cfs_quota_us", "100000\n",
                           "/sys/fs/cgroup/memory/batch/job/cpu.cfs_period_us", "100000\n"}
            << 0;
        QTest::addRow("no files") << QByteArray() << QByteArray() << QStringList() << 0;
        QTest::addRow("a group without its files") << QByteArray("0::/user.slice/job.scope\n") << v2Mount
                                                   << QStringList() << 0;
        QTest::addRow("words instead of numbers") << QByteArray("0::/user.slice/job.scope\n") << v2Mount
                                                  << QStringList{v2Group + "cpu.max", "lots often\n"} << 0;
        QTest::addRow("a period of 0") << QByteArray("0::/user.slice/job.scope\n") << v2Mount
                                       << QStringList{v2Group + "cpu.max", "100000 0\n"} << 0;
        // The quota of 1 lies at the mount point itself, so the 0 also shows that such a path does
        // not fall back to the mount.
        QTest::addRow("a path that climbs out of the mount")
            << QByteArray("0::/../../etc\n") << v2Mount << QStringList{"/sys/fs/cgroup/cpu.max", "100000 100000\n"}
            << 0;
    }
    void quotaFromTheGroupsFiles()
    {
        QFETCH(QByteArray, cgroup);
        QFETCH(QByteArray, mountinfo);
        QFETCH(QStringList, files);
        QFETCH(int, limit);
        QTemporaryDir root;
        // An empty column leaves the file out altogether, so the row without files tests absent
        // files and not empty ones.
        if (!cgroup.isEmpty())
            QVERIFY(WriteFile(root.path() + "/proc/self/cgroup", cgroup));
        if (!mountinfo.isEmpty())
            QVERIFY(WriteFile(root.path() + "/proc/self/mountinfo", mountinfo));
        for (int i = 0; i + 1 < files.size(); i += 2)
            QVERIFY(WriteFile(root.path() + files.at(i), files.at(i + 1).toUtf8()));
        QCOMPARE(CgroupProcessorLimit(root.path()), limit);
    }
};

int main(int argc, char** argv)
{
    // Checked before any test is set up: the child is this same program, and without this branch
    // it would run the tests and start children of its own.
    if (qEnvironmentVariableIsSet(kReportPool)) {
        QCoreApplication application(argc, argv);
        SizeGlobalThreadPool();
        // The number is all that this branch prints, since ChildPoolSize() reads the whole
        // standard output as one integer.
        std::printf("%d\n", QThreadPool::globalInstance()->maxThreadCount());
        return 0;
    }
    QCoreApplication application(argc, argv);
    TestProcessors test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_engine_processors.moc"
