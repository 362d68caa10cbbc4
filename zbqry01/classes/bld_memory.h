// Memory of the query builder: every object and buffer it makes comes from the pool its caller
// handed to the builder, through bldAlloc, and goes back through bldFree. When the pool has no
// more memory the out-of-memory handler asks the user to retry or cancel; a refused retry makes
// bldAlloc answer null, and the run is marked failed so that the builder ends cleanly.
//
// The library may stay loaded between runs, so bldEnterRun resets every value of the library's
// data at each entry: the pool, the handlers, the run's failure mark.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zmutl01/include/zb_mem.h"

// The function bldAlloc calls when an allocation fails; its answer is a message box result. It
// returns IDRETRY to have the allocation tried again; any other answer gives up.
using BldNewHandler = int (*)();
// The allocator bldAlloc uses (MEMALLOC); tests put a failing one in its place.
using BldPoolAlloc = void* (*)(MemPool pool, uint32_t size) noexcept;

// Starts a builder run on the caller's pool: resets the library's data and stores the pool.
// False, with nothing stored, for a null pool: each free would leak a global block of its own.
bool bldEnterRun(MemPool pool);
// Resets the library's data to its state after loading (no pool, the standard handlers).
void bldResetLibraryState();

// A block of size bytes from the current pool; null when the handler gave up or none is set.
void* bldAlloc(uint32_t size) noexcept;
// Returns a block to the current pool; a null block is ignored.
void bldFree(void* p) noexcept;
// Grows or shrinks a block of the current pool (MEMRESIZE); false leaves it unchanged.
bool bldResize(void** block, uint32_t size) noexcept;
template <class T>
bool bldResize(T*& block, uint32_t size) noexcept {
  void* p = block;
  const bool done = bldResize(&p, size);
  block = static_cast<T*>(p);
  return done;
}

MemPool bldCurrentPool();
// True once an allocation of this run was given up: the builder fails with message 9006.
bool bldOutOfMemoryFailed();

// Shows message 9006 with Retry and Cancel; the box's answer.
int bldOutOfMemoryHandler();
BldNewHandler bldSetNewHandler(BldNewHandler handler);
BldPoolAlloc bldSetPoolAllocForTesting(BldPoolAlloc alloc);

// Where the shared utility routines raise an error inside this library: nothing happens, the
// routine goes on.
void bldRaiseErrorNoop(uint16_t id, const char* text);
void bldRaiseNoop(uint16_t id);

// Base of the library's objects: the allocation expression takes them from the pool and gives
// null when there is no memory (the constructor then does not run).
struct BldPoolObject {
  static void* operator new(size_t size) noexcept { return bldAlloc(static_cast<uint32_t>(size)); }
  static void operator delete(void* p) noexcept { bldFree(p); }
};
