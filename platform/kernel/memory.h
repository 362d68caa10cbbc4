// Global memory blocks. A block is zero-filled when made, carries a lock count, and never changes
// its address while it lives: growing a block in place is what the memory pools rely on (a pool
// handle is the address of its first block).
//
// In an AddressSanitizer build the bytes that no block owns are poisoned: those past a block's
// size (up to the next 64 KB boundary) and every byte of a freed block. A user that carves blocks
// into pieces of its own (the memory pools) poisons and unpoisons the pieces through the helpers
// at the end, so that an overrun inside a block is reported as well.
#pragma once

#include <cstddef>

// gcc announces AddressSanitizer with __SANITIZE_ADDRESS__, clang only through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define ZB_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZB_ASAN 1
#endif
#endif

#if defined(ZB_ASAN)
#include <sanitizer/asan_interface.h>
#endif

#include "platform/kernel/types.h"

namespace win {

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// 0 when no memory is left (or the size is 0 and flags do not allow it).
HGLOBAL GlobalAlloc(UINT flags, DWORD size);
// Grows or shrinks in place; 0 on failure, the block then unchanged. Added bytes are zero.
HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD size, UINT flags);
// Address of the block, lock count + 1; null for a bad handle.
void* GlobalLock(HGLOBAL mem);
// Lock count - 1; result non-zero while the block stays locked.
BOOL GlobalUnlock(HGLOBAL mem);
// 0 on success, else the handle.
HGLOBAL GlobalFree(HGLOBAL mem);
// Size asked for at the last allocation or reallocation; 0 for a bad handle.
DWORD GlobalSize(HGLOBAL mem);
// The block that holds an address (the start or any byte inside); 0 when none does.
HGLOBAL GlobalHandle(const void* p);
// Lock count in the low byte, as Windows reports it; the flags GMEM_DDESHARE in the high byte.
UINT GlobalFlags(HGLOBAL mem);

// Test seam: after n more successful allocations or reallocations, fail every one until reset
// with -1. Lets tests reach the out-of-memory paths.
void SetGlobalFailureCountdownForTesting(long n);
// Number of live global blocks, for leak checks in tests.
size_t GlobalBlockCountForTesting();

// ---- memory checking (no-ops unless the build has AddressSanitizer) ----

#if defined(ZB_ASAN)
constexpr bool kMemoryChecked = true;
// Bytes [p, p + n) read as not owned: any access is reported. Where a poisoned range begins inside
// an 8-byte granule whose bytes after it are owned, the checker cannot mark it; pieces are laid
// out so that this never matters (see the memory pools).
inline void PoisonMemory(const void* p, size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
inline void UnpoisonMemory(const void* p, size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
// The first poisoned byte of [p, p + n), or null.
inline const void* FirstPoisonedByte(const void* p, size_t n) {
  return __asan_region_is_poisoned(const_cast<void*>(p), n);
}
#else
constexpr bool kMemoryChecked = false;
inline void PoisonMemory(const void*, size_t) {}
inline void UnpoisonMemory(const void*, size_t) {}
inline const void* FirstPoisonedByte(const void*, size_t) { return nullptr; }
#endif

}  // namespace win
