// Blocks of records read at once for a scan. A use that reads records one after another gets a
// block of its own (64 KB of whole records, in the table's pool) and is served from it, so a scan
// costs one read of the file per block instead of one per record.
//
// Sharing stays correct:
// - a record the table holds a lock on is read as the file holds it since the lock was taken (a
//   record read to be changed or compared after its lock is taken sees what other programs wrote
//   before the lock): from a block read after the lock, else from the file, whose fresh bytes go
//   into the blocks that hold it;
// - every write of this table (any use) goes into the blocks that hold the record;
// - a read that is neither served by the use's block nor the next record empties the block, so a
//   new pass over the table reads the file again;
// - PACK, which moves the records, empties every block of the table.
#pragma once

#include <cstdint>
#include <span>

struct DbfTable;
struct DbfTableUse;

struct DbfReadBlock {
  DbfReadBlock* next;    // the table's blocks
  uint32_t first;        // the record held first
  uint32_t count;        // records held; 0: empty
  uint32_t capacity;     // records it can hold
  uint32_t filledAt;     // the table's lockTakes when it was read: locks taken until then are older
  uint8_t* bytes;        // capacity records as the file holds them
};

namespace dbf {

// The bytes of a record a block should serve from, read at least this far.
constexpr uint32_t kReadBlockBytes = 64 * 1024;

// Copies the record into the use's buffer when its block holds it.
bool readFromBlock(DbfTableUse* use, uint32_t record);
// The same for a record whose lock was taken at takenAt (its entry's): only from a block read
// after that.
bool readLockedFromBlock(DbfTableUse* use, uint32_t record, uint32_t takenAt);
// Counts a record lock region taken and answers its number. Past the counter's reach every block
// is emptied and the count starts again: no block read before then serves a record locked after.
uint32_t nextLockTake(DbfTable* table);
// The record's bytes in the use's block, or null when the block does not hold it; `following`
// receives how many records the block holds from it on (itself included).
const uint8_t* blockRecord(const DbfTableUse* use, uint32_t record, uint32_t* following = nullptr);
// Fills the use's block with the records from record on (at offset in the file) and serves the
// record from it; false when it cannot (no memory, a read that meets another program's lock).
bool fillBlock(DbfTableUse* use, uint32_t record, uint32_t offset);
// Empties the use's block.
void forgetBlock(DbfTableUse* use);
// Puts bytes written to (or read fresh from) a record, at position at in it, into every block of
// the table that holds the record.
void noteRecordBytes(DbfTable* table, uint32_t record, uint32_t at, std::span<const uint8_t> bytes);
// Empties every block of the table (its records moved).
void forgetAllBlocks(DbfTable* table);
// Gives the use's block back to the table's pool; the use ends.
void releaseBlock(DbfTableUse* use);

}  // namespace dbf
