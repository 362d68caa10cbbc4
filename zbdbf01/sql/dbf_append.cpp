// Appending a record with the values bound to a statement's columns: the statement's part (bound
// values, row counters); the storage writes the record (storage/dbf_append.cpp).
#include <cstring>

#include "zbdbf01/index/idx_table_keys.h"
#include "zbdbf01/sql/dbf_row_change.h"
#include "zbdbf01/sql/dbf_statement.h"
#include "zbdbf01/sql/txn_log.h"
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

// Inside a transaction the new record goes to the table's log; it gets its number at the commit.
void logAppend(DbfStatement* statement, DbfTableUse* use) {
  std::memset(use->recordBuffer, ' ', use->table->recordLength);
  use->currentRecord = 0;
  use->stateFlags &= static_cast<uint8_t>(~kStateDeleted);
  setBoundFields(statement, use, true);
  use->recordBuffer[0] = ' ';
  dbfLogWrite(use, 0, 0, 0, nullptr, kLogAppend);
}

}  // namespace

void dbfAppendRecord(DbfStatement* statement, int32_t* position) {
  DbfTableUse* use = statement->tableUses;
  if (statement->connection->modeFlags & kModeInTransaction) {
    logAppend(statement, use);
    return;
  }
  const bool counted = statement->flags & kStmtCountedScan;
  dbfStartAppend(use, counted);
  setBoundFields(statement, use, false);
  idxAppendWithKeys(use, [&] { dbfFinishAppend(use, counted); });
  // The row map takes the new row here once it is kept; the counters follow the new row.
  const uint32_t limit = use->table->recordCount;
  if (position != nullptr && (*position < 0 || static_cast<uint32_t>(*position) > limit)) *position = 0;
  ++statement->rowsDelivered;
  statement->mapRowsStored = statement->mapRowsConsumed = statement->mapRowsKnown =
      statement->rowsDelivered;
  statement->currentRow = statement->rowsDelivered;
  statement->rowCount = static_cast<int32_t>(statement->rowsDelivered);
  if (position != nullptr && *position == 0) *position = statement->rowCount;
}
