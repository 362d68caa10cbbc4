// Writing and reading row records, and the row operations of fetching and changing rows.
// Invariant: index entry k of a cursor is the record of row k; a row the index does not hold is
// never looked for in the file (the readers report it, the writers leave the log alone).
#include "zmutl01/cursor/row_log.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "zmutl01/cursor/row_index.h"
#include "zmutl01/cursor/row_log_bytes.h"
#include "zmutl01/cursor/row_log_format.h"
#include "zmutl01/cursor/sql_break.h"
#include "zmutl01/foundation/tmp_file.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_messages.h"
#include "zmutl01/include/zb_tmp.h"

namespace {

bool logOn(const SqlCursor* c) { return (c->state & kSqlStateLogOn) != 0 && c->log != nullptr; }

void raiseIf(uint16_t rc) {
  if (rc == kRowNotLogged) utlRaise(kUtlMsgIoError);
  if (rc != 0) utlRaise(rc);
}

// The columns an item per column is written for (the header counts 15 bits).
uint16_t recordColumns(const SqlCursor* c) {
  return c->columns == nullptr ? 0 : std::min<uint16_t>(c->columnCount, kLogHeaderCount);
}

// Appends a column's item to out, taking its bytes from the buffers.
void encodeColumn(SqlColumn& col, uint16_t flag, std::vector<uint8_t>& out) {
  const uint8_t changed = (col.flags & kSqlColChanged) ? kLogTagChanged : 0;
  const uint32_t n = logBufferBytes(col);
  const auto* bytes = reinterpret_cast<const uint8_t*>(col.data);
  uint8_t field[4];
  switch (logColumnForm(col, flag)) {
    case LogColumnForm::kNull:
      out.push_back(kLogTagNull | changed);
      break;
    case LogColumnForm::kPointer:
      out.push_back(kLogTagPointer | changed);
      rowlog::writeLe32(field, col.longPos);
      out.insert(out.end(), field, field + 4);
      break;
    case LogColumnForm::kShort:
      out.push_back(static_cast<uint8_t>(n) | changed);
      out.insert(out.end(), bytes, bytes + n);
      break;
    case LogColumnForm::kMedium:
      out.push_back(kLogTagMedium | changed);
      rowlog::writeLe16(field, static_cast<uint16_t>(n));
      out.insert(out.end(), field, field + 2);
      out.insert(out.end(), bytes, bytes + n);
      break;
  }
  // Referred to now, or stale: the next row must not point at it.
  col.longPos = 0;
}

// Puts a decoded value (resolved item) into a column's buffer: its length and first bytes.
void loadValue(TmpFile* log, const LogItem& item, SqlColumn& col) {
  if (item.kind != LogItemKind::kValue) {
    col.length = kSqlLengthNull;
    if (col.data != nullptr) col.data[0] = 0;
    return;
  }
  col.length = static_cast<int32_t>(std::min<uint32_t>(item.field, 0x7FFFFFFF));
  if (col.data == nullptr) return;
  const uint32_t n = std::min<uint32_t>({item.field, kSqlShortValueMax, col.width});
  uint32_t at = item.value;
  sqlLogGetBytes(log, &at, col.data, n);
  col.data[n] = 0;
}

// The record of row, or false when the index does not hold it.
bool recordOf(SqlCursor* c, uint32_t row, uint32_t* position) {
  if (c->log == nullptr || c->indexPath == nullptr) return false;
  const uint16_t rc = sqlRowIndexLookup(c, row, position);
  if (rc == kRowNotLogged) return false;
  raiseIf(rc);
  return true;
}

void addChange(SqlCursor* c, uint16_t kind, uint32_t position, uint32_t row) {
  if (sqlUndoAdd(c, kind, position, row) != 0) utlRaise(kUtlMsgNotEnoughMemory);
}

// Rewrite: an unchanged column takes its value over from the old item without copying it where
// a pointer is no longer than the value.
void carryOver(const LogItem& old, SqlColumn& col, TmpFile* log) {
  constexpr uint32_t kCopyMax = 8;  // a copy is no longer than a 4-byte pointer and its tag
  col.longPos = 0;
  switch (old.kind) {
    case LogItemKind::kNull:
      col.length = kSqlLengthNull;
      break;
    case LogItemKind::kPointer:
      col.longPos = old.field;
      break;
    case LogItemKind::kValue:
      if (old.tag <= kCopyMax) {
        loadValue(log, old, col);
      } else {
        col.longPos = old.at;
      }
      break;
    default:
      col.length = kSqlLengthNull;
      break;
  }
}

}  // namespace

void sqlLogReset(SqlCursor* cursor) {
  uint16_t failed = 0;
  for (SqlCursor* c = cursor; c != nullptr; c = c->breakChain) {
    if (c->log != nullptr) TMPTRUNCATE(c->log);
    c->loggedRows = 0;
    c->logDriverRows = 0;
    if (sqlRowIndexReset(c) != 0) failed = kUtlMsgNotEnoughMemory;
    c->groupedRows = 0;
    if (c != cursor) c->rowCount = 0;
  }
  if (failed != 0) utlRaise(failed);
}

uint32_t sqlLogRowSize(const SqlCursor* c, uint16_t flag) {
  uint32_t size = kLogHeaderSize;
  for (uint16_t i = 0; i < recordColumns(c); ++i) size += logColumnSize(*c->columns[i], flag);
  return size;
}

void sqlLogWriteRow(SqlCursor* c, uint32_t position, uint16_t flag) {
  const uint16_t columns = recordColumns(c);
  std::vector<uint8_t> bytes;
  bytes.reserve(sqlLogRowSize(c, flag));
  const uint16_t header = columns | ((c->state & kSqlStateRowLocked) ? kLogHeaderLocked : 0);
  bytes.push_back(static_cast<uint8_t>(header));
  bytes.push_back(static_cast<uint8_t>(header >> 8));
  for (uint16_t i = 0; i < columns; ++i) encodeColumn(*c->columns[i], flag, bytes);
  uint32_t at = position;
  sqlLogPutBytes(c->log, &at, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

void sqlLogAppendRow(SqlCursor* c) {
  const uint32_t row = c->nextRow;
  // Rows read before the log was switched on have no entries: numbering would no longer match,
  // so such a cursor goes on unlogged and its lookups report "not logged".
  if (row - 1 == sqlRowIndexCount(c)) {
    const uint32_t position = tmpReserve(c->log, sqlLogRowSize(c, 0));
    raiseIf(sqlRowIndexInsert(c, position, row - 1));
    sqlLogWriteRow(c, position, 0);
    c->loggedRows = row;
    ++c->logDriverRows;
  }
  c->currentRow = row;
  c->nextRow = row + 1;
}

bool sqlReadRowFromLog(SqlCursor* c, uint32_t row) {
  uint32_t position = 0;
  if (!recordOf(c, row, &position)) return false;
  if (position != kRowNoRecord && c->loggedAggs != nullptr) sqlLogReadAggItems(c, position);
  if (position != kRowNoRecord) {
    LogRecordReader reader(c->log, position);
    for (uint16_t i = 0; i < c->columnCount; ++i) {
      loadValue(c->log, logResolve(c->log, reader.next()), *c->columns[i]);
    }
  }
  c->currentRow = row;
  c->pathRow = row;
  return true;
}

namespace {

// An inserted row joins the innermost current group, with the log on as well as off (counted only
// in the log-off case, the groups would lose track of the row and misplace the rows after it). A
// row past the grouped rows, or one inserted before any row was grouped, is left to the walk.
void countIntoGroup(SqlCursor* c, uint32_t row) {
  SqlBreakLevel* newest = c->breakChain;
  if (newest == nullptr || newest->groupedRows == 0 || row > newest->groupedRows + 1) return;
  raiseIf(sqlRowIndexAddChild(newest));
}

}  // namespace

void sqlLogInsertRow(SqlCursor* c, uint32_t row) {
  countIntoGroup(c, row);
  if (!logOn(c) || row == 0 || row - 1 > sqlRowIndexCount(c)) return;
  const uint32_t position = tmpReserve(c->log, sqlLogRowSize(c, 0));
  raiseIf(sqlRowIndexInsert(c, position, row - 1));
  sqlLogWriteRow(c, position, 0);
  addChange(c, kSqlUndoInserted, 0, row);
  c->currentRow = row;
  c->loggedRows = c->nextRow;
  ++c->nextRow;
}

namespace {

void deleteRow(SqlCursor* c) {
  if (!logOn(c)) {
    if (c->breakChain != nullptr) raiseIf(sqlRowIndexRemoveChildren(c->breakChain, 1));
    return;
  }
  uint32_t position = 0;
  const uint16_t rc = sqlRowIndexDelete(c, c->currentRow, &position);
  if (rc == kRowNotLogged) return;
  raiseIf(rc);
  addChange(c, kSqlUndoDeleted, position, c->currentRow);
  --c->nextRow;
  --c->loggedRows;
}

}  // namespace

void sqlLogDeleteRow(SqlCursor* c) {
  const std::vector<uint32_t> groups = sqlBreakGroupCounts(c);
  deleteRow(c);
  // A level whose current group went with the row stands on none: the group's number now names
  // the next group, over whose record the totals still loaded must not be saved.
  size_t i = 0;
  for (SqlBreakLevel* level = c->breakChain; level != nullptr; level = level->breakChain, ++i) {
    if (level->loggedRows < groups[i]) level->currentRow = 0;
  }
}

void sqlLogRewriteRow(SqlCursor* c) {
  uint32_t old = 0;
  if (!logOn(c) || !recordOf(c, c->currentRow, &old)) return;
  LogRecordReader reader(c->log, old);
  for (uint16_t i = 0; i < c->columnCount; ++i) {
    SqlColumn& col = *c->columns[i];
    const LogItem item = reader.next();
    if ((col.flags & kSqlColChanged) == 0) carryOver(item, col, c->log);
  }
  const uint32_t position = tmpReserve(c->log, sqlLogRowSize(c, kLogRewriteFlag));
  raiseIf(sqlRowIndexSet(c, c->currentRow, position));
  sqlLogWriteRow(c, position, kLogRewriteFlag);
  addChange(c, kSqlUndoUpdated, old, c->currentRow);
}

void sqlLogReadOldKeys(SqlCursor* c, uint32_t position) {
  if (position == kLogNoValue || c->log == nullptr) return;
  LogRecordReader reader(c->log, position);
  for (uint16_t i = 0; i < c->columnCount; ++i) {
    SqlColumn& col = *c->columns[i];
    const LogItem item = reader.next();
    if ((col.flags & kSqlColKey) == 0 || col.oldValue == nullptr) continue;
    const LogItem value = logResolve(c->log, item);
    int32_t length = kSqlLengthNull;
    if (value.kind == LogItemKind::kValue) {
      length = static_cast<int32_t>(std::min<uint32_t>(value.field, 0x7FFFFFFF));
      uint32_t at = value.value;
      sqlLogGetBytes(c->log, &at, col.oldValue + 4, std::min<uint32_t>(value.field, kSqlShortValueMax));
    }
    std::memcpy(col.oldValue, &length, sizeof length);
  }
}

namespace {

// The resolved item of a column in the current row's record; a NULL item when not logged.
LogItem currentValueItem(SqlCursor* c, uint16_t column) {
  uint32_t position = 0;
  if (!recordOf(c, c->currentRow, &position) || position == kRowNoRecord) {
    return LogItem{kLogTagNull, LogItemKind::kNull, 0, 0, 0, 0};
  }
  LogRecordReader reader(c->log, position);
  for (uint16_t i = 0; i < column; ++i) reader.next();
  return logResolve(c->log, reader.next());
}

}  // namespace

uint32_t sqlLogValuePos(SqlCursor* c, uint16_t column) {
  const LogItem item = currentValueItem(c, column);
  return item.kind == LogItemKind::kValue ? item.value : kLogNoValue;
}

void sqlLogReadBytes(void* buffer, uint32_t n, uint32_t position, SqlCursor* c) {
  sqlLogGetBytes(c->log, &position, buffer, n);
}

uint32_t sqlLogReadLongValue(SqlCursor* c, uint16_t column, void* buffer, uint32_t max) {
  const SqlColumn& col = *c->columns[column];
  if (col.length < static_cast<int32_t>(kSqlShortValueMax)) return 0;
  LogItem item{};
  if (col.longPos != 0) {
    item = logResolve(c->log, logReadItem(c->log, col.longPos));
    if (item.kind != LogItemKind::kValue || item.field != static_cast<uint32_t>(col.length)) return 0;
  } else {
    item = currentValueItem(c, column);
    if (item.kind != LogItemKind::kValue) return 0;
  }
  const uint32_t n = std::min({static_cast<uint32_t>(col.length), max, item.field});
  sqlLogReadBytes(buffer, n, item.value, c);
  return n;
}
