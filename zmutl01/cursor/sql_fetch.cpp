// Moving a cursor to a row. A row comes from the row log when it has been read before and the
// log is on, from the driver by absolute position when the driver scrolls, or else from the
// driver's sequential fetch, row after row. A row the log turns out not to hold is read from the
// driver instead.
#include <algorithm>
#include <cstring>

#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/cursor/row_index.h"
#include "zmutl01/cursor/row_log.h"
#include "zmutl01/cursor/sql_agg.h"
#include "zmutl01/cursor/sql_batch.h"
#include "zmutl01/cursor/sql_break.h"
#include "zmutl01/cursor/sql_internal.h"
#include "zmutl01/foundation/utl_escape.h"

namespace {

constexpr int32_t kLengthUnknownLong = 0x7FFFFFFF;  // a long value whose length the driver hides
constexpr uint32_t kPollEvery = 32;

// Log off: the whole of a long value the driver reported as longer than the buffer, in longData.
void readLongIntoPool(SqlCursor* c, uint16_t i, SqlColumn* col) {
  MEMFREE(c->pool, col->longData);
  col->longData = static_cast<char*>(sqlPoolAlloc(c->pool, kSqlWholeLongMax + 1, kSqlMsgNoMemory2));
  std::memcpy(col->longData, col->data, col->width);
  int32_t more = static_cast<int32_t>(kSqlWholeLongMax - col->width);
  const int16_t rc = DBGETDATA(c->stmt, static_cast<uint16_t>(i + 1), col->longData + col->width, &more);
  if (rc != 0) cmgCheckDriverResult(c->conn, c->stmt, rc);
  col->length = more == kDrvLengthTruncated ? static_cast<int32_t>(kSqlWholeLongMax)
                                            : col->width + (more > 0 ? more : 0);
  col->longData[col->length] = '\0';
  if (memResize(c->pool, col->longData, static_cast<uint32_t>(col->length) + 1) == 0)
    utlRaise(kSqlMsgNoMemory2);
}

// The row the driver reads next goes into the log: the log is on and has every row before it
// (a log switched on after rows were read keeps the cursor unlogged).
bool nextRowLogged(const SqlCursor* c) {
  return sqlLogOn(c) && c->nextRow - 1 == sqlRowIndexCount(c);
}

void readUnbound(SqlCursor* c) {
  const bool logged = nextRowLogged(c);
  for (uint16_t i = c->firstUnbound; i < c->columnCount; ++i) {
    SqlColumn* col = c->columns[i];
    col->length = col->width;
    const int16_t rc = DBGETDATA(c->stmt, static_cast<uint16_t>(i + 1), col->data, &col->length);
    if (rc != 0) cmgCheckDriverResult(c->conn, c->stmt, rc);
    if (col->length != kDrvLengthTruncated) continue;
    if (logged) sqlLogLongFromDriver(c->conn, i, col, c->stmt, c);
    else readLongIntoPool(c, i, col);
  }
}

// Cursor rows that are not the driver's, to correct the driver's row count: the batch's waiting
// inserts and deletes, or those in a database source's log.
struct RowShift {
  bool pastLog;
  int64_t logRows;
  uint32_t count(SqlCursor* c) const {
    auto n = static_cast<uint32_t>(DBCOUNT(c->stmt) + (pastLog ? logRows : 0));
    if (!pastLog) sqlMapRowCount(c, &n);
    return n;
  }
};

// The unbound columns of the driver's current row, but for those the batch has values for. A row
// going into the log keeps its long values there.
void readColumnsAt(SqlCursor* c, const CmgPendingRow& pending, bool logged, const RowShift& shift) {
  for (uint16_t i = c->firstUnbound; i < c->columnCount; ++i) {
    SqlColumn* col = c->columns[i];
    if (pending.value(i) != nullptr) continue;
    if (!pending.inDriver()) {
      col->data[0] = '\0';
      col->length = kSqlLengthNull;
      continue;
    }
    col->length = col->width;
    const int16_t rc = DBGETDATA(c->stmt, static_cast<uint16_t>(i + 1), col->data, &col->length);
    if (rc != 0) {
      c->rowCount = shift.count(c);
      if (c->rowCount != 0) --c->rowCount;
      col->data[0] = '\0';
      col->length = kSqlLengthNull;
      cmgCheckDriverResult(c->conn, c->stmt, rc);
    }
    if (col->length != kDrvLengthTruncated) continue;
    if (logged) sqlLogLongFromDriver(c->conn, i, col, c->stmt, c);
    else col->length = kLengthUnknownLong;
  }
}

// The driver row of cursor row n: rows past a database source's log follow the driver rows the
// log stands for, and the batch then has nothing waiting for them.
uint32_t driverRowOf(const SqlCursor* c, uint32_t n) {
  if (!sqlLogsReadRows(c) || n <= c->loggedRows) return n;
  return n - c->loggedRows + c->logDriverRows;
}

// Row n by absolute position: the driver's row behind it, merged with the batch's waiting values.
// The row just past a complete log goes into it.
void fetchAbsolute(SqlCursor* c, uint32_t n) {
  for (bool retried = false;; retried = true) {
    // The last row, read instead of one past the end, may be the log's.
    if (retried && sqlLogOn(c) && n <= c->loggedRows && sqlReadRowFromLog(c, n)) return;
    const bool numbered = sqlLogsReadRows(c);  // the log numbers the rows
    const bool pastLog = numbered && n > c->loggedRows;
    const bool logs = pastLog && n == c->loggedRows + 1;
    const CmgPendingRow pending(c, driverRowOf(c, n), !pastLog);
    // The rows before this one that are not the driver's: the batch's, or the log's.
    const int64_t shift = static_cast<int64_t>(n) - static_cast<uint32_t>(pending.driverRow());
    int16_t rc = 0;
    if (pending.inDriver()) {
      int32_t fetched = 0;
      rc = DBFETCH(c->stmt, kFetchAbsolute, 1, pending.driverRow(), &fetched);
    }
    if (rc == kDrvAborted) {
      c->currentRow = 0;
      utlRaise(kSqlMsgAborted);
    }
    if (rc == kDrvWarning) cmgCheckDriverResult(c->conn, c->stmt, rc);  // the row stands
    else if (rc != 0) {
      c->rowCount = static_cast<uint32_t>(DBCOUNT(c->stmt) + shift);
      if (rc != kDrvNoData || retried) cmgCheckDriverResult(c->conn, c->stmt, rc);
      // No such row: the last one is read instead, once.
      if (c->rowCount == 0 || retried) return;
      n = c->rowCount;
      continue;
    }
    c->currentRow = n;
    if (!numbered) c->nextRow = n + 1;
    c->state &= static_cast<uint16_t>(~kSqlStateRowLocked);
    readColumnsAt(c, pending, logs, RowShift{pastLog, shift});
    pending.fill();
    if (logs) sqlLogAppendRow(c);
    return;
  }
}

// Sequential reads until the cursor stands on n, the data ends or nothing moves.
void readForward(SqlCursor* c, uint32_t n) {
  while (c->currentRow < n && c->stmt != nullptr) {
    if (c->currentRow >= c->rowCount) break;
    if (c->currentRow % kPollEvery == 0) sqlPollEscape(c);
    const uint32_t before = c->currentRow;
    sqlFetchNextFromDriver(c);
    if (c->currentRow == before) break;
  }
}

}  // namespace

void sqlPollEscape(SqlCursor* cursor) {
  if ((cursor->conn->flags & kConnEscPolling) != 0 && utlCheckEscape() != 0) utlRaise(kSqlMsgAborted);
}

void sqlBindColumns(SqlCursor* c) {
  uint16_t i = 0;
  for (; i < c->columnCount; ++i) {
    SqlColumn* col = c->columns[i];
    const auto displayLow = static_cast<uint16_t>(static_cast<uint32_t>(col->displaySize) & 0xFFFFu);
    const bool wide = (col->flags & (kSqlColShortChar | kSqlColLong)) != 0 && displayLow > kSqlShortValueMax;
    if (wide) break;
    const int32_t keep = col->length;
    col->length = col->width;
    const int16_t rc = DBBINDCOL(c->stmt, static_cast<uint16_t>(i + 1), 0, col->data, &col->length, 1);
    col->length = keep;
    if (rc != 0) cmgCheckDriverResult(c->conn, c->stmt, rc);
  }
  c->firstUnbound = i;
}

void sqlFetchNextFromDriver(SqlCursor* c) {
  int32_t fetched = 0;
  const int16_t rc = DBFETCH(c->stmt, kFetchNext, 1, 0, &fetched);
  if (rc == kDrvAborted) utlRaise(kSqlMsgAborted);
  if (rc == kDrvNoData) {
    c->rowCount = sqlLogOn(c) ? c->loggedRows : c->currentRow;
    if (!sqlFileSource(c->conn)) {
      DBENDSTMT(c->stmt, kEndStmtDrop);
      c->stmt = nullptr;
    }
    return;
  }
  if (rc != 0) cmgCheckDriverResult(c->conn, c->stmt, rc);
  c->state &= static_cast<uint16_t>(~kSqlStateRowLocked);
  readUnbound(c);
  if (sqlLogOn(c)) {
    sqlLogAppendRow(c);
    return;
  }
  c->currentRow = c->nextRow++;
}

void sqlFetchRow(SqlCursor* c, uint32_t n) {
  if (n % kPollEvery == 0) sqlPollEscape(c);
  if (c->conn->transactionMode != kTransReplay && n > c->rowCount) return;
  const bool logged = sqlLogOn(c) && n <= c->loggedRows;
  if (logged && sqlReadRowFromLog(c, n)) return;
  // A row the log does not hold comes from the driver.
  if (sqlScrolls(c->conn) && c->stmt != nullptr) {
    fetchAbsolute(c, n);
    return;
  }
  if (n < c->currentRow || (logged && n <= c->currentRow)) {
    cmgSetError(sqlManager(c), static_cast<int16_t>(kSqlMsgNoBackwards), nullptr);
    return;
  }
  readForward(c, n);
}

namespace {

// The row is one the buffers already hold: accumulated, grouped, and not from a dBASE source,
// whose rows are always read again.
bool rowHeld(const SqlCursor* c, uint32_t n) {
  if (n != c->currentRow || n > c->aggRows || c->conn->dialect == kDialectDbase) return false;
  return c->breakChain == nullptr || c->breakChain->groupedRows >= c->currentRow;
}

// Totals and groups are built from the first row on; after their totals were cleared they are
// too, since a group's start is only known walking forward from row 1.
bool mustRestart(const SqlCursor* c, uint32_t n) {
  return n == 1 || c->nextRow == 1 || (c->breakChain != nullptr && c->breakChain->groupedRows == 0) ||
         c->aggRows == 0;
}

void restartAtFirstRow(SqlCursor* c) {
  sqlFetchRow(c, 1);
  sqlBreakLocateGroups(c);
  c->breakLevel = 0;
  if (c->currentRow != 1) return;
  sqlBreakOpenGroups(c);
  sqlBreakCountRow(c);
  if (c->aggRows == 0) sqlAggAddRow(c, SqlAggRowSource::kRowStep);
}

// The level of the outermost break value that changed from the row before (breakCount: none).
// A row the groups already hold goes by its groups instead (kept: the level the move to its groups
// kept): where a delete removed the groups between two with equal break values, the values no
// longer tell where a group starts.
void findBreakLevel(SqlCursor* c, uint16_t kept) {
  if (c->currentRow <= c->breakChain->groupedRows) {
    c->breakLevel = kept;
    return;
  }
  c->breakLevel = c->breakCount;
  for (uint16_t i = 0; i < c->columnCount; ++i) {
    SqlColumn* col = c->columns[i];
    const SqlBreakValue* saved = sqlBreakValueOf(col);
    if (saved == nullptr || saved->level == 0 || saved->level > c->breakLevel) continue;
    if (!sqlBreakValueSame(col)) c->breakLevel = static_cast<uint16_t>(saved->level - 1);
  }
  if (c->breakLevel != c->breakCount) sqlBreakOpenGroups(c);
  sqlBreakCountRow(c);
}

// Rows s + 1 to n one by one, so that every row passes the break test and the totals once.
void walkRows(SqlCursor* c, uint32_t s, uint32_t n) {
  for (uint32_t k = s + 1; k <= n; ++k) {
    if (c->breakChain != nullptr) sqlBreakSaveValues(c);
    sqlFetchRow(c, k);
    const uint16_t kept = sqlBreakLocateGroups(c);
    if (c->currentRow != k) return;
    if (c->breakChain != nullptr) findBreakLevel(c, kept);
    if (k > c->aggRows) sqlAggAddRow(c, SqlAggRowSource::kRowStep);
  }
}

void fetchInOrder(SqlCursor* c, uint32_t n) {
  while (n != 0) {
    if (mustRestart(c, n)) {
      restartAtFirstRow(c);
      if (n == 1 || c->currentRow != 1) return;
    }
    uint32_t s = n - 1;
    if (c->breakChain != nullptr) s = std::min(s, c->breakChain->groupedRows);
    s = std::min(s, c->aggRows);
    if (c->breakChain != nullptr && s != 0 && c->currentRow != s) {
      sqlFetchRow(c, s);
      sqlBreakLocateGroups(c);
      // The data ended before s: fetch up to where it ended.
      if (c->currentRow != s) {
        n = c->currentRow < n ? c->currentRow : 0;
        continue;
      }
    }
    walkRows(c, s, n);
    return;
  }
}

}  // namespace

ZB_EXPORT void SQLFETCH(SqlCursor* cursor, uint32_t row) noexcept {
  if (cursor == nullptr) return;
  CmgContext* ctx = sqlManager(cursor);
  CMGCLEARERROR(ctx);
  if (row > cursor->rowCount) {
    if (cursor->rowCount == 0) return;
    row = cursor->rowCount;
  }
  if (rowHeld(cursor, row)) return;
  sqlGuard(ctx, [&] {
    if (cursor->firstUnbound == kSqlNotBound) sqlBindColumns(cursor);
    fetchInOrder(cursor, row);
    // The data ended before the row: the last row stands for it, as for a row past a known count
    // (a cursor before the log's last row would otherwise stay where it was).
    const uint32_t last = cursor->rowCount;
    if (cursor->currentRow != row && last < row && last != 0 && cursor->currentRow != last) fetchInOrder(cursor, last);
  });
}
