// Writing the current row's changed columns: queued in the deferred batch, through the file
// source's row options, or as one generated UPDATE per FROM table. A generated UPDATE must touch
// exactly one row: none means the row changed elsewhere, several that the keys are not unique,
// and either way the cursor's copy would no longer tell the truth.
#include "zmutl01/cursor/row_log.h"
#include "zmutl01/cursor/sql_agg.h"
#include "zmutl01/cursor/sql_batch.h"
#include "zmutl01/cursor/sql_change_stmt.h"
#include "zmutl01/cursor/sql_internal.h"

namespace {

const void* currentBytes(const SqlColumn& col) {
  if (col.length == kSqlLengthNull) return nullptr;
  return col.longData != nullptr ? col.longData : col.data;
}

// The driver's record of a changed column; its length word carries up to kDrvColumnValueMax
// bytes (read unsigned beside the data), and a longer value is refused before anything is sent.
DrvColumnValueRecord columnValueRecord(const SqlCursor* c, uint16_t i) {
  const SqlColumn& col = *c->columns[i];
  if (col.length > kDrvColumnValueMax) utlRaiseError(kSqlMsgTooLong, col.name);
  return {static_cast<uint16_t>(i + 1), static_cast<int16_t>(static_cast<uint16_t>(col.length)), currentBytes(col)};
}

void updateFileRow(SqlCursor* c) {
  CmgConnection* conn = c->conn;
  for (uint16_t i = 0; i < c->columnCount; ++i) {
    if ((c->columns[i]->flags & kSqlColChanged) != 0) columnValueRecord(c, i);
  }
  int16_t rc = DBSETOPTION(conn->driver, c->stmt, kOptCurrentRow, c->currentRow);
  if (rc != 0) cmgCheckDriverResult(conn, c->stmt, rc);
  for (uint16_t i = 0; i < c->columnCount; ++i) {
    if ((c->columns[i]->flags & kSqlColChanged) == 0) continue;
    const DrvColumnValueRecord r = columnValueRecord(c, i);
    rc = DBSETOPTION(conn->driver, c->stmt, kOptSetColumn, reinterpret_cast<DrvOptionValue>(&r));
    if (rc != 0) cmgCheckDriverResult(conn, c->stmt, rc);
  }
  rc = DBSETOPTION(conn->driver, c->stmt, kOptWriteRow, c->currentRow);
  if (rc != 0) cmgCheckDriverResult(conn, c->stmt, rc);
  c->state &= static_cast<uint16_t>(~kSqlStateRowLocked);
}

// The UPDATE of table t; false when none of its columns changed.
bool buildUpdate(SqlCursor* c, uint16_t t, SqlTextBuffer* out, SqlChangeParams* params) {
  out->append("UPDATE ");
  sqlAppendTableName(c, t, out);
  out->append(" SET ");
  bool any = false;
  for (uint16_t i = 0; i < c->columnCount; ++i) {
    SqlColumn* col = c->columns[i];
    if ((col->flags & kSqlColChanged) == 0 || col->tableNumber != t) continue;
    if (any) out->append(",");
    any = true;
    sqlAppendColumnName(c, *col, out);
    out->append(" = ");
    sqlAppendValue(c, col, out, params);
  }
  if (!any) return false;
  sqlAppendKeyCondition(c, t, kSqlOldValue, out, params);
  return true;
}

uint32_t updateDatabaseRows(SqlCursor* c) {
  // A replayed update brings the keys it was queued with.
  if (c->conn->transactionMode != kTransReplay) sqlLogReadCurrentOldKeys(c);
  uint32_t count = 1;
  for (uint16_t t = 1; t <= c->tableCount; ++t) {
    SqlTextOwner text(c->pool);
    SqlChangeParams params;
    if (!buildUpdate(c, t, &text.text, &params)) continue;
    SqlStatementOwner stmt;
    const int32_t n = sqlRunChange(c, text.text.text(), params, &stmt);
    if (n != 1) utlRaiseError(kSqlMsgRowCount, text.text.text());
    count *= static_cast<uint32_t>(n);
  }
  return count;
}

// A failed update leaves no column marked: the caller sets its values again. Totals that took
// the new values are counted afresh.
struct ChangeMarksOnRaise {
  SqlCursor* cursor;
  bool armed = true;
  ~ChangeMarksOnRaise() {
    if (!armed) return;
    bool totalled = false;
    for (uint16_t i = 0; i < cursor->columnCount; ++i) {
      SqlColumn* col = cursor->columns[i];
      totalled = totalled || ((col->flags & kSqlColChanged) != 0 && col->aggs != nullptr);
      col->flags &= static_cast<uint16_t>(~kSqlColChanged);
    }
    if (totalled) sqlAggClear(cursor);
  }
};

}  // namespace

uint32_t sqlUpdateRow(SqlCursor* c) {
  if (c->currentRow == 0) return 0;
  if ((c->state & kSqlStateReadOnly) != 0) utlRaise(kSqlMsgReadOnly);
  ChangeMarksOnRaise marks{c};
  CmgConnection* conn = c->conn;
  // The new record is written over the row's own: the log must hold the row first.
  if (conn->transactionMode != kTransReplay) sqlLogReachRow(c, c->currentRow);
  uint32_t count = 1;
  if (conn->transactionMode == kTransDeferred) {
    CMGADDBATCHENTRY(conn, c, kBatchUpdate, c->currentRow);
  } else if (sqlFileSource(conn)) {
    updateFileRow(c);
  } else {
    count = updateDatabaseRows(c);
  }
  if (conn->transactionMode != kTransReplay && sqlLogOn(c)) sqlLogRewriteRow(c);
  marks.armed = false;
  sqlClearChanges(c);
  return count;
}
