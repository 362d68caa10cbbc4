// The page cache of temporary paged files and the exported operations on them. Each page lives in
// set (page mod 8); a set's two ways are replaced least recently used first, a changed way being
// written back before it takes another page. A TMPWRITE that fills a whole page never reads it.
#include <cstring>
#include <utility>

#include "zmutl01/foundation/tmp_file.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_messages.h"

namespace {

enum class Use {
  kRead,       // load when missing; a freshly loaded page is unchanged
  kWrite,      // load when missing; mark changed
  kWriteWhole  // the caller fills the whole page: no load; mark changed
};

constexpr uint32_t kNoPage = 0xFFFFFFFFu;  // above every page a TmpFile holds

constexpr uint8_t changedBit(uint32_t way) { return way == 0 ? kTmpWay0Changed : kTmpWay1Changed; }

uint8_t* wayPage(TmpFile* f, uint32_t set, uint32_t way) { return f->cache + (set * kTmpWays + way) * kTmpPageSize; }

void markUsed(TmpSetEntry& e, uint32_t way) {
  e.flags = static_cast<uint8_t>(way == 1 ? (e.flags | kTmpWay1UsedLast) : (e.flags & ~kTmpWay1UsedLast));
}

// The cache page holding pageNumber, loading it into the less recently used way when missing.
// A page that no disk file could ever hold is refused before anything changes.
uint16_t findPage(TmpFile* f, uint32_t pageNumber, Use use, uint8_t** page) {
  if (pageNumber > kTmpLastPage) return use == Use::kRead ? kUtlMsgIoError : kUtlMsgDiskFull;
  const uint32_t set = pageNumber % kTmpSets;
  TmpSetEntry& e = f->sets[set];
  uint32_t way = 0;
  if (e.page[0] == pageNumber) {
    way = 0;
  } else if (e.page[1] == pageNumber) {
    way = 1;
  } else {
    way = (e.flags & kTmpWay1UsedLast) ? 0 : 1;
    uint8_t* victim = wayPage(f, set, way);
    if (e.flags & changedBit(way)) {
      if (const uint16_t rc = tmpWritePage(f, victim, e.page[way]); rc != 0) return rc;
      e.flags = static_cast<uint8_t>(e.flags & ~changedBit(way));
    }
    if (use != Use::kWriteWhole) {
      if (const uint16_t rc = tmpReadPage(f, victim, pageNumber); rc != 0) {
        // A failed load may have overwritten part of the way: it holds no page any more (its
        // old page is on disk, written back above or never changed).
        e.page[way] = kNoPage;
        return rc;
      }
    }
    e.page[way] = pageNumber;
  }
  markUsed(e, way);
  if (use != Use::kRead) e.flags = static_cast<uint8_t>(e.flags | changedBit(way));
  *page = wayPage(f, set, way);
  return 0;
}

void clearTable(TmpFile* f) {
  for (uint32_t s = 0; s < kTmpSets; ++s) f->sets[s] = TmpSetEntry{0, {0, 0}};
}

// False when the range runs past the last page a TmpFile can hold (and so never wraps at 2^32).
bool fitsOffsets(uint32_t offset, uint16_t count) {
  return count == 0 || (uint64_t{offset} + count - 1) / kTmpPageSize <= kTmpLastPage;
}

// Runs copy(byte in the cache, n) over the bytes [offset, offset + count), one piece per page, up
// to the first page that fails. A write that fills a whole page never loads it. *reached gets the
// offset after the last piece copied. 0 or the failure.
template <class Copy>
uint16_t walkPages(TmpFile* f, uint32_t offset, uint16_t count, bool write, Copy copy, uint64_t* reached) {
  uint64_t at = offset;
  for (uint32_t left = count; left > 0;) {
    const uint32_t within = static_cast<uint32_t>(at % kTmpPageSize);
    const uint32_t n = left < kTmpPageSize - within ? left : kTmpPageSize - within;
    const Use use = !write ? Use::kRead : n == kTmpPageSize ? Use::kWriteWhole : Use::kWrite;
    uint8_t* page = nullptr;
    if (const uint16_t rc = findPage(f, static_cast<uint32_t>(at / kTmpPageSize), use, &page); rc != 0) {
      *reached = at;
      return rc;
    }
    copy(page + within, n);
    at += n;
    left -= n;
  }
  *reached = at;
  return 0;
}

void closeAndDelete(TmpFile* f, char*& name, dos::Handle& handle) {
  if (!name) return;
  utlCloseFile(handle);
  handle = 0;
  if (!tmpUnnamed(name)) {
    utlDeleteFile(name);
    tmpForgetName(name);
  }
  MEMFREE(f->pool, name);
  name = nullptr;
}

}  // namespace

uint32_t tmpReserve(TmpFile* f, uint32_t count) {
  const uint32_t before = f->endMark;
  const uint64_t end = uint64_t{before} + count;
  f->endMark = (count == kTmpOpenEnded || end > kTmpOpenEnded) ? kTmpOpenEnded : static_cast<uint32_t>(end);
  return before;
}

void tmpUnreserve(TmpFile* f, uint32_t start, uint32_t count) {
  if (uint64_t{start} + count == f->endMark) f->endMark = start;
}

uint16_t tmpPagePointer(TmpFile* f, uint32_t offset, uint8_t** pointer, uint16_t* count, uint16_t write) {
  uint8_t* page = nullptr;
  if (const uint16_t rc = findPage(f, offset / kTmpPageSize, write ? Use::kWrite : Use::kRead, &page); rc != 0) return rc;
  const uint32_t within = offset % kTmpPageSize;
  *pointer = page + within;
  *count = static_cast<uint16_t>(kTmpPageSize - within);
  return 0;
}

ZB_EXPORT uint16_t TMPOPEN(MemPool pool, TmpFile** file) noexcept {
  tmpSweepDeadOwners();
  TmpFile* f = static_cast<TmpFile*>(MEMALLOC(pool, sizeof(TmpFile)));
  if (!f) return kUtlMsgNotEnoughMemory;
  TmpSetEntry* sets = static_cast<TmpSetEntry*>(MEMALLOC(pool, sizeof(TmpSetEntry) * kTmpSets));
  if (!sets) {
    MEMFREE(pool, f);
    return kUtlMsgNotEnoughMemory;
  }
  f->pool = pool;
  f->endMark = 0;
  f->highestPageWritten = 0;
  f->cacheSize = kTmpCacheSize;
  f->firstFile = 0;
  f->firstName = nullptr;
  f->firstPages = 0;
  f->secondFile = 0;
  f->secondName = nullptr;
  f->sets = sets;
  clearTable(f);
  *file = f;
  return 0;
}

ZB_EXPORT uint16_t TMPCLOSE(TmpFile* f) noexcept {
  if (!f) return 0;
  closeAndDelete(f, f->firstName, f->firstFile);
  closeAndDelete(f, f->secondName, f->secondFile);
  MEMFREE(f->pool, f->sets);
  MEMFREE(f->pool, f);
  return 0;
}

ZB_EXPORT uint16_t TMPWRITE(TmpFile* f, uint32_t offset, const void* buffer, uint16_t count) noexcept {
  if (!fitsOffsets(offset, count)) return kUtlMsgDiskFull;
  const uint8_t* in = static_cast<const uint8_t*>(buffer);
  uint64_t reached = offset;
  const uint16_t rc = walkPages(f, offset, count, true, [&](uint8_t* at, uint32_t n) {
    std::memcpy(at, in, n);
    in += n;
  }, &reached);
  // The end mark covers what was copied, also when a later page failed; a write ending at 2^32
  // leaves it at the largest value.
  const uint32_t end = reached > kTmpOpenEnded ? kTmpOpenEnded : static_cast<uint32_t>(reached);
  if (end > f->endMark) f->endMark = end;
  return rc;
}

ZB_EXPORT uint16_t TMPREAD(TmpFile* f, uint32_t offset, void* buffer, uint16_t count) noexcept {
  if (!fitsOffsets(offset, count)) return kUtlMsgIoError;
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint64_t reached = offset;
  return walkPages(f, offset, count, false, [&](const uint8_t* at, uint32_t n) {
    std::memcpy(out, at, n);
    out += n;
  }, &reached);
}

ZB_EXPORT uint16_t TMPLOSEFOCUS(TmpFile* f) noexcept {
  uint16_t rc = 0;
  for (auto [name, handle] : {std::pair{f->firstName, &f->firstFile}, std::pair{f->secondName, &f->secondFile}}) {
    if (*handle == 0) continue;
    // A file without a name is reopened by one: it gets one first (a failure keeps it open).
    if (tmpUnnamed(name)) {
      rc = tmpGiveName(name, *handle);
      continue;
    }
    rc = utlCloseFile(*handle);
    *handle = 0;
  }
  return rc;
}

ZB_EXPORT uint16_t TMPTRUNCATE(TmpFile* f) noexcept {
  clearTable(f);
  f->endMark = 0;
  f->highestPageWritten = 0;
  return 0;
}
