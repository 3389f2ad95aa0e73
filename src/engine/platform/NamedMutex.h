#pragma once

// A system-wide name that exists while an instance of the program runs. Nothing
// in the program tests it; installers and deployment tools may look for it.
// On Windows this is a named mutex; elsewhere it does nothing.
void CreateInstanceNamedMutex(const char* name);
