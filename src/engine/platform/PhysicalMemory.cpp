#include "engine/platform/PhysicalMemory.h"

#include <QDir>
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

QByteArray ReadSmallFile(const QString& i_Path)
{
    QFile file(i_Path);
    return file.open(QIODevice::ReadOnly) ? file.read(1 << 20) : QByteArray();
}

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
    for (const QByteArray& line : i_Stat.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 2 && fields.at(0) == i_Key)
            return NumberIn(fields.at(1));
    }
    return 0;
}

// mountinfo's octal escapes (a blank is \040).
QByteArray Unescaped(const QByteArray& i_Field)
{
    QByteArray text;
    for (int i = 0; i < i_Field.size(); ++i) {
        if (i_Field.at(i) == '\\' && i + 3 < i_Field.size()) {
            bool octal = false;
            const int value = i_Field.mid(i + 1, 3).toInt(&octal, 8);
            if (octal) {
                text.append(char(value));
                i += 3;
                continue;
            }
        }
        text.append(i_Field.at(i));
    }
    return text;
}

} // namespace

qint64 PhysicalMemoryBytes()
{
#ifdef Q_OS_WIN
    MEMORYSTATUSEX status;
    status.dwLength = sizeof(status);
    return GlobalMemoryStatusEx(&status) ? qint64(status.ullTotalPhys) : 0;
#else
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0;
#endif
}

qint64 ControlGroupRoom(const QByteArray& i_Groups, const QByteArray& i_Mounts, const QString& i_Root)
{
    // "0::/user.slice/session.scope" (v2), "4:memory:/docker/abc" (v1).
    QByteArray unified;
    QByteArray memory;
    for (const QByteArray& line : i_Groups.split('\n')) {
        const int first = line.indexOf(':');
        const int second = line.indexOf(':', first + 1);
        if (first < 0 || second < 0)
            continue;
        const QByteArray controllers = line.mid(first + 1, second - first - 1);
        const QByteArray path = line.mid(second + 1);
        if (line.left(first) == "0" && controllers.isEmpty())
            unified = path;
        else if (controllers.split(',').contains("memory"))
            memory = path;
    }
    qint64 room = 0;
    const auto lower = [&room](qint64 i_Room) {
        if (room == 0 || i_Room < room)
            room = i_Room;
    };
    // "36 27 0:32 /root /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory"
    for (const QByteArray& line : i_Mounts.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const int dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 0 || dash + 2 >= fields.size())
            continue;
        const QByteArray type = fields.at(dash + 1);
        const bool version2 = type == "cgroup2";
        // After the type: the source, then the super options, which name a
        // version 1 hierarchy's controllers.
        const bool version1 =
            type == "cgroup" && dash + 3 < fields.size() && fields.at(dash + 3).trimmed().split(',').contains("memory");
        const QByteArray group = version2 ? unified : version1 ? memory : QByteArray();
        if ((!version2 && !version1) || group.isEmpty())
            continue;
        // The group's path is the hierarchy's; the mount shows it from its
        // own root on (a container's namespace mounts its group as /).
        const QByteArray root = Unescaped(fields.at(3));
        QByteArray below = group;
        if (root != "/") {
            if (group != root && !group.startsWith(root + '/'))
                continue;
            below = group.mid(root.size());
        }
        QString folder = QDir::cleanPath(i_Root + QLatin1Char('/') + QString::fromLocal8Bit(Unescaped(fields.at(4)))
                                         + QLatin1Char('/') + QString::fromLocal8Bit(below));
        const QString top = QDir::cleanPath(i_Root + QLatin1Char('/') + QString::fromLocal8Bit(Unescaped(fields.at(4))));
        for (;;) {
            const qint64 limit = LimitIn(ReadSmallFile(folder + (version2 ? "/memory.max" : "/memory.limit_in_bytes")));
            if (limit > 0) {
                const qint64 used =
                    NumberIn(ReadSmallFile(folder + (version2 ? "/memory.current" : "/memory.usage_in_bytes")));
                const qint64 cache = StatValue(ReadSmallFile(folder + "/memory.stat"),
                                               version2 ? "inactive_file" : "total_inactive_file");
                lower(qMax(qint64(1), limit - qMax(qint64(0), used - cache)));
            }
            if (folder.size() <= top.size())
                break;
            folder = QDir::cleanPath(folder + QStringLiteral("/.."));
        }
    }
    return room;
}

qint64 MemoryRoomBytes()
{
    qint64 room = PhysicalMemoryBytes();
    const auto lower = [&room](qint64 i_Room) {
        if (i_Room > 0 && (room == 0 || i_Room < room))
            room = i_Room;
    };
#ifndef Q_OS_WIN
    rlimit limit {};
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        // What the process has mapped already counts against it.
        qint64 mapped = 0;
        for (const QByteArray& line : ReadSmallFile(QStringLiteral("/proc/self/status")).split('\n')) {
            if (line.startsWith("VmSize:"))
                mapped = NumberIn(line.mid(7).replace("kB", "")) * 1024;
        }
        lower(qMax(qint64(1), qint64(limit.rlim_cur) - mapped));
    }
    lower(ControlGroupRoom(ReadSmallFile(QStringLiteral("/proc/self/cgroup")),
                           ReadSmallFile(QStringLiteral("/proc/self/mountinfo"))));
#endif
    return room;
}
