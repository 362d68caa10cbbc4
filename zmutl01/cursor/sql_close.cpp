// Ending a cursor, and bringing open cursors back into step with the database when a
// transaction ends. While the deferred batch collects changes a close only marks a cursor the
// batch refers to; the transaction's end closes it for real, or, inside a driver transaction,
// the moment its changes have gone to the driver.
#include "zmutl01/cursor/row_index.h"
#include "zmutl01/cursor/row_log.h"
#include "zmutl01/cursor/sql_agg.h"
#include "zmutl01/cursor/sql_batch.h"
#include "zmutl01/cursor/sql_break.h"
#include "zmutl01/cursor/sql_internal.h"
#include "zmutl01/include/zb_tmp.h"

namespace {

constexpr uint16_t kModeDeferred = 1;
constexpr uint16_t kModeReplay = 4;

void endStatement(DrvStatement*& stmt) {
  if (stmt != nullptr) DBENDSTMT(stmt, kEndStmtDrop);
  stmt = nullptr;
}

void unlink(SqlCursor* cursor) {
  for (SqlCursor** p = &cursor->conn->cursors; *p != nullptr; p = &(*p)->nextCursor) {
    if (*p == cursor) {
      *p = cursor->nextCursor;
      return;
    }
  }
}

// A change of a cursor without a log only counts: its row count is corrected, nothing else.
bool undoCount(SqlCursor* c, const SqlUndoEntry& e) {
  if (c->rowCount == kSqlRowUnknown) return true;
  if (e.kind == kSqlUndoInserted && c->rowCount != 0) --c->rowCount;
  if (e.kind == kSqlUndoDeleted) ++c->rowCount;
  return true;
}

// Undoes one change entry in the row log's index; false when the index failed.
bool undoEntry(SqlCursor* c, const SqlUndoEntry& e) {
  if (e.position == kSqlUndoCountOnly) return undoCount(c, e);
  uint32_t position = 0;
  switch (e.kind) {
    case kSqlUndoInserted:
      if (sqlRowIndexDelete(c, e.row, &position) != 0) return false;
      if (c->rowCount != kSqlRowUnknown) --c->rowCount;
      --c->loggedRows;
      --c->nextRow;
      return true;
    case kSqlUndoUpdated:
      return sqlRowIndexSet(c, e.row, e.position) == 0;
    case kSqlUndoDeleted:
      if (sqlRowIndexInsert(c, e.position, e.row - 1) != 0) return false;
      if (c->rowCount != kSqlRowUnknown) ++c->rowCount;
      ++c->nextRow;
      ++c->loggedRows;
      return true;
    default:
      return true;
  }
}

// A scrolling file source numbers the rows itself, and its result still counts the rows the
// transaction added and removed: the result runs again and the cursor's rows start afresh on it,
// as the files now have them. True when that was done.
bool rerunResult(SqlCursor* c) {
  if (!sqlFileSource(c->conn) || !sqlScrolls(c->conn) || c->stmt == nullptr || c->columnCount == 0) return false;
  return sqlGuard(c->conn->manager, [&] {
    const int16_t rc = DBEXECUTE(c->stmt);
    if (rc != 0) cmgCheckDriverResult(c->conn, c->stmt, rc);
    sqlStartRows(c);
    c->loggedRows = 0;
  });
}

}  // namespace

void sqlCloseCursor(SqlCursor* cursor) {
  const uint16_t mode = cursor->conn->transactionMode;
  if ((cursor->state & kSqlStateClosePending) != 0 && mode != kModeReplay) return;
  // Only a cursor the batch refers to must wait; any other would hold its driver statement, and
  // the tables it uses, until the transaction ends.
  if (mode == kModeDeferred && cmgBatchRefersTo(cursor->conn, cursor)) {
    cursor->state |= kSqlStateClosePending;
    // Waiting cursors would hold their tables' uses until the commit, so that only so many
    // could change one table: inside a driver transaction their changes go to it now.
    cmgReplayClosedCursors(cursor->conn);
    return;
  }
  endStatement(cursor->stmt);
  endStatement(cursor->changeStmt);
  if (cursor->log != nullptr) TMPCLOSE(cursor->log);
  cursor->log = nullptr;
  sqlDropBreakLevels(cursor, kSqlBreakDropGrandTotals);
  unlink(cursor);
  MEMTERM(cursor->pool);
}

void sqlCursorAfterCommit(SqlCursor* cursor) {
  cursor->state &= static_cast<uint16_t>(~kSqlStateRowLocked);
  endStatement(cursor->changeStmt);
  sqlUndoFree(cursor);
}

void sqlCursorAfterRollback(SqlCursor* cursor) {
  CmgConnection* conn = cursor->conn;
  if (sqlFileSource(conn) && cursor->stmt != nullptr) {
    DBSETOPTION(conn->driver, cursor->stmt, kOptCurrentRow, cursor->currentRow);
    DBSETOPTION(conn->driver, cursor->stmt, kOptReleaseReadLocks, cursor->currentRow);
  }
  cursor->state &= static_cast<uint16_t>(~kSqlStateRowLocked);
  cursor->currentRow = 0;
  sqlAggClear(cursor);
  endStatement(cursor->changeStmt);
  if (rerunResult(cursor)) {
    sqlUndoFree(cursor);
    return;
  }
  for (uint16_t i = cursor->undoCount; i > 0; --i) {
    if (!undoEntry(cursor, sqlUndoEntry(cursor, static_cast<uint16_t>(i - 1)))) break;
  }
  sqlUndoFree(cursor);
}

ZB_EXPORT void SQLCLOSE(SqlCursor* cursor) noexcept {
  if (cursor == nullptr) return;
  CMGCLEARERROR(sqlManager(cursor));
  sqlCloseCursor(cursor);
}
