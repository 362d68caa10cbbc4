// The cursor's table list: every FROM table with its alias and column names, read from the
// driver once and kept in the cursor's pool.
#include <cstring>
#include <string>
#include <vector>

#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/cursor/sql_internal.h"
#include "zmutl01/foundation/tok_token.h"
#include "zmutl01/foundation/utl_global.h"
#include "zmutl01/foundation/utl_path.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

// One table as the FROM text names it, before anything is copied into the pool; alias stays empty
// when none was written.
struct TableRef {
  std::string name;
  std::string alias;
};

// Case is kept only for the SQL Server dialect. Callers that need another mode clear kTokModeMask
// out of these flags and put their own mode in.
uint16_t nameFlags(const CmgConnection* conn) {
  return static_cast<uint16_t>(kTokModeSqlName | kTokCutFlag |
                               (conn->dialect == kDialectSqlServer ? kTokKeepCaseFlag : 0));
}

void nextToken(TokenBuffer t, const char** pos, uint16_t flags) { tokNextToken(t, pos, flags); }

// Expects the opening "(" to be consumed already, so depth starts at 1. For "a (b) c) x" it runs
// 1, 2, 1, 0 and leaves pos behind the matching ")".
void skipGroup(const CmgConnection* conn, const char** pos) {
  TokenBuffer t;
  for (int depth = 1; depth > 0;) {
    nextToken(t, pos, nameFlags(conn));
    // An unclosed group ends with the text; without this test the loop would never finish.
    if (t[0] == '\0') return;
    depth += std::strcmp(t, "(") == 0 ? 1 : std::strcmp(t, ")") == 0 ? -1 : 0;
  }
}

// A file source's table is named by its base name, quoted when the source would reject it.
std::string fileBaseName(const CmgConnection* conn, const std::string& path) {
  char copy[260], base[9], ext[4];
  utlStrCopyN(copy, path.c_str(), sizeof copy);
  utlSplitPath(copy, base, ext);
  std::string name = base;
  // A quote of NUL or a blank means the source has no quoting, so the name stays bare without
  // being tested.
  if (conn->nameQuote != '\0' && conn->nameQuote != ' ' &&
      CMGISVALIDNAME(const_cast<CmgConnection*>(conn), name.c_str()) == 0)
    name = std::string(1, conn->nameQuote) + name + conn->nameQuote;
  return name;
}

// One table reference; pos stands behind it (and behind its ",").
TableRef readReference(const CmgConnection* conn, const char** pos) {
  TableRef ref;
  TokenBuffer t;
  // File sources read the first token in file name mode, later tokens in SQL name mode.
  const bool files = conn->extensionList != nullptr || conn->dialect == kDialectNetWareSql;
  uint16_t mode = files ? kTokModeFileName : kTokModeSqlName;
  nextToken(t, pos, static_cast<uint16_t>((nameFlags(conn) & ~kTokModeMask) | mode));
  // Informix writes OUTER in front of the table; the word is dropped and the name read again in
  // the same mode.
  if (conn->dialect == kDialectInformix && utlStrCmpI(t, "OUTER") == 0)
    nextToken(t, pos, static_cast<uint16_t>((nameFlags(conn) & ~kTokModeMask) | mode));
  ref.name = t;
  // Joins the parts around "." and "@" into one name. On leaving, t holds the first token behind
  // the name, which the steps below go on testing: "owner.orders o, items" gives the name
  // "owner.orders", then t is "o".
  while (true) {
    nextToken(t, pos, nameFlags(conn));
    if (t[0] != '.' && t[0] != '@') break;
    ref.name += t;
    nextToken(t, pos, nameFlags(conn));
    ref.name += t;
  }
  if (files) ref.name = fileBaseName(conn, ref.name);
  // One parenthesised group right behind the name is passed over, so that its words are not taken
  // for an alias.
  if (std::strcmp(t, "(") == 0) {
    skipGroup(conn, pos);
    nextToken(t, pos, nameFlags(conn));
  }
  // The last word before the comma wins, so "orders AS o" first stores AS and then o. HOLDLOCK is
  // a lock hint and must not overwrite the alias. The loop also consumes the comma.
  while (t[0] != '\0' && std::strcmp(t, ",") != 0) {
    if (!(conn->dialect == kDialectSqlServer && utlStrCmpI(t, "HOLDLOCK") == 0)) ref.alias = t;
    nextToken(t, pos, nameFlags(conn));
  }
  return ref;
}

// The names of a file source's table: the driver hands a block of NUL-ended names.
std::string fileColumnNames(SqlCursor* c, uint16_t table) {
  char* block = nullptr;
  DrvColumnNamesRecord rec{table, &block};
  const int16_t rc = DBSETOPTION(c->conn->driver, c->stmt, kOptColumnNames, reinterpret_cast<DrvOptionValue>(&rec));
  // The check raises on a failure but returns on a warning, so the block may still be read below.
  if (rc != 0) cmgCheckDriverResult(c->conn, c->stmt, rc);
  std::string names;
  if (block == nullptr) return names;
  const uint32_t size = utlLockedGlobalSize(block);
  // An empty name or the block's size ends the walk. For "ID", "NAME" and an empty name, i goes 0,
  // 3, 8 and stops. Each name is appended with its NUL, which keeps the names apart in one string.
  for (uint32_t i = 0; i < size && block[i] != '\0'; i += static_cast<uint32_t>(std::strlen(block + i)) + 1)
    names.append(block + i, std::strlen(block + i) + 1);
  // The driver's block is released here; the names live on in the string.
  utlFreeLockedGlobal(block);
  return names;
}

// The names of a database source's table, from the driver's column catalog.
std::string catalogColumnNames(SqlCursor* c, const std::string& tableName, DrvStatement** open) {
  CmgConnection* conn = c->conn;
  char database[80], owner[80], table[80];
  uint16_t flags = 0;
  const char* text = tableName.c_str();
  CMGTABLENAMEPARSE(conn, &text, database, owner, table, &flags, nullptr);
  // Where the connection has databases, the driver is switched to the one in the table's name,
  // else to the cursor's own, before the catalog is asked.
  if ((conn->flags & kConnDatabases) != 0) {
    const char* db = database[0] != '\0' ? database : c->databaseName;
    if (db != nullptr) {
      const int16_t rc = DBCONTEXT(conn->driver, db, -1, 0, kCtxSetDatabase);
      if (rc != 0) cmgCheckDriverResult(conn, nullptr, rc);
    }
  }
  // The statement goes into the caller's variable, so that sqlTableColumnNames can still end it
  // when a check below raises.
  int16_t rc = DBCOLUMNS(conn->driver, owner, -1, table, -1, nullptr, 0, nullptr, 0, open);
  if (rc != 0) cmgCheckDriverResult(conn, *open, rc);
  std::string names;
  while (true) {
    int32_t fetched = 0;
    rc = DBFETCH(*open, kFetchNext, 1, 0, &fetched);
    if (rc == kDrvNoData) break;
    if (rc != 0) cmgCheckDriverResult(conn, *open, rc);
    char name[80];
    int32_t length = 80;
    rc = DBGETDATA(*open, 3, name, &length);
    if (rc != 0) cmgCheckDriverResult(conn, *open, rc);
    // A length of 80 or more puts the terminator into the last byte, so a long name is cut to 79
    // characters.
    name[length >= 0 && length < 80 ? length : 79] = '\0';
    names.append(name, std::strlen(name) + 1);
  }
  // Clearing the pointer after the drop keeps the caller from ending the statement a second time
  // and frees the variable for the next table.
  DBENDSTMT(*open, kEndStmtDrop);
  *open = nullptr;
  return names;
}

// Raises on failure, so it must run under sqlGuard.
JoinTableArray* buildList(SqlCursor* c, DrvStatement** open) {
  // Such a connection has the cursor's own statement dropped before others are run; stmt is
  // cleared so that nobody uses the dropped one.
  if ((c->conn->flags & kConnDrainBeforeStmt) != 0 && c->stmt != nullptr) {
    DBENDSTMT(c->stmt, kEndStmtDrop);
    c->stmt = nullptr;
  }
  std::vector<TableRef> refs;
  if (c->fromText != nullptr) {
    const char* pos = c->fromText;
    while (*pos != '\0') {
      TableRef ref = readReference(c->conn, &pos);
      // A reference without a name, as after a trailing comma, ends the list.
      if (ref.name.empty()) break;
      refs.push_back(std::move(ref));
    }
  }
  const auto n = static_cast<uint16_t>(refs.size());
  auto* list = static_cast<JoinTableArray*>(sqlPoolAlloc(c->pool, sqlJoinTableArraySize(n), kSqlMsgNoMemory));
  list->tableCount = n;
  for (uint16_t i = 0; i < n; ++i) {
    JoinTable& e = list->tables[i];
    e.tableName = sqlPoolCopy(c->pool, refs[i].name.c_str(), kSqlMsgNoMemory);
    if (!refs[i].alias.empty()) e.tableAlias = sqlPoolCopy(c->pool, refs[i].alias.c_str(), kSqlMsgNoMemory);
    // File sources are asked by the table's position, counted from 1, the catalog by its name.
    const std::string names = sqlFileSource(c->conn) ? fileColumnNames(c, static_cast<uint16_t>(i + 1))
                                                     : catalogColumnNames(c, refs[i].name, open);
    // The extra byte is the string's own terminator, so the stored names end with an empty one; a
    // table without columns gives just that.
    e.columnNames = sqlPoolCopyN(c->pool, names.data(), static_cast<uint32_t>(names.size() + 1), kSqlMsgNoMemory);
  }
  // Kept only once every table is complete, so a failed build is tried again by the next call. A
  // list built without FROM text is not kept.
  if (c->fromText != nullptr) c->tableList = list;
  return list;
}

}  // namespace

// For callers already running under a guard. The failure is stored by then, and id 0 makes
// sqlStorePendingError leave it as it is.
JoinTableArray* sqlTableColumnNamesRaising(SqlCursor* cursor) {
  JoinTableArray* list = sqlTableColumnNames(cursor);
  if (list == nullptr) utlRaise(0);
  return list;
}

// Turns a raise into a null result. The statement variable stands outside the guarded call because
// a raise out of the catalog loop leaves it open, and it is ended here.
JoinTableArray* sqlTableColumnNames(SqlCursor* cursor) {
  if (cursor->tableList != nullptr) return static_cast<JoinTableArray*>(cursor->tableList);
  JoinTableArray* list = nullptr;
  DrvStatement* open = nullptr;
  const bool ok = sqlGuard(sqlManager(cursor), [&] { list = buildList(cursor, &open); });
  if (open != nullptr) DBENDSTMT(open, kEndStmtDrop);
  return ok ? list : nullptr;
}

// Reads no further than the first reference. Token errors come back as codes here instead of being
// raised, and each answers false. In "orders o, items" the second token is o, so one more is read,
// and its comma gives true.
bool sqlFromListsSeveralTables(SqlCursor* cursor) {
  const char* pos = cursor->fromText;
  TokenBuffer t;
  const uint16_t quiet = kTokReturnErrorsFlag | kTokCutFlag | kTokKeepCaseFlag;
  if (tokNextToken(t, &pos, static_cast<uint16_t>(kTokModeFileName | quiet)) != 0) return false;
  if (tokNextToken(t, &pos, static_cast<uint16_t>(kTokModeSqlName | quiet)) != 0) return false;
  // Steps over any groups behind the name; the inner loop also stops at the end of the text.
  while (std::strcmp(t, "(") == 0) {
    for (int depth = 1; depth > 0 && t[0] != '\0';) {
      if (tokNextToken(t, &pos, static_cast<uint16_t>(kTokModeSqlName | quiet)) != 0) return false;
      depth += std::strcmp(t, "(") == 0 ? 1 : std::strcmp(t, ")") == 0 ? -1 : 0;
    }
    if (tokNextToken(t, &pos, static_cast<uint16_t>(kTokModeSqlName | quiet)) != 0) return false;
  }
  // A token that is neither the end nor a comma is taken for the alias, and the one behind it
  // decides.
  if (t[0] != '\0' && std::strcmp(t, ",") != 0) {
    if (tokNextToken(t, &pos, static_cast<uint16_t>(kTokModeSqlName | quiet)) != 0) return false;
  }
  return std::strcmp(t, ",") == 0;
}

// The old error is cleared even when the kept list is returned, so an error found after the call
// belongs to this call.
ZB_EXPORT JoinTableArray* SQLNAMES(SqlCursor* cursor) noexcept {
  if (cursor == nullptr) return nullptr;
  CMGCLEARERROR(sqlManager(cursor));
  return sqlTableColumnNames(cursor);
}
