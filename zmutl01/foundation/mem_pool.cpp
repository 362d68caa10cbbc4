// Memory pools (layout and invariants in mem_pool.h). Allocation searches a block's free list from
// its rover, merging a free chunk with the free chunk behind it only during that search, so that
// freeing stays constant-time apart from finding the block. Blocks grow in place in 2048-byte steps
// until just below 65487 bytes; larger requests and every null-pool request get an own block.
//
// For the memory checker every byte of the chunk area that no live allocation owns is poisoned:
// chunk headers, free chunks and the slack behind each allocation. Only the block header stays
// open. The chunk headers and free links are therefore read and written by the few accessors
// below, which the checker does not watch. Each chunk header sits in the second half of an 8-byte
// granule whose first half ends the chunk before it, so the poisoned bytes of a granule always
// follow its owned ones, which is what the checker can mark.
#include "zmutl01/foundation/mem_pool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/kernel/memory.h"

namespace {

// The largest total a pool block grows to by steps: the last size below the limit that keeps the
// chunk area tiled in granules.
constexpr uint32_t kGrowCap =
    kMemBlockHeader + (kMemBlockLimit - kMemBlockHeader) / kMemGranule * kMemGranule;

constexpr uint32_t kSizeMask = 0x00FFFFFF;
constexpr uint32_t kTaken = 0x80;

uint8_t* bytesOf(MemChunk* c) { return reinterpret_cast<uint8_t*>(c); }
uint8_t* bytesOf(MemBlock* b) { return reinterpret_cast<uint8_t*>(b); }
MemChunk* chunkAt(uint8_t* p) { return reinterpret_cast<MemChunk*>(p); }

// Pool bookkeeping inside poisoned bytes: headers (4-byte aligned) and free links (8-byte aligned).
#define ZB_POOL_BOOKKEEPING __attribute__((no_sanitize_address))

ZB_POOL_BOOKKEEPING uint32_t header(MemChunk* c) { return *reinterpret_cast<const uint32_t*>(c); }
ZB_POOL_BOOKKEEPING void setHeader(MemChunk* c, uint32_t h) { *reinterpret_cast<uint32_t*>(c) = h; }
uint32_t sizeOf(MemChunk* c) { return header(c) & kSizeMask; }
bool isFree(MemChunk* c) { return (header(c) >> 24) == 0; }
uint32_t slackOf(MemChunk* c) { return (header(c) >> 24) & 0x7F; }
void setFree(MemChunk* c, uint32_t size) { setHeader(c, size); }
void setTaken(MemChunk* c, uint32_t size, uint32_t asked) {
  setHeader(c, size | ((kTaken + (size - asked)) << 24));
}

// The links of a free chunk, right behind its header.
ZB_POOL_BOOKKEEPING MemChunk** linksOf(MemChunk* c) {
  return reinterpret_cast<MemChunk**>(bytesOf(c) + kMemChunkHeader);
}
ZB_POOL_BOOKKEEPING MemChunk* nextFree(MemChunk* c) { return linksOf(c)[0]; }
ZB_POOL_BOOKKEEPING MemChunk* prevFree(MemChunk* c) { return linksOf(c)[1]; }
ZB_POOL_BOOKKEEPING void setNextFree(MemChunk* c, MemChunk* p) { linksOf(c)[0] = p; }
ZB_POOL_BOOKKEEPING void setPrevFree(MemChunk* c, MemChunk* p) { linksOf(c)[1] = p; }

MemChunk* firstChunk(MemBlock* b) { return chunkAt(bytesOf(b) + kMemBlockHeader); }
uint8_t* blockEnd(MemBlock* b) { return bytesOf(b) + b->total; }
MemChunk* following(MemChunk* c) { return chunkAt(bytesOf(c) + sizeOf(c)); }
bool isLast(MemBlock* b, MemChunk* c) { return bytesOf(c) + sizeOf(c) == blockEnd(b); }
MemChunk* chunkOfUser(const void* p) {
  return chunkAt(const_cast<uint8_t*>(static_cast<const uint8_t*>(p)) - kMemChunkHeader);
}
void* userOf(MemChunk* c) { return bytesOf(c) + kMemChunkHeader; }

// For the memory checker: of the chunk at c, taken or free, and the `span` bytes it held before
// (a split tail or an absorbed neighbour included), only the allocation's own bytes stay open.
void shadowChunk(MemChunk* c, uint32_t span) {
  if constexpr (!win::kMemoryChecked) return;
  uint8_t* user = bytesOf(c) + kMemChunkHeader;
  win::PoisonMemory(user, span - kMemChunkHeader);
  if (!isFree(c)) win::UnpoisonMemory(user, sizeOf(c) - slackOf(c));
}

void pushFree(MemBlock* b, MemChunk* c) {
  setNextFree(c, b->freeHead);
  setPrevFree(c, nullptr);
  if (b->freeHead) setPrevFree(b->freeHead, c);
  b->freeHead = c;
}

void unlinkFree(MemBlock* b, MemChunk* c) {
  MemChunk* next = nextFree(c);
  MemChunk* prev = prevFree(c);
  if (prev) {
    setNextFree(prev, next);
  } else {
    b->freeHead = next;
  }
  if (next) setPrevFree(next, prev);
}

// `fresh` takes the place of `old` in the free list (same neighbours).
void replaceFree(MemBlock* b, MemChunk* old, MemChunk* fresh) {
  MemChunk* next = nextFree(old);
  MemChunk* prev = prevFree(old);
  setNextFree(fresh, next);
  setPrevFree(fresh, prev);
  if (prev) {
    setNextFree(prev, fresh);
  } else {
    b->freeHead = fresh;
  }
  if (next) setPrevFree(next, fresh);
}

void freeBlock(MemBlock* b) {
  win::HGLOBAL h = b->handle;
  win::GlobalUnlock(h);
  win::GlobalFree(h);
}

void appendBlock(MemPool pool, MemBlock* b) {
  MemBlock* last = pool;
  while (last->next) last = last->next;
  last->next = b;
  b->prev = last;
}

// Reallocates a block's global memory in place; false (block relocked unchanged) on failure.
bool reallocBlock(MemBlock* b, uint32_t total) {
  win::HGLOBAL h = b->handle;
  win::GlobalUnlock(h);
  win::HGLOBAL grown = win::GlobalReAlloc(h, total, win::GMEM_MOVEABLE);
  if (grown) h = grown;
  void* p = win::GlobalLock(h);
  if (p != b) {
    // The global memory service keeps blocks in place; everything pointing into the pool would
    // dangle otherwise.
    std::fputs("memory pool: a global block moved\n", stderr);
    std::abort();
  }
  if (!grown) return false;
  b->handle = h;
  b->total = total;
  return true;
}

// Search of one block for a free chunk of at least `need` bytes, merging free neighbours on the
// way. Null when the block offers nothing.
MemChunk* searchBlock(MemBlock* b, uint32_t need) {
  if (!b->rover) return nullptr;
  MemChunk* start = b->rover;
  MemChunk* current = start;
  for (;;) {
    if (sizeOf(current) >= need) return current;
    if (!isLast(b, current)) {
      MemChunk* behind = following(current);
      if (isFree(behind)) {
        MemChunk* successor = nextFree(behind);
        unlinkFree(b, behind);
        setFree(current, sizeOf(current) + sizeOf(behind));
        if (behind == start) start = successor ? successor : b->freeHead;
        if (behind == b->rover) b->rover = b->freeHead;
        continue;
      }
    }
    MemChunk* successor = nextFree(current);
    current = successor ? successor : b->freeHead;
    if (current == start) return sizeOf(current) >= need ? current : nullptr;
  }
}

// Takes a free chunk for a request of `asked` bytes whose need is `need`.
void* takeChunk(MemBlock* b, MemChunk* c, uint32_t need, uint32_t asked) {
  uint32_t size = sizeOf(c);
  if (size - need > kMemMinChunk) {
    MemChunk* rest = chunkAt(bytesOf(c) + need);
    setFree(rest, size - need);
    replaceFree(b, c, rest);
    b->rover = rest;
    size = need;
  } else {
    b->rover = nextFree(c);
    unlinkFree(b, c);
  }
  setTaken(c, size, asked);
  shadowChunk(c, size);
  return userOf(c);
}

// The block that holds an allocation, or null when the pool does not hold it.
MemBlock* findBlock(MemPool pool, const void* p) {
  win::HGLOBAL h = win::GlobalHandle(p);
  if (h == 0) return nullptr;
  const uint8_t* user = static_cast<const uint8_t*>(p);
  if (!pool) {
    auto* b = reinterpret_cast<MemBlock*>(const_cast<uint8_t*>(user) - kMemChunkHeader -
                                          kMemBlockHeader);
    if (win::GlobalHandle(b) != h || b->handle != h || !(b->flags & kMemFlagNullPool)) {
      return nullptr;
    }
    return b;
  }
  for (MemBlock* b = pool; b; b = b->next) {
    if (b->handle != h) continue;
    // The caller's bytes lie behind some chunk header inside the chunk area.
    if (user < bytesOf(b) + kMemBlockHeader + kMemChunkHeader || user >= blockEnd(b)) {
      return nullptr;
    }
    return b;
  }
  return nullptr;
}

// Resizing the one allocation of an own block in place. The block is grown or shrunk to fit
// exactly: an own block never holds a free chunk, which MEMALLOC could hand out and whose freeing
// would free the whole block. False when global memory refuses.
bool resizeOwnInPlace(MemBlock* b, MemChunk* c, uint32_t need, uint32_t asked) {
  uint32_t size = sizeOf(c);
  if (need > size) {
    if (!memGrowOwnBlock(b, need - size)) return false;
    size = need;
  } else if (size - need > kMemMinChunk) {
    if (!reallocBlock(b, b->total - (size - need))) return false;
    size = need;
  }
  setTaken(c, size, asked);
  shadowChunk(c, size);
  return true;
}

// Moves an allocation to a new one of `size` bytes; 0 with everything unchanged on failure.
int16_t moveAllocation(MemPool pool, void** variable, uint32_t size) {
  void* p = *variable;
  uint32_t old = MEMSIZE(pool, p);
  void* moved = MEMALLOC(pool, size);
  if (!moved) return 0;
  std::memcpy(moved, p, std::min(old, size));
  MEMFREE(pool, p);
  *variable = moved;
  return 1;
}

}  // namespace

uint32_t memNeed(uint32_t n) {
  if (n > kMemMaxRequest) return 0;
  uint32_t need = (n + kMemChunkHeader + kMemGranule - 1) / kMemGranule * kMemGranule;
  return std::max(need, kMemMinChunk);
}

MemBlock* memNewBlock(uint32_t usable, bool atLeastFirst) {
  if (atLeastFirst) usable = std::max(usable, kMemFirstUsable);
  uint32_t total = kMemBlockHeader + usable;
  win::HGLOBAL h = win::GlobalAlloc(win::GMEM_MOVEABLE, total);
  if (h == 0) return nullptr;
  void* p = win::GlobalLock(h);
  if (!p) {
    win::GlobalFree(h);
    return nullptr;
  }
  auto* b = new (p) MemBlock{0, h, total, nullptr, nullptr, nullptr, nullptr};
  MemChunk* c = firstChunk(b);
  setFree(c, usable);
  setNextFree(c, nullptr);
  setPrevFree(c, nullptr);
  b->freeHead = c;
  b->rover = c;
  win::PoisonMemory(bytesOf(b) + sizeof(MemBlock), total - sizeof(MemBlock));
  return b;
}

bool memGrowBlock(MemBlock* b, uint32_t need) {
  uint32_t oldTotal = b->total;
  uint32_t total;
  if (need < kMemGrowStep) {
    total = std::min(oldTotal + kMemGrowStep, kGrowCap);
  } else {
    total = oldTotal + (need + kMemGranule - 1) / kMemGranule * kMemGranule;
  }
  if (total < oldTotal + need || total - oldTotal > kMemMaxChunk) return false;
  // Growing opens the whole granule in which the block ended; its poisoned bytes, and the added
  // free chunk, are poisoned again below.
  const void* tail = win::FirstPoisonedByte(blockEnd(b) - kMemChunkHeader, kMemChunkHeader);
  if (!reallocBlock(b, total)) return false;
  MemChunk* added = chunkAt(bytesOf(b) + oldTotal);
  setFree(added, total - oldTotal);
  pushFree(b, added);
  b->rover = added;
  const uint8_t* from = tail != nullptr ? static_cast<const uint8_t*>(tail) : bytesOf(added);
  win::PoisonMemory(from, static_cast<size_t>(blockEnd(b) - from));
  return true;
}

bool memGrowOwnBlock(MemBlock* b, uint32_t extra) {
  MemChunk* c = firstChunk(b);
  uint32_t size = sizeOf(c);
  if (size + extra > kMemMaxChunk) return false;
  if (!reallocBlock(b, b->total + extra)) return false;
  // The caller sets the slack; only the size changes here.
  setHeader(c, (header(c) & ~kSizeMask) | (size + extra));
  return true;
}

ZB_EXPORT MemPool MEMINIT(uint16_t /*unused*/) noexcept {
  return memNewBlock(kMemFirstUsable, true);
}

ZB_EXPORT void* MEMALLOC(MemPool pool, uint32_t size) noexcept {
  uint32_t need = memNeed(size);
  if (need == 0) return nullptr;
  if (!pool || need > kMemBlockLimit) {
    MemBlock* b = memNewBlock(need, false);
    if (!b) return nullptr;
    if (need > kMemBlockLimit) b->flags |= kMemFlagLarge;
    if (pool) {
      appendBlock(pool, b);
    } else {
      b->flags |= kMemFlagNullPool;
    }
    return takeChunk(b, searchBlock(b, need), need, size);
  }
  MemBlock* b = pool;
  for (;;) {
    if (!(b->flags & kMemFlagOwn)) {
      if (MemChunk* c = searchBlock(b, need)) return takeChunk(b, c, need, size);
      if (b->total + need < kMemBlockLimit) {
        // A failed growth ends the allocation; no other block is tried.
        if (!memGrowBlock(b, need)) return nullptr;
        MemChunk* c = searchBlock(b, need);
        return c ? takeChunk(b, c, need, size) : nullptr;
      }
    }
    if (!b->next) break;
    b = b->next;
  }
  MemBlock* fresh = memNewBlock(need, true);
  if (!fresh) return nullptr;
  appendBlock(pool, fresh);
  return takeChunk(fresh, searchBlock(fresh, need), need, size);
}

ZB_EXPORT void* MEMALLOCZ(MemPool pool, uint32_t size) noexcept {
  void* p = MEMALLOC(pool, size);
  if (p) std::memset(p, 0, size);
  return p;
}

ZB_EXPORT char* MEMALLOCSTR(MemPool pool, const char* text) noexcept {
  if (!text) return nullptr;
  size_t length = std::strlen(text) + 1;
  // The copy's length is a 16-bit count.
  if (length > 0xFFFF) return nullptr;
  auto* copy = static_cast<char*>(MEMALLOC(pool, static_cast<uint32_t>(length)));
  if (copy) std::memcpy(copy, text, length);
  return copy;
}

ZB_EXPORT void MEMFREE(MemPool pool, void* p) noexcept {
  if (!p) return;
  MemBlock* b = findBlock(pool, p);
  if (!b) return;  // not an allocation of this pool: leave the pool intact
  if (b->flags & kMemFlagOwn) {
    if (b->prev) b->prev->next = b->next;
    if (b->next) b->next->prev = b->prev;
    freeBlock(b);
    return;
  }
  MemChunk* c = chunkOfUser(p);
  if (isFree(c)) return;  // freed twice
  setFree(c, sizeOf(c));
  shadowChunk(c, sizeOf(c));
  pushFree(b, c);
  b->rover = c;
}

ZB_EXPORT uint32_t MEMSIZE(MemPool /*pool*/, const void* p) noexcept {
  if (!p) return 0;
  MemChunk* c = chunkOfUser(p);
  return sizeOf(c) - slackOf(c);
}

ZB_EXPORT int16_t MEMRESIZE(MemPool pool, void** variable, uint32_t size) noexcept {
  if (!variable || !*variable) return 0;
  void* p = *variable;
  MemBlock* b = findBlock(pool, p);
  if (!b) return 0;
  uint32_t need = memNeed(size);
  if (need == 0) return 0;
  MemChunk* c = chunkOfUser(p);
  if (b->flags & kMemFlagOwn) {
    if (resizeOwnInPlace(b, c, need, size)) return 1;
    // A block that cannot grow where it is (its address range is used up) moves instead.
    return need > sizeOf(c) ? moveAllocation(pool, variable, size) : 0;
  }

  uint32_t s = sizeOf(c);
  if (need > s) {
    uint32_t offset = static_cast<uint32_t>(bytesOf(c) - bytesOf(b));
    if (isLast(b, c) && offset + need < kMemBlockLimit) {
      if (!memGrowBlock(b, need - s)) return 0;
    }
    MemChunk* behind = isLast(b, c) ? nullptr : following(c);
    if (behind && isFree(behind) && s + sizeOf(behind) >= need) {
      unlinkFree(b, behind);
      if (behind == b->rover) b->rover = b->freeHead;
      s += sizeOf(behind);
      setFree(c, s);  // slack is set below
    } else {
      return moveAllocation(pool, variable, size);
    }
  }
  const uint32_t span = s;
  if (s - need > kMemMinChunk) {
    MemChunk* tail = chunkAt(bytesOf(c) + need);
    setFree(tail, s - need);
    pushFree(b, tail);
    b->rover = tail;
    s = need;
  }
  setTaken(c, s, size);
  shadowChunk(c, span);
  return 1;
}

ZB_EXPORT void MEMTERM(MemPool pool) noexcept {
  MemBlock* b = pool;
  while (b) {
    MemBlock* next = b->next;
    freeBlock(b);
    b = next;
  }
}

int memBlockCountForTesting(MemPool pool) {
  int n = 0;
  for (MemBlock* b = pool; b; b = b->next) ++n;
  return n;
}

namespace {

struct ChunkCount {
  int chunks = 0;
  int freeChunks = 0;
};

// The chunks of a block tile its chunk area, each with a sound header.
const char* checkTiling(MemBlock* b, ChunkCount& count) {
  uint8_t* p = bytesOf(firstChunk(b));
  while (p < blockEnd(b)) {
    MemChunk* c = chunkAt(p);
    uint32_t size = sizeOf(c);
    if (size < kMemMinChunk || size % kMemGranule != 0) return "bad chunk size";
    if (p + size > blockEnd(b)) return "chunk runs past its block";
    uint32_t high = header(c) >> 24;
    if (high == 0) {
      ++count.freeChunks;
    } else if (!(high & kTaken) || (high & 0x7F) > size) {
      return "bad chunk status";
    }
    ++count.chunks;
    p += size;
  }
  return p == blockEnd(b) ? "" : "chunks do not tile the block";
}

// The free list holds exactly the free chunks of its block, with sound back links and the rover.
const char* checkFreeList(MemBlock* b, const ChunkCount& count) {
  int listed = 0;
  bool roverListed = b->rover == nullptr;
  MemChunk* prev = nullptr;
  for (MemChunk* c = b->freeHead; c; c = nextFree(c)) {
    if (bytesOf(c) < bytesOf(firstChunk(b)) || bytesOf(c) >= blockEnd(b)) {
      return "free list leaves its block";
    }
    if (!isFree(c)) return "allocated chunk on the free list";
    if (prevFree(c) != prev) return "free list back link wrong";
    if (c == b->rover) roverListed = true;
    prev = c;
    if (++listed > count.chunks) return "free list loops";
  }
  if (listed != count.freeChunks) return "free chunk missing from the free list";
  if (!roverListed) return "rover not on the free list";
  return "";
}

}  // namespace

const char* memCheckPoolForTesting(MemPool pool) {
  for (MemBlock* b = pool; b; b = b->next) {
    if (b->next && b->next->prev != b) return "chain links disagree";
    if (b->flags & kMemFlagNullPool) return "null-pool block in a chain";
    if (win::GlobalHandle(b) != b->handle) return "block handle wrong";
    if (win::GlobalSize(b->handle) < b->total) return "global block smaller than total";
    ChunkCount count;
    if (const char* fault = checkTiling(b, count); *fault) return fault;
    if (const char* fault = checkFreeList(b, count); *fault) return fault;
    if ((b->flags & kMemFlagOwn) && (count.chunks != 1 || count.freeChunks != 0)) {
      return "own block holds more than its allocation";
    }
  }
  return "";
}
