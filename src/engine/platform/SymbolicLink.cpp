#include "engine/platform/SymbolicLink.h"

#include <QProcess>
#include <QStringList>

void PointSymbolicLink(const QString& i_LinkPath, const QString& i_TargetPath)
{
#if defined(Q_OS_WIN)
    // Windows has no ln, and its own symbolic links need a privilege that a
    // desktop user seldom holds, so the fixed link names are simply not made.
    Q_UNUSED(i_LinkPath)
    Q_UNUSED(i_TargetPath)
#else
    // Each path is one argument of its own and no shell sees them, so blanks or
    // quotes in a directory name cannot split or inject anything. "--" ends the
    // options in case a path starts with "-"; -n replaces a link to a directory
    // instead of descending into it.
    QProcess ln;
    ln.start(QStringLiteral("ln"), {QStringLiteral("-sfn"), QStringLiteral("--"), i_TargetPath, i_LinkPath});
    ln.waitForFinished(-1);
#endif
}
