// Global memory blocks. Each block owns a reservation of address space (mmap, no swap reserved):
// 64 KB for blocks made at up to 65487 bytes (a pool block's limit), 1 GiB or more for bigger
// ones. A block grows and shrinks inside its reservation and so never moves while it lives;
// growth past the reservation fails and leaves the block as it was. Fresh pages are zero; bytes
// given up by a shrink are zeroed again, so that every byte a later growth adds reads as zero.
// Handles are small numbers into one table; an ordered map of start addresses answers which block
// holds an interior pointer. Locking touches only the table: no system call per lock.
// For the memory checker, the bytes past a block's size up to the next 64 KB boundary (the whole
// reservation of a small block) are poisoned, and so is a freed block kept for reuse; bytes are
// unpoisoned before this file writes them and before their pages go back to the system.
#include "platform/kernel/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace win {
namespace {

constexpr size_t kSmallReservation = size_t{64} * 1024;
// Blocks made above this size get the large reservation: a pool block stays below it, and a
// pool's own block (always above it) must be able to grow past 64 KB.
constexpr DWORD kSmallLimit = 0xFFCF;
constexpr size_t kLargeReservation = size_t{1} << 30;  // 1 GiB
// Freed small reservations are kept for reuse when little of them was written: zeroing a few
// bytes is cheaper than a fresh mapping (null-pool allocations make one block each).
constexpr size_t kCacheMaxDirty = 16 * 1024;
constexpr size_t kCacheMaxEntries = 256;
// How far past its size a block's reservation is poisoned; more would cost shadow memory for
// nothing, since overruns that far are not small ones.
constexpr size_t kPoisonSpan = size_t{64} * 1024;

struct Block {
  uint8_t* base = nullptr;  // null: the slot is free
  size_t reserved = 0;
  DWORD size = 0;
  UINT flags = 0;
  uint32_t locks = 0;  // GlobalFlags reports at most 255 of them
  size_t poisoned = 0;  // end of the bytes ever poisoned, for the memory checker
};

struct Heap {
  std::vector<Block> slots;           // handle h lives in slots[h - 1]
  std::vector<HGLOBAL> freeHandles;
  std::map<uintptr_t, HGLOBAL> byAddress;
  std::vector<uint8_t*> cache;        // zeroed small reservations
  size_t live = 0;
  long failCountdown = -1;
};

Heap& heap() {
  static Heap h;
  return h;
}

size_t pageSize() {
  static const size_t size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

size_t roundUp(size_t n, size_t unit) { return (n + unit - 1) / unit * unit; }

// The failure seam: counts successful allocations down to 0, then refuses.
bool seamRefuses() {
  long& n = heap().failCountdown;
  if (n < 0) return false;
  if (n == 0) return true;
  --n;
  return false;
}

Block* find(HGLOBAL mem) {
  Heap& h = heap();
  if (mem == 0 || mem > h.slots.size()) return nullptr;
  Block& b = h.slots[mem - 1];
  return b.base ? &b : nullptr;
}

// Gives back the memory of bytes [from, to) of a block and leaves them reading as zero.
void clearRange(Block& b, size_t from, size_t to) {
  if (to <= from) return;
  size_t firstPage = roundUp(from, pageSize());
  size_t lastPage = to / pageSize() * pageSize();
  if (lastPage > firstPage) {
    std::memset(b.base + from, 0, firstPage - from);
    madvise(b.base + firstPage, lastPage - firstPage, MADV_DONTNEED);  // anonymous: zero again
    std::memset(b.base + lastPage, 0, to - lastPage);
  } else {
    std::memset(b.base + from, 0, to - from);
  }
}

// Poisons the bytes past the block's size: its tail, and up to `upTo` when that is further (the
// bytes a shrink gave up).
void poisonTail(Block& b, size_t upTo) {
  const size_t end = std::max(upTo, std::min(b.reserved, roundUp(size_t{b.size} + 1, kPoisonSpan)));
  if (end > b.size) PoisonMemory(b.base + b.size, end - b.size);
  b.poisoned = std::max(b.poisoned, end);
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, DWORD size) {
  Heap& h = heap();
  if (size == 0 && !(flags & GMEM_MOVEABLE)) return 0;
  if (h.freeHandles.empty() && h.slots.size() >= 0xFFFF) return 0;
  if (seamRefuses()) return 0;
  size_t reserve =
      size <= kSmallLimit ? kSmallReservation : std::max(kLargeReservation, roundUp(size, pageSize()));
  void* p = nullptr;
  if (reserve == kSmallReservation && !h.cache.empty()) {
    p = h.cache.back();
    h.cache.pop_back();
  } else {
    p = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
             -1, 0);
    if (p == MAP_FAILED) return 0;
  }
  HGLOBAL handle;
  if (!h.freeHandles.empty()) {
    handle = h.freeHandles.back();
    h.freeHandles.pop_back();
  } else {
    h.slots.emplace_back();
    handle = static_cast<HGLOBAL>(h.slots.size());
  }
  Block& b = h.slots[handle - 1];
  b = Block{static_cast<uint8_t*>(p), reserve, size, static_cast<UINT>(flags & GMEM_DDESHARE), 0, 0};
  // A cached reservation is wholly poisoned, a fresh mapping not at all.
  UnpoisonMemory(b.base, size);
  poisonTail(b, 0);
  h.byAddress.emplace(reinterpret_cast<uintptr_t>(p), handle);
  ++h.live;
  return handle;
}

HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD size, UINT flags) {
  Block* b = find(mem);
  if (!b) return 0;
  if (size > b->reserved) return 0;
  if (seamRefuses()) return 0;
  const DWORD old = b->size;
  if (size < old) {
    UnpoisonMemory(b->base + size, old - size);
    clearRange(*b, size, old);
  } else {
    UnpoisonMemory(b->base + old, size - old);
  }
  b->size = size;
  poisonTail(*b, old);
  if (flags & GMEM_DDESHARE) b->flags |= GMEM_DDESHARE;
  return mem;
}

void* GlobalLock(HGLOBAL mem) {
  Block* b = find(mem);
  if (!b) return nullptr;
  if (b->locks < UINT32_MAX) ++b->locks;
  return b->base;
}

BOOL GlobalUnlock(HGLOBAL mem) {
  Block* b = find(mem);
  if (!b) return FALSE;
  if (b->locks > 0) --b->locks;
  return b->locks > 0 ? TRUE : FALSE;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  Block* b = find(mem);
  if (!b) return mem;
  Heap& h = heap();
  h.byAddress.erase(reinterpret_cast<uintptr_t>(b->base));
  // Bytes past the size are zero already (a shrink clears what it gives up).
  bool keep = b->reserved == kSmallReservation && b->size <= kCacheMaxDirty &&
              h.cache.size() < kCacheMaxEntries;
  UnpoisonMemory(b->base, std::max<size_t>(b->size, b->poisoned));
  if (keep) {
    std::memset(b->base, 0, b->size);
    PoisonMemory(b->base, b->reserved);
    h.cache.push_back(b->base);
  } else {
    munmap(b->base, b->reserved);
  }
  *b = Block{};
  h.freeHandles.push_back(mem);
  --h.live;
  return 0;
}

DWORD GlobalSize(HGLOBAL mem) {
  Block* b = find(mem);
  return b ? b->size : 0;
}

HGLOBAL GlobalHandle(const void* p) {
  const Heap& h = heap();
  auto at = reinterpret_cast<uintptr_t>(p);
  auto it = h.byAddress.upper_bound(at);
  if (it == h.byAddress.begin()) return 0;
  --it;
  const Block& b = h.slots[it->second - 1];
  return at == it->first || at - it->first < b.size ? it->second : 0;
}

UINT GlobalFlags(HGLOBAL mem) {
  Block* b = find(mem);
  if (!b) return 0;
  return static_cast<UINT>(std::min<uint32_t>(b->locks, 0xFF) | (b->flags & GMEM_DDESHARE));
}

void SetGlobalFailureCountdownForTesting(long n) { heap().failCountdown = n < 0 ? -1 : n; }

size_t GlobalBlockCountForTesting() { return heap().live; }

}  // namespace win
