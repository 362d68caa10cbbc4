// Deleting the current row: queued in the deferred batch, by the file source's driver, or as a
// generated DELETE that must remove exactly the one row the cursor shows.
#include "zmutl01/cursor/row_log.h"
#include "zmutl01/cursor/sql_agg.h"
#include "zmutl01/cursor/sql_batch.h"
#include "zmutl01/cursor/sql_change_stmt.h"
#include "zmutl01/cursor/sql_internal.h"

namespace {

void deleteFileRow(SqlCursor* c) {
  CmgConnection* conn = c->conn;
  int16_t rc = DBSETOPTION(conn->driver, c->stmt, kOptCurrentRow, c->currentRow);
  if (rc != 0) cmgCheckDriverResult(conn, c->stmt, rc);
  rc = DBSETOPTION(conn->driver, c->stmt, kOptDeleteRow, 0);
  if (rc != 0) cmgCheckDriverResult(conn, c->stmt, rc);
}

uint32_t deleteDatabaseRow(SqlCursor* c) {
  SqlTextOwner text(c->pool);
  SqlChangeParams params;
  text.text.append("DELETE FROM ");
  sqlAppendTableName(c, 1, &text.text);
  sqlAppendKeyCondition(c, 0, kSqlCurrentValue, &text.text, &params);
  SqlStatementOwner stmt;
  const int32_t n = sqlRunChange(c, text.text.text(), params, &stmt);
  if (n != 1) utlRaiseError(kSqlMsgRowCount, text.text.text());
  return 1;
}

}  // namespace

uint32_t sqlDeleteRow(SqlCursor* c) {
  CmgConnection* conn = c->conn;
  if ((c->state & kSqlStateReadOnly) != 0) utlRaise(kSqlMsgReadOnly);
  if (c->tableCount != 1) utlRaise(kSqlMsgDeleteJoin);
  // The row leaves the log, which must hold it to keep the rows after it in their places.
  if (conn->transactionMode != kTransReplay) sqlLogReachRow(c, c->currentRow);
  uint32_t count = 1;
  if (conn->transactionMode == kTransDeferred) {
    CMGADDBATCHENTRY(conn, c, kBatchDelete, c->currentRow);
  } else if (sqlFileSource(conn)) {
    deleteFileRow(c);
  } else {
    count = deleteDatabaseRow(c);
  }
  if (conn->transactionMode != kTransReplay) {
    sqlAggRemoveRow(c);
    sqlLogDeleteRow(c);
    if (!sqlLogOn(c)) sqlNoteUnloggedChange(c, kSqlUndoDeleted, c->currentRow);
    if (c->rowCount != kSqlRowUnknown && c->rowCount != 0) --c->rowCount;
  }
  c->currentRow = 0;
  return count;
}
