/*
 * Moves a file over another name with the system's own rename call and turns a failure into text
 * for the caller.
 */
#include "engine/platform/ReplaceFile.h"

#include <QFile>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

bool ReplaceFile(const QString& i_From, const QString& i_To, QString* o_Problem)
{
#ifdef _WIN32
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(i_From.utf16()), reinterpret_cast<const wchar_t*>(i_To.utf16()),
                    MOVEFILE_REPLACE_EXISTING) != 0)
        return true;
    if (o_Problem)
        *o_Problem = QStringLiteral("error %1").arg(GetLastError());
    return false;
#else
    // rename acts on the directory entry, so readers see either the old file or the new one.
    if (std::rename(QFile::encodeName(i_From).constData(), QFile::encodeName(i_To).constData()) == 0)
        return true;
    if (o_Problem)
        *o_Problem = QString::fromLocal8Bit(std::strerror(errno));
    return false;
#endif
}
