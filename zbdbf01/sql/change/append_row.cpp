// Appending a record with the values bound to a statement's columns: the statement's part (bound
// values, row counters); the storage writes the record (storage/dbf_append.cpp).
#include <algorithm>
#include <cstring>

#include "zbdbf01/index/idx_table_keys.h"
#include "zbdbf01/sql/change/row_change.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_fetch.h"
#include "zbdbf01/sql/select/sel_position.h"
#include "zbdbf01/sql/select/sel_rowmap.h"
#include "zbdbf01/sql/txn/txn_log.h"
#include "zbdbf01/storage/dbf_journal.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/include/zb_bcv.h"

namespace {

void setBoundFields(DbfStatement* statement, DbfTableUse* use, bool inTransaction) {
  for (uint16_t i = 0; i < statement->columnCount; ++i) {
    const DbfColumn& c = statement->columns[i];
    if (c.tableUse != use || c.code != nullptr || c.boundBuffer == nullptr) continue;
    const int32_t length = c.boundLength != nullptr ? *c.boundLength : 0;
    if (length == kValueLengthNull) continue;
    dbfSetField(statement, i, length, c.boundBuffer, inTransaction);
  }
}

// Inside a transaction the new record goes to the table's log: the transaction sees it after the
// file's records; it gets its place in the file at the commit.
void logAppend(DbfStatement* statement, DbfTableUse* use) {
  std::memset(use->recordBuffer, ' ', use->table->recordLength);
  use->currentRecord = 0;
  use->stateFlags &= static_cast<uint8_t>(~kStateDeleted);
  dbfLogBeginRow(use);
  setBoundFields(statement, use, true);
  use->recordBuffer[0] = ' ';
  dbfLogWrite(use, 0, 0, 0, nullptr, kLogAppend);
}

// A SELECT's new row takes row p of its result: the rows from p on move one row later. The scan
// that goes on producing rows resumes after the last delivered row and must not meet the new
// record, which the limit keeps out.
void placeInResult(DbfStatement* s, DbfTableUse* use, uint32_t p) {
  const int32_t record = use->currentRecord;
  if (use->recordLimit == 0) use->recordLimit = static_cast<uint32_t>(record) - 1;
  if (s->flags & kStmtExecutePending) selFirstFetch(s);
  // Rows up to p, and those an older map still holds, are delivered first: when the new row came
  // last of the delivered ones, the scan would resume after it and skip the rows between.
  const uint32_t want = std::max({p, s->mapRowsKnown, s->mapRowsStored});
  if (want > s->rowsDelivered) selPositionRow(s, want, 0);
  p = std::min(p, s->rowsDelivered + 1);
  for (uint32_t r = s->rowsDelivered; r >= p; --r) {
    selLoadRow(s, r, kLoadMarkOnly);
    selStoreRow(s, r + 1);
  }
  // The buffer holds the last row delivered above, not the new record: it is read again.
  use->currentRecord = record;
  use->stateFlags |= kStateBufferStale;
  selStoreRow(s, p);
  s->rowCount = static_cast<int32_t>(dbfReadCount(use));
  ++s->rowsDelivered;
  selSetRowCounters(s, s->rowsDelivered, false);
  s->currentRow = 0;
}

}  // namespace

void dbfAppendRecord(DbfStatement* statement, int32_t* position) {
  DbfTableUse* use = statement->tableUses;
  const bool counted = statement->flags & kStmtCountedScan;
  if (statement->connection->modeFlags & kModeInTransaction) {
    // The pending row takes its place in the result as a written one would.
    logAppend(statement, use);
    use->currentRecord = static_cast<int32_t>(dbfReadCount(use));
  } else {
    // The record, its memos and its keys reach the files together or not at all.
    DbfJournalScope change(use->table);
    dbfStartAppend(use, counted);
    setBoundFields(statement, use, false);
    idxAppendWithKeys(use, [&] { dbfFinishAppend(use, counted); });
    change.commit();
  }
  const auto limit = static_cast<uint32_t>(use->currentRecord);
  if (position != nullptr && (*position < 0 || static_cast<uint32_t>(*position) > limit)) *position = 0;
  if (position != nullptr && *position > 0 && !counted && statement->kind == kStmtSelect) {
    placeInResult(statement, use, static_cast<uint32_t>(*position));
    return;
  }
  // The new row follows the rows delivered so far and ends the result.
  ++statement->rowsDelivered;
  selSetRowCounters(statement, statement->rowsDelivered, true);
  statement->currentRow = statement->rowsDelivered;
  if (!counted) selStoreRow(statement, statement->rowsDelivered);
  if (position != nullptr) *position = statement->rowCount;
}
