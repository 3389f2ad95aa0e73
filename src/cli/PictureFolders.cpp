/*
 * Gives each picture the first name still free, in list order, so the earliest of several equal
 * names stays without a number.
 */
#include "cli/PictureFolders.h"

#include "engine/export/FileNames.h"

#include <QSet>

namespace BatchExport {

QStringList PictureFolderNames(const QStringList& i_Pictures)
{
    QSet<QString> taken;
    QStringList names;
    for (const QString& picture : i_Pictures) {
        QString base = PictureBaseName(picture);
        if (base.isEmpty())
            base = QStringLiteral("picture");
        QString name = base;
        // The bases "stage", "Stage", "stage" become "stage", "Stage-2", "stage-3".
        for (int n = 2; taken.contains(name.toCaseFolded()); ++n)
            name = QStringLiteral("%1-%2").arg(base, QString::number(n)); // one pass: base may hold "%1"
        taken.insert(name.toCaseFolded());
        names.append(name);
    }
    return names;
}

} // namespace BatchExport
