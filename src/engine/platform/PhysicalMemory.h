#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The machine's physical memory in bytes; 0 when the system does not say.
qint64 PhysicalMemoryBytes();

// What a memory control group the process is in allows: the lowest room left
// under a limit on the way from its group up to the hierarchy's root, version
// 2 (memory.max beyond memory.current) or version 1 (memory.limit_in_bytes
// beyond memory.usage_in_bytes), the file cache the group could give back
// (inactive_file of memory.stat) counted as room. 0 where no group limits it.
// i_Groups and i_Mounts: the texts of /proc/self/cgroup and
// /proc/self/mountinfo; i_Root: where the mount points are (a test's
// stand-in for /).
qint64 ControlGroupRoom(const QByteArray& i_Groups, const QByteArray& i_Mounts,
                        const QString& i_Root = QStringLiteral("/"));

// How much more memory this process may take: the least of the physical
// memory, the room its address space limit (RLIMIT_AS) leaves beyond what
// it has mapped, and its control group's room; 0 when nothing says.
qint64 MemoryRoomBytes();
