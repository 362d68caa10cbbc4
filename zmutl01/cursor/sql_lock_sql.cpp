// Locking and reading again the current row of a database source, by its key: each FROM table's
// row is locked through DBLOCK with the table's updatable columns and key condition, and the row
// is read again by a SELECT of the cursor's columns restricted to its key.
#include <cstring>

#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/cursor/sql_agg.h"
#include "zmutl01/cursor/sql_change_stmt.h"
#include "zmutl01/cursor/sql_internal.h"
#include "zmutl01/cursor/sql_lock.h"

namespace {

constexpr uint16_t kReserve = 100;
constexpr uint16_t kSelectReserve = 1024;
constexpr size_t kWhereLength = sizeof " WHERE " - 1;

void check(CmgConnection* conn, DrvStatement* stmt, int16_t rc) {
  if (rc != 0) cmgCheckDriverResult(conn, stmt, rc);
}

void setDatabase(SqlCursor* c) {
  const char* db = (c->conn->flags & kConnDatabases) != 0 ? c->databaseName : nullptr;
  const int16_t rc = DBCONTEXT(c->conn->driver, db, static_cast<int16_t>(db != nullptr ? -1 : 0), 0, kCtxSetDatabase);
  if (rc != kDrvNotSupported) check(c->conn, nullptr, rc);
}

// The names of table t's updatable columns joined by ","; false when it has none.
bool appendLockColumns(SqlCursor* c, uint16_t t, SqlTextBuffer* out) {
  bool any = false;
  for (uint16_t i = 0; i < c->columnCount; ++i) {
    const SqlColumn* col = c->columns[i];
    if ((col->flags & kSqlColNotUpdatable) != 0 || col->tableNumber != t) continue;
    if (any) out->append(",");
    sqlAppendColumnName(c, *col, out);
    any = true;
  }
  return any;
}

struct TableLock {
  bool gone = false;
  bool several = false;
  bool differs = false;
};

TableLock lockTable(SqlCursor* c, uint16_t t) {
  SqlTextOwner table(c->pool), columns(c->pool), condition(c->pool);
  table.text.reserve(kReserve);
  columns.text.reserve(kReserve);
  condition.text.reserve(kReserve);
  if (!appendLockColumns(c, t, &columns.text)) return {};
  sqlAppendTableName(c, t, &table.text);
  SqlChangeParams params;
  sqlAppendKeyCondition(c, t, kSqlCurrentValue, &condition.text, &params);
  SqlStatementOwner owner;
  CmgConnection* conn = c->conn;
  check(conn, owner.stmt, DBLOCK(conn->driver, table.text.text(), columns.text.text(),
                                 condition.text.text() + kWhereLength, &owner.stmt));
  sqlBindChangeParams(c, owner.stmt, params);
  check(conn, owner.stmt, DBEXECUTE(owner.stmt));
  int32_t fetched = 0;
  int16_t rc = DBFETCH(owner.stmt, kFetchNext, 1, 0, &fetched);
  if (rc == kDrvNoData) return {true, false, false};
  check(conn, owner.stmt, rc);
  TableLock result;
  if ((conn->rowOptions & kRowOptCompareLock) != 0) result.differs = sqlCompareRefetched(c, owner.stmt, t) != 0;
  rc = DBFETCH(owner.stmt, kFetchNext, 1, 0, &fetched);
  result.several = rc == 0 || rc == kDrvWarning;
  return result;
}

// "SELECT" and the cursor's columns, its FROM, joins and restriction, and the current key. The
// key goes with full column names, unlike the one-table conditions of generated changes: a join
// may have a key column of the same name in two tables.
void appendRefetchSelect(SqlCursor* c, SqlTextBuffer* out, SqlChangeParams* params) {
  out->append("SELECT ");
  for (uint16_t i = 0; i < c->columnCount; ++i) {
    if (i != 0) out->append(",");
    out->append(c->columns[i]->name != nullptr ? c->columns[i]->name : "");
  }
  out->append(" FROM ");
  out->append(c->fromText != nullptr ? c->fromText : "");
  out->append(" WHERE ");
  const auto* joins = static_cast<const char*>(c->joinText);
  if (joins != nullptr && joins[0] != '\0') {
    out->append(joins);
    out->append(" AND ");
  }
  if (c->whereText != nullptr && c->whereText[0] != '\0') {
    out->append("(");
    out->append(c->whereText);
    out->append(")AND ");
  }
  bool any = false;
  for (uint16_t i = 0; i < c->columnCount; ++i) {
    SqlColumn* col = c->columns[i];
    if ((col->flags & kSqlColKey) == 0 || (col->length != kSqlLengthNull && col->length < 0)) continue;
    if (any) out->append(" AND ");
    any = true;
    out->append(col->name != nullptr ? col->name : "");
    if (col->length == kSqlLengthNull) {
      out->append(" IS NULL");
    } else if (sqlUsesMarker(c->conn, *col, true)) {
      out->append(" = ?");
      params->push_back({col, kSqlCurrentValue});
    } else {
      out->append(" = ");
      sqlFormatLiteral(c->pool, out, col, c->conn, kSqlCurrentValue);
    }
  }
  if (!any) utlRaise(kSqlMsgNoKeyValue);
}

}  // namespace

uint16_t sqlLockDatabaseRow(SqlCursor* c) {
  setDatabase(c);
  TableLock all;
  for (uint16_t t = 1; t <= c->tableCount; ++t) {
    const TableLock one = lockTable(c, t);
    if (one.gone) return kSqlLockGone;
    all.several = all.several || one.several;
    all.differs = all.differs || one.differs;
  }
  c->state |= kSqlStateRowLocked;
  return all.several ? kSqlLockSeveral : all.differs ? kSqlLockChanged : kSqlLocked;
}

void sqlRefetchDatabaseRow(SqlCursor* c) {
  SqlTextOwner text(c->pool);
  text.text.reserve(kSelectReserve);
  SqlChangeParams params;
  appendRefetchSelect(c, &text.text, &params);
  SqlStatementOwner owner;
  CmgConnection* conn = c->conn;
  check(conn, owner.stmt, DBPREPARE(conn->driver, text.text.text(), -1, &owner.stmt));
  sqlBindChangeParams(c, owner.stmt, params);
  check(conn, owner.stmt, DBEXECUTE(owner.stmt));
  int32_t fetched = 0;
  const int16_t rc = DBFETCH(owner.stmt, kFetchNext, 1, 0, &fetched);
  if (rc == kDrvNoData) utlRaise(kSqlMsgRowGone);
  check(conn, owner.stmt, rc);
  sqlRefetchRow(c, owner.stmt);
}
