// Temporary paged files: random-access scratch files addressed by 32-bit byte offsets, with a 32 KB
// page cache (8 sets of 2 ways of 2048-byte pages, least recently used way replaced) in front of
// one or two temporary disk files. Nothing reaches the disk until the cache gives a page up, so a
// small TmpFile never creates a disk file. Pages 0 to 16383 live in the first file at page x 2048;
// once a spill file exists (the first file's drive filled up, or a page beyond 16383 was written)
// every page not below the first file's page count lives there at (page - that count) x 2048.
// Both files are deleted by TMPCLOSE.
//
// Page numbers are 32 bits, so no page ever wraps onto another. A DOS file offset addresses 2 GB,
// so a TmpFile holds pages 0 to kTmpLastPage (16384 pages in the first file, 2^20 in the spill
// file): writing beyond, or past the last 32-bit offset, is refused with 1506 (no disk space for
// it) and reading there with 30041, before anything changes. A page whose place in the spill
// file would still pass 2 GB (the first file stopped short of 16384 pages) fails its write-back
// with 1506.
#pragma once

#include "zmutl01/include/zb_base.h"

#if defined(__cplusplus) && defined(ZB_HAVE_PLATFORM)
#include "platform/dos/file.h"
#endif
#include "zmutl01/include/zb_mem.h"

#ifdef __cplusplus
constexpr uint32_t kTmpPageSize = 2048;
constexpr uint32_t kTmpSets = 8;
constexpr uint32_t kTmpWays = 2;
constexpr uint16_t kTmpCacheSize = kTmpPageSize * kTmpSets * kTmpWays;  // 32768
constexpr uint32_t kTmpFirstFilePages = 16384;  // pages 0 to 16383 may go to the first file
constexpr uint32_t kTmpLastPage = kTmpFirstFilePages + (0x80000000u / kTmpPageSize) - 1;
constexpr uint32_t kTmpOpenEnded = 0xFFFFFFFFu;  // tmpReserve count of an open-ended reservation
#else
/* C: the sizes as constant expressions, since the records below use them for array lengths. */
enum { kTmpPageSize = 2048, kTmpSets = 8, kTmpWays = 2, kTmpCacheSize = 32768,
       kTmpFirstFilePages = 16384 };
static const uint32_t kTmpLastPage = 16384u + 0x80000000u / 2048u - 1u;
static const uint32_t kTmpOpenEnded = 0xFFFFFFFFu;
#endif

// Set entry flags.
ZB_CONST uint8_t kTmpWay0Changed = 0x01;
ZB_CONST uint8_t kTmpWay1Changed = 0x02;
ZB_CONST uint8_t kTmpWay1UsedLast = 0x04;

struct TmpSetEntry {
  uint8_t flags;
  uint32_t page[kTmpWays];  // page held by each way; a fresh table holds page 0 in both
};

struct TmpFile {
  MemPool pool;                // where the file and its parts live
  uint32_t endMark;            // one past the highest byte written or reserved
  uint32_t highestPageWritten; // highest page ever written back; pages above it were never on disk
  uint16_t cacheSize;          // 32768
  ZB_DOS(Handle) firstFile;       // 0 while closed
  char* firstName;             // 80-byte buffer in the pool; null until the first file is made
  uint32_t firstPages;         // one more than the highest page stored in the first file
  ZB_DOS(Handle) secondFile;      // the spill file; 0 while closed
  char* secondName;            // null until the spill file is made
  TmpSetEntry* sets;           // kTmpSets entries in the pool
  uint8_t cache[kTmpCacheSize];  // set s: way 0, then way 1
};

// Ordinal 33. Makes a TmpFile in the pool (no disk file) and stores it in *file. 0 or 1503.
ZB_EXPORT uint16_t TMPOPEN(MemPool pool, TmpFile** file) ZB_NOEXCEPT;
// Ordinal 34. Closes and deletes both disk files, frees the names, the set table and the record.
// Null is ignored. 0.
ZB_EXPORT uint16_t TMPCLOSE(TmpFile* file) ZB_NOEXCEPT;
// Ordinal 35. Writes through the cache; raises the end mark to offset + count when higher.
ZB_EXPORT uint16_t TMPWRITE(TmpFile* file, uint32_t offset, const void* buffer, uint16_t count) ZB_NOEXCEPT;
// Ordinal 36. Reads through the cache; bytes never written are undefined.
ZB_EXPORT uint16_t TMPREAD(TmpFile* file, uint32_t offset, void* buffer, uint16_t count) ZB_NOEXCEPT;
// Ordinal 37. Closes both DOS handles; the files stay and are reopened by name when next needed.
// The result of the last close.
ZB_EXPORT uint16_t TMPLOSEFOCUS(TmpFile* file) ZB_NOEXCEPT;
// Ordinal 38. Empties the file: cached pages dropped (also unwritten ones), end mark and highest
// page written back 0; files, names, handles and the first file's page count stay. 0.
ZB_EXPORT uint16_t TMPTRUNCATE(TmpFile* file) ZB_NOEXCEPT;
