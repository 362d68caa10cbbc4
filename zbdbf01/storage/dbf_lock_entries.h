// The record lock entries of a table, found by record number. The entries live in the table's
// pool as one open-addressing hash (linear probing, at most half full, entries moved back over a
// removed one), so that taking, finding and releasing N record locks costs time linear in N. A
// slot whose record is 0 is free: records count from 1.
#pragma once

#include <cstdint>

struct DbfTable;

struct DbfLockEntry {
  uint32_t record;    // 0: a free slot
  uint16_t readers;   // use bits holding the read lock
  uint16_t writers;   // use bits holding the write lock
  bool kept;          // the connection's transaction holds the read lock (uses of it have ended)
  uint32_t takenAt;   // the table's lockTakes when a region of the record was last taken
};

// Whether anything still holds the record's read lock.
inline bool lockEntryRead(const DbfLockEntry& e) { return e.readers != 0 || e.kept; }

// The record's entry, or null.
DbfLockEntry* lockEntryFind(const DbfTable* table, uint32_t record);
// The record's entry, made with empty masks when there is none; raises 1503 when the entries
// cannot grow. Entries found before may move.
DbfLockEntry* lockEntryMake(DbfTable* table, uint32_t record);
// Removes the record's entry (none: nothing). Entries found before may move.
void lockEntryRemove(DbfTable* table, uint32_t record);
// Removes every entry that nothing holds (masks empty, not kept); frees the slots when no entry is left.
void lockEntrySweep(DbfTable* table);
// Frees the entries' slots (at the table's close).
void lockEntriesFree(DbfTable* table);
