#include "engine/platform/NamedMutex.h"

#ifdef _WIN32
#include <windows.h>
#endif

void CreateInstanceNamedMutex(const char* name)
{
#ifdef _WIN32
    // The handle stays open until the process ends; whether the name already
    // existed is deliberately not asked, so a second instance starts normally.
    CreateMutexA(nullptr, FALSE, name);
#else
    (void)name;
#endif
}
