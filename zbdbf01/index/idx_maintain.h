// Keeping a tag in step with its table: inserting and deleting keys, and the services both
// share (the tree headers, page allocation, path keys).
//
// Failures are not left to a warning: a change that cannot be made raises 1214 with the tag's
// name and the cause, after marking the tag read-only in this process, so that the statement that
// changed the table fails instead of leaving a tag silently wrong for other users. The page
// writes of one change are ordered (idx_writes.h) so that the file stays a valid tree whatever
// write fails.
#pragma once

#include <cstdint>
#include <span>

#include "zbdbf01/index/idx_file.h"

class IdxPageWrites;

// A key buffer large enough for any tag's stored key.
constexpr uint16_t kIdxKeyBufferSize = 256;

// Inserts or deletes the key of the use's current record in a tag. A read-only tag is left
// alone. Raises 1214 on failure.
void idxInsertKey(DbfTableUse* use, IdxFile* file, uint16_t tag);
void idxDeleteKey(DbfTableUse* use, IdxFile* file, uint16_t tag);

// The same for a key given in its stored form and a record number, on the controlling tag. Raise
// the cause of a failure as it is (idxInsertKey and idxDeleteKey turn it into 1214).
void idxInsertEntry(DbfTableUse* use, std::span<const uint8_t> key, uint32_t record);
void idxDeleteEntry(DbfTableUse* use, std::span<const uint8_t> key, uint32_t record);

// Copies a key into the nearest keyed entry above the top page of the stack (at tree level
// topLevel).
void idxSetPathKey(DbfTableUse* use, std::span<const uint8_t> key, uint16_t topLevel, IdxPageWrites& writes);
// MDX: stores link as the page link of the leftmost leaf under slot of the top page.
void idxFollowRight(DbfTableUse* use, uint32_t slot, uint32_t link, IdxPageWrites& writes);

// The keys a page holds when full: keys per page in a leaf, one less in an inner page, whose last
// child takes a whole entry's place (other programs read the slot after the last key as a whole
// entry, and take an MDX page with keys per page entries for a leaf).
inline uint32_t idxPageCapacity(const IdxTag& tag, bool inner) { return inner ? tag.maxKeys - 1u : tag.maxKeys; }

// Hands out the next free page of the file (raises 1506 when the file's page numbers are used
// up).
uint32_t idxAllocatePage(IdxFile* file);
// Writes the controlling tag's root and blocks taken and the file's next free page.
void idxWriteTreeHeaders(DbfTableUse* use);

// Runs work with the file and tag as the use's controlling index, the previous one restored
// afterwards (its page stack released).
template <class Work>
void idxWithControlling(DbfTableUse* use, IdxFile* file, uint16_t tag, Work&& work);

// After a change of the controlling tag has been written: cached pages that differ from what was
// written are dropped, and page buffers still on other uses' stacks stop counting as cache.
void idxPagesWritten(DbfTableUse* use, const IdxPageWrites& writes);

// Implementation of the template.
struct IdxControllingSwap {
  IdxControllingSwap(DbfTableUse* use, IdxFile* file, uint16_t tag);
  ~IdxControllingSwap();
  DbfTableUse* use;
  IdxFile* oldFile;
  uint16_t oldTag;
};

template <class Work>
void idxWithControlling(DbfTableUse* use, IdxFile* file, uint16_t tag, Work&& work) {
  IdxControllingSwap swap(use, file, tag);
  work();
}
