// Memory pools of ZMUTL01, as other libraries call them. A pool is a sub-allocator over a chain of
// global blocks; its handle is the address of its first block and never changes. A null pool is
// allowed everywhere: each allocation then is a global block of its own. Every failure is a null
// result (or 0), never an exception; the pool stays usable.
//
// Allocations are aligned to 8 bytes (pointers, doubles and 64-bit integers may be stored in them).
#pragma once

#include <cstdint>

#include "platform/kernel/types.h"

struct MemBlock;
// A pool: the address of its first block; null is the null pool.
using MemPool = MemBlock*;

// Ordinal 21. The argument is not used (callers pass 0). Null when no global memory is left.
ZB_EXPORT MemPool MEMINIT(uint16_t unused) noexcept;
// Ordinal 22. Contents undefined; null when out of memory or the size is beyond 16 MB.
ZB_EXPORT void* MEMALLOC(MemPool pool, uint32_t size) noexcept;
// Ordinal 23. As MEMALLOC, every byte zero.
ZB_EXPORT void* MEMALLOCZ(MemPool pool, uint32_t size) noexcept;
// Ordinal 24. A copy of the text with its terminator; null when out of memory or when the text
// with its terminator does not fit 16 bits (65535 bytes).
ZB_EXPORT char* MEMALLOCSTR(MemPool pool, const char* text) noexcept;
// Ordinal 25. A null pointer is ignored.
ZB_EXPORT void MEMFREE(MemPool pool, void* p) noexcept;
// Ordinal 26. The size asked for when allocating or last resizing. The pool is not used.
ZB_EXPORT uint32_t MEMSIZE(MemPool pool, const void* p) noexcept;
// Ordinal 27. 1 done (*variable may now hold another address; the first min(old, new) bytes
// survive); 0 failed or *variable was null (variable and allocation unchanged).
ZB_EXPORT int16_t MEMRESIZE(MemPool pool, void** variable, uint32_t size) noexcept;
// Ordinal 28. Frees every block of the pool; allocations of the null pool are not touched.
ZB_EXPORT void MEMTERM(MemPool pool) noexcept;

// DDE-shareable global blocks for client programs.
// Ordinal 30. Allocates and locks; *handle gets the handle (0 on failure). Null on failure.
ZB_EXPORT void* MEMSHAREALLOCPTR(uint16_t size, win::HGLOBAL* handle) noexcept;
// Ordinal 29. Unlocks, reallocates, locks again (the new block, or the old one after a failure) and
// stores its address in *pointer. The new handle, or 0 on failure.
ZB_EXPORT win::HGLOBAL MEMSHARERESIZEPTR(void** pointer, uint16_t size, win::HGLOBAL* handle) noexcept;
// Ordinal 31. Unlocks and frees; 0 is ignored.
ZB_EXPORT void MEMSHAREFREELOCKED(win::HGLOBAL handle) noexcept;

// MEMRESIZE for a typed pointer variable.
template <class T>
inline int16_t memResize(MemPool pool, T*& variable, uint32_t size) noexcept {
  void* p = variable;
  int16_t done = MEMRESIZE(pool, &p, size);
  variable = static_cast<T*>(p);
  return done;
}
