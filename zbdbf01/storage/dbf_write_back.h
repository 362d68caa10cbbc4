// Records a change statement writes in place, held back until the statement's end. While a
// DeferredRecordWrites lives for a table, the bytes its record writes put into records the file
// already holds stay in memory; reads of those records from the file see them; at the end they go
// out at once: the bytes they overwrite are journaled first, the journal is synced once, then the
// records are written in runs of adjacent records (across short gaps of unchanged records too, filled
// from the file, when the table is open exclusively and no other program can write those). So a
// statement changing records all over the table costs one sync of its journal and few write calls,
// not a sync per stretch and a call per record.
//
// What other programs may see is unchanged: under RECORD locking the statement keeps the locks of
// the records it changed until they are written (the caller gives them back after the flush), and
// the file's size never depends on held bytes (a record past the file's count is written at once).
#pragma once

#include <cstdint>
#include <span>

struct DbfTable;

namespace dbf {

class DeferredRecordWrites {
 public:
  explicit DeferredRecordWrites(DbfTable* table);
  // Anything not flushed is dropped: the statement raised, and its journal puts the files back.
  ~DeferredRecordWrites();
  DeferredRecordWrites(const DeferredRecordWrites&) = delete;
  DeferredRecordWrites& operator=(const DeferredRecordWrites&) = delete;

 private:
  DbfTable* table_;
};

// Holds bytes written at position at of record n (one the file holds), with image the whole record
// as the writer has it (for the bytes between two held pieces of one record). False when the table
// holds nothing back: the caller writes them itself.
bool holdRecordBytes(DbfTable* table, uint32_t record, uint32_t at, std::span<const uint8_t> bytes,
                     const uint8_t* image);
// Puts the held bytes into count records from record first just read from the file into bytes.
void overlayHeldRecords(const DbfTable* table, uint32_t first, uint32_t count, uint8_t* bytes);
// Writes the held records out (journal first, one sync, then the runs); nothing when none is held.
void flushHeldRecords(DbfTable* table);
// Whether the table holds record writes back now.
bool holdsRecordWrites(const DbfTable* table);

}  // namespace dbf
