// Appending a record with the values bound to a statement's columns: the statement's part (bound
// values, row counters); the storage writes the record (storage/dbf_append.cpp).
#include "zbdbf01/index/idx_table_keys.h"
#include "zbdbf01/sql/dbf_row_change.h"
#include "zbdbf01/sql/dbf_statement.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/include/zb_bcv.h"

void dbfAppendRecord(DbfStatement* statement, int32_t* position) {
  DbfTableUse* use = statement->tableUses;
  const bool counted = statement->flags & kStmtCountedScan;
  dbfStartAppend(use, counted);
  for (uint16_t i = 0; i < statement->columnCount; ++i) {
    const DbfColumn& c = statement->columns[i];
    if (c.tableUse != use || c.code != nullptr || c.boundBuffer == nullptr) continue;
    const int32_t length = c.boundLength != nullptr ? *c.boundLength : 0;
    if (length == kValueLengthNull) continue;
    dbfSetField(statement, i, length, c.boundBuffer, false);
  }
  idxInsertRecordKeys(use);
  if (utlCatch([&] { dbfFinishAppend(use, counted); })) idxUndoRecordKeys(use);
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
