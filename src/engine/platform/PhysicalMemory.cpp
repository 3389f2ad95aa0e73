/*
 * Works out how many more bytes the process may take, as the tightest of several bounds.
 * MemoryRoomBytes starts from the physical memory, then lowers it by the address space limit and
 * by what ControlGroupRoom finds in the kernel's text files. Throughout, 0 means "nothing known"
 * or "no limit", so a bound that is used up is reported as 1 instead.
 */
#include "engine/platform/PhysicalMemory.h"

#include "engine/platform/ControlGroups.h"

#include <QFile>
#include <QList>

#include <limits>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

// A limit file's number; none for "max" (v2) and for v1's way of saying
// none (a page-rounded 2^63 - 1).
qint64 LimitIn(const QByteArray& i_Text)
{
    bool number = false;
    const qulonglong value = i_Text.trimmed().toULongLong(&number);
    if (!number || value >= (qulonglong(1) << 62))
        return 0;
    return qint64(value);
}

qint64 NumberIn(const QByteArray& i_Text)
{
    bool number = false;
    const qint64 value = i_Text.trimmed().toLongLong(&number);
    return number && value > 0 ? value : 0;
}

// The value of i_Key in a memory.stat text.
qint64 StatValue(const QByteArray& i_Stat, const QByteArray& i_Key)
{
    // The whole key has to match: version 1 lists both "inactive_file" and "total_inactive_file".
    for (const QByteArray& line : i_Stat.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 2 && fields.at(0) == i_Key)
            return NumberIn(fields.at(1));
    }
    return 0;
}

} // namespace

qint64 PhysicalMemoryBytes()
{
#ifdef Q_OS_WIN
    MEMORYSTATUSEX status;
    status.dwLength = sizeof(status);
    return GlobalMemoryStatusEx(&status) ? qint64(status.ullTotalPhys) : 0;
#else
    // Widened before multiplying, since a 32-bit long would overflow at 4 GiB.
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0;
#endif
}

qint64 ControlGroupRoom(const QByteArray& i_Groups, const QByteArray& i_Mounts, const QString& i_Root)
{
    qint64 room = 0;
    for (const ControlGroupFolder& group : ControlGroupFolders(i_Groups, i_Mounts, "memory", i_Root)) {
        const QString& folder = group.path;
        const bool v2 = group.version2;
        const qint64 limit =
            LimitIn(ReadSystemFile(folder + (v2 ? QStringLiteral("/memory.max") : QStringLiteral("/memory.limit_in_bytes"))));
        if (limit <= 0)
            continue;
        const qint64 used = NumberIn(
            ReadSystemFile(folder + (v2 ? QStringLiteral("/memory.current") : QStringLiteral("/memory.usage_in_bytes"))));
        // In version 1 the "total_" value includes the groups below; version 2's plain key already
        // does.
        const qint64 cache =
            StatValue(ReadSystemFile(folder + QStringLiteral("/memory.stat")), v2 ? "inactive_file" : "total_inactive_file");
        // With limit 1000, used 900 and cache 300, 600 really count and 400 are left. The files
        // are read one after another, so cache may exceed used; the inner qMax then counts nothing
        // as used.
        const qint64 left = qMax(qint64(1), limit - qMax(qint64(0), used - cache));
        if (room == 0 || left < room)
            room = left;
    }
    return room;
}

qint64 MemoryRoomBytes()
{
    qint64 room = PhysicalMemoryBytes();
    // A bound of 0 is skipped, and a room still at 0 takes the first known bound.
    const auto lower = [&room](qint64 i_Room) {
        if (i_Room > 0 && (room == 0 || i_Room < room))
            room = i_Room;
    };
#ifndef Q_OS_WIN
    rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        // What the process has mapped already counts against it.
        qint64 mapped = 0;
        for (const QByteArray& line : ReadSystemFile(QStringLiteral("/proc/self/status")).split('\n')) {
            // "VmSize:   2048 kB" loses its label and unit, leaving 2048, times 1024 for bytes.
            if (line.startsWith("VmSize:"))
                mapped = NumberIn(line.mid(7).replace("kB", "")) * 1024;
        }
        lower(qMax(qint64(1), qint64(limit.rlim_cur) - mapped));
    }
    lower(ControlGroupRoom(ReadSystemFile(QStringLiteral("/proc/self/cgroup")),
                           ReadSystemFile(QStringLiteral("/proc/self/mountinfo"))));
#endif
    return room;
}
