#include "engine/platform/UsableProcessors.h"

#include "engine/platform/ControlGroups.h"

#include <QStringList>
#include <QThread>
#include <QThreadPool>

#include <cerrno>

#ifdef Q_OS_LINUX
#include <sched.h>
#endif

namespace {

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
    const QList<QByteArray> fields = ReadSystemFile(i_Folder + QStringLiteral("/cpu.max")).simplified().split(' ');
    return fields.size() == 2 ? processorsOf(fields.at(0), fields.at(1)) : 0;
}

// cgroup v1: a quota of -1 is none.
int limitOfV1(const QString& i_Folder)
{
    return processorsOf(ReadSystemFile(i_Folder + QStringLiteral("/cpu.cfs_quota_us")),
                        ReadSystemFile(i_Folder + QStringLiteral("/cpu.cfs_period_us")));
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
    int limit = 0;
    const QVector<ControlGroupFolder> folders =
        ControlGroupFolders(ReadSystemFile(i_Root + QStringLiteral("/proc/self/cgroup")),
                            ReadSystemFile(i_Root + QStringLiteral("/proc/self/mountinfo")), "cpu",
                            i_Root.isEmpty() ? QStringLiteral("/") : i_Root);
    for (const ControlGroupFolder& folder : folders)
        limit = tighter(limit, folder.version2 ? limitOfV2(folder.path) : limitOfV1(folder.path));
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
