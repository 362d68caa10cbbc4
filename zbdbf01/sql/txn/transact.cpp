// Beginning and ending transactions (see transact.h).
#include "zbdbf01/sql/txn/transact.h"

#include <memory>

#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/sql/statement/stmt_messages.h"
#include "zbdbf01/sql/txn/txn_log.h"
#include "zbdbf01/storage/dbf_journal.h"
#include "zbdbf01/storage/dbf_lock.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

// Releases the record locks of every use of the table (all use bits at once) and those the
// transaction kept for uses that have ended.
void releaseAllRecordLocks(DbfTable* table, bool writeLocksToo) {
  DbfTableUse all{};
  all.table = table;
  all.useBit = 0xFFFF;
  if (utlCatch([&] {
        if (writeLocksToo) lockReleaseStatement(&all, kLockWrite);
        lockReleaseStatement(&all, kLockRead);
        lockReleaseKept(table);
      })) {
    utlClearPendingError();
  }
}

std::vector<DbfTable*> tablesOf(const DbfConnection* connection) {
  std::vector<DbfTable*> tables;
  for (DbfTable* t = connection->tables; t != nullptr; t = t->next) tables.push_back(t);
  return tables;
}

// The record locks of the transaction are held until every log is written. The logs of all
// tables reach their files as one change: a failure of any table, or a kill at any instant,
// leaves every table as it was before the commit. The locks each replay takes are held until
// that change has committed or been rolled back.
void replayEvery(DbfConnection* connection, std::vector<DbfTransactFailure>* failures) {
  std::vector<DbfTable*> logged;
  for (DbfTable* table : tablesOf(connection)) {
    if (table->logEntries != 0) logged.push_back(table);
  }
  const DbfTable* failed = nullptr;
  if (!logged.empty() && utlCatch([&] {
        // Before the changes: they go first, committed or rolled back, then the replays' locks.
        std::vector<std::unique_ptr<DbfLogReplay>> replays;
        std::vector<std::unique_ptr<DbfJournalScope>> changes;
        std::vector<DbfJournalScope*> scopes;
        for (DbfTable* table : logged) {
          failed = table;
          changes.push_back(std::make_unique<DbfJournalScope>(table));
          scopes.push_back(changes.back().get());
          replays.push_back(std::make_unique<DbfLogReplay>(table));
          dbfLogCommit(table, *replays.back());
        }
        failed = logged.front();
        DbfJournalScope::commitTogether(scopes);
        failed = nullptr;
      })) {
    // The failure is the failed table's; every table with changes names itself as not written.
    const char* text = utlPendingErrorText();
    failures->push_back({utlPendingErrorId(), text != nullptr ? text : "", failed->fileName});
    for (const DbfTable* table : logged) {
      if (table != failed) failures->push_back({0, "", table->fileName});
    }
    utlClearPendingError();
  }
  for (DbfTable* table : tablesOf(connection)) releaseAllRecordLocks(table, false);
}

}  // namespace

// A begin that reported success must be a transaction, so it turns transaction mode on as well:
// otherwise the changes would reach the files at once and no roll-back could undo them.
void dbfBeginTransaction(DbfConnection* connection) {
  connection->modeFlags |= kModeTransactions | kModeInTransaction;
}

std::vector<DbfTransactFailure> dbfEndTransaction(DbfConnection* connection, bool commit) {
  std::vector<DbfTransactFailure> failures;
  const bool active = (connection->modeFlags & kModeInTransaction) != 0;
  connection->modeFlags &= static_cast<uint8_t>(~kModeInTransaction);
  if (commit) {
    replayEvery(connection, &failures);
  } else {
    if (!active) failures.push_back({kMsgNoTransaction, "", ""});
    for (DbfTable* table : tablesOf(connection)) releaseAllRecordLocks(table, true);
  }
  dbfDropLogs(connection);
  return failures;
}

void dbfReleaseUseLocks(DbfConnection* connection, DbfTableUse* use) {
  if (connection->modeFlags & kModeInTransaction) {
    // Kept until the transaction ends, so the table stays open for them (closing drops them).
    if (lockKeepForTransaction(use)) use->table->openFlags |= kOpenHeld;
    return;
  }
  lockReleaseStatement(use, kLockWrite);
  lockReleaseStatement(use, kLockRead);
}

void dbfDropLogs(DbfConnection* connection) {
  for (DbfTable* table : tablesOf(connection)) {
    if (table->logFile == nullptr && !(table->openFlags & kOpenHeld)) continue;
    dbfLogClose(table);
    // A table only its log kept open is closed now.
    if (table->useMask == 0) dbfCloseTable(&connection->tables, table);
  }
}
