// Inserting the prepared row before or after a row: queued in the deferred batch, appended by
// the file source's driver, or as a generated INSERT, whose prepared statement may be kept on the
// cursor for the next inserts of the transaction.
#include "zmutl01/cursor/row_log.h"
#include "zmutl01/cursor/sql_agg.h"
#include "zmutl01/cursor/sql_batch.h"
#include "zmutl01/cursor/sql_change_stmt.h"
#include "zmutl01/cursor/sql_internal.h"

namespace {

constexpr uint16_t kNativeRowId = 114;
constexpr int32_t kRowIdLength = 18;

bool inserted(const SqlColumn& col) {
  return (col.flags & kSqlColComputed) == 0 && col.nativeType != kNativeRowId;
}

void insertFileRow(SqlCursor* c, uint32_t position) {
  CmgConnection* conn = c->conn;
  if (c->firstUnbound == kSqlNotBound) sqlBindColumns(c);
  const uint16_t first = c->firstUnbound;
  auto bind = [&](bool data) {
    for (uint16_t i = first; i < c->columnCount; ++i) {
      SqlColumn* col = c->columns[i];
      void* buffer = data ? (col->longData != nullptr ? col->longData : col->data) : nullptr;
      const int16_t rc = DBBINDCOL(c->stmt, static_cast<uint16_t>(i + 1), 0, buffer, &col->length, 1);
      if (rc != 0 && data) cmgCheckDriverResult(conn, c->stmt, rc);
    }
  };
  struct Unbind {
    decltype(bind)& f;
    ~Unbind() { f(false); }
  } unbind{bind};
  bind(true);
  auto at = static_cast<int32_t>(position);
  const int16_t rc = DBSETOPTION(conn->driver, c->stmt, kOptInsertRow, reinterpret_cast<DrvOptionValue>(&at));
  if (rc != 0) cmgCheckDriverResult(conn, c->stmt, rc);
}

// A prepared INSERT serves the later inserts of an open transaction when the source allows it.
bool keepsStatement(const CmgConnection* conn) {
  return (conn->flags & kConnParamMarkers) != 0 && conn->transactionMode != kTransNone &&
         (conn->flags & kConnItem27) == 0;
}

void buildInsert(SqlCursor* c, bool keep, SqlTextBuffer* out, SqlChangeParams* params) {
  out->append("INSERT INTO ");
  sqlAppendTableName(c, 1, out);
  out->append("(");
  bool first = true;
  for (uint16_t i = 0; i < c->columnCount; ++i) {
    if (!inserted(*c->columns[i])) continue;
    if (!first) out->append(",");
    first = false;
    sqlAppendColumnName(c, *c->columns[i], out);
  }
  out->append(")VALUES(");
  first = true;
  for (uint16_t i = 0; i < c->columnCount; ++i) {
    SqlColumn* col = c->columns[i];
    if (!inserted(*col)) continue;
    if (!first) out->append(",");
    first = false;
    if (keep) {
      out->append("?");
      params->push_back({col, kSqlCurrentValue});
    } else {
      sqlAppendValue(c, col, out, params);
    }
  }
  out->append(")");
}

void insertDatabaseRow(SqlCursor* c) {
  CmgConnection* conn = c->conn;
  const bool keep = keepsStatement(conn);
  SqlTextOwner text(c->pool);
  SqlChangeParams params;
  buildInsert(c, keep, &text.text, &params);
  SqlStatementOwner stmt;
  stmt.stmt = keep ? c->changeStmt : nullptr;
  c->changeStmt = nullptr;
  const int32_t n = sqlRunChange(c, text.text.text(), params, &stmt);
  if (conn->dialect == kDialectOracle && sqlLogOn(c)) {
    for (uint16_t i = 0; i < c->columnCount; ++i) {
      SqlColumn* col = c->columns[i];
      if (col->nativeType != kNativeRowId) continue;
      const int16_t rc = DBSETOPTION(conn->driver, stmt.stmt, kOptInsertData, reinterpret_cast<DrvOptionValue>(col->data));
      if (rc != 0) cmgCheckDriverResult(conn, stmt.stmt, rc);
      col->length = kRowIdLength;
    }
  }
  if (keep) std::swap(c->changeStmt, stmt.stmt);
  if (n != 1) utlRaise(kSqlMsgInsertFailed);
}

// Reads the rows before position into the log when it does not reach them yet; the position a
// row inserted past the last row takes.
uint32_t reachPosition(SqlCursor* c, uint32_t position) {
  if (position <= 1) return position;
  const uint32_t reached = sqlLogReachRow(c, position - 1);
  return reached < position - 1 ? reached + 1 : position;
}

}  // namespace

void sqlInsertRow(SqlCursor* c, uint32_t row, uint16_t placement) {
  CmgConnection* conn = c->conn;
  if ((c->state & kSqlStateReadOnly) != 0 && (conn->flags & kConnKnown0x10) != 0) utlRaise(kSqlMsgReadOnly);
  if (c->tableCount > 1) utlRaise(kSqlMsgInsertJoin);
  uint32_t position = placement == 1 ? row : row + 1;
  if (position == 0) position = 1;
  if (conn->transactionMode == kTransDeferred) {
    CMGADDBATCHENTRY(conn, c, kBatchInsert, position);
  } else if (sqlFileSource(conn)) {
    insertFileRow(c, position);
  } else {
    insertDatabaseRow(c);
  }
  if (conn->transactionMode != kTransReplay) {
    if (sqlLogOn(c)) position = reachPosition(c, position);
    // Totals hold the first aggRows rows: a row landing past them, or after they were cleared,
    // is counted by the fetch that reaches it.
    if (c->aggRows != 0 && position <= c->aggRows + 1) sqlAggAddRow(c, SqlAggRowSource::kJoinsGroups);
    sqlLogInsertRow(c, position);
    if (!sqlLogOn(c)) sqlNoteUnloggedChange(c, kSqlUndoInserted, position);
    if (c->rowCount != kSqlRowUnknown) ++c->rowCount;
  }
  sqlClearChanges(c);
}
