// The rollback journal of a table's files (the DBF, its memo file and its open index files: one
// group). A change of the group (a statement, the write-out of a commit, PACK, an index build) runs
// inside a DbfJournalScope. Before a write of the change first reaches bytes that were in a file
// when the change began, those bytes go into the journal, with the file's length then, and the
// journal is synced; bytes past the old end are not saved, the length cuts them off again. Files
// that replace others by rename (PACK, rebuilds) are noted too: the old file keeps a second name
// until the change is over. A change that ends well syncs the files and clears the journal's mark
// (the writer keeps the emptied file for its next change of the group, and deletes it when the
// table closes); one that raises puts every file back from the journal before the raise goes on.
//
// The journal is the table's name with the extension DBJ, beside it, named from the name the
// table was opened by. Its owner holds a lock on a byte far past its data while the change runs;
// a journal whose lock is free belongs to a writer that is gone (killed, or its machine stopped)
// and is rolled back by the next open of the table, or the next change of it, before anything is
// read. So every file of the group is found as it was before the change or as it is after it.
// A process that finds a recovery under way waits for it, then opens the files as it left them.
// Other programs ignore the journal. It names its files by their plain names in its own folder,
// so a folder moved or copied recovers where it is; a journal or commit mark that names anything
// else, is not one of ours or is damaged is refused (the open fails naming it) and left as it is.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/dos/file.h"

struct DbfTable;

// The change of a table's files that runs while it lives. Scopes nest: only the outermost one
// commits or rolls back.
class DbfJournalScope {
 public:
  explicit DbfJournalScope(DbfTable* table);
  // Not committed (a raise left the scope): the files are put back as they were.
  ~DbfJournalScope();
  DbfJournalScope(const DbfJournalScope&) = delete;
  DbfJournalScope& operator=(const DbfJournalScope&) = delete;
  // The change is complete: the files are synced and the journal is deleted. Raises on a failure
  // to sync (the destructor then rolls back).
  void commit();
  // Commits the changes of several scopes (of different tables) as one: a kill at any instant
  // leaves every table before its change or every one after it. Raises as commit does (the
  // destructors then roll every one back).
  static void commitTogether(const std::vector<DbfJournalScope*>& scopes);

 private:
  DbfTable* table_;
  bool outermost_;
  bool committed_ = false;
};

// Rolls back the journal of a table whose writer is gone; nothing when there is none, or when its
// writer still runs; waits for another process's recovery of it. Raises 1200 naming the journal
// or mark it refuses. Called by the table's open before its header is read.
void dbfRecoverJournal(const char* tableFileName);

// The table is closed: the journal file this process kept for its next change goes.
void dbfJournalTableClosed(const char* tableFileName);

// Every file of the system was just synced (a flush of the table): the change's commit need not
// sync the files the change wrote so far again.
void dbfJournalFilesSynced(const DbfTable* table);

// The journal's name for a table's DOS name: the extension becomes DBJ ("" for a table named
// *.DBJ, which then keeps no journal).
std::string dbfJournalName(const char* tableFileName);

namespace dbf {

// Saves what a write of [offset, offset + length) of the handle will overwrite when the handle
// belongs to a group being changed, and syncs the journal; nothing otherwise. dbf::writeAt calls
// it before every write.
void journalBeforeWrite(dos::Handle handle, uint64_t offset, uint64_t length);
// Saves those bytes ahead of the writes, without the sync: the writes of a batch then cost one.
void journalCapture(dos::Handle handle, uint64_t offset, uint64_t length);
// The same for bytes the caller just read there (original): they are not read again.
void journalCaptureKnown(dos::Handle handle, uint64_t offset, std::span<const uint8_t> original);
// A write follows whose bytes are saved already (captured) or are the file's own bytes written
// again: the journal is synced when it holds anything unsynced, and nothing is saved.
void journalSyncBeforeWrite(dos::Handle handle);
// Within a change, notes a work file about to be made (written to the journal before it is): a
// rollback, ours or the recovery's after a kill, deletes it.
void journalWorkFile(const std::string& name);
// Whether a change of some table is running.
bool journalActive();
// Puts the new file `replacement` in the place of `target` in one step, the old file keeping the
// name `aside` (any file of that name goes first). Within a change the journal says how to put it
// back, and the aside goes when the change ends; outside one the caller deletes it. 0 or 30042.
uint16_t journalReplace(const std::string& target, const std::string& replacement, const std::string& aside,
                        bool anyNames);

}  // namespace dbf
