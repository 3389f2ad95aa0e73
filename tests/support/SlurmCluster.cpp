/*
 * Runs a cluster of daemons behind one long-lived script process and lets tests run commands
 * against it. start() reads the script's output until a line tells the outcome, then notes two
 * namespaces: the process one, by which processes() finds what belongs to the cluster, and the
 * network one, which prepare() has nsenter enter. Commands therefore need a start() that returned
 * Ready. stop() ends the script, then polls /proc until nothing of the cluster is left.
 */
#include "support/SlurmCluster.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <unistd.h>

namespace TestSupport {

namespace {

// The script's own budget for the daemons to come up is 60 s.
constexpr int kStartMs = 90000;
constexpr int kStopMs = 60000;

QString LinkTarget(const QString& i_Path)
{
    char target[256];
    const ssize_t length = ::readlink(QFile::encodeName(i_Path).constData(), target, sizeof target - 1);
    // readlink() does not terminate the text, so its length is passed on. A link that cannot be
    // read, such as that of an ended process, gives a null string.
    return length > 0 ? QString::fromLatin1(target, int(length)) : QString();
}

// A line the script printed that says how the start went.
bool ReadOutcome(const QByteArray& i_Output, QString* o_Line)
{
    // The caller passes all the output so far, not just the newest piece, so a "ready" that
    // arrives as "rea" and "dy" is found once both are there.
    for (const QByteArray& line : i_Output.split('\n')) {
        if (line == "ready" || line.startsWith("skip: ") || line.startsWith("failed: ")) {
            *o_Line = QString::fromLocal8Bit(line);
            return true;
        }
    }
    return false;
}

} // namespace

QString LiveProcessName(qint64 i_Pid)
{
    // "PID (NAME) STATE ...": a zombie has ended, only its parent has not
    // collected it yet.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(i_Pid));
    const QByteArray line = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
    const int open = line.indexOf('(');
    // A name may itself hold spaces and parentheses, so it ends at the last one: "42 (a) b) S"
    // gives the name "a) b" and the state "S". A file that could not be read leaves both positions
    // at -1, and the result is null.
    const int close = line.lastIndexOf(')');
    if (open < 0 || close < open || line.mid(close + 2, 1) == "Z" || line.mid(close + 2, 1) == "X")
        return QString();
    return QString::fromLocal8Bit(line.mid(open + 1, close - open - 1));
}

QMap<qint64, QString> ProcessesInNamespace(const QString& i_Namespace)
{
    QMap<qint64, QString> found;
    // LinkTarget gives an empty string for a link it cannot read, so an empty namespace would
    // match every process whose link is unreadable. processes() passes one until a start() has
    // succeeded.
    if (i_Namespace.isEmpty())
        return found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || LinkTarget(QStringLiteral("/proc/%1/ns/pid").arg(pid)) != i_Namespace)
            continue;
        const QString name = LiveProcessName(pid);
        // The process may have ended since the folder was listed.
        if (!name.isNull())
            found.insert(pid, name);
    }
    return found;
}

QString ChildProcessNamespace(qint64 i_Pid)
{
    return LinkTarget(QStringLiteral("/proc/%1/ns/pid_for_children").arg(i_Pid));
}

QStringList SlurmCluster::LaunchCommand(const QString& i_Folder)
{
    // The parent-death signal goes with the script through its exec of
    // unshare, whose own ends its namespace's first process.
    return {QStringLiteral("setpriv"), QStringLiteral("--pdeathsig"), QStringLiteral("KILL"),
            QStringLiteral(SLICORA_SLURM_CLUSTER), i_Folder};
}

SlurmCluster::SlurmCluster() = default;

SlurmCluster::~SlurmCluster()
{
    stop();
}

SlurmCluster::Start SlurmCluster::start(QString* o_Reason)
{
    if (!m_Folder.isValid()) {
        *o_Reason = QStringLiteral("no temporary folder: %1").arg(m_Folder.errorString());
        return Start::Failed;
    }
    // munged, as user munge, must reach its folder inside this one.
    QFile::setPermissions(m_Folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                               | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const QStringList command = LaunchCommand(folder());
    m_Script.start(command.first(), command.mid(1));
    if (!m_Script.waitForStarted()) {
        *o_Reason = QStringLiteral("setpriv (util-linux) cannot be run: %1").arg(m_Script.errorString());
        return Start::Unavailable;
    }
    QByteArray output;
    QString outcome;
    const QDeadlineTimer deadline(kStartMs);
    // The output is judged before the script's state, so a last line read from a script that has
    // just ended still counts.
    while (!ReadOutcome(output, &outcome)) {
        if (m_Script.state() == QProcess::NotRunning || deadline.hasExpired())
            break;
        // No wait is longer than a second, so an ended script or a passed deadline is noticed
        // soon; with 300 ms left it waits 300 ms.
        m_Script.waitForReadyRead(int(qBound<qint64>(1, deadline.remainingTime(), 1000)));
        output += m_Script.readAllStandardOutput();
    }
    if (outcome == QLatin1String("ready")) {
        const qint64 pid = m_Script.processId();
        // Unsharing a process namespace moves only the children made afterwards, not the process
        // itself, so its own ns/pid would name the test's namespace. The network namespace changes
        // for the process itself, hence plain ns/net below.
        m_ProcessNamespace = ChildProcessNamespace(pid);
        m_NetworkNamespace = QStringLiteral("/proc/%1/ns/net").arg(pid);
        return Start::Ready;
    }
    if (outcome.startsWith(QLatin1String("skip: "))) {
        m_Script.waitForFinished();
        *o_Reason = outcome.mid(6);
        return Start::Unavailable;
    }
    const QString errors = QString::fromLocal8Bit(m_Script.readAllStandardError()).trimmed();
    // m_NetworkNamespace is not set on this path, so stop() leaves the script's input open and
    // gives it up to kStopMs to end by itself before killing it.
    stop();
    if (outcome.isEmpty())
        outcome = QStringLiteral("the cluster script did not say it was ready");
    *o_Reason = errors.isEmpty() ? outcome : outcome + QStringLiteral(" (") + errors + QLatin1Char(')');
    return Start::Failed;
}

bool SlurmCluster::stop(QString* o_Problem)
{
    QString problem;
    // Taken first, because isRunning() turns false once the script has ended.
    const bool wasReady = isRunning();
    if (m_Script.state() != QProcess::NotRunning) {
        // The end of its input tells the script to stop its daemons by pid;
        // one that did not come up stops them itself.
        if (wasReady)
            m_Script.closeWriteChannel();
        if (!m_Script.waitForFinished(kStopMs)) {
            problem = QStringLiteral("the cluster did not stop within %1 s; its namespace was killed").arg(kStopMs / 1000);
            m_Script.kill();
            m_Script.waitForFinished();
        } else if (wasReady && (m_Script.exitStatus() != QProcess::NormalExit || m_Script.exitCode() != 0)) {
            problem = QStringLiteral("the cluster script ended with %1: %2")
                          .arg(m_Script.exitCode())
                          .arg(QString::fromLocal8Bit(m_Script.readAll()).trimmed());
        }
    }
    // The kernel removes the rest of the namespace before its first process
    // is gone; this only waits for the last reaping to show in /proc.
    const QDeadlineTimer deadline(10000);
    // Without a successful start the namespace is empty and this ends at once, so stopping a
    // cluster that never ran costs no wait.
    while (!processes().isEmpty() && !deadline.hasExpired())
        QThread::msleep(10);
    const QMap<qint64, QString> left = processes();
    if (!left.isEmpty()) {
        QStringList names;
        for (auto process = left.cbegin(); process != left.cend(); ++process)
            names << QStringLiteral("%1 (%2)").arg(process.value()).arg(process.key());
        // Replaces a timeout or exit code noted above.
        problem = QStringLiteral("processes left: %1").arg(names.join(QLatin1String(", ")));
    }
    // From here isRunning() is false. The process namespace is kept, so processes() can still be
    // asked after the stop.
    m_NetworkNamespace.clear();
    if (o_Problem)
        *o_Problem = problem;
    return problem.isEmpty();
}

bool SlurmCluster::isRunning() const
{
    return m_Script.state() == QProcess::Running && !m_NetworkNamespace.isEmpty();
}

QString SlurmCluster::folder() const
{
    return QDir(m_Folder.path()).filePath(QStringLiteral("cluster"));
}

QProcessEnvironment SlurmCluster::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // keys() returns a list of its own, so removing entries inside the loop does not disturb it.
    for (const QString& name : environment.keys()) {
        if (name.startsWith(QLatin1String("SLURM_")) || name.startsWith(QLatin1String("SBATCH_"))
            || name.startsWith(QLatin1String("SQUEUE_")) || name.startsWith(QLatin1String("SCONTROL_")))
            environment.remove(name);
    }
    // Inserted after the loop, which would otherwise remove it for its SLURM_ prefix.
    environment.insert(QStringLiteral("SLURM_CONF"), QDir(folder()).filePath(QStringLiteral("slurm.conf")));
    return environment;
}

void SlurmCluster::prepare(QProcess& io_Process, const QString& i_Program, const QStringList& i_Arguments) const
{
    io_Process.setProgram(QStringLiteral("nsenter"));
    // The "--" keeps nsenter from taking the program's options as its own. Only the network
    // namespace is entered, so the command stays in the test's process namespace and processes()
    // does not list it.
    io_Process.setArguments(QStringList{QStringLiteral("--net=") + m_NetworkNamespace, QStringLiteral("--"), i_Program}
                            + i_Arguments);
    io_Process.setProcessEnvironment(environment());
}

ClusterRun SlurmCluster::run(const QString& i_Program, const QStringList& i_Arguments, int i_TimeoutMs) const
{
    QProcess process;
    prepare(process, i_Program, i_Arguments);
    process.start();
    return FinishCommand(process, i_TimeoutMs);
}

ClusterRun FinishCommand(QProcess& io_Process, int i_TimeoutMs)
{
    ClusterRun run;
    if (!io_Process.waitForFinished(i_TimeoutMs)) {
        io_Process.kill();
        // Collects the killed process, so that what it wrote before can go into the message.
        // exitCode stays at -1.
        io_Process.waitForFinished();
        run.err = QStringLiteral("%1 did not finish within %2 s: %3")
                      .arg(io_Process.arguments().join(QLatin1Char(' ')))
                      .arg(i_TimeoutMs / 1000)
                      .arg(QString::fromLocal8Bit(io_Process.readAll()));
        return run;
    }
    // A process ended by a signal keeps -1 too, but its output is still returned below.
    if (io_Process.exitStatus() == QProcess::NormalExit)
        run.exitCode = io_Process.exitCode();
    run.out = QString::fromLocal8Bit(io_Process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(io_Process.readAllStandardError());
    return run;
}

QMap<qint64, QString> SlurmCluster::processes() const
{
    return ProcessesInNamespace(m_ProcessNamespace);
}

} // namespace TestSupport
