/*
 * Asks Linux to begin writing a file out, ignoring the result.
 */
#include "engine/platform/StartWriteback.h"

#include <QFile>

#ifdef __linux__
#include <fcntl.h>
#endif

void StartWriteback(QFile& io_File)
{
#ifdef __linux__
    const int descriptor = io_File.handle();
    // Offset 0 with length 0 covers the whole file.
    if (descriptor >= 0)
        ::sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)io_File;
#endif
}
