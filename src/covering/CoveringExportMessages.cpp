/*
 * Puts an export's result into words. A refused prefix is reported alone, since nothing was
 * written.
 */
#include "covering/CoveringExportMessages.h"

#include <QDir>

namespace Covering {

QStringList ExportProblems(const ExportResult& i_Result, const QString& i_Prefix)
{
    if (i_Result.refusal == ExportResult::Refusal::InvalidPrefix) {
        return {QStringLiteral("The output filename prefix \"%1\" may only contain letters, "
                               "digits, underscores, hyphens, full stops and blanks. "
                               "No image was saved.")
                    .arg(i_Prefix)};
    }
    // A refusal for want of images also leaves here when its result lists no failed file.
    if (i_Result.failedFiles.isEmpty())
        return {};
    QStringList names;
    for (const QString& path : i_Result.failedFiles)
        names.append(QDir::toNativeSeparators(path));
    // One entry names all the files, so the list never holds more than one.
    return {QStringLiteral("These files could not be written:\n%1").arg(names.join(QLatin1Char('\n')))};
}

} // namespace Covering
