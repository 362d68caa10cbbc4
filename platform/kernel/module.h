// Modules: libraries loaded by their DOS file name, entries bound by name or ordinal, module file
// names. "C:\DIR\ZBDBF01.DLL" is the Linux file lib<name>.so (lower case) in the mapped folder;
// GetModuleFileName answers with the DOS form again (folder of the .so, upper-case NAME.DLL).
#pragma once

#include <span>

#include "platform/kernel/types.h"

namespace win {

// One exported entry of a library: its name, its ordinal and its address.
struct ExportEntry {
  const char* name;
  uint16_t ordinal;
  FARPROC proc;
};

// Loads a library by DOS path, RTLD_NOW | RTLD_LOCAL, absolute path only. Loading the same file
// again counts a reference (also through another name or link of the same file). Errors come back
// as values below 32: 2 file not found, 3 folder not found, 11 bad format (dlopen refused it). A
// name without folder is first a loaded module of that name, else a file in the DOS current folder.
HINSTANCE LoadLibrary(const char* dosPath);
void FreeLibrary(HINSTANCE module);
// By name (exact, then case-blind through the module's export table or the upper-case form) or by
// ordinal (MAKEINTRESOURCE). Null when missing.
FARPROC GetProcAddress(HINSTANCE module, const char* nameOrOrdinal);
// DOS form of the module's file name; returns the length copied (at most size - 1), 0 on error.
int GetModuleFileName(HINSTANCE module, char* buffer, int size);
// A loaded module by its base name ("ZMUTL01") or file name; null when not loaded.
HMODULE GetModuleHandle(const char* name);
// The module (program or shared library) whose code or data holds the address. Each library asks
// with an address of its own to learn its instance handle.
HINSTANCE ModuleOfAddress(const void* address);
// A library's table of exports, registered by the library itself at load.
void RegisterExports(HINSTANCE module, std::span<const ExportEntry> exports);
// Reference count of a loaded library; 0 when it is not loaded (for tests).
int ModuleUsageForTesting(HINSTANCE module);

}  // namespace win
