// Running INSERT, UPDATE and DELETE through their inner SELECT (see change_statements.h): the executor
// positions the SELECT on its rows, takes the new values from its value columns and changes the
// first table use through the storage. Inside a transaction the changes go to the table's log.
// Every run starts the inner SELECT afresh, so a statement can be executed again.
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "zbdbf01/expr/expr_code.h"
#include "zbdbf01/index/idx_table_keys.h"
#include "zbdbf01/sql/change/row_change.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/txn/transact.h"
#include "zbdbf01/sql/select/sel_fetch.h"
#include "zbdbf01/sql/select/sel_for_update.h"
#include "zbdbf01/sql/select/sel_position.h"
#include "zbdbf01/sql/select/sel_subquery.h"
#include "zbdbf01/sql/change/change_statements.h"
#include "zbdbf01/sql/change/change_execute_internal.h"
#include "zbdbf01/sql/statement/stmt_messages.h"
#include "zbdbf01/sql/change/change_value.h"
#include "zbdbf01/sql/txn/txn_log.h"
#include "zbdbf01/storage/dbf_file_util.h"
#include "zbdbf01/storage/dbf_journal.h"
#include "zbdbf01/storage/dbf_lock.h"
#include "zbdbf01/storage/dbf_lock_entries.h"
#include "zbdbf01/storage/dbf_owners.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_write_back.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

template <class Work>
void dropErrors(Work&& work) {
  if (utlCatch(std::forward<Work>(work))) utlClearPendingError();
}

// Puts a value into the field of column `target` (from 1).
void setValue(DbfStatement* inner, uint16_t target, const StmtValue& v, bool logged) {
  const void* data = v.length < 0 ? nullptr : v.bytes.data();
  dbfSetField(inner, static_cast<uint16_t>(target - 1), v.length, data, logged);
}

// Puts the value of column `value` into the field of column `target` (columns from 1).
void transfer(DbfStatement* inner, uint16_t target, uint16_t value, bool logged) {
  setValue(inner, target, stmtColumnValue(inner, target, value), logged);
}

void executeInsert(DbfStatement* statement, DbfStatement* inner) {
  DbfTableUse* use = inner->tableUses;
  const bool logged = dbfInTransaction(statement);
  inner->flags |= kStmtCountedScan;
  inner->currentRow = 0;
  std::memset(use->recordBuffer, ' ', use->table->recordLength);
  // Held until the statement's journal is done (stmtExecuteChange gives them back).
  if (dbfRecordLocking(use) && !logged) lockTableFiles(use);
  const uint16_t n = statement->change->valueCount;
  if (logged) {
    use->currentRecord = 0;
    dbfLogBeginRow(use);
    for (uint16_t i = 1; i <= n; ++i) transfer(inner, i, static_cast<uint16_t>(n + i), true);
    use->recordBuffer[0] = ' ';
    dbfLogWrite(use, 0, 0, 0, nullptr, kLogAppend);
  } else {
    dbfStartAppend(use, false);
    for (uint16_t i = 1; i <= n; ++i) transfer(inner, i, static_cast<uint16_t>(n + i), false);
    idxAppendWithKeys(use, [&] { dbfFinishAppend(use, false); });
    dbfFlush(use->table);
  }
  statement->rowsAffected = 1;
}

// Under RECORD locking outside a transaction: the memo header and the index headers each target
// field needs, all or none (a refused one gives up the others and starts again).
void lockForFields(DbfStatement* inner, DbfTableUse* use) {
  for (bool again = true; again;) {
    again = false;
    for (uint16_t k = 0; k < inner->columnCount && !again; k += 2) {
      again = !lockForFieldUpdate(use, inner->columns[k].fieldIndex);
    }
  }
}

// The records a statement changed were written: their write and read locks go.
void releaseChangedRecords(DbfTableUse* use) {
  lockReleaseStatement(use, kLockWrite);
  lockReleaseStatement(use, kLockRead);
}

// Every value of the row the inner SELECT stands on, one per assignment, taken before any field is
// set: an assignment sees the row as it was, not as an earlier assignment of the same statement
// left it (SET K = 'B', S = K + 'Z').
std::vector<StmtValue> rowValues(DbfStatement* inner) {
  std::vector<StmtValue> values;
  for (uint16_t k = 1; k < inner->columnCount; k += 2) {
    values.push_back(stmtColumnValue(inner, k, static_cast<uint16_t>(k + 1)));
  }
  return values;
}

// Whether a value of the assignments runs a subquery, which may read the table being changed.
bool valuesRunSubqueries(const DbfStatement* inner) {
  for (uint16_t k = 1; k < inner->columnCount; k += 2) {
    const DbfColumn& value = inner->columns[k];
    if (value.code == nullptr) continue;
    const std::span<const uint8_t> code(value.code, value.codeLength);
    for (const uint8_t* at = value.code; at != nullptr && *at != EXOP_END; at = exprNextOp(code, at)) {
      if (*at == EXOP_EXISTS || *at == EXOP_SUBQUERY) return true;
    }
  }
  return false;
}

// Changes the row the inner SELECT stands on; its values are taken here unless given.
void updateRow(DbfStatement* inner, DbfTableUse* use, bool logged,
               const std::vector<StmtValue>* given) {
  const bool locks = dbfRecordLocking(use) && !logged;
  if (locks) lockRecord(use, kLockWrite);
  // The record as it is now that it is locked (inside a transaction the read lock taken ahead
  // holds it): another program may have changed it between the scan that found it and its lock.
  // A buffer read from the file while a lock was held (one taken ahead) that no lock has been
  // given back since is that already.
  const bool readUnderLock = (use->stateFlags & kStateReadUnderLock) && !(use->stateFlags & kStateChanged) &&
                             use->lockReleasesAtRead == use->table->recordLockReleases &&
                             lockEntryFind(use->table, static_cast<uint32_t>(use->currentRecord)) != nullptr;
  if (dbfRecordLocking(use) && !readUnderLock) dbfReadRecord(use, use->currentRecord);
  // The record keeps its locks, on a raise too, until the statement's journal is done with it
  // (stmtExecuteChange gives them back): no other program may change it before then.
  std::vector<StmtValue> own;
  if (given == nullptr) own = rowValues(inner);
  const std::vector<StmtValue>& values = given != nullptr ? *given : own;
  for (uint16_t k = 1; k < inner->columnCount; k += 2) {
    setValue(inner, k, values[k / 2], logged);
    if (!logged) continue;
    const DbfField& f = use->table->fields[inner->columns[k - 1].fieldIndex];
    dbfLogWrite(use, static_cast<uint32_t>(use->currentRecord), inner->columns[k - 1].fieldIndex, f.width,
                use->recordBuffer + f.offset, kLogField);
  }
  if (!logged) dbfWriteRecord(use, 0);
}

void executeUpdate(DbfStatement* statement, DbfStatement* inner) {
  DbfTableUse* use = inner->tableUses;
  const bool logged = dbfInTransaction(statement);
  selLockRowsAhead(inner, use);
  // A subquery of a value may read the table being changed (SET V = (SELECT MAX(C.V) FROM the
  // same table C)): every row's values are then taken before the first row changes, so that each
  // sees the table as the statement found it. The rows stay in the row map for the changes.
  std::vector<std::vector<StmtValue>> ahead;
  if (valuesRunSubqueries(inner)) {
    for (uint32_t r = 1; selPositionRow(inner, r, 0) == 1; ++r) {
      selFreshenRow(inner);
      ahead.push_back(rowValues(inner));
    }
  }
  // Held until the statement's journal is done (stmtExecuteChange gives them back).
  if (dbfRecordLocking(use) && !logged) lockForFields(inner, use);
  for (uint32_t r = 1; selPositionRow(inner, r, 0) == 1; ++r) {
    selFreshenRow(inner);
    updateRow(inner, use, logged, r <= ahead.size() ? &ahead[r - 1] : nullptr);
    statement->rowsAffected = static_cast<int32_t>(r);
  }
  if (logged) return;
  dbfFlush(use->table);  // the records held back first
}

void executeDelete(DbfStatement* statement, DbfStatement* inner) {
  DbfTableUse* use = inner->tableUses;
  const bool logged = dbfInTransaction(statement);
  selLockRowsAhead(inner, use);
  inner->flags |= kStmtCountedScan;
  for (uint32_t r = 1; selPositionRow(inner, r, 0) == 1; ++r) {
    selFreshenRow(inner);
    if (logged) {
      dbfLogWrite(use, static_cast<uint32_t>(use->currentRecord), 0, 0, nullptr, kLogDelete);
    } else {
      // Set, never toggled: a record deleted by someone else meanwhile stays deleted.
      dbfWriteDeleteFlag(use, true);
    }
    statement->rowsAffected = static_cast<int32_t>(r);
  }
}

}  // namespace

void stmtExecuteChange(DbfStatement* statement) {
  DbfStatement* inner = statement->change->inner;
  DbfTableUse* use = inner->tableUses;
  // The inner SELECT runs afresh each time the statement is executed, its subqueries first, as a
  // SELECT's first fetch runs them.
  selResetResults(inner);
  if (selHasUncorrelatedSubqueries(inner)) selResetSubqueries(inner);
  // A failure gives up the locks this run holds on the table's files and records; inside a
  // transaction, whose log may hold changes of the records already, they stay until it ends.
  dbf::OnRaise release([&] {
    if (!dbfRecordLocking(use)) return;
    dropErrors([&] { dbfReleaseUseLocks(statement->connection, use); });
  });
  // Under RECORD locking outside a transaction INSERT takes the table's headers and index writer
  // regions, UPDATE the memo header and the writer regions its fields need and the records it
  // changes. The journal saved what the statement overwrote there: they are given back only once
  // it has committed or put the bytes back, never before, or a rollback (ours, or the recovery's
  // after a kill) would put our old bytes over what another program wrote there meanwhile.
  const bool holds = dbfRecordLocking(use) && !dbfInTransaction(statement);
  dbf::OnRaise unlockFiles([&] {
    if (holds) lockReleaseTableFiles(use);
  });
  // All of the statement's writes or none of them reach the files. An INSERT inside a transaction
  // neither reads nor writes the table's files (its row goes to the log), so it needs no journal.
  std::optional<DbfJournalScope> change;
  if (statement->kind != kStmtInsert || !dbfInTransaction(statement)) change.emplace(use->table);
  // UPDATE and DELETE outside a transaction write their records at the end, journaled first with
  // one sync, in runs (dropped unwritten when the statement raises: the journal puts the rest back).
  std::optional<dbf::DeferredRecordWrites> held;
  if (statement->kind != kStmtInsert && !dbfInTransaction(statement)) held.emplace(use->table);
  switch (statement->kind) {
    case kStmtInsert: executeInsert(statement, inner); break;
    case kStmtUpdate: executeUpdate(statement, inner); break;
    case kStmtDelete: executeDelete(statement, inner); break;
    default: break;
  }
  if (held) dbf::flushHeldRecords(use->table);
  if (change) change->commit();
  unlockFiles.disarm();
  if (holds) {
    lockReleaseTableFiles(use);
    if (statement->kind == kStmtUpdate) releaseChangedRecords(use);
  }
  release.disarm();
}
