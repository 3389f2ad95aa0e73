/*
 * Turns the lists and flags of a finished export into the messages for the user, one string for
 * each kind of problem. Lists without entries add nothing, so an export without problems gives an
 * empty result.
 */
#include "engine/export/ExportReport.h"

#include <QDir>

namespace {

QString NativeList(const QStringList& i_Paths)
{
    QStringList native;
    for (const QString& path : i_Paths)
        native.append(QDir::toNativeSeparators(path));
    return native.join(QLatin1Char('\n'));
}

} // namespace

QStringList ExportReport::problems() const
{
    QStringList problems = refusals;
    if (!unmadeFiles.isEmpty()) {
        problems.append(QStringLiteral("There was not enough memory to make these images, so they were not "
                                       "written:\n%1")
                            .arg(NativeList(unmadeFiles)));
    }
    if (!failedFiles.isEmpty()) {
        QStringList lines;
        // The two-argument arg() fills both places in one pass, so a "%2" inside a path is not
        // mistaken for the place of the reason.
        for (const Failure& failure : failedFiles)
            lines.append(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(failure.path), failure.reason));
        problems.append(QStringLiteral("These files could not be written:\n%1").arg(lines.join(QLatin1Char('\n'))));
    }
    // A cancelled export also names the files already written, since they stay in the folder;
    // skippedFiles are not mentioned.
    if (cancelled) {
        problems.append(writtenFiles.isEmpty()
                            ? QStringLiteral("The export was cancelled. No file was written.")
                            : QStringLiteral("The export was cancelled. These files were written:\n%1")
                                  .arg(NativeList(writtenFiles)));
    }
    return problems;
}
