// The table transaction log. While a connection's transaction is active, appended records, field
// updates, deletions and memo texts of a table go to a log of the table (a temporary file, made at
// the first change and holding the table open) instead of its files; the commit replays each log
// in the order it was written, the rollback drops it. Reads of the table inside the transaction
// see all of its changes through the log's pending view (storage/dbf_table.h): field updates,
// deletions, memo texts, and the rows it appended, numbered after the file's records. A change of
// an appended row changes the row in the view; the commit appends each row as the transaction
// left it, at the end of the table as it is then.
//
// Entry format (little-endian, back to back from offset 0):
//
//   offset  size  field
//   0       1     flags: 0x01 written under RECORD locking, 0x10 the IBM PC character set
//   1       1     type: 0 appended record, 1 field update, 2 deletion, 3 memo text
//   2       4     record number; for an appended record the number of the row among those the
//                 transaction appended (from 1): the view holds the row
//   6       ...   payload: type 0 none;
//                 types 1 and 3 the field index (2), the length (4) and the bytes (a field
//                 update: the field's bytes as the file holds them; a memo: the text as given);
//                 type 2 one byte, the state to set: 1 deleted, 0 live
//
// Invariants: entries name records of the file only (changes of appended rows stay in the view); a
// memo entry comes before the field entry of the same record, and the replay ties each memo's new
// block number to the record of its entry, never to another one.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zbdbf01/storage/dbf_use.h"

class PendingTagKeys;
struct DbfConnection;
struct DbfTable;
struct DbfTableUse;

constexpr uint16_t kLogAppend = 0;
constexpr uint16_t kLogField = 1;
constexpr uint16_t kLogDelete = 2;
constexpr uint16_t kLogMemo = 3;

// Appends an entry to the log of the use's table; answers the log's new length. A deletion
// deletes the record, or sets the state the byte at data names (0 live) when data is given.
// Raises the failure of the temporary file; the entries written before stay.
uint32_t dbfLogWrite(DbfTableUse* use, uint32_t record, uint16_t field, uint32_t length,
                     const void* data, uint16_t type);
// A row is about to be inserted: the memo texts logged before its append (record 0) are its own.
void dbfLogBeginRow(DbfTableUse* use);
// The use a table's log replay writes through: a use bit of the table of its own, so that its
// record locks are told apart from those of the statements, and a record buffer. It holds the
// locks the replay takes (under RECORD locking the table's headers, every index writer region and
// the write locks of the records it wrote) until it goes: the caller keeps it until the change
// that wrote the files has committed or been rolled back, so that no other program writes where
// a rollback would put back the bytes the journal saved.
class DbfLogReplay {
 public:
  explicit DbfLogReplay(DbfTable* table);
  ~DbfLogReplay();
  DbfLogReplay(const DbfLogReplay&) = delete;
  DbfLogReplay& operator=(const DbfLogReplay&) = delete;
  DbfTableUse* get() { return &use_; }
  bool locked() const { return (use_.stateFlags & kStateRecordLocking) != 0; }
  // From the first entry written under RECORD locking on, the table's headers and every index
  // writer region are held: other writers wait for the whole commit, and its key changes meet no
  // other writer's.
  void holdTableFiles();

 private:
  std::vector<uint8_t> buffer_;
  DbfTableUse use_{};
  bool filesHeld_ = false;
};

// Replays the table's log into its files, entry by entry, under the locks each entry was written
// with, through replay (made for the table). Raises the first failure: the entries replayed before
// it stay in the files.
void dbfLogCommit(DbfTable* table, DbfLogReplay& replay);
// The records whose fields the transaction changed and the rows it appended (by their numbers),
// in the order of the changes, a record as often as it changed; empty without pending changes.
std::span<const uint32_t> dbfLogChangedRecords(const DbfTable* table);
// The index of the pending changes beside the use's controlling tag (txn_pending_keys.h), made
// at the first ask and kept with the pending view; none without pending changes.
PendingTagKeys* dbfLogTagKeys(DbfTableUse* use);
// Drops the table's log and its pending view and ends the hold of the table.
void dbfLogClose(DbfTable* table);
