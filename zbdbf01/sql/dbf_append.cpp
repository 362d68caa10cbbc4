// Appending a record with the values bound to a statement's columns.
#include <cstring>

#include "zbdbf01/dbf_connect.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zmutl01/foundation/utl_error.h"
#include "zbdbf01/sql/dbf_statement.h"
#include "zbdbf01/storage/dbf_table.h"

void dbfAppendRecord(DbfStatement* statement, int32_t* position) {
  DbfTableUse* use = statement->tableUses;
  DbfTable* table = use->table;
  const bool counted = statement->flags & kStmtCountedScan;
  const uint32_t record = (counted ? table->recordCount : dbfReadCount(use)) + 1;
  // The dBASE II header counts records in 16 bits: record 65536 cannot be counted.
  if (!(table->flags & kTableDbase3) && record > dbf::kDbf2MaxRecords) {
    utlRaiseError(kMsgInvalidFormat, table->fileName);
  }
  // A new record starts blank: no field, memo fields included, carries the previous record's
  // contents (a memo block number left there would be overwritten in place).
  std::memset(use->recordBuffer, ' ', table->recordLength);
  use->currentRecord = static_cast<int32_t>(record);
  use->stateFlags &= static_cast<uint8_t>(~kStateDeleted);
  for (uint16_t i = 0; i < statement->columnCount; ++i) {
    const DbfColumn& c = statement->columns[i];
    if (c.tableUse != use || c.code != nullptr || c.boundBuffer == nullptr) continue;
    const int32_t length = c.boundLength != nullptr ? *c.boundLength : 0;
    if (length == -2) continue;
    dbfSetField(statement, i, length, c.boundBuffer, false);
  }
  // Keys go into the table's indexes here, once tables carry open indexes.
  use->recordBuffer[0] = ' ';
  table->flags |= kTableWritten | kTableModified;
  use->stateFlags |= kStateChanged;
  // The record count is raised only after the record is in the file: a reader that trusts the
  // count never finds a record that is not there.
  table->recordCount = record;
  try {
    dbfWriteRecord(use, 1);
    if (!counted) dbfWriteCount(table);
  } catch (...) {
    table->recordCount = record - 1;
    throw;
  }
  // The row map takes the new row here once it is kept; the counters follow the new row.
  const uint32_t limit = table->recordCount;
  if (position != nullptr && (*position < 0 || static_cast<uint32_t>(*position) > limit)) *position = 0;
  ++statement->rowsDelivered;
  statement->mapRowsStored = statement->mapRowsConsumed = statement->mapRowsKnown =
      statement->rowsDelivered;
  statement->currentRow = statement->rowsDelivered;
  statement->rowCount = static_cast<int32_t>(statement->rowsDelivered);
  if (position != nullptr && *position == 0) *position = statement->rowCount;
}
