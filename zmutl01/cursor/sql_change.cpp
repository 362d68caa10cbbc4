// Setting a column of the current (or prepared) row, and the exported row changes. Every value is
// bounded by what its column can hold before anything is copied, so a caller's length can never
// write past a column's buffer.
#include <cstring>

#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/cursor/row_log.h"
#include "zmutl01/cursor/sql_agg.h"
#include "zmutl01/cursor/sql_batch.h"
#include "zmutl01/cursor/sql_change_stmt.h"
#include "zmutl01/cursor/sql_internal.h"
#include "zmutl01/include/zb_bcv.h"

namespace {

// Puts new values into a cursor's columns and offers the row changes as exported calls.
// sqlSetColumnValue checks a value against valueMax, lets store place it in the buffer or the log,
// and carries the difference into totals that already include the row. SQLOPENSLOT empties the
// columns for a new row, SQLUPDATECOLUMN fills them, and SQLINSERTRECORD or SQLUPDATERECORD passes
// the row on. The exported changes run inside sqlGuard, so a raise ends in the manager context
// instead of leaving the call.
constexpr int32_t kFileValueMax = 65535;
constexpr int32_t kMarkerValueMax = 32767;

bool isCharacter(const SqlColumn& col) { return col.type == kValueChar || col.type == kValueChar2; }

// The longest value the column takes from this connection.
int32_t valueMax(const SqlCursor* c, const SqlColumn& col) {
  if (!isCharacter(col)) return BCVMAXLEN(col.type, static_cast<uint32_t>(col.displaySize), 0);
  // A column without a positive display size takes up to kFileValueMax bytes.
  int32_t max = col.displaySize > 0 ? col.displaySize : kFileValueMax;
  if (max > kFileValueMax) max = kFileValueMax;  // a long value lives in one block
  // sqlBindChangeParams hands the length of a bound value to the driver as a signed 16-bit number,
  // in which 40000 would turn into -25536.
  if (!sqlFileSource(c->conn) && (c->conn->flags & kConnParamMarkers) != 0 && max > kMarkerValueMax)
    max = kMarkerValueMax;
  return max;
}

void store(SqlCursor* c, SqlColumn* col, const char* value, int32_t length) {
  // The length stays the full one even when data can hold only the first part; NULL and empty
  // values leave the old bytes in the buffer, so readers must look at length first.
  col->length = length;
  if (length <= 0) return;
  if (length > col->width) {
    // The whole value goes to the log and only its first width bytes stay in the buffer.
    sqlLogLongValue(value, static_cast<uint32_t>(length), col, c);
    std::memcpy(col->data, value, col->width);
    return;
  }
  std::memcpy(col->data, value, static_cast<size_t>(length));
  // Fixed-length text is filled up to the width: "abc" in a column of width 5 gets two pad
  // characters and the length 5.
  if (col->type == kValueChar && (col->flags & kSqlColLong) == 0 && length < col->width) {
    const char pad = (col->flags & kSqlColShortChar) != 0 ? ' ' : '\0';
    std::memset(col->data + length, pad, static_cast<size_t>(col->width - length));
    col->length = col->width;
  }
  // The terminator may land at index width, so the buffer needs width + 1 bytes.
  col->data[col->length < col->width ? col->length : col->width] = '\0';
}

}  // namespace

void sqlSetColumnValue(SqlCursor* c, uint16_t column, const void* value, int32_t length) {
  CmgContext* ctx = sqlManager(c);
  if (column >= c->columnCount) {
    cmgSetError(ctx, static_cast<int16_t>(kSqlMsgBadValue), nullptr);
    return;
  }
  SqlColumn* col = c->columns[column];
  const bool bad = (length < 0 && length != kSqlLengthNull) || (length > 0 && value == nullptr);
  if (bad || length > valueMax(c, *col)) {
    cmgSetError(ctx, static_cast<int16_t>(kSqlMsgTooLong), col->name);
    return;
  }
  // Totals that hold the current row follow its new value (not while the batch is replayed).
  const bool totalled = col->aggs != nullptr && c->currentRow != 0 && c->currentRow <= c->aggRows &&
                        c->conn->transactionMode != kTransReplay;
  uint8_t oldForm[kSqlAggFormMax];
  // The old value has to be taken in its totals form before store overwrites it.
  const uint32_t m = totalled ? sqlAggColumnValue(c, col, oldForm) : 0;
  // boundBytes prefers longData over data, so a copy left from the previous value would be sent in
  // place of the new one.
  if (col->longData != nullptr) MEMFREE(c->pool, col->longData);
  col->longData = nullptr;
  col->longPos = 0;
  store(c, col, static_cast<const char*>(value), length);
  col->flags |= kSqlColChanged;
  if (!totalled) return;
  uint8_t newForm[kSqlAggFormMax];
  const uint32_t n = sqlAggColumnValue(c, col, newForm);
  sqlAggReplaceValue(c, col, oldForm, m, newForm, n);
}

ZB_EXPORT void SQLUPDATECOLUMN(SqlCursor* cursor, uint16_t column, const void* value,
                               int32_t length) noexcept {
  if (cursor == nullptr) return;
  CmgContext* ctx = sqlManager(cursor);
  CMGCLEARERROR(ctx);
  sqlGuard(ctx, [&] { sqlSetColumnValue(cursor, column, value, length); });
}

ZB_EXPORT uint32_t SQLUPDATERECORD(SqlCursor* cursor) noexcept {
  if (cursor == nullptr) return 0;
  CmgContext* ctx = sqlManager(cursor);
  CMGCLEARERROR(ctx);
  uint32_t count = 0;
  if (!sqlGuard(ctx, [&] { count = sqlUpdateRow(cursor); })) return 0;
  // The reread follows only a successful update, and the count returned remains that of the
  // update.
  if (sqlLogOn(cursor) && (cursor->conn->rowOptions & kRowOptRereadUpdate) != 0) SQLLOCKCHANGE(cursor);
  return count;
}

ZB_EXPORT void SQLINSERTRECORD(SqlCursor* cursor, uint32_t row, uint16_t placement) noexcept {
  if (cursor == nullptr) return;
  CmgContext* ctx = sqlManager(cursor);
  CMGCLEARERROR(ctx);
  if (!sqlGuard(ctx, [&] { sqlInsertRow(cursor, row, placement); })) return;
  if (sqlLogOn(cursor) && (cursor->conn->rowOptions & kRowOptRereadInsert) != 0) SQLLOCKCHANGE(cursor);
}

ZB_EXPORT void SQLOPENSLOT(SqlCursor* cursor) noexcept {
  if (cursor == nullptr) return;
  CMGCLEARERROR(sqlManager(cursor));
  // Without a current row, values set from now on leave the totals alone.
  cursor->currentRow = 0;
  for (uint16_t i = 0; i < cursor->columnCount; ++i) {
    SqlColumn* col = cursor->columns[i];
    col->flags &= static_cast<uint16_t>(~kSqlColChanged);
    // Break columns keep their value, so the new row starts out in the group of the row before it.
    if (col->breakValue != nullptr) continue;
    col->length = kSqlLengthNull;
    if (col->longData != nullptr) MEMFREE(cursor->pool, col->longData);
    col->longData = nullptr;
    col->longPos = 0;
  }
}

ZB_EXPORT uint32_t SQLDELETERECORD(SqlCursor* cursor) noexcept {
  if (cursor == nullptr) return 0;
  CmgContext* ctx = sqlManager(cursor);
  CMGCLEARERROR(ctx);
  uint32_t count = 0;
  if (!sqlGuard(ctx, [&] { count = sqlDeleteRow(cursor); })) return 0;
  return count;
}
