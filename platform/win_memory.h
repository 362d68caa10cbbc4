// Global memory blocks. A block is zero-filled when made, carries a lock count, and never changes
// its address while it lives: growing a block in place is what the memory pools rely on (a pool
// handle is the address of its first block).
#pragma once

#include "platform/win_types.h"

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

}  // namespace win
