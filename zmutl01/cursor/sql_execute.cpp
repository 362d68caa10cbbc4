// Running an opened cursor's statement through the driver: markers substituted, prepared and
// executed, the select list bound and described, the WHERE clause split into join predicates and
// restriction, and the row counters and the row index set to their start.
#include <cstring>
#include <string>

#include "zmutl01/cursor/row_index.h"
#include "zmutl01/cursor/sql_internal.h"
#include "zmutl01/foundation/tok_token.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

// Dialect 17 reads a SELECT only with " FOR READ ONLY" appended.
bool isSelect(const char* text) {
  TokenBuffer t;
  const char* pos = text;
  if (tokNextToken(t, &pos, kTokModeSqlName | kTokReturnErrorsFlag | kTokCutFlag) != 0) return false;
  return std::strcmp(t, "SELECT") == 0;
}

void prepareAndExecute(SqlCursor* c, const char* text) {
  CmgConnection* conn = c->conn;
  std::string readOnly;
  if (conn->dialect == kDialectProgress && isSelect(text)) {
    readOnly = std::string(text) + " FOR READ ONLY";
    text = readOnly.c_str();
  }
  int16_t rc = DBPREPARE(conn->driver, text, -1, &c->stmt);
  if (rc != 0) cmgCheckDriverResult(conn, c->stmt, rc);
  rc = DBEXECUTE(c->stmt);
  if (rc != 0) cmgCheckDriverResult(conn, c->stmt, rc);
}

// The WHERE clause in two: join predicates to joinText, the restriction to whereText.
void splitWhere(SqlCursor* c, const SqlClauses* rec) {
  if (rec == nullptr || rec->whereText == nullptr) return;
  const auto length = static_cast<uint32_t>(std::strlen(rec->whereText));
  auto* work = static_cast<char*>(sqlPoolAlloc(c->pool, 2 * (length + 1), kSqlMsgNoMemory));
  char* join = work;
  char* where = work + length + 1;
  std::memcpy(where, rec->whereText, length + 1);
  if (c->tableCount > 1) {
    char* detail = nullptr;
    SQLJOINEXPRESSIONS(c, c->conn, c->pool, where, join, &detail, nullptr);
  }
  if (join[0] != '\0') c->joinText = sqlPoolCopy(c->pool, join, kSqlMsgNoMemory);
  if (where[0] != '\0') c->whereText = sqlPoolCopy(c->pool, where, kSqlMsgNoMemory);
  MEMFREE(c->pool, work);
}

void bindResult(SqlCursor* c, uint16_t n, char* text, SqlClauses* rec) {
  c->columns = static_cast<SqlColumn**>(sqlPoolAlloc(c->pool, n * static_cast<uint32_t>(sizeof(SqlColumn*)), kSqlMsgNoMemory));
  c->columnCount = n;
  c->tableCount = 1;
  sqlBindSelectList(c, text, rec);
  const bool parsed = (c->openFlags & kSqlOpenParse) != 0;
  if (parsed) {
    c->joinText = nullptr;
    c->whereText = nullptr;
  }
  splitWhere(c, rec);
  const bool lone = rec != nullptr && rec->itemCount == 1 && (rec->items[0].flags & kSqlItemWildcard) != 0;
  if (lone) c->state |= kSqlStateWildcard;
  else c->state &= static_cast<uint16_t>(~kSqlStateWildcard);
}

void releaseClauses(SqlCursor* c, char* statement, SqlClauses* rec) {
  // A statement without result columns still holds them in their first meaning.
  if (c->whereText == statement) c->whereText = nullptr;
  if (c->joinText == rec) c->joinText = nullptr;
  MEMFREE(c->pool, statement);
  if (rec != nullptr) {
    MEMFREE(c->pool, rec->aliasTexts);
    MEMFREE(c->pool, rec->whereText);
    MEMFREE(c->pool, rec);
  }
  c->openFlags &= static_cast<uint16_t>(~kSqlOpenParse);
}

}  // namespace

void sqlStartRows(SqlCursor* c) {
  CmgConnection* conn = c->conn;
  c->rowCount = kSqlRowUnknown;
  c->aggRows = kSqlRowUnknown;
  if (conn->dialect == kDialectDbase) {
    int32_t count = 0;
    if (DBGETOPTION(conn->driver, c->stmt, kOptRowEstimate, &count) == 0) c->rowCount = static_cast<uint32_t>(count);
  }
  sqlMapRowCount(c, &c->rowCount);
  if (sqlRowIndexReset(c) != 0) utlRaise(kSqlMsgNoMemory);
}

namespace {

int32_t execute(SqlCursor* c) {
  CmgConnection* conn = c->conn;
  const bool parsed = (c->openFlags & kSqlOpenParse) != 0;
  char* statement = parsed ? c->whereText : nullptr;
  auto* rec = parsed ? static_cast<SqlClauses*>(c->joinText) : nullptr;
  if (statement == nullptr) utlRaise(kSqlMsgNoStatement);
  const char* text = statement;
  if (c->paramCount != 0) {
    text = SQLSUBSTITUTE(c, statement);
    if (text == nullptr) utlRaise(0);
  }
  if ((conn->flags & kConnDrainBeforeStmt) != 0 && (c->state & kSqlStateNotSelect) == 0 &&
      c->fromText != nullptr && std::strchr(c->fromText, ',') != nullptr) {
    sqlTableColumnNamesRaising(c);
  }
  prepareAndExecute(c, text);
  const int16_t n = DBNUMCOLS(c->stmt);
  if (n <= 0) {
    c->columnCount = 0;
  } else {
    sqlStartRows(c);
    if (c->columns == nullptr) bindResult(c, static_cast<uint16_t>(n), statement, rec);
  }
  if (parsed) releaseClauses(c, statement, rec);
  return c->columnCount != 0 ? 0 : DBCOUNT(c->stmt);
}

}  // namespace

ZB_EXPORT int32_t SQLEXECUTE(SqlCursor* cursor) noexcept {
  if (cursor == nullptr) return 0;
  CmgContext* ctx = sqlManager(cursor);
  CMGCLEARERROR(ctx);
  int32_t result = 0;
  if (!sqlGuard(ctx, [&] { result = execute(cursor); })) {
    // Columns may be half described: a failed cursor has no rows to fetch.
    cursor->rowCount = 0;
    return 0;
  }
  return result;
}
