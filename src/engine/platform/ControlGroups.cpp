/*
 * Turns the texts of a process's group list and mount table into folder paths. The first text
 * yields the group paths, kept apart for version 2 and version 1; the second yields the mounts
 * that match either kind. Each group is then laid over each mount of its kind and walked down from
 * the mount point. Malformed lines are skipped, and nothing here checks that the folders exist.
 */
#include "engine/platform/ControlGroups.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>

namespace {

// mountinfo's octal escapes (a blank is \040).
QString Unescaped(const QByteArray& i_Field)
{
    QByteArray text;
    for (int i = 0; i < i_Field.size(); ++i) {
        // The backslash and three digits must all fit in the field: \040 gives 32, a blank.
        // Anything else stays as it stands, backslash included.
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
    return QString::fromLocal8Bit(text);
}

} // namespace

QByteArray ReadSystemFile(const QString& i_Path)
{
    QFile file(i_Path);
    // Reads at most 1 MiB, whatever size the file reports.
    return file.open(QIODevice::ReadOnly) ? file.read(1 << 20) : QByteArray();
}

QVector<ControlGroupFolder> ControlGroupFolders(const QByteArray& i_Groups, const QByteArray& i_Mounts,
                                const QByteArray& i_Controller, const QString& i_Root)
{
    // "0::/user.slice/session.scope" (v2), "4:memory:/docker/abc" (v1).
    QStringList unified;
    QStringList version1;
    for (const QByteArray& line : i_Groups.split('\n')) {
        const int first = line.indexOf(':');
        const int second = first < 0 ? -1 : line.indexOf(':', first + 1);
        // Fewer than two colons is no group line; the empty piece after the last newline ends here
        // too.
        if (second < 0)
            continue;
        const QByteArray controllers = line.mid(first + 1, second - first - 1);
        const QString path = QString::fromLocal8Bit(line.mid(second + 1));
        if (line.left(first) == "0" && controllers.isEmpty())
            unified.append(path);
        else if (controllers.split(',').contains(i_Controller))
            version1.append(path);
    }
    QVector<ControlGroupFolder> folders;
    // "36 27 0:32 /root /sys/fs/cgroup/memory rw - cgroup cgroup rw,memory":
    // ID PARENT MAJOR:MINOR ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPEROPTIONS
    for (const QByteArray& line : i_Mounts.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const int dash = fields.indexOf("-");
        // Six fields stand before the optional ones, so the separator can be at index 6 at the
        // earliest.
        if (dash < 6 || dash + 1 >= fields.size())
            continue;
        const QByteArray type = fields.at(dash + 1);
        const bool v2 = type == "cgroup2";
        // A version 1 hierarchy's super options name its controllers.
        const bool v1 = type == "cgroup" && dash + 3 < fields.size()
            && fields.at(dash + 3).trimmed().split(',').contains(i_Controller);
        if (!v2 && !v1)
            continue;
        const QString root = Unescaped(fields.at(3));
        const QString top = QDir::cleanPath(i_Root + QLatin1Char('/') + Unescaped(fields.at(4)));
        for (const QString& group : v2 ? unified : version1) {
            // A container sees the part of the hierarchy mounted for it.
            QString below = group;
            // With root /docker/abc, the group /docker/abc/x becomes /x, while /docker/abcd does
            // not match, as the slash is part of the comparison, and falls back to the mount
            // itself.
            if (root != QLatin1String("/")) {
                if (below == root || below.startsWith(root + QLatin1Char('/')))
                    below = below.mid(root.size());
                else
                    below.clear();
            }
            const QStringList parts = below.split(QLatin1Char('/'), Qt::SkipEmptyParts);
            if (parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral(".")))
                continue;
            QString folder = top;
            QVector<ControlGroupFolder> path{{top, v2}};
            for (const QString& part : parts) {
                folder += QLatin1Char('/') + part;
                // Prepending puts the deepest folder first: /a/b gives top/a/b, top/a, top.
                path.prepend({folder, v2});
            }
            folders += path;
        }
    }
    return folders;
}
