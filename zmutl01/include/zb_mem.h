// Memory pools of ZMUTL01, as other libraries call them. A pool is a sub-allocator over a chain of
// global blocks; its handle is the address of its first block and never changes. A null pool is
// allowed everywhere: each allocation then is a global block of its own. Every failure is a null
// result (or 0), never an exception; the pool stays usable.
//
// Allocations are aligned to 8 bytes (pointers, doubles and 64-bit integers may be stored in them).
#pragma once

#include "zmutl01/include/zb_base.h"


// A pool: the address of its first block; null is the null pool.
typedef MemBlock* MemPool;

// Ordinal 21. The argument is not used (callers pass 0). Null when no global memory is left.
ZB_EXPORT MemPool MEMINIT(uint16_t unused) ZB_NOEXCEPT;
// Ordinal 22. Contents undefined; null when out of memory or the size is beyond 16 MB.
ZB_EXPORT void* MEMALLOC(MemPool pool, uint32_t size) ZB_NOEXCEPT;
// Ordinal 23. As MEMALLOC, every byte zero.
ZB_EXPORT void* MEMALLOCZ(MemPool pool, uint32_t size) ZB_NOEXCEPT;
// Ordinal 24. A copy of the text with its terminator; null when out of memory or when the text
// with its terminator does not fit 16 bits (65535 bytes).
ZB_EXPORT char* MEMALLOCSTR(MemPool pool, const char* text) ZB_NOEXCEPT;
// Ordinal 25. A null pointer is ignored.
ZB_EXPORT void MEMFREE(MemPool pool, void* p) ZB_NOEXCEPT;
// Ordinal 26. The size asked for when allocating or last resizing. The pool is not used.
ZB_EXPORT uint32_t MEMSIZE(MemPool pool, const void* p) ZB_NOEXCEPT;
// Ordinal 27. 1 done (*variable may now hold another address; the first min(old, new) bytes
// survive); 0 failed or *variable was null (variable and allocation unchanged).
ZB_EXPORT int16_t MEMRESIZE(MemPool pool, void** variable, uint32_t size) ZB_NOEXCEPT;
// Ordinal 28. Frees every block of the pool; allocations of the null pool are not touched.
ZB_EXPORT void MEMTERM(MemPool pool) ZB_NOEXCEPT;

// DDE-shareable global blocks for client programs.
// Ordinal 30. Allocates and locks; *handle gets the handle (0 on failure). Null on failure.
ZB_EXPORT void* MEMSHAREALLOCPTR(uint16_t size, ZB_WIN(HGLOBAL)* handle) ZB_NOEXCEPT;
// Ordinal 29. Unlocks, reallocates, locks again (the new block, or the old one after a failure) and
// stores its address in *pointer. The new handle, or 0 on failure.
ZB_EXPORT ZB_WIN(HGLOBAL) MEMSHARERESIZEPTR(void** pointer, uint16_t size, ZB_WIN(HGLOBAL)* handle) ZB_NOEXCEPT;
// Ordinal 31. Unlocks and frees; 0 is ignored.
ZB_EXPORT void MEMSHAREFREELOCKED(ZB_WIN(HGLOBAL) handle) ZB_NOEXCEPT;

#ifdef __cplusplus
// MEMRESIZE for a typed pointer variable.
template <class T>
inline int16_t memResize(MemPool pool, T*& variable, uint32_t size) ZB_NOEXCEPT {
  void* p = variable;
  int16_t done = MEMRESIZE(pool, &p, size);
  variable = static_cast<T*>(p);
  return done;
}
#endif
