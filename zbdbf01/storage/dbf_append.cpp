// Appending a record to a table: the storage's part (see dbf_table.h). The statement's part, the
// values of its bound columns and its row counters, is in sql/change/append_row.cpp.
#include <cstring>

#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_journal.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_owners.h"
#include "zbdbf01/storage/dbf_read_block.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

// Refuses a record the table cannot hold: the dBASE II header counts records in 16 bits (record
// 65536 cannot be counted), and no record (with the end mark behind it) may lie past the reach of
// DOS offsets.
void refuseBeyondReach(const DbfTable* table, uint32_t record) {
  if ((!(table->flags & kTableDbase3) && record > dbf::kDbf2MaxRecords) ||
      !dbf::withinReach(dbfRecordOffset(table, record), table->recordLength + 1u)) {
    utlRaiseError(kMsgInvalidFormat, table->fileName);
  }
}

// What appending records [first, first + count) overwrites (the count and date, the end mark)
// goes into the journal with the index pages' first batch, rather than in batches of its own.
void captureAppend(const DbfTable* table, uint32_t first, uint32_t count) {
  dbf::journalCapture(table->dbfHandle, 0, dbf::kDbf3HeadSize);
  dbf::journalCapture(table->dbfHandle, dbfRecordOffset(table, first),
                      uint64_t{table->recordLength} * count + 1u);
}

}  // namespace

uint32_t dbfStartAppend(DbfTableUse* use, bool counted) {
  DbfTable* table = use->table;
  dbfRefuseDamaged(table);
  const uint32_t record = (counted ? table->recordCount : dbfCountForAppend(use)) + 1;
  refuseBeyondReach(table, record);
  // A new record starts blank: no field, memo fields included, carries the previous record's
  // contents (a memo block number left there would be overwritten in place).
  std::memset(use->recordBuffer, ' ', table->recordLength);
  use->currentRecord = static_cast<int32_t>(record);
  captureAppend(table, record, 1);
  use->stateFlags &= static_cast<uint8_t>(~(kStateDeleted | kStateReadUnderLock));
  return record;
}

uint32_t dbfStartAppendRun(DbfTableUse* use, uint32_t count) {
  DbfTable* table = use->table;
  dbfRefuseDamaged(table);
  const uint32_t first = dbfCountForAppend(use) + 1;
  if (count == 0 || count - 1 > UINT32_MAX - first) utlRaiseError(kMsgInvalidFormat, table->fileName);
  refuseBeyondReach(table, first + (count - 1));
  captureAppend(table, first, count);
  return first;
}

void dbfFinishAppendRun(DbfTableUse* use, uint32_t first, std::span<uint8_t> run) {
  DbfTable* table = use->table;
  const uint16_t length = table->recordLength;
  const auto count = static_cast<uint32_t>((run.size() - 1) / length);
  for (uint32_t i = 0; i < count; ++i) run[size_t{i} * length] = dbf::kLiveFlag;
  run[run.size() - 1] = dbf::kEndOfFile;
  table->flags |= kTableWritten | kTableModified;
  // As for one record: the count is raised only once every record of the run is in the file.
  const uint32_t last = first + count - 1;
  table->recordCount = last;
  dbf::OnRaise uncount([&] { table->recordCount = first - 1; });
  dbf::writeAt(table->dbfHandle, dbfCheckedRecordOffset(table, static_cast<int32_t>(first)), run);
  for (uint32_t i = 0; i < count; ++i) {
    dbf::noteRecordBytes(table, first + i, 0, run.subspan(size_t{i} * length, length));
  }
  dbfWriteCount(table);
  uncount.disarm();
  use->currentRecord = static_cast<int32_t>(last);
  std::memcpy(use->recordBuffer, run.data() + size_t{count - 1} * length, length);
  use->stateFlags &= static_cast<uint8_t>(~(kStateDeleted | kStateChanged | kStateReadUnderLock));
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
