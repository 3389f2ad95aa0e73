/*
 * Renames one file over another with the system's own call, MoveFileExW on Windows and rename
 * elsewhere; false means the call failed.
 */
#include "platform/ReplaceFile.h"

#include <QFile>

#ifdef _WIN32
#include <windows.h>
#else
#include <cstdio>
#endif

bool ReplaceFile(const QString& i_From, const QString& i_To)
{
#ifdef _WIN32
    return MoveFileExW(reinterpret_cast<const wchar_t*>(i_From.utf16()),
                       reinterpret_cast<const wchar_t*>(i_To.utf16()),
                       MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(QFile::encodeName(i_From).constData(), QFile::encodeName(i_To).constData()) == 0;
#endif
}
