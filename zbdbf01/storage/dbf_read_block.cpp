// Blocks of records read at once (see dbf_read_block.h).
#include "zbdbf01/storage/dbf_read_block.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zbdbf01/storage/dbf_write_back.h"

namespace dbf {

namespace {

void unlink(DbfTable* table, DbfReadBlock* block) {
  // Walking the address of each link rather than the block lets the head of the list be removed
  // like a later one.
  for (DbfReadBlock** link = &table->readBlocks; *link != nullptr; link = &(*link)->next) {
    if (*link == block) {
      *link = block->next;
      return;
    }
  }
}

// The use's block, able to hold records records; null when there is no memory for one.
DbfReadBlock* blockFor(DbfTableUse* use, uint32_t records) {
  DbfTable* table = use->table;
  if (use->readBlock != nullptr && use->readBlock->capacity >= records) return use->readBlock;
  // The old block goes before the new one is requested, so a failed allocation leaves the use with
  // no block at all.
  releaseBlock(use);
  // Header and record bytes share one allocation, with bytes pointing just past the header, so one
  // MEMFREE gives back both.
  const size_t size = sizeof(DbfReadBlock) + size_t{records} * table->recordLength;
  auto* block = static_cast<DbfReadBlock*>(MEMALLOC(table->pool, static_cast<uint32_t>(size)));
  if (block == nullptr) return nullptr;
  *block = DbfReadBlock{table->readBlocks, 0, 0, records, 0, reinterpret_cast<uint8_t*>(block + 1)};
  table->readBlocks = block;
  use->readBlock = block;
  return block;
}

}  // namespace

const uint8_t* blockRecord(const DbfTableUse* use, uint32_t record, uint32_t* following) {
  const DbfReadBlock* block = use->readBlock;
  // The first test must precede the unsigned subtraction, which would wrap for an earlier record;
  // an empty block fails the last test.
  if (block == nullptr || record < block->first || record - block->first >= block->count) return nullptr;
  if (following != nullptr) *following = block->count - (record - block->first);
  return block->bytes + size_t{record - block->first} * use->table->recordLength;
}

bool readFromBlock(DbfTableUse* use, uint32_t record) {
  const uint8_t* bytes = blockRecord(use, record);
  if (bytes == nullptr) return false;
  std::memcpy(use->recordBuffer, bytes, use->table->recordLength);
  return true;
}

bool fillBlock(DbfTableUse* use, uint32_t record, uint32_t offset) {
  const DbfTable* table = use->table;
  const uint32_t length = table->recordLength;
  // The record must lie within 1 to recordCount, or the unsigned remainder wraps. With 100-byte
  // records, 655 are wanted, fewer near the end of the table; a record longer than 64 KB still
  // gets a block of one.
  const uint32_t wanted = std::min(std::max(kReadBlockBytes / length, 1u),
                                   table->recordCount - record + 1);
  DbfReadBlock* block = blockFor(use, wanted);
  if (block == nullptr) return false;
  // Emptied before the read, so a failed read cannot leave overwritten bytes passing as the old
  // records.
  block->count = 0;
  uint32_t done = 0;
  if (tryReadLongAt(table->dbfHandle, offset, {block->bytes, size_t{wanted} * length}, &done) != 0) {
    return false;
  }
  block->first = record;
  // A short read counts whole records only: 1000 bytes of 300-byte records give 3, and less than
  // one record makes the final lookup fail.
  block->count = done / length;
  block->filledAt = table->lockTakes;
  overlayHeldRecords(table, record, block->count, block->bytes);
  return readFromBlock(use, record);
}

bool readLockedFromBlock(DbfTableUse* use, uint32_t record, uint32_t takenAt) {
  // A block filled at take 5 serves locks numbered up to 5, but not lock 6.
  return use->readBlock != nullptr && takenAt <= use->readBlock->filledAt && readFromBlock(use, record);
}

uint32_t nextLockTake(DbfTable* table) {
  if (table->lockTakes == UINT32_MAX) {
    // Otherwise a block stamped with the highest number would seem newer than the lock numbered 1
    // next.
    forgetAllBlocks(table);
    table->lockTakes = 0;
  }
  return ++table->lockTakes;
}

void forgetBlock(DbfTableUse* use) {
  if (use->readBlock != nullptr) use->readBlock->count = 0;
}

void noteRecordBytes(DbfTable* table, uint32_t record, uint32_t at, std::span<const uint8_t> bytes) {
  const uint32_t length = table->recordLength;
  // Clipped to the record: 20 bytes at position 90 of a 100-byte record copy only 10.
  const size_t n = std::min<size_t>(bytes.size(), at < length ? length - at : 0);
  for (DbfReadBlock* b = table->readBlocks; b != nullptr; b = b->next) {
    if (record < b->first || record - b->first >= b->count) continue;
    std::memcpy(b->bytes + size_t{record - b->first} * length + at, bytes.data(), n);
  }
}

void forgetAllBlocks(DbfTable* table) {
  for (DbfReadBlock* b = table->readBlocks; b != nullptr; b = b->next) b->count = 0;
}

void releaseBlock(DbfTableUse* use) {
  if (use->readBlock == nullptr) return;
  unlink(use->table, use->readBlock);
  MEMFREE(use->table->pool, use->readBlock);
  use->readBlock = nullptr;
}

}  // namespace dbf
