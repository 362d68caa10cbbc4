// The shared pieces of generated row changes. Keys are matched with "IS NULL" when NULL, since
// "= NULL" matches nothing and would make every change of such a row fail.
#include <cstring>

#include "zmutl01/cursor/row_index.h"
#include "zmutl01/cursor/row_log.h"
#include "zmutl01/cursor/sql_change_stmt.h"
#include "zmutl01/cursor/sql_internal.h"
#include "zmutl01/foundation/tok_token.h"

namespace {

// Produces the pieces of generated row changes and runs the finished statement. The append
// functions write names, values and key conditions into a text buffer; each "?" they write also
// pushes its column onto the parameter list, so list order is marker order and sqlBindChangeParams
// can number the markers by counting. sqlRunChange then selects the database, prepares, binds and
// executes, and returns the driver's row count. Driver errors go through cmgCheckDriverResult.
constexpr uint16_t kQuiet = kTokReturnErrorsFlag | kTokCutFlag | kTokKeepCaseFlag;

int32_t oldLength(const SqlColumn& col) {
  // An old value is stored as a 4-byte length followed by its bytes. -1 means that none was kept,
  // which differs from a kept NULL.
  int32_t length = -1;
  if (col.oldValue != nullptr) std::memcpy(&length, col.oldValue, sizeof length);
  return length;
}

int32_t lengthOf(const SqlColumn& col, uint16_t which) {
  return which == kSqlOldValue ? oldLength(col) : col.length;
}

// Skips a parenthesised group whose "(" was just read.
void skipGroup(const char** pos) {
  TokenBuffer t;
  for (int depth = 1; depth > 0;) {
    // The end of the text or a token error also ends the skip, so an unclosed group cannot loop
    // forever.
    if (tokNextToken(t, pos, kTokModeSqlName | kQuiet) != 0 || t[0] == '\0') return;
    depth += std::strcmp(t, "(") == 0 ? 1 : std::strcmp(t, ")") == 0 ? -1 : 0;
  }
}

// Moves pos past the next "," at depth 0.
void skipReference(const char** pos) {
  TokenBuffer t;
  while (tokNextToken(t, pos, kTokModeSqlName | kQuiet) == 0 && t[0] != '\0') {
    // Commas inside a group do not separate tables: in "a, (b, c), d" the third reference is d.
    // skipGroup has its own token buffer, so t still holds "(" for the next test.
    if (std::strcmp(t, "(") == 0) skipGroup(pos);
    if (std::strcmp(t, ",") == 0) return;
  }
}

uint16_t columnIndex(const SqlCursor* c, const SqlColumn* col) {
  for (uint16_t i = 0; i < c->columnCount; ++i)
    if (c->columns[i] == col) return i;
  return 0;
}

// The long value of a column that is bound whole: read back from the log when only there.
const char* boundBytes(SqlCursor* c, SqlColumn* col, uint16_t which) {
  // Skips the 4-byte length that oldLength reads.
  if (which == kSqlOldValue) return reinterpret_cast<const char*>(col->oldValue) + 4;
  if (col->length > static_cast<int32_t>(kSqlShortValueMax) && col->longData == nullptr) {
    const auto n = static_cast<uint32_t>(col->length);
    auto* copy = static_cast<char*>(sqlPoolAlloc(c->pool, n + 1, kSqlMsgNoMemory));
    // The column owns the copy before the read is tried, so a raise does not lose it;
    // sqlClearChanges or the next sqlSetColumnValue frees it.
    col->longData = copy;
    if (sqlLogReadLongValue(c, columnIndex(c, col), copy, n) != n) {
      // Callers keep long values in longData or the log; a value in neither cannot be sent.
      utlRaise(kSqlMsgNoMemory);
    }
  }
  return col->longData != nullptr ? col->longData : col->data;
}

}  // namespace

bool sqlUsesMarker(const CmgConnection* conn, const SqlColumn& column, bool key) {
  if ((conn->flags & kConnParamMarkers) == 0) return false;
  // Oracle keys are written as literals, except those of native type 114; other dialects bind
  // their keys too.
  return !key || conn->dialect != kDialectOracle || column.nativeType == 114;
}

void sqlAppendTableName(SqlCursor* c, uint16_t table, SqlTextBuffer* out) {
  const char* pos = c->fromText != nullptr ? c->fromText : "";
  // Tables count from 1: for table 2 one reference is skipped, for 0 or 1 none.
  for (uint16_t t = 1; t < table; ++t) skipReference(&pos);
  const uint16_t mode = c->conn->dialect == kDialectNetWareSql ? kTokModeFileName : kTokModeSqlName;
  TokenBuffer t;
  if (tokNextToken(t, &pos, mode | kQuiet) != 0) utlRaise(kSqlMsgNoMemory2);
  // Informix puts the word OUTER in front of a table, so the name is the token after it.
  if (c->conn->dialect == kDialectInformix && std::strcmp(t, "OUTER") == 0)
    tokNextToken(t, &pos, mode | kQuiet);
  out->append(t);
  // The file name was read as a single token, so there are no qualifiers to collect.
  if (c->conn->dialect == kDialectNetWareSql) return;
  while (true) {
    // Collects a qualified name piece by piece: "owner.orders" adds "." and "orders" to "owner".
    // The first token that is neither "." nor "@", such as an alias or a comma, ends the name.
    const char* before = pos;
    if (tokNextToken(t, &pos, kTokModeSqlName | kQuiet) != 0) return;
    if (t[0] != '.' && t[0] != '@') {
      pos = before;
      return;
    }
    out->append(t);
    if (tokNextToken(t, &pos, kTokModeSqlName | kQuiet) != 0) return;
    out->append(t);
  }
}

void sqlAppendColumnName(SqlCursor* c, const SqlColumn& col, SqlTextBuffer* out) {
  const char* name = col.name != nullptr ? col.name : "";
  const auto n = static_cast<uint16_t>(std::strlen(name));
  // The identifier is written straight through position, which does not grow the buffer itself, so
  // the room must be reserved first.
  out->reserve(n);
  out->position = sqlAppendIdentifier(out->position, name, c->conn->nameQuote);
}

void sqlAppendValue(SqlCursor* c, SqlColumn* col, SqlTextBuffer* out, SqlChangeParams* params) {
  if (col->length == kSqlLengthNull) {
    out->append("NULL");
  } else if (sqlUsesMarker(c->conn, *col, false)) {
    out->append("?");
    // Pushed together with its "?"; a marker without its entry would shift the numbers of those
    // after it.
    params->push_back({col, kSqlCurrentValue});
  } else {
    sqlFormatLiteral(c->pool, out, col, c->conn, kSqlCurrentValue);
  }
}

void sqlAppendKeyCondition(SqlCursor* c, uint16_t table, uint16_t which, SqlTextBuffer* out,
                           SqlChangeParams* params) {
  out->append(" WHERE ");
  bool any = false;
  for (uint16_t i = 0; i < c->columnCount; ++i) {
    SqlColumn* col = c->columns[i];
    const int32_t length = lengthOf(*col, which);
    // Table 0 takes the keys of all tables.
    if ((col->flags & kSqlColKey) == 0 || (table != 0 && col->tableNumber != table)) continue;
    // Leaves out a key for which oldLength found no kept value; a NULL passes and becomes IS NULL.
    if (length != kSqlLengthNull && length < 0) continue;
    if (any) out->append(" AND ");
    any = true;
    sqlAppendColumnName(c, *col, out);
    if (length == kSqlLengthNull) {
      out->append(" IS NULL");
    } else if (sqlUsesMarker(c->conn, *col, true)) {
      out->append(" = ?");
      params->push_back({col, which});
    } else {
      out->append(" = ");
      sqlFormatLiteral(c->pool, out, col, c->conn, which);
    }
  }
  // Without a single key the text would end in a bare WHERE, so the change is given up before it
  // reaches the driver.
  if (!any) utlRaise(kSqlMsgNoKeyValue);
}

void sqlBindChangeParams(SqlCursor* c, DrvStatement* stmt, const SqlChangeParams& params) {
  uint16_t number = 0;
  for (const SqlChangeParam& p : params) {
    SqlColumn* col = p.column;
    const int32_t length = lengthOf(*col, p.which);
    // NULL goes out as a null pointer with its length: -2 masked to 16 bits is 65534, which reads
    // as -2 again in the signed type.
    const char* bytes = length == kSqlLengthNull ? nullptr : boundBytes(c, col, p.which);
    const int16_t rc = DBSETPARAM(stmt, 1, ++number, col->type, col->nativeType, col->displaySize,
                                  col->precision, bytes, static_cast<int16_t>(length & 0xFFFF));
    if (rc != 0) cmgCheckDriverResult(c->conn, stmt, rc);
  }
}

int32_t sqlRunChange(SqlCursor* c, const char* text, const SqlChangeParams& params,
                     SqlStatementOwner* owner) {
  CmgConnection* conn = c->conn;
  const char* db = c->databaseName;
  // -1 stands for a terminated name, and without a name the length is 0. A driver that does not
  // support the call is accepted and the change goes on.
  int16_t rc = DBCONTEXT(conn->driver, db, static_cast<int16_t>(db != nullptr ? -1 : 0), 0, kCtxSetDatabase);
  if (rc != 0 && rc != kDrvNotSupported) cmgCheckDriverResult(conn, nullptr, rc);
  // A statement already in the owner is bound and executed again without looking at text, so an
  // owner may be reused only for the same text.
  if (owner->stmt == nullptr) {
    rc = DBPREPARE(conn->driver, text, -1, &owner->stmt);
    if (rc != 0) cmgCheckDriverResult(conn, owner->stmt, rc);
  }
  sqlBindChangeParams(c, owner->stmt, params);
  rc = DBEXECUTE(owner->stmt);
  if (rc != 0) cmgCheckDriverResult(conn, owner->stmt, rc);
  return DBCOUNT(owner->stmt);
}

void sqlLogReadCurrentOldKeys(SqlCursor* c) {
  uint32_t position = kLogNoValue;
  // Does nothing when the log is off or the row is not in the index; the old values then stay as
  // they are.
  if (sqlLogOn(c) && sqlRowIndexLookup(c, c->currentRow, &position) == 0) sqlLogReadOldKeys(c, position);
}

void sqlNoteUnloggedChange(SqlCursor* c, uint16_t kind, uint32_t row) {
  // Raises when the undo entry cannot be added, so the caller does not go on with a change that
  // was not noted.
  if (sqlUndoAdd(c, kind, kSqlUndoCountOnly, row) != 0) utlRaise(kSqlMsgNoMemory2);
}

void sqlClearChanges(SqlCursor* c) {
  for (uint16_t i = 0; i < c->columnCount; ++i) {
    SqlColumn* col = c->columns[i];
    col->flags &= static_cast<uint16_t>(~kSqlColChanged);
    // Also drops the copies boundBytes read back from the log. Since long values are sent from
    // here, this belongs after the statement has run.
    if (col->longData != nullptr) MEMFREE(c->pool, col->longData);
    col->longData = nullptr;
  }
}
