// The test's one-node Slurm cluster (tests/slurm/cluster.sh): how long it
// takes to come up (until the node is idle) and to go down (no process of it
// left). Then how late each way of waiting for an export returns after the
// job it waits for has ended, with the tests' stand-in for slicora-export
// as the 4 tasks (each taking the seconds given) and the join, the sides
// taking turns:
//   slicora-slurm --wait (scontrol asked, at most a second apart);
//   sbatch --wait of the join, submitted after the array;
//   sbatch --wait of the array alone (late after its last task).
// Each lateness runs from the moment the stand-in ended (its own clock
// reading) to the waiter's return.
//
// build/bench/bench_slurm [ROUNDS [TASK-SECONDS]]   (root; default 5 rounds, 0 s)

#include "support/SlurmCluster.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using TestSupport::ClusterRun;
using TestSupport::SlurmCluster;

constexpr int kTasks = 4;

// The clock the stand-in's date +%s%N reads.
qint64 NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The latest "ended" reading of the stand-in's calls named i_Prefix*.
qint64 LastEnded(const QString& i_Calls, const QString& i_Prefix)
{
    qint64 last = 0;
    const QStringList names = QDir(i_Calls).entryList({i_Prefix + QLatin1Char('*')}, QDir::Files);
    for (const QString& name : names) {
        QFile file(QDir(i_Calls).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("ended "))
                last = std::max(last, line.mid(6).toLongLong());
        }
    }
    return last;
}

bool WriteScript(const QString& i_Path, const QByteArray& i_Text)
{
    QFile file(i_Path);
    return file.open(QIODevice::WriteOnly) && file.write(i_Text) == i_Text.size()
           && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

struct Figures
{
    std::vector<double> values;
    void add(double i_Value) { values.push_back(i_Value); }
    QString text() const
    {
        if (values.empty())
            return QStringLiteral("none");
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return QStringLiteral("median %1 s, %2 - %3 s")
            .arg(sorted[sorted.size() / 2], 0, 'f', 3)
            .arg(sorted.front(), 0, 'f', 3)
            .arg(sorted.back(), 0, 'f', 3);
    }
};

// One round of a side in a fresh folder: waits there, in the cluster's
// namespace, and tells when the waiting returned and the job waited for ended.
using Side = std::function<bool(const QString& i_Folder, qint64* o_Returned, qint64* o_Ended)>;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    const QByteArray taskSeconds = argc > 2 ? QByteArray::number(std::max(0, atoi(argv[2]))) : QByteArray("0");
    std::printf("nproc %d, %d rounds, tasks of %s s\n", QThread::idealThreadCount(), rounds, taskSeconds.constData());

    Figures starts, stops;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        SlurmCluster cluster;
        QString reason;
        if (cluster.start(&reason) != SlurmCluster::Start::Ready) {
            std::fprintf(stderr, "no cluster: %s\n", qPrintable(reason));
            return 1;
        }
        starts.add(timer.nsecsElapsed() / 1e9);
        timer.restart();
        if (!cluster.stop(&reason)) {
            std::fprintf(stderr, "the cluster did not stop cleanly: %s\n", qPrintable(reason));
            return 1;
        }
        stops.add(timer.nsecsElapsed() / 1e9);
    }
    std::printf("cluster up until the node is idle: %s\n", qPrintable(starts.text()));
    std::printf("cluster down, no process left:     %s\n", qPrintable(stops.text()));

    SlurmCluster cluster;
    QString reason;
    if (cluster.start(&reason) != SlurmCluster::Start::Ready) {
        std::fprintf(stderr, "no cluster: %s\n", qPrintable(reason));
        return 1;
    }
    const auto run = [&](const QString& i_Folder, const QString& i_Program, const QStringList& i_Arguments) {
        QProcess process;
        cluster.prepare(process, i_Program, i_Arguments);
        QProcessEnvironment environment = process.processEnvironment();
        environment.insert(QStringLiteral("SLICORA_EXPORT"), QDir(i_Folder).filePath(QStringLiteral("slicora-export")));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(i_Folder);
        process.start();
        return TestSupport::FinishCommand(process, 120000);
    };
    const std::vector<std::pair<const char*, Side>> sides = {
        {"slicora-slurm --wait",
         [&](const QString& i_Folder, qint64* o_Returned, qint64* o_Ended) {
             const ClusterRun done = run(i_Folder, QStringLiteral(SLICORA_SLURM_PROGRAM),
                                         {QStringLiteral("--tasks"), QString::number(kTasks), QStringLiteral("--wait"),
                                          QStringLiteral("--"), QStringLiteral("show.dat"), QStringLiteral("out")});
             *o_Returned = NowNs();
             *o_Ended = LastEnded(QDir(i_Folder).filePath(QStringLiteral("calls")), QStringLiteral("join"));
             return done.exitCode == 0;
         }},
        {"sbatch --wait of the join",
         [&](const QString& i_Folder, qint64* o_Returned, qint64* o_Ended) {
             const ClusterRun array = run(i_Folder, QStringLiteral("sbatch"),
                                          {QStringLiteral("--parsable"), QStringLiteral("--array=0-%1").arg(kTasks - 1),
                                           QStringLiteral("task.sh")});
             const ClusterRun join = run(i_Folder, QStringLiteral("sbatch"),
                                         {QStringLiteral("--wait"), QStringLiteral("--parsable"),
                                          QStringLiteral("--dependency=afterok:") + array.out.trimmed(),
                                          QStringLiteral("join.sh")});
             *o_Returned = NowNs();
             *o_Ended = LastEnded(QDir(i_Folder).filePath(QStringLiteral("calls")), QStringLiteral("join"));
             return array.exitCode == 0 && join.exitCode == 0;
         }},
        {"sbatch --wait of the array",
         [&](const QString& i_Folder, qint64* o_Returned, qint64* o_Ended) {
             const ClusterRun array = run(i_Folder, QStringLiteral("sbatch"),
                                          {QStringLiteral("--wait"), QStringLiteral("--array=0-%1").arg(kTasks - 1),
                                           QStringLiteral("task.sh")});
             *o_Returned = NowNs();
             *o_Ended = LastEnded(QDir(i_Folder).filePath(QStringLiteral("calls")), QStringLiteral("task-"));
             return array.exitCode == 0;
         }},
    };
    std::vector<Figures> late(sides.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t turn = 0; turn < sides.size(); ++turn) {
            // Each round starts with the next side, so none always goes first.
            const size_t index = (turn + size_t(round)) % sides.size();
            QTemporaryDir folder;
            const QString path = folder.path();
            const QString standIn = QDir(path).filePath(QStringLiteral("slicora-export"));
            if (!QDir(path).mkpath(QStringLiteral("calls")) || !QDir(path).mkpath(QStringLiteral("pieces"))
                || !QFile::copy(QStringLiteral(SLICORA_SLURM_STAND_IN), standIn)
                || !QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
                || !WriteScript(QDir(path).filePath(QStringLiteral("task.sh")),
                                "#!/bin/sh\nexec ./slicora-export --shard \"$SLURM_ARRAY_TASK_ID/"
                                    + QByteArray::number(kTasks) + "\" show.dat out\n")
                || !WriteScript(QDir(path).filePath(QStringLiteral("join.sh")),
                                "#!/bin/sh\nexec ./slicora-export --join out\n")
                || !WriteScript(QDir(path).filePath(QStringLiteral("task-seconds")), taskSeconds)) {
                std::fprintf(stderr, "cannot prepare %s\n", qPrintable(path));
                return 1;
            }
            qint64 returned = 0;
            qint64 ended = 0;
            if (!sides[index].second(path, &returned, &ended) || ended == 0) {
                std::fprintf(stderr, "%s failed\n", sides[index].first);
                return 1;
            }
            late[index].add((returned - ended) / 1e9);
        }
    }
    for (size_t index = 0; index < sides.size(); ++index)
        std::printf("%-28s returns after the end: %s\n", sides[index].first, qPrintable(late[index].text()));
    if (!cluster.stop(&reason)) {
        std::fprintf(stderr, "the cluster did not stop cleanly: %s\n", qPrintable(reason));
        return 1;
    }
    return 0;
}
