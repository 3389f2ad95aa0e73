/*
 * Asks the system for its total memory and turns a failed query into 0.
 */
#include "engine/platform/PhysicalMemory.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <unistd.h>
#endif

qint64 PhysicalMemoryBytes()
{
#ifdef Q_OS_WIN
    MEMORYSTATUSEX status;
    // The call fails unless the size is set beforehand.
    status.dwLength = sizeof(status);
    return GlobalMemoryStatusEx(&status) ? qint64(status.ullTotalPhys) : 0;
#else
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? qint64(pages) * pageSize : 0;
#endif
}
