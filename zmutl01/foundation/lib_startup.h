// Start-up and exit of the library. LibMain runs once when the library is loaded: a static
// initialiser of lib_startup.cpp calls it, in the shared library and in any program that links the
// library's objects directly (the white-box tests). It keeps the instance handle, names the
// configuration file and reads the national settings.
#pragma once

#include <cstdint>

#include "platform/kernel/types.h"

// Returns 1. Only the first call does anything.
int16_t LibMain(win::HINSTANCE instance, uint16_t dataSegment, uint16_t heapSize, const char* commandLine) noexcept;

// This library's instance handle (its module), known before LibMain has run too.
win::HINSTANCE libInstance() noexcept;
// "ZBX.INI", the configuration file that the connection manager reads.
const char* libConfigFileName() noexcept;

// Ordinal 16. 1 when a module named "ZB.EXE" is loaded, else 0.
ZB_EXPORT int16_t XLMCHKZB() noexcept;
// Ordinal 1. Nothing to release; 1.
ZB_EXPORT int16_t WEP(int16_t exitCode) noexcept;
