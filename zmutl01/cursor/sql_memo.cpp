// Long values of the current row for callers: whole, or piece by piece from an offset. A value
// lies in the row log (log on, row logged), in the column's longData (log off, forward-only
// driver), or is read again from a driver that fetches by absolute position.
#include <algorithm>
#include <cstring>

#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/cursor/row_log.h"
#include "zmutl01/cursor/sql_batch.h"
#include "zmutl01/cursor/sql_internal.h"

namespace {

// Column k (from 1); a number outside the result is refused as the driver refuses it.
SqlColumn* columnOf(SqlCursor* c, uint16_t k) {
  if (k == 0 || k > c->columnCount || c->columns == nullptr) {
    cmgSetError(sqlManager(c), kDrvBadColumn, nullptr);
    utlRaise(0);
  }
  return c->columns[k - 1];
}

// The row's values are in the log only when the log is on and has the current row.
bool fromLog(SqlCursor* c) {
  return sqlLogOn(c) && c->currentRow != 0 && c->currentRow <= c->loggedRows;
}

// Stands the driver on the current row again (the driver's row behind it in a deferred batch).
void refetchCurrent(SqlCursor* c, const CmgPendingRow& pending) {
  int32_t fetched = 0;
  const int16_t rc = DBFETCH(c->stmt, kFetchAbsolute, 1, pending.driverRow(), &fetched);
  if (rc != 0 && rc != kDrvNoData) cmgCheckDriverResult(c->conn, c->stmt, rc);
}

// A piece of a value of `total` bytes from `offset`, bounded by the caller's length; read copies
// n bytes from a position of the value.
template <class Read>
int16_t piece(uint32_t total, uint16_t* length, uint32_t offset, Read read) {
  if (offset >= total) {
    *length = 0;
    return kSqlMemoEnd;
  }
  const uint32_t n = std::min<uint32_t>(*length, total - offset);
  read(offset, n);
  const bool more = offset + *length < total;
  *length = static_cast<uint16_t>(n);
  return more ? kSqlMemoMore : kSqlMemoEnd;
}

int16_t pieceOfMemory(const char* value, uint32_t total, char* buffer, uint16_t* length, uint32_t offset) {
  return piece(total, length, offset, [&](uint32_t at, uint32_t n) { std::memcpy(buffer, value + at, n); });
}

int16_t pieceFromLog(SqlCursor* c, uint16_t k, SqlColumn* col, char* buffer, uint16_t* length, uint32_t offset) {
  const auto total = static_cast<uint32_t>(col->length);
  // A short value sits in the buffer; the caller's length bounds the copy.
  if (total <= kSqlShortValueMax) return pieceOfMemory(col->data, total, buffer, length, offset);
  if (offset == 0) c->memoPos = sqlLogValuePos(c, static_cast<uint16_t>(k - 1));
  return piece(total, length, offset, [&](uint32_t at, uint32_t n) { sqlLogReadBytes(buffer, n, c->memoPos + at, c); });
}

int16_t pieceFromDriver(SqlCursor* c, uint16_t k, char* buffer, uint16_t* length, uint32_t offset) {
  // A value waiting in the deferred batch is not the driver's yet.
  const CmgPendingRow pending(c, c->currentRow);
  if (const CmgBatchValue* v = pending.value(static_cast<uint16_t>(k - 1)); v != nullptr)
    return pieceOfMemory(v->copy, static_cast<uint32_t>(std::max(v->length, 0)), buffer, length, offset);
  if (!pending.inDriver()) return pieceOfMemory("", 0, buffer, length, offset);
  if (offset == 0) refetchCurrent(c, pending);
  int32_t got = *length;
  const int16_t rc = DBGETDATA(c->stmt, k, buffer, &got);
  if (rc != 0) cmgCheckDriverResult(c->conn, c->stmt, rc);
  if (got == kDrvLengthTruncated) return kSqlMemoMore;
  *length = got > 0 ? static_cast<uint16_t>(got) : 0;
  return got == kDrvLengthNull ? kSqlMemoNull : kSqlMemoEnd;
}

int16_t somePiece(SqlCursor* c, uint16_t k, char* buffer, uint16_t* length, uint32_t offset) {
  SqlColumn* col = columnOf(c, k);
  if (col->length == kSqlLengthNull) {
    *length = 0;
    return kSqlMemoNull;
  }
  if (fromLog(c)) return pieceFromLog(c, k, col, buffer, length, offset);
  if (sqlScrolls(c->conn) && c->stmt != nullptr) return pieceFromDriver(c, k, buffer, length, offset);
  // A forward-only driver's value is in memory: the longData copy, or the buffer.
  const bool whole = col->longData != nullptr && col->length > kSqlShortValueMax;
  return pieceOfMemory(whole ? col->longData : col->data, static_cast<uint32_t>(col->length), buffer, length, offset);
}

// The whole value in a block of its own (no pool); the caller frees it.
char* wholeValue(SqlCursor* c, uint16_t k, uint16_t* length) {
  SqlColumn* col = columnOf(c, k);
  if (col->length == kSqlLengthNull) {
    *length = 0;
    return static_cast<char*>(sqlPoolAlloc(nullptr, 1, kSqlMsgNoMemory));
  }
  const bool fromDriver = !fromLog(c) && sqlScrolls(c->conn) && c->stmt != nullptr;
  const CmgPendingRow pending(c, fromDriver ? c->currentRow : 0);
  if (fromDriver && pending.value(static_cast<uint16_t>(k - 1)) == nullptr && pending.inDriver()) {
    refetchCurrent(c, pending);
    auto* block = static_cast<char*>(sqlPoolAlloc(nullptr, kSqlWholeLongMax + 1, kSqlMsgNoMemory2));
    int32_t got = kSqlWholeLongMax;
    const int16_t rc = DBGETDATA(c->stmt, k, block, &got);
    if (rc != 0) {
      MEMFREE(nullptr, block);
      cmgCheckDriverResult(c->conn, c->stmt, rc);
    }
    const uint32_t n = got == kDrvLengthTruncated ? kSqlWholeLongMax : static_cast<uint32_t>(std::max(got, 0));
    block[n] = '\0';
    *length = static_cast<uint16_t>(n);
    return block;
  }
  const auto total = static_cast<uint32_t>(std::min<int32_t>(col->length, kSqlWholeLongMax));
  auto* block = static_cast<char*>(sqlPoolAlloc(nullptr, total + 1, kSqlMsgNoMemory));
  if (total > kSqlShortValueMax && fromLog(c)) sqlLogReadLongValue(c, static_cast<uint16_t>(k - 1), block, total);
  else if (total > kSqlShortValueMax && col->longData != nullptr) std::memcpy(block, col->longData, total);
  else std::memcpy(block, col->data, std::min<uint32_t>(total, col->width));
  *length = static_cast<uint16_t>(total);
  return block;
}

}  // namespace

ZB_EXPORT int16_t SQLGETSOMEMEMO(SqlCursor* cursor, uint16_t column, char* buffer, uint16_t* length,
                                 uint32_t offset) noexcept {
  if (cursor == nullptr || buffer == nullptr || length == nullptr) return kSqlMemoEnd;
  CmgContext* ctx = sqlManager(cursor);
  CMGCLEARERROR(ctx);
  if (*length != 0) buffer[0] = '\0';
  int16_t result = kSqlMemoEnd;
  if (!sqlGuard(ctx, [&] { result = somePiece(cursor, column, buffer, length, offset); })) {
    *length = 0;
    return kSqlMemoEnd;
  }
  return result;
}

ZB_EXPORT void SQLGETMEMO(SqlCursor* cursor, uint16_t column, char** block, uint16_t* length) noexcept {
  if (cursor == nullptr || block == nullptr || length == nullptr) return;
  CmgContext* ctx = sqlManager(cursor);
  CMGCLEARERROR(ctx);
  *block = nullptr;
  *length = 0;
  sqlGuard(ctx, [&] { *block = wholeValue(cursor, column, length); });
}
