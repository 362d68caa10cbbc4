// The disk side of temporary paged files: pages travel between a cache page and the first file or
// the spill file in units of 2048 bytes. Files are made lazily with temporary names and reopened
// by name after TMPLOSEFOCUS. The first file stops growing at page 16384 or when its drive is
// full; from then on the spill file (on another fixed drive when the first drive filled up) takes
// every page at or above the first file's page count.
#include <cstdint>

#include "zmutl01/foundation/tmp_file.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_messages.h"

namespace {

// The last page offset a DOS file position reaches (offsets are signed 32-bit, -1 is "here").
constexpr uint64_t kLastPageOffset = 0x7FFFFFFFu - kTmpPageSize + 1;

// Opens the file of a name slot: created without a name at the first need (its buffer keeps a
// temporary name, marked, see tmp_names.cpp), else reopened by name when its handle was closed.
uint16_t ensureOpen(MemPool pool, char*& name, dos::Handle& handle, uint16_t createFlags) {
  if (handle != 0) return 0;
  if (!name) {
    char* buffer = static_cast<char*>(MEMALLOCZ(pool, kTmpNameSize));
    if (!buffer) return kUtlMsgNotEnoughMemory;
    if (const uint16_t rc = utlOpenUnnamedFile(buffer, createFlags, &handle); rc != 0) {
      MEMFREE(pool, buffer);
      return rc;
    }
    tmpMarkUnnamed(buffer);
    name = buffer;
    return 0;
  }
  if (tmpUnnamed(name)) return kUtlMsgCannotOpenFile;  // its handle is never closed without a name
  const uint16_t rc = utlOpenFile(name, kUtlOpenReadWrite, &handle);
  if (rc != 0) handle = 0;
  return rc;
}

// The caller has checked that the page's place lies within a DOS file offset.
uint16_t writeSpill(TmpFile* f, const uint8_t* page, uint32_t pageNumber, bool otherDrive) {
  const uint64_t offset = uint64_t{pageNumber - f->firstPages} * kTmpPageSize;
  const uint16_t flags = otherDrive ? (kUtlOpenTempOtherDrive | kUtlOpenReadWrite) : (kUtlOpenTempName | kUtlOpenReadWrite);
  if (const uint16_t rc = ensureOpen(f->pool, f->secondName, f->secondFile, flags); rc != 0) return rc;
  return utlWriteAt(f->secondFile, static_cast<int32_t>(offset), page, kTmpPageSize);
}

}  // namespace

uint16_t tmpWritePage(TmpFile* f, const uint8_t* page, uint32_t pageNumber) {
  const bool toFirst = pageNumber < kTmpFirstFilePages && (!f->secondName || pageNumber < f->firstPages);
  if (!toFirst && uint64_t{pageNumber - f->firstPages} * kTmpPageSize > kLastPageOffset) return kUtlMsgDiskFull;
  if (pageNumber > f->highestPageWritten) f->highestPageWritten = pageNumber;
  if (!toFirst) return writeSpill(f, page, pageNumber, false);
  if (const uint16_t rc = ensureOpen(f->pool, f->firstName, f->firstFile, kUtlOpenTempName | kUtlOpenReadWrite); rc != 0) {
    return rc;
  }
  const uint16_t rc = utlWriteAt(f->firstFile, static_cast<int32_t>(pageNumber * kTmpPageSize), page, kTmpPageSize);
  if (rc == 0) {
    if (pageNumber >= f->firstPages) f->firstPages = pageNumber + 1;
    return 0;
  }
  // A page the first file already had must be written there; a new page that did not fit (the
  // drive is full) goes to the spill file on another fixed drive.
  const bool driveFull = rc == kUtlMsgDiskFull || rc == kUtlMsgIoError;
  if (pageNumber < f->firstPages || !driveFull) return rc;
  return writeSpill(f, page, pageNumber, !f->secondName);
}

uint16_t tmpReadPage(TmpFile* f, uint8_t* page, uint32_t pageNumber) {
  // Pages never written back have nothing on disk: the cache keeps what it held.
  if (pageNumber > f->highestPageWritten) return 0;
  const bool inFirst = pageNumber < f->firstPages;
  char*& name = inFirst ? f->firstName : f->secondName;
  dos::Handle& handle = inFirst ? f->firstFile : f->secondFile;
  const uint64_t offset = inFirst ? uint64_t{pageNumber} * kTmpPageSize : uint64_t{pageNumber - f->firstPages} * kTmpPageSize;
  if (!name || offset > kLastPageOffset) return 0;
  if (const uint16_t rc = ensureOpen(f->pool, name, handle, kUtlOpenReadWrite); rc != 0) return rc;
  uint16_t done = 0;
  return utlReadAt(handle, static_cast<int32_t>(offset), page, kTmpPageSize, &done);
}
