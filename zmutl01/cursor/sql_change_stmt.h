// Pieces the generated UPDATE, INSERT and DELETE share: the table reference, the key condition,
// the parameter list and running one statement.
#pragma once

#include <cstdint>
#include <vector>

#include "zmutl01/cursor/sql_change.h"

// A value bound to a "?" marker: the column and which of its values.
struct SqlChangeParam {
  SqlColumn* column;
  uint16_t which;
};
using SqlChangeParams = std::vector<SqlChangeParam>;

// Ends a statement when the change fails part way.
struct SqlStatementOwner {
  DrvStatement* stmt = nullptr;
  ~SqlStatementOwner() {
    if (stmt != nullptr) DBENDSTMT(stmt, kEndStmtDrop);
  }
};

// Frees a statement buffer whatever happens.
struct SqlTextOwner {
  SqlTextBuffer text;
  explicit SqlTextOwner(MemPool pool) { text.pool = pool; }
  ~SqlTextOwner() { text.release(); }
};

// True when the value goes as a "?" marker (keys in dialect 8 only for native type 114).
bool sqlUsesMarker(const CmgConnection* conn, const SqlColumn& column, bool key);
// Appends the name of FROM table t (from 1).
void sqlAppendTableName(SqlCursor* cursor, uint16_t table, SqlTextBuffer* out);
// Appends a column's name (its last part).
void sqlAppendColumnName(SqlCursor* cursor, const SqlColumn& column, SqlTextBuffer* out);
// Appends " WHERE " and the key columns of table t (0: every table) matched with their values;
// a NULL key is matched with IS NULL. Raises 4506 when no key has a value.
void sqlAppendKeyCondition(SqlCursor* cursor, uint16_t table, uint16_t which, SqlTextBuffer* out,
                           SqlChangeParams* params);
// Appends one value: NULL, "?" (added to params) or the literal.
void sqlAppendValue(SqlCursor* cursor, SqlColumn* column, SqlTextBuffer* out,
                    SqlChangeParams* params);
// Binds the parameters in order from 1.
void sqlBindChangeParams(SqlCursor* cursor, DrvStatement* stmt, const SqlChangeParams& params);
// Prepares (after DBCONTEXT with the cursor's database), binds, executes; the statement stays
// in owner. The count of rows changed.
int32_t sqlRunChange(SqlCursor* cursor, const char* text, const SqlChangeParams& params,
                     SqlStatementOwner* owner);
// Fills the key columns' old values from the current row's logged record, when it is logged.
void sqlLogReadCurrentOldKeys(SqlCursor* cursor);
// Notes an insert or delete of a cursor without a log in the open transaction's change entries,
// so that a roll-back counts it back.
void sqlNoteUnloggedChange(SqlCursor* cursor, uint16_t kind, uint32_t row);
// Clears every column's change mark and frees its longData.
void sqlClearChanges(SqlCursor* cursor);
