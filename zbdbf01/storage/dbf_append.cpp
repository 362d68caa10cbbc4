// Appending a record to a table: the storage's part (see dbf_table.h). The statement's part, the
// values of its bound columns and its row counters, is in sql/change/append_row.cpp.
#include <cstring>

#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_journal.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_owners.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zmutl01/foundation/utl_error.h"

uint32_t dbfStartAppend(DbfTableUse* use, bool counted) {
  DbfTable* table = use->table;
  dbfRefuseDamaged(table);
  const uint32_t record = (counted ? table->recordCount : dbfReadCount(use)) + 1;
  // The dBASE II header counts records in 16 bits: record 65536 cannot be counted; and no record
  // (with the end mark behind it) may lie past the reach of DOS offsets.
  if ((!(table->flags & kTableDbase3) && record > dbf::kDbf2MaxRecords) ||
      !dbf::withinReach(dbfRecordOffset(table, record), table->recordLength + 1u)) {
    utlRaiseError(kMsgInvalidFormat, table->fileName);
  }
  // A new record starts blank: no field, memo fields included, carries the previous record's
  // contents (a memo block number left there would be overwritten in place).
  std::memset(use->recordBuffer, ' ', table->recordLength);
  use->currentRecord = static_cast<int32_t>(record);
  // What the append overwrites (the count and date, the end mark) goes into the journal with the
  // index pages' first batch, rather than in batches of its own.
  dbf::journalCapture(table->dbfHandle, 0, dbf::kDbf3HeadSize);
  dbf::journalCapture(table->dbfHandle, dbfRecordOffset(table, record), table->recordLength + 1u);
  use->stateFlags &= static_cast<uint8_t>(~kStateDeleted);
  return record;
}

void dbfFinishAppend(DbfTableUse* use, bool counted) {
  DbfTable* table = use->table;
  const auto record = static_cast<uint32_t>(use->currentRecord);
  use->recordBuffer[0] = dbf::kLiveFlag;
  table->flags |= kTableWritten | kTableModified;
  use->stateFlags |= kStateChanged;
  // The record count is raised only after the record is in the file: a reader that trusts the
  // count never finds a record that is not there.
  table->recordCount = record;
  dbf::OnRaise uncount([&] { table->recordCount = record - 1; });
  dbfWriteRecord(use, 1);
  if (!counted) dbfWriteCount(table);
  uncount.disarm();
}
