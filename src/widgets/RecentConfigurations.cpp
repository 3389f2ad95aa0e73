/*
 * Keeps a list of file paths in the user's settings; Add reads it, puts the path first and writes
 * it back.
 */
#include "widgets/RecentConfigurations.h"

#include "widgets/RememberedFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace RecentConfigurations {

namespace {

const QString kKey = QStringLiteral("RecentConfigurations");

QSettings Settings()
{
    return QSettings(QLatin1String(RememberedFolders::kOrganisation), QLatin1String(RememberedFolders::kApplication));
}

} // namespace

QStringList List()
{
    QStringList files = Settings().value(kKey).toStringList();
    files.removeAll(QString());
    return files.mid(0, kMaxCount);
}

void Add(const QString& i_FileName)
{
    if (i_FileName.isEmpty())
        return;
    // One spelling per file, so removeAll() finds an earlier entry: /a/b/../c and /a/c are both
    // kept as /a/c.
    const QString path = QDir::cleanPath(QFileInfo(i_FileName).absoluteFilePath());
    QStringList files = List();
    files.removeAll(path);
    files.prepend(path);
    Settings().setValue(kKey, QStringList(files.mid(0, kMaxCount)));
}

void Clear()
{
    Settings().remove(kKey);
}

} // namespace RecentConfigurations
