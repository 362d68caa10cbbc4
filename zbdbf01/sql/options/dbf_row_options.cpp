// The row options of DBSETOPTION: setting a field of the current row (0x400A), writing the row
// back (0x400B), appending a row (0x4012) and the positioned deletes (0x4016). Inside a
// transaction a field set is logged like UPDATE's, so that the commit writes it with its index
// keys; the write-back then has nothing to write.
#include "zbdbf01/sql/options/dbf_row_options.h"

#include <cstring>

#include "zbdbf01/sql/change/row_change.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_fetch.h"
#include "zbdbf01/sql/select/sel_position.h"
#include "zbdbf01/sql/select/sel_rowmap.h"
#include "zbdbf01/sql/statement/stmt_messages.h"
#include "zbdbf01/sql/txn/txn_log.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_lock.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_owners.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/include/zb_driver.h"

namespace {

constexpr uint16_t kMaxDeleteList = 8191;

const DbfColumn& columnOf(const DbfStatement* s, uint16_t column) {
  if (column == 0 || column > s->columnCount || s->columns[column - 1].tableUse == nullptr ||
      s->columns[column - 1].code != nullptr) {
    utlRaise(kMsgInvalidParameter);
  }
  return s->columns[column - 1];
}

}  // namespace

void dbfSetRowField(DbfStatement* s, const DrvColumnValueRecord& r) {
  const DbfColumn& c = columnOf(s, r.column);
  DbfTableUse* use = c.tableUse;
  const bool logged = dbfInTransaction(s);
  const bool locks = dbfRecordLocking(use) && use->currentRecord > 0;
  if (locks) {
    lockRecord(use, kLockRead);
    lockRecord(use, kLockWrite);
  }
  dbf::OnRaise release([&] {
    if (!locks) return;
    lockReleaseRecord(use, kLockWrite);
    lockReleaseRecord(use, kLockRead);
  });
  if (locks && !logged) {
    dbf::BoundedWait wait;
    while (!lockForFieldUpdate(use, c.fieldIndex)) {
      if (!wait.next()) utlRaise(kMsgRegionLocked);
    }
  }
  dbf::OnRaise unlockHeaders([&] {
    if (locks && !logged) lockReleaseMemoAndIndexes(use);
  });
  const int32_t length = drvColumnValueLength(r);
  dbfSetField(s, static_cast<uint16_t>(r.column - 1), length, r.data, logged);
  if (logged && use->currentRecord > 0) {
    const DbfField& f = use->table->fields[c.fieldIndex];
    dbfLogWrite(use, static_cast<uint32_t>(use->currentRecord), c.fieldIndex, f.width,
                use->recordBuffer + f.offset, kLogField);
  }
  unlockHeaders.disarm();
  if (locks && !logged) lockReleaseMemoAndIndexes(use);
  release.disarm();
}

void dbfWriteRow(DbfStatement* s) {
  const bool logged = dbfInTransaction(s);
  for (DbfTableUse* use = s->tableUses; use != nullptr; use = use->next) {
    if (!logged && use->currentRecord > 0) dbfWriteRecord(use, 0);
    use->stateFlags &= static_cast<uint8_t>(~kStateChanged);
    if (!dbfRecordLocking(use) || logged) continue;
    lockReleaseRecord(use, kLockWrite);
    lockReleaseRecord(use, kLockRead);
  }
}

void dbfInsertRow(DbfStatement* s, int32_t* position) {
  DbfTableUse* use = s->tableUses;
  if (use == nullptr) utlRaise(kMsgInvalidParameter);
  s->currentRow = 0;
  std::memset(use->recordBuffer, ' ', use->table->recordLength);
  const bool headers = dbfRecordLocking(use) && !dbfInTransaction(s);
  if (headers) lockTableFiles(use);
  dbf::OnRaise unlock([&] {
    if (headers) lockReleaseTableFiles(use);
  });
  dbfAppendRecord(s, position);
  unlock.disarm();
  if (headers) lockReleaseTableFiles(use);
}

void dbfLockRow(DbfStatement* s) {
  if (s->currentRow == 0) utlRaise(kMsgInvalidParameter);
  for (DbfTableUse* use = s->tableUses; use != nullptr; use = use->next) {
    if (dbfRecordLocking(use) && use->currentRecord > 0) lockRecord(use, kLockRead);
  }
  // The row is read again now that it is locked.
  selPositionRow(s, s->currentRow, 0);
  for (DbfTableUse* use = s->tableUses; use != nullptr; use = use->next) {
    if (use->currentRecord > 0) dbfReadRecord(use, use->currentRecord);
  }
  for (DbfTableUse* use = s->tableUses; use != nullptr; use = use->next) {
    if (!dbfRecordLocking(use) || (use->selectFlags & kUseWantDeleted) || !(use->stateFlags & kStateDeleted)) continue;
    for (DbfTableUse* u = s->tableUses; u != nullptr; u = u->next) {
      if (!dbfRecordLocking(u)) continue;
      lockReleaseStatement(u, kLockWrite);
      lockReleaseStatement(u, kLockRead);
    }
    utlRaise(kMsgRecordChanged);
  }
}

namespace {

// Deletes the current row: the record is marked deleted (set, never toggled; logged inside a
// transaction) and the row leaves the result.
void deleteCurrentRow(DbfStatement* s) {
  DbfTableUse* use = s->tableUses;
  if (s->currentRow == 0 || use == nullptr || use->currentRecord <= 0) utlRaise(kMsgInvalidParameter);
  if (dbfInTransaction(s)) {
    dbfLogWrite(use, static_cast<uint32_t>(use->currentRecord), 0, 0, nullptr, kLogDelete);
  } else {
    dbfWriteDeleteFlag(use, true);
  }
  const uint32_t row = s->currentRow;
  selMarkRowMapEnd(s);
  s->rowsDelivered = s->mapRowsConsumed = row - 1;
  selMarkRowDeleted(s, row);
  if (s->deleteList != nullptr) {
    s->deleteList[2 * s->deleteListCount] = row;
    s->deleteList[2 * s->deleteListCount + 1] = static_cast<uint32_t>(use->currentRecord);
  }
  if (s->rowCount != -1) --s->rowCount;
  s->currentRow = 0;
  ++s->deleteListCount;
}

// Undoes the deletions of the list: each record is made live again (set, never toggled) and the
// statement runs afresh on its next fetch, so the rows come back in their places.
void undoDeletes(DbfStatement* s) {
  if (s->deleteList == nullptr) return;
  DbfTableUse* use = s->tableUses;
  for (uint16_t i = 0; i < s->deleteListCount; ++i) {
    dbfReadRecord(use, static_cast<int32_t>(s->deleteList[2 * i + 1]));
    if (dbfInTransaction(s)) {
      const uint8_t live = 0;
      dbfLogWrite(use, s->deleteList[2 * i + 1], 0, 0, &live, kLogDelete);
    } else {
      dbfWriteDeleteFlag(use, false);
    }
  }
  MEMFREE(s->pool, s->deleteList);
  s->deleteList = nullptr;
  s->deleteListCount = 0;
  selResetResults(s);
}

}  // namespace

void selDeleteList(DbfStatement* s, uint16_t operation, uint32_t count) {
  switch (operation) {
    case 0: {
      // A list holds its entries: one more than it was made for is refused, never written past.
      if (s->deleteList != nullptr && s->deleteListCount >= s->deleteListCapacity) utlRaise(kMsgNotEnoughMemory);
      deleteCurrentRow(s);
      break;
    }
    case 1: undoDeletes(s); break;
    case 2:
      if (s->deleteList != nullptr) MEMFREE(s->pool, s->deleteList);
      s->deleteList = nullptr;
      s->deleteListCount = 0;
      if (count > kMaxDeleteList) utlRaise(kMsgNotEnoughMemory);
      s->deleteList = static_cast<uint32_t*>(MEMALLOC(s->pool, count * 8 + 8));
      if (s->deleteList == nullptr) utlRaise(kMsgNotEnoughMemory);
      s->deleteListCapacity = static_cast<uint16_t>(count);
      break;
    case 3:
      if (s->deleteList != nullptr) MEMFREE(s->pool, s->deleteList);
      s->deleteList = nullptr;
      s->deleteListCount = 0;
      break;
    default: break;
  }
}
