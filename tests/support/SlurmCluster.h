#pragma once

#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace TestSupport {

// What one command run in a cluster's namespace did.
struct ClusterRun
{
    int exitCode = -1; // -1 when it did not end normally or in time
    QString out;
    QString err;
};

// A one-node Slurm cluster of the test's own (tests/slurm/cluster.sh): munged,
// slurmctld and slurmd from Debian's packages, as root, in network, process
// and mount namespaces of their own, so they reach nothing outside and two
// runs at once never meet. Its files are in a temporary folder of its own.
//
// The daemons end with stop() or the destructor, and with the test process
// however it ends: the script runs with a parent-death signal, and the kernel
// kills what is left in its process namespace when the script's first
// process goes.
class SlurmCluster
{
public:
    enum class Start {
        Ready,       // the node is idle
        Unavailable, // this machine cannot run the daemons: skip, giving the reason
        Failed,      // they did not come up; the reason names the log to read
    };

    SlurmCluster();
    ~SlurmCluster();
    SlurmCluster(const SlurmCluster&) = delete;
    SlurmCluster& operator=(const SlurmCluster&) = delete;

    // Starts the daemons and waits, within a bounded time, until the node is idle.
    Start start(QString* o_Reason);
    // Stops every daemon by its pid and waits until no process of the cluster
    // is left; false, with o_Problem, where that took the kernel's hand or
    // some process stayed.
    bool stop(QString* o_Problem = nullptr);
    bool isRunning() const;

    // The cluster's own files: slurm.conf, the daemons' logs, state and spool.
    QString folder() const;
    // The environment a client of this cluster needs (SLURM_CONF), without
    // any other cluster's settings that the test may have inherited.
    QProcessEnvironment environment() const;
    // Sets io_Process up to run i_Program with i_Arguments in the cluster's
    // network namespace, with environment(); the caller starts it.
    void prepare(QProcess& io_Process, const QString& i_Program, const QStringList& i_Arguments) const;
    // Runs i_Program there to its end, killing it after i_TimeoutMs.
    ClusterRun run(const QString& i_Program, const QStringList& i_Arguments, int i_TimeoutMs = 60000) const;
    // Every process now in the cluster's process namespace: host pid to name.
    QMap<qint64, QString> processes() const;
    // The command that starts the script for i_Folder with the parent-death
    // signal, as start() runs it.
    static QStringList LaunchCommand(const QString& i_Folder);

private:
    QTemporaryDir m_Folder;
    QProcess m_Script;
    QString m_ProcessNamespace; // as /proc/PID/ns/pid reads for its processes
    QString m_NetworkNamespace; // a path that nsenter enters
};

// Waits for a started io_Process to end, killing it after i_TimeoutMs.
ClusterRun FinishCommand(QProcess& io_Process, int i_TimeoutMs = 60000);
// The name of process i_Pid while it runs; null once it has ended (a zombie
// has too).
QString LiveProcessName(qint64 i_Pid);
// Every process whose process namespace is i_Namespace ("pid:[4026532000]",
// as /proc/PID/ns/pid reads): host pid to name.
QMap<qint64, QString> ProcessesInNamespace(const QString& i_Namespace);
// The namespace that i_Pid's new children get, as /proc/PID/ns/pid_for_children reads.
QString ChildProcessNamespace(qint64 i_Pid);

} // namespace TestSupport
