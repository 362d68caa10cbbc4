// Opening a cursor, describing its result columns and switching its row log. A cursor lives in
// a pool of its own; everything it owns hangs from that pool, so ending the pool ends the cursor.
#include <cstring>

#include "platform/keyboard/keyboard.h"
#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/cursor/row_log.h"
#include "zmutl01/cursor/sql_internal.h"
#include "zmutl01/include/zb_tmp.h"

namespace {

// Native types of long values; 114 is long only outside dialect 8.
bool isLongNative(uint16_t native, uint16_t dialect) {
  return native == 101 || native == 102 || native == 103 || (native == 114 && dialect != kDialectOracle);
}

// These bits are cleared and worked out again at each description. Bits outside the mask survive,
// and kSqlColComputed has to, because notUpdatable reads it after the clearing.
constexpr uint16_t kDescribedBits = kSqlColNotUpdatable | kSqlColNullable | kSqlColShortChar |
                                    kSqlColFixed | kSqlColDateTime | kSqlColLong | kSqlColLogical;

// Type-dependent flags; the width comes from sqlColumnWidth.
uint16_t typeFlags(const SqlColumn* col, uint16_t dialect) {
  switch (col->type) {
    case 1: case 2: return isLongNative(col->nativeType, dialect) ? kSqlColLong : kSqlColShortChar;
    case 3: return kSqlColFixed;
    // Native type 110 makes a numeric column logical instead of fixed, so one column never gets
    // both flags.
    case 4: case 5: case 6: case 7: return col->nativeType == 110 ? kSqlColLogical : kSqlColFixed;
    case 8: return kSqlColDateTime;
    default: return 0;
  }
}

// Apart from the native type and the computed flag, these conditions concern the whole cursor: one
// of them makes all its columns not updatable. A null fromText is among them, so a cursor whose
// statement was not parsed into clauses offers nothing to update.
bool notUpdatable(const SqlCursor* c, const SqlColumn* col) {
  return col->nativeType == 114 || (col->flags & kSqlColComputed) != 0 ||
         (c->state & (kSqlStateNotSelect | kSqlStateDistinct)) != 0 ||
         (c->openFlags & kSqlOpenReadOnly) != 0 || c->fromText == nullptr ||
         c->groupByText != nullptr || c->restText != nullptr;
}

// A described name the source would not accept goes in name quotes, inner quotes doubled.
char* quotedName(SqlCursor* c, const char* name) {
  const char q = c->conn->nameQuote;
  if (q == '\0' || q == ' ' || CMGISVALIDNAME(c->conn, name) != 0) return sqlPoolCopy(c->pool, name, kSqlMsgNoMemory2);
  // Room for 80 characters, all doubled, plus two quotes and the terminator. describeOne passes at
  // most 79 characters, so the longest result takes 2 * 79 + 3 = 161 bytes.
  char buffer[2 * 80 + 3];
  size_t n = 0;
  buffer[n++] = q;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == q) buffer[n++] = q;
    buffer[n++] = *p;
  }
  buffer[n++] = q;
  buffer[n] = '\0';
  return sqlPoolCopy(c->pool, buffer, kSqlMsgNoMemory2);
}

// A select-list name: blank runs outside quotes become one space, the rest is upper-cased.
void normaliseName(const CmgConnection* conn, char* name) {
  // Rewriting in place works because each character read writes at most one, so out never
  // overtakes p. For example, "a  ||  'x  y'" becomes "A || 'x  y'" when ' is the literal quote.
  char* out = name;
  char quote = '\0';
  for (const char* p = name; *p != '\0'; ++p) {
    const char c = *p;
    if (quote != '\0') {
      // A doubled quote inside quoted text closes it and opens it again at the next character;
      // both are copied, so the text stays intact.
      if (c == quote) quote = '\0';
      *out++ = c;
    } else if (c != '\0' && (c == conn->literalQuote || c == conn->identifierQuote || c == conn->nameQuote)) {
      quote = c;
      *out++ = c;
    } else if (c == ' ' || (c >= '\t' && c <= '\r')) {
      // The test for the start of the buffer comes first because out[-1] would otherwise read
      // before it. A leading blank run is reduced to one space, not removed.
      if (out == name || out[-1] != ' ') *out++ = ' ';
    } else {
      *out++ = win::AnsiUpperChar(c);
    }
  }
  *out = '\0';
}

void describeOne(SqlCursor* c, uint16_t i) {
  CmgConnection* conn = c->conn;
  SqlColumn* col = c->columns[i];
  char name[80];
  uint16_t nameLength = 79;
  int16_t nullable = 0;
  const int16_t rc = DBDESCRIBECOL(c->stmt, static_cast<uint16_t>(i + 1), name, &nameLength,
                                   &col->nativeType, &col->precision, &col->type,
                                   &col->displaySize, &nullable);
  if (rc != 0) cmgCheckDriverResult(conn, c->stmt, rc);
  // The driver overwrites nameLength, and a name cut to fit may be reported with its full length,
  // so the index is held within the buffer.
  name[nameLength < 80 ? nameLength : 79] = '\0';
  col->flags = static_cast<uint16_t>((col->flags & ~kDescribedBits) | typeFlags(col, conn->dialect));
  // The old width goes in as well, since a type that sqlColumnWidth does not know keeps it.
  col->width = sqlColumnWidth(col->type, col->displaySize, col->width);
  MEMFREE(c->pool, col->data);
  // Cleared before the allocation: if that raises, the column must not keep a pointer to the freed
  // buffer, which the next description would free again.
  col->data = nullptr;
  col->data = static_cast<char*>(sqlPoolAlloc(c->pool, col->width + 1u, kSqlMsgNoMemory2));
  if (sqlFileSource(conn)) {
    // The record carries the column number in and the driver's answer out. It starts at 0 and the
    // call's result is not checked, so a driver that leaves it alone adds no restriction.
    DrvColumnAnswerRecord answer{static_cast<uint16_t>(i + 1), 0};
    DBSETOPTION(conn->driver, c->stmt, kOptColumnReadOnly, reinterpret_cast<DrvOptionValue>(&answer));
    if (answer.answer != 0) col->flags |= kSqlColNotUpdatable;
  }
  if (notUpdatable(c, col)) col->flags |= kSqlColNotUpdatable;
  if (nullable == 1) col->flags |= kSqlColNullable;
  if (col->name == nullptr) {
    col->name = quotedName(c, name);
  } else if (conn->dialect != kDialectSqlServer) {
    normaliseName(conn, col->name);
  }
  // Provisional: when FROM lists several tables, sqlDescribeColumnsRaising has the numbers
  // assigned once all columns are described.
  col->tableNumber = 1;
}

}  // namespace

uint16_t sqlColumnWidth(uint16_t type, int32_t displaySize, uint16_t width) {
  switch (type) {
    case 1: case 2:
      // A negative size tells nothing about the values: the widest short buffer serves.
      return displaySize < 0 || displaySize > kSqlShortValueMax ? kSqlShortValueMax
                                                                : static_cast<uint16_t>(displaySize);
    case 3: {
      const int p = sqlDecimalPrecision(displaySize), s = sqlDecimalScale(displaySize);
      if (s < 0) return static_cast<uint16_t>((p - s + 2) / 2);
      // Two digits to a byte with half a byte for the sign, rounded up: precision 7 takes (7 + 2)
      // / 2 = 4 bytes, precision 8 takes 5. A negative scale above adds its digits first, so
      // precision 5 with scale -2 also takes 4.
      if (s <= p) return static_cast<uint16_t>((p + 2) / 2);
      return static_cast<uint16_t>(s);
    }
    case 4: case 6: return 4;
    case 5: return 2;
    case 7: return 8;
    case 8: return 26;
    default: return width;
  }
}

// The caller's extension bytes lie in front of the column, so the returned pointer is not the
// start of the block when there are any and must not be freed as such.
SqlColumn* sqlNewColumn(SqlCursor* cursor) {
  const uint32_t span = sqlExtSpan(cursor->columnExt);
  auto* base = static_cast<char*>(sqlPoolAlloc(cursor->pool, span + sizeof(SqlColumn), kSqlMsgNoMemory));
  return reinterpret_cast<SqlColumn*>(base + span);
}

void sqlDescribeColumnsRaising(SqlCursor* cursor) {
  for (uint16_t i = 0; i < cursor->columnCount; ++i) describeOne(cursor, i);
  // describeOne has replaced the data buffers, so earlier bindings no longer hold and the columns
  // must be bound again before a fetch.
  cursor->firstUnbound = kSqlNotBound;
  // Read-only is assumed until one updatable column is found; a result without columns therefore
  // stays read-only.
  cursor->state |= kSqlStateReadOnly;
  for (uint16_t i = 0; i < cursor->columnCount; ++i) {
    if ((cursor->columns[i]->flags & kSqlColNotUpdatable) == 0) {
      cursor->state &= static_cast<uint16_t>(~kSqlStateReadOnly);
      break;
    }
  }
  if (sqlLogOn(cursor)) sqlOpenLogFile(cursor);
  if (cursor->fromText != nullptr && (cursor->state & kSqlStateNotSelect) == 0 &&
      cursor->restText == nullptr && sqlFromListsSeveralTables(cursor)) {
    sqlAssignColumnTables(cursor);
  }
}

// A failure is not returned: callers look at the manager's errorId, as SQLALLOCATERECORDBUF does.
void sqlDescribeColumns(SqlCursor* cursor) {
  sqlGuard(sqlManager(cursor), [&] { sqlDescribeColumnsRaising(cursor); });
}

void sqlOpenLogFile(SqlCursor* cursor) {
  if (cursor->log != nullptr) {
    TMPTRUNCATE(cursor->log);
  } else if (TMPOPEN(cursor->pool, &cursor->log) != 0) {
    // Null again after a failure, so that a later call tries to open the file instead of
    // truncating one that does not exist.
    cursor->log = nullptr;
    utlRaise(kSqlMsgNoMemory);
  }
}

namespace {

// Takes the parsed clauses over into the cursor for execution.
void adoptClauses(SqlCursor* c, SqlClauses* rec, char* statement) {
  if (rec->paramCount != 0) {
    c->paramCount = rec->paramCount;
    c->params = rec->params;
  }
  // Assigns the whole state, so bits set earlier would be lost; parsing must come before anything
  // else that sets state.
  c->state = rec->clauseFlags & (kSqlStateNotSelect | kSqlStateDistinct);
  if ((c->conn->flags & kConnDatabases) != 0 && c->conn->driver != nullptr) {
    char name[80];
    uint16_t length = 79;
    // A failure here is tolerated: databaseName stays null, and setDatabase then passes no name to
    // DBCONTEXT.
    if (DBGETINFO(c->conn->driver, kInfoDatabase, name, &length) == 0) {
      name[length < 80 ? length : 79] = '\0';
      c->databaseName = sqlPoolCopy(c->pool, name, kSqlMsgNoMemory);
    }
  }
  c->fromText = rec->fromText;
  c->groupByText = rec->groupByText;
  c->havingText = rec->havingText;
  c->restText = rec->restText;
  c->orderByText = rec->orderByText;
  c->computeText = rec->computeText;
  c->optionsText = rec->optionsText;
  // The clauses are not copied. The record and the statement copy live in the cursor's pool, and
  // the select that reads a row again takes its joins from the start of the record and its
  // restriction from the start of the copy.
  c->joinText = rec;
  c->whereText = statement;
}

void parseInto(SqlCursor* c, const char* text) {
  char* copy = sqlPoolCopy(c->pool, text, kSqlMsgNoMemory);
  SqlClauses* rec = nullptr;
  const uint16_t rc = SQLPARSE(c->conn, c->pool, &rec, copy);
  if (rc != 0) utlRaiseError(rc, rec != nullptr ? rec->restText : nullptr);
  adoptClauses(c, rec, copy);
}

}  // namespace

ZB_EXPORT SqlCursor* SQLOPEN(CmgConnection* conn, uint32_t breakChain, const char* text,
                             uint16_t flags, uint16_t cursorExt, uint16_t columnExt) noexcept {
  if (conn == nullptr || conn->manager == nullptr) return nullptr;
  CmgContext* ctx = conn->manager;
  CMGCLEARERROR(ctx);
  MemPool pool = MEMINIT(0);
  if (pool == nullptr) {
    cmgSetError(ctx, static_cast<int16_t>(kSqlMsgNoMemory), nullptr);
    return nullptr;
  }
  const uint32_t span = sqlExtSpan(cursorExt);
  auto* base = static_cast<char*>(MEMALLOCZ(pool, span + sizeof(SqlCursor)));
  if (base == nullptr) {
    MEMTERM(pool);
    cmgSetError(ctx, static_cast<int16_t>(kSqlMsgNoMemory), nullptr);
    return nullptr;
  }
  auto* c = reinterpret_cast<SqlCursor*>(base + span);
  c->pool = pool;
  c->conn = conn;
  c->nextCursor = conn->cursors;
  // Once linked, the cursor can no longer be dropped by ending its pool, as the connection would
  // keep a dangling pointer; later failures go through sqlCloseCursor.
  conn->cursors = c;
  c->cursorExt = cursorExt;
  c->columnExt = columnExt;
  c->firstUnbound = kSqlNotBound;
  const bool done = !utlCatch([&] {
    if ((flags & kSqlOpenParse) != 0 && text != nullptr) parseInto(c, text);
    // Every caller passes 0, and 32 bits cannot carry a chain pointer: the chain starts empty.
    static_cast<void>(breakChain);
    c->openFlags = flags;
  });
  if (done) return c;
  // The pending error is saved before the cursor is closed. Its text may come from the parsed
  // clauses in the cursor's pool, so the copy is made outside any pool.
  const uint16_t id = utlPendingErrorId();
  char* detail = nullptr;
  if (const char* t = utlPendingErrorText(); t != nullptr) detail = MEMALLOCSTR(nullptr, t);
  utlClearPendingError();
  sqlCloseCursor(c);
  // Id 0 means the raiser had already recorded its error in the manager, which must not be
  // overwritten.
  if (id != 0) cmgSetError(ctx, static_cast<int16_t>(id), detail);
  MEMFREE(nullptr, detail);
  return nullptr;
}

ZB_EXPORT int16_t SQLALLOCATERECORDBUF(SqlCursor* cursor) noexcept {
  if (cursor == nullptr) return 0;
  CMGCLEARERROR(sqlManager(cursor));
  sqlDescribeColumns(cursor);
  return sqlManager(cursor)->errorId == 0 ? 0 : 1;
}

// An unknown mode changes nothing. Switching off leaves the log file in place, while a call that
// leaves the log on empties it, even if it was on before.
ZB_EXPORT void SQLLOGOPTIONS(SqlCursor* cursor, uint16_t mode) noexcept {
  if (cursor == nullptr) return;
  CmgContext* ctx = sqlManager(cursor);
  CMGCLEARERROR(ctx);
  const bool scrolls = sqlScrolls(cursor->conn);
  if (mode == kSqlLogOff || (mode == kSqlLogUnlessScrolling && scrolls)) {
    cursor->state &= static_cast<uint16_t>(~kSqlStateLogOn);
  } else if (mode == kSqlLogOn || mode == kSqlLogUnlessScrolling) {
    cursor->state |= kSqlStateLogOn;
  } else {
    return;
  }
  if (sqlLogOn(cursor)) sqlGuard(ctx, [&] { sqlOpenLogFile(cursor); });
}

ZB_EXPORT void SQLLOGINIT(SqlCursor* cursor) noexcept {
  if (cursor == nullptr) return;
  CmgContext* ctx = sqlManager(cursor);
  CMGCLEARERROR(ctx);
  // The guard keeps a raised error from leaving a noexcept function, which would end the program.
  sqlGuard(ctx, [&] { sqlLogReset(cursor); });
}
