// Basic types of the Windows and MS-DOS services as this system uses them. Widths are those of the
// 16-bit originals (WORD 16, DWORD 32); handles that name pointers are pointer-sized.
#pragma once

#include <cstddef>
#include <cstdint>

// Marks a function exported under its exact upper-case name from one of the system's libraries.
#define ZB_EXPORT extern "C" __attribute__((visibility("default")))

namespace win {

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using BOOL = int16_t;
using UINT = uint16_t;
using WPARAM = uintptr_t;  // wide enough for a handle, as message parameters carry them
using LPARAM = intptr_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// A global memory handle is a 16-bit number, as callers store it in 16-bit variables.
using HGLOBAL = uint16_t;
// A task is named by a 16-bit number; 0 is no task.
using HTASK = uint16_t;

// A loaded module (library or program). A value below 32 is an error code, as LoadLibrary gives.
struct ModuleRec;
using HINSTANCE = ModuleRec*;
using HMODULE = ModuleRec*;

struct ResourceRec;
using HRSRC = ResourceRec*;

struct WindowRec;
using HWND = WindowRec*;

using FARPROC = void (*)();

inline bool IsValidInstance(HINSTANCE h) { return reinterpret_cast<uintptr_t>(h) >= 32; }
inline uint16_t InstanceError(HINSTANCE h) {
  return IsValidInstance(h) ? 0 : static_cast<uint16_t>(reinterpret_cast<uintptr_t>(h));
}
// Ordinals travel in the place of a name, as a pointer value below 0x10000.
inline const char* MAKEINTRESOURCE(uint16_t id) { return reinterpret_cast<const char*>(uintptr_t{id}); }
inline bool IS_INTRESOURCE(const char* p) { return reinterpret_cast<uintptr_t>(p) < 0x10000; }

}  // namespace win
