/*
 * Asks the C runtime whether the descriptor beneath a stdio stream is a terminal.
 */
#include "engine/platform/Terminal.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

bool IsTerminal(std::FILE* i_Stream)
{
#ifdef _WIN32
    return _isatty(_fileno(i_Stream)) != 0;
#else
    return isatty(fileno(i_Stream)) != 0;
#endif
}
