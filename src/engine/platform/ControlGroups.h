#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// A small file of /proc or /sys (which report a size of 0 or 4096 whatever
// they hold): read to its end; empty where it cannot be read.
QByteArray ReadSystemFile(const QString& i_Path);

// The folders whose files may limit this process for i_Controller ("cpu",
// "memory"): in cgroup v2's hierarchy and in the version 1 hierarchy that has
// the controller, the process's group and each of its parents up to the
// mount's root. i_Groups and i_Mounts: the texts of /proc/self/cgroup and
// /proc/self/mountinfo; i_Root: where the mount points are (a test's stand-in
// for /). A group outside the part of the hierarchy a mount shows is read at
// the mount itself; a path that climbs ("..") gives no folders.
struct ControlGroupFolder
{
    QString path;
    bool version2 = false; // cgroup v2's files (cpu.max, memory.max), else v1's
};
QVector<ControlGroupFolder> ControlGroupFolders(const QByteArray& i_Groups, const QByteArray& i_Mounts,
                                const QByteArray& i_Controller, const QString& i_Root = QStringLiteral("/"));
