// Setting the field of a result column: the statement's part (the column, the blank row of an
// outer join); the storage formats the value and puts it into the record (storage/dbf_field.cpp).
#include "zbdbf01/index/idx_table_keys.h"
#include "zbdbf01/sql/change/row_change.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/txn/txn_log.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_journal.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/foundation/utl_error.h"

void dbfSetField(DbfStatement* statement, uint16_t column, int32_t length, const void* value,
                 bool inTransaction) {
  const DbfColumn& c = statement->columns[column];
  DbfTableUse* use = c.tableUse;
  if (use->currentRecord == kRecordBlankOuterRow) {
    if (value != nullptr && length != kValueLengthNull && length != 0) utlRaise(kMsgBlankOuterJoin);
    return;
  }
  // Inside a transaction a memo text goes to the table's log: the commit writes it and puts its
  // block number into the record of this entry.
  if (inTransaction && use->table->fields[c.fieldIndex].type == 'M') {
    const uint32_t n = value == nullptr || length < 0 ? 0u : static_cast<uint32_t>(length);
    dbfLogWrite(use, static_cast<uint32_t>(use->currentRecord), c.fieldIndex, n, value, kLogMemo);
    return;
  }
  char text[256];
  dbfFormatField(use, c.fieldIndex, value, length, text, false);
  // Outside a transaction the keys of the indexes on this field go out before and in after the
  // change; inside one the log replay keeps them. A record being appended has no keys yet: the
  // append inserts them once its fields are set.
  const bool appending = use->currentRecord <= 0 || static_cast<uint32_t>(use->currentRecord) > use->table->recordCount;
  if (inTransaction) {
    // Nothing reaches the file before the commit, whose replay marks the table as written: a
    // rollback must not leave even a new last-update date behind.
    const uint8_t modified = use->table->flags & kTableModified;
    dbfPutField(use, c.fieldIndex, text);
    use->table->flags = static_cast<uint8_t>((use->table->flags & ~kTableModified) | modified);
    return;
  }
  if (statement->currentRow == 0 || appending) {
    dbfPutField(use, c.fieldIndex, text);
    return;
  }
  // Every tag's key moves, or none does.
  DbfJournalScope change(use->table);
  idxChangeField(use, c.fieldIndex, [&] { dbfPutField(use, c.fieldIndex, text); });
  change.commit();
}
