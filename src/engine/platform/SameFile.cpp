/*
 * Compares a file, followed through its links, with a folder entry taken as it stands: by
 * canonical path on Windows, by device and inode elsewhere.
 */
#include "engine/platform/SameFile.h"

#include <QFile>
#include <QFileInfo>

#ifndef _WIN32
#include <sys/stat.h>
#endif

bool IsSameFile(const QString& i_File, const QString& i_Entry)
{
#ifdef _WIN32
    // No inode numbers to compare; names on Windows ignore case.
    const QString file = QFileInfo(i_File).canonicalFilePath();
    const QFileInfo entry(i_Entry);
    // Only the folder is resolved; resolving the entry itself would follow a link to its target.
    // exists() is false for a broken link, hence the isSymLink() test below.
    const QString folder = QFileInfo(entry.absolutePath()).canonicalFilePath();
    if (file.isEmpty() || folder.isEmpty() || !(entry.exists() || entry.isSymLink()))
        return false;
    return file.compare(folder + QLatin1Char('/') + entry.fileName(), Qt::CaseInsensitive) == 0;
#else
    struct stat file {};
    struct stat entry {};
    if (::stat(QFile::encodeName(i_File).constData(), &file) != 0
        || ::lstat(QFile::encodeName(i_Entry).constData(), &entry) != 0)
        return false;
    return file.st_dev == entry.st_dev && file.st_ino == entry.st_ino;
#endif
}
