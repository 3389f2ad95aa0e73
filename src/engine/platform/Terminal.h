#pragma once

#include <cstdio>

// Whether i_Stream goes to an interactive terminal (not a file or a pipe), so
// that a live progress line may be drawn on it.
bool IsTerminal(std::FILE* i_Stream);
