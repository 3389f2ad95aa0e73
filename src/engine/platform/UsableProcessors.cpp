#include "engine/platform/UsableProcessors.h"

#include <QFile>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <QVector>

#include <cerrno>

#ifdef Q_OS_LINUX
#include <sched.h>
#endif

namespace {

QByteArray readSmallFile(const QString& i_Path)
{
    QFile file(i_Path);
    // Files under /proc and /sys report a size of 0 or 4096 whatever they
    // hold: read until the end.
    return file.open(QIODevice::ReadOnly) ? file.read(64 * 1024) : QByteArray();
}

// Processors for a quota of i_Quota microseconds in every i_Period, rounded
// up; 0 for none or a value that is not one.
int processorsOf(const QByteArray& i_Quota, const QByteArray& i_Period)
{
    bool quotaOk = false;
    bool periodOk = false;
    const qint64 quota = i_Quota.trimmed().toLongLong(&quotaOk);
    const qint64 period = i_Period.trimmed().toLongLong(&periodOk);
    if (!quotaOk || !periodOk || quota <= 0 || period <= 0)
        return 0;
    return int(qMin<qint64>((quota + period - 1) / period, 1 << 20));
}

// cgroup v2: "max 100000" or "QUOTA PERIOD".
int limitOfV2(const QString& i_Folder)
{
    const QList<QByteArray> fields = readSmallFile(i_Folder + QStringLiteral("/cpu.max")).simplified().split(' ');
    return fields.size() == 2 ? processorsOf(fields.at(0), fields.at(1)) : 0;
}

// cgroup v1: a quota of -1 is none.
int limitOfV1(const QString& i_Folder)
{
    return processorsOf(readSmallFile(i_Folder + QStringLiteral("/cpu.cfs_quota_us")),
                        readSmallFile(i_Folder + QStringLiteral("/cpu.cfs_period_us")));
}

// The smaller of two limits where 0 is none.
int tighter(int i_A, int i_B)
{
    if (i_A == 0)
        return i_B;
    if (i_B == 0)
        return i_A;
    return qMin(i_A, i_B);
}

struct Hierarchy
{
    bool v2 = false;
    QString root;       // the part of the hierarchy the mount shows
    QString mountPoint; // where it is mounted
};

// The cgroup hierarchies that can limit the CPU: cgroup2, and the v1 one
// that has the cpu controller.
QVector<Hierarchy> cpuHierarchies(const QByteArray& i_MountInfo)
{
    QVector<Hierarchy> found;
    for (const QByteArray& line : i_MountInfo.split('\n')) {
        // ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPEROPTIONS
        const QList<QByteArray> fields = line.split(' ');
        const int separator = fields.indexOf("-");
        if (separator < 6 || separator + 1 >= fields.size())
            continue;
        const QByteArray type = fields.at(separator + 1);
        Hierarchy hierarchy;
        if (type == "cgroup2") {
            hierarchy.v2 = true;
        } else if (type == "cgroup" && separator + 3 < fields.size()) {
            if (!fields.at(separator + 3).split(',').contains("cpu"))
                continue;
        } else {
            continue;
        }
        // Spaces and other bytes in paths are written as octal escapes.
        const auto unescape = [](const QByteArray& i_Path) {
            QByteArray path;
            for (int i = 0; i < i_Path.size(); ++i) {
                if (i_Path.at(i) == '\\' && i + 3 < i_Path.size()) {
                    bool ok = false;
                    const int code = i_Path.mid(i + 1, 3).toInt(&ok, 8);
                    if (ok) {
                        path.append(char(code));
                        i += 3;
                        continue;
                    }
                }
                path.append(i_Path.at(i));
            }
            return QString::fromLocal8Bit(path);
        };
        hierarchy.root = unescape(fields.at(3));
        hierarchy.mountPoint = unescape(fields.at(4));
        found.append(hierarchy);
    }
    return found;
}

// The limit along i_Group's path (as /proc/self/cgroup gives it) in
// i_Hierarchy, from the group up to the mount's root.
int limitAlong(const QString& i_Root, const Hierarchy& i_Hierarchy, const QString& i_Group)
{
    QString relative = i_Group;
    if (i_Hierarchy.root != QLatin1String("/")) {
        // A container sees the part of the hierarchy mounted for it; a group
        // outside it is read at the mount itself.
        if (relative == i_Hierarchy.root || relative.startsWith(i_Hierarchy.root + QLatin1Char('/')))
            relative = relative.mid(i_Hierarchy.root.size());
        else
            relative.clear();
    }
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.contains(QStringLiteral("..")))
        return 0;
    int limit = 0;
    for (int depth = parts.size(); depth >= 0; --depth) {
        QString folder = i_Root + i_Hierarchy.mountPoint;
        for (int i = 0; i < depth; ++i)
            folder += QLatin1Char('/') + parts.at(i);
        limit = tighter(limit, i_Hierarchy.v2 ? limitOfV2(folder) : limitOfV1(folder));
    }
    return limit;
}

int affinityProcessors()
{
#ifdef Q_OS_LINUX
    // The mask's size must cover the kernel's: grow it until it does.
    for (int cpus = 1024; cpus <= 1 << 20; cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set)
            break;
        const size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const int result = sched_getaffinity(0, size, set);
        const int count = result == 0 ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (result == 0)
            return count;
        if (errno != EINVAL)
            break;
    }
#endif
    return QThread::idealThreadCount();
}

} // namespace

int CgroupProcessorLimit(const QString& i_Root)
{
    const QVector<Hierarchy> hierarchies = cpuHierarchies(readSmallFile(i_Root + QStringLiteral("/proc/self/mountinfo")));
    int limit = 0;
    // HIERARCHY-ID:CONTROLLERS:PATH; cgroup v2's line is "0::PATH".
    for (const QByteArray& line : readSmallFile(i_Root + QStringLiteral("/proc/self/cgroup")).split('\n')) {
        const int first = line.indexOf(':');
        const int second = first < 0 ? -1 : line.indexOf(':', first + 1);
        if (second < 0)
            continue;
        const QByteArray controllers = line.mid(first + 1, second - first - 1);
        const QString group = QString::fromLocal8Bit(line.mid(second + 1));
        const bool v2 = line.left(first) == "0" && controllers.isEmpty();
        if (!v2 && !controllers.split(',').contains("cpu"))
            continue;
        for (const Hierarchy& hierarchy : hierarchies) {
            if (hierarchy.v2 == v2)
                limit = tighter(limit, limitAlong(i_Root, hierarchy, group));
        }
    }
    return limit;
}

int UsableProcessors()
{
    const int processors = qMax(1, affinityProcessors());
#ifdef Q_OS_LINUX
    return qMax(1, tighter(processors, CgroupProcessorLimit()));
#else
    return processors;
#endif
}

void SizeGlobalThreadPool()
{
    QThreadPool::globalInstance()->setMaxThreadCount(UsableProcessors());
}
