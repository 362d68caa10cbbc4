// Memory pools: small allocations carved out of a chain of locked global blocks.
//
// A block (MemBlock) is one global block: the header below, then the chunk area, tiled without gaps
// by chunks. Each chunk begins with a 32-bit header and the caller's bytes follow it directly:
//
//   bits 0-23   chunk size in bytes, header included
//   bits 24-31  0: free; else 0x80 + slack, slack = chunk size - size asked for (below 128)
//
// A free chunk holds, right behind its header, the pointers to the next and the previous free chunk
// of its block (a doubly linked free list per block).
//
// Native widths: the links are pointer-sized, so the smallest chunk is 4 + 2 x 8 = 20 bytes,
// rounded to 24. Chunk sizes are multiples of 8 and the chunk area starts 4 bytes before an 8-byte
// boundary, so every caller's address is 8-byte aligned. Sizes therefore round to 8 where the 16-bit
// layout rounded to 4 (need = size + 4 rounded up to 8, at least 24); the size asked for is still
// kept exactly in the header (slack), so MEMSIZE is exact.
//
// Invariants: a block never moves (growing keeps its address, so the pool handle and every pointer
// into it stay valid); every free chunk is on its block's free list and no allocated one is; an own
// block (one allocation too large for a pool block, or one of the null pool) holds exactly one chunk
// and never a free one.
#pragma once

#include <cstdint>

#include "platform/kernel/types.h"
#include "zmutl01/include/zb_mem.h"

struct MemChunk;  // a chunk header; only ever used through its address

struct MemBlock {
  uint16_t flags;        // kMemFlagLarge | kMemFlagNullPool
  win::HGLOBAL handle;   // the global block this header begins
  uint32_t total;        // size of the whole global block, header included
  MemChunk* freeHead;    // first free chunk, or null
  MemChunk* rover;       // where the next search begins, or null
  MemBlock* next;        // chain in order of creation
  MemBlock* prev;
};

constexpr uint16_t kMemFlagLarge = 0x0001;     // made for one allocation above kMemBlockLimit
constexpr uint16_t kMemFlagNullPool = 0x0002;  // holds one allocation of the null pool
constexpr uint16_t kMemFlagOwn = kMemFlagLarge | kMemFlagNullPool;

constexpr uint32_t kMemChunkHeader = 4;
constexpr uint32_t kMemGranule = 8;
constexpr uint32_t kMemMinChunk = 24;          // header and two links, rounded to the granule
// The chunk area begins here, 4 bytes before an 8-byte boundary.
constexpr uint32_t kMemBlockHeader = 44;
static_assert(sizeof(MemBlock) <= kMemBlockHeader);
static_assert((kMemBlockHeader + kMemChunkHeader) % kMemGranule == 0);

constexpr uint32_t kMemBlockLimit = 65487;     // a pool block grows only while below this
constexpr uint32_t kMemGrowStep = 2048;
constexpr uint32_t kMemFirstUsable = 472;      // usable bytes of a first or fresh block
constexpr uint32_t kMemMaxChunk = 0xFFFFF8;    // the largest chunk size the 24 bits hold
constexpr uint32_t kMemMaxRequest = kMemMaxChunk - kMemChunkHeader;

// Chunk size for a request of n bytes (0 when n is beyond kMemMaxRequest).
uint32_t memNeed(uint32_t n);
// A new block with `usable` bytes of chunk area in one free chunk (at least kMemFirstUsable when
// asked), unlinked; null when global memory fails.
MemBlock* memNewBlock(uint32_t usable, bool atLeastFirst);
// Grows a block in place by at least `need` bytes: one new free chunk at the old end, put first
// on the free list and made the rover. False (block unchanged) when global memory fails.
bool memGrowBlock(MemBlock* block, uint32_t need);
// Grows an own block by exactly `extra` bytes, added to its one chunk.
bool memGrowOwnBlock(MemBlock* block, uint32_t extra);

// Full consistency walk of a pool (tiling, headers, free lists, chain links) for tests; returns
// an empty text when sound, else what is wrong.
const char* memCheckPoolForTesting(MemPool pool);
// Number of blocks in the pool's chain, for tests.
int memBlockCountForTesting(MemPool pool);
