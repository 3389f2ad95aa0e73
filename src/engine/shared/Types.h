#pragma once

// Fixed-width aliases used as parameter types of the program's own signals and
// slots. They are registered with the meta-type system so that connections made
// by signature strings accept them.

#include <cstdint>

using Bool = bool;
using Byte = unsigned char;
using Word = unsigned short;
using DWord = unsigned int;
using QWord = unsigned long long;
using SByte = signed char;
using SWord = short;
using SDWord = int;

// Registers the eight aliases under their own names (Bool, Byte, ..., SDWord).
void RegisterTypeAliases();
