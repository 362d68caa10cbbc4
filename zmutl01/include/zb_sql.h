// The cursor engine of ZMUTL01 as other libraries see it: the cursor, column, clause, parameter
// and table-list records and the exported SQL functions. The C API, the controls and the query
// builder read and write some fields of these records directly, so field order and widths are
// fixed; fields that hold pointers are native width.
//
// Every record that a caller may extend (a cursor, a break level, a column) is allocated behind an
// area of the caller's chosen size; the record's address is handed out and the caller's area ends
// directly in front of it. The allocation rounds the area up to alignof(std::max_align_t), the
// padding lying at the front, so the record itself stays aligned whatever size the caller asks.
//
// Every exported SQL function that takes a cursor or connection first clears the manager
// context's error; failures are left there (errorId and errorText of CmgContext).
#pragma once

#include "zmutl01/include/zb_base.h"

#include "zmutl01/include/zb_cmg.h"
#include "zmutl01/include/zb_mem.h"


// Row numbers count from 1; 0 means no current row.
ZB_CONST uint32_t kSqlRowUnknown = 0xFFFFFFFFu;  // rowCount while not known; SQLFETCH: to the end
ZB_CONST uint32_t kSqlPathRootOnly = 0xFFFFFFFFu;  // pathRow when only the root image is valid
ZB_CONST uint16_t kSqlNotBound = 0xFFFF;           // firstUnbound before the columns are bound
ZB_CONST int32_t kSqlLengthNull = -2;              // SqlColumn::length of a NULL value
ZB_CONST uint16_t kSqlShortValueMax = 255;         // bytes of a value kept in a column's buffer

// ---------------------------------------------------------------------------------------------
// Cursor (and break level): allocated zero-filled in the cursor's own pool.

struct SqlCursor {
  CmgConnection* conn;       // read by callers
  DrvStatement* stmt;        // result set; null before execution and after a database source's end
  DrvStatement* changeStmt;  // kept by positioned inserts and updates
  MemPool pool;              // owns the cursor, its columns and their texts; read by callers
  uint16_t tableCount;       // FROM tables
  uint16_t columnCount;      // result columns; read by callers
  uint16_t state;            // kSqlState...; callers read, and write 0x0008
  uint16_t openFlags;        // kSqlOpen...; kSqlOpenParse cleared by the first execution
  uint32_t currentRow;       // 0: none; read by callers
  uint32_t nextRow;          // row the next sequential driver read produces
  uint32_t rowCount;         // kSqlRowUnknown until known; read by callers
  uint32_t loggedRows;       // highest row written to the row log
  uint32_t groupedRows;      // break level: finer-level rows its groups account for; cursor: 0
  uint32_t aggRows;          // rows accumulated into aggregates; kSqlRowUnknown without aggregates
  char* fromText;
  void* joinText;            // until execution the SqlClauses record, then the join predicates
  char* whereText;           // until execution the statement copy, then the restriction
  char* groupByText;
  char* havingText;
  char* restText;            // unparsed rest: set operator or FOR UPDATE onwards
  char* orderByText;
  char* computeText;
  char* optionsText;
  uint16_t breakCount;
  uint16_t breakLevel;
  char* databaseName;        // the connection's database when the source has databases
  SqlCursor* breakChain;     // newest break level; in a level, the next older one
  SqlCursor* nextCursor;     // the connection's cursor list, newest first
  TmpFile* log;              // the row log and row index file; null until the log is first on
  uint8_t* indexPath;        // one node image per level of the row index
  uint32_t pathRow;          // row whose root-to-leaf path indexPath holds
  uint8_t indexCapacity;     // node images indexPath has room for
  uint8_t indexDepth;        // 1: the root is a leaf
  uint16_t undoCount;
  void* undoList;            // change entries of an open transaction
  void* tableList;           // JoinTableArray once built
  SqlColumn** columns;       // columnCount pointers in result order; read by callers
  void* loggedAggs;          // first aggregate node logged with every row
  uint16_t paramCount;
  SqlParam* params;
  uint16_t firstUnbound;     // first column read with DBGETDATA; kSqlNotBound before binding
  uint32_t memoPos;          // log position of the long value SQLGETSOMEMEMO read last
  uint16_t cursorExt;        // size of the caller's area in front of the cursor
  uint16_t columnExt;        // size of the caller's area in front of each column
  // Driver rows the logged rows stand for: a database source's result keeps its numbering when
  // the cursor inserts or deletes, so rows past the log are the driver rows after these.
  uint32_t logDriverRows;
};

// A break level is a record of the cursor's layout behind the same caller area.
typedef SqlCursor SqlBreakLevel;

// Cursor state bits.
ZB_CONST uint16_t kSqlStateNotSelect = 0x0001;     // another statement, or SELECT ... INTO
ZB_CONST uint16_t kSqlStateRowLocked = 0x0002;
ZB_CONST uint16_t kSqlStateDistinct = 0x0004;
ZB_CONST uint16_t kSqlStateOldValues = 0x0008;     // set by the C API
ZB_CONST uint16_t kSqlStateAggChanged = 0x0010;
ZB_CONST uint16_t kSqlStateLogOn = 0x0020;
ZB_CONST uint16_t kSqlStateWildcard = 0x0040;      // the select list is one "*" item
ZB_CONST uint16_t kSqlStateReadOnly = 0x0080;
ZB_CONST uint16_t kSqlStateClosePending = 0x0100;

// SQLOPEN flags.
ZB_CONST uint16_t kSqlOpenParse = 0x0001;
ZB_CONST uint16_t kSqlOpenReadOnly = 0x0002;

// SQLLOGOPTIONS modes.
ZB_CONST uint16_t kSqlLogOff = 1;
ZB_CONST uint16_t kSqlLogUnlessScrolling = 2;
ZB_CONST uint16_t kSqlLogOn = 3;

// ---------------------------------------------------------------------------------------------
// Result column: allocated zero-filled in the cursor's pool behind the caller's column area.

struct SqlColumn {
  uint16_t flags;            // kSqlCol...; read by callers, kSqlColKey written by them
  uint16_t type;             // ValueType; read by callers
  int32_t displaySize;       // packed for types 3 and 8 (see the accessors); read by callers
  uint16_t nativeType;       // driver's SQL type; read by callers
  int32_t precision;         // read by callers
  uint16_t tableNumber;      // FROM table from 1; 0 none
  char* alias;               // upper-cased alias of the select item, or null
  char* name;                // read by callers
  int32_t length;            // current value's length; kSqlLengthNull; read by callers
  char* data;                // width + 1 bytes: the value or a long value's first 255; read by callers
  uint16_t width;            // buffer width; read by callers
  uint32_t longPos;          // log position of this column's long value for the next logged row
  void* aggs;                // aggregate nodes
  char* longData;            // a whole long value in the pool
  void* breakValue;          // {16-bit level, 32-bit length, value bytes}
  uint8_t* oldValue;         // {32-bit length, up to 255 bytes}, made by the C API for key columns
  BcvMask* mask;             // display mask
  void* seekConds;           // SqlSeekCondition array
  uint16_t seekCount;
};

// Column flag bits.
ZB_CONST uint16_t kSqlColComputed = 0x0001;
ZB_CONST uint16_t kSqlColKey = 0x0002;
ZB_CONST uint16_t kSqlColNotUpdatable = 0x0004;
ZB_CONST uint16_t kSqlColNullable = 0x0008;
ZB_CONST uint16_t kSqlColChanged = 0x0010;
ZB_CONST uint16_t kSqlColShortChar = 0x0020;
ZB_CONST uint16_t kSqlColFixed = 0x0040;
ZB_CONST uint16_t kSqlColDateTime = 0x0080;
ZB_CONST uint16_t kSqlColLong = 0x0100;
ZB_CONST uint16_t kSqlColLogical = 0x0200;

// The packed display size: a decimal (type 3) keeps its precision in the low 16 bits and its
// signed scale in the following 8; a date-time (type 8) keeps the range's end in the low and its
// start in the high 16 bits.
#ifdef __cplusplus
inline uint16_t sqlDecimalPrecision(int32_t displaySize) {
  return static_cast<uint16_t>(static_cast<uint32_t>(displaySize) & 0xFFFFu);
}
inline int8_t sqlDecimalScale(int32_t displaySize) {
  return static_cast<int8_t>((static_cast<uint32_t>(displaySize) >> 16) & 0xFFu);
}
inline int32_t sqlPackDecimal(uint16_t precision, int8_t scale) {
  return static_cast<int32_t>(precision | (static_cast<uint32_t>(static_cast<uint8_t>(scale)) << 16));
}
inline uint16_t sqlDateTimeEnd(int32_t displaySize) {
  return static_cast<uint16_t>(static_cast<uint32_t>(displaySize) & 0xFFFFu);
}
inline uint16_t sqlDateTimeStart(int32_t displaySize) {
  return static_cast<uint16_t>(static_cast<uint32_t>(displaySize) >> 16);
}
#endif

// ---------------------------------------------------------------------------------------------
// The caller's extension areas.

#ifdef __cplusplus
// Bytes allocated in front of a record for a caller's area of `ext` bytes.
constexpr uint32_t sqlExtSpan(uint16_t ext) {
  constexpr uint32_t a = alignof(std::max_align_t);
  return (static_cast<uint32_t>(ext) + a - 1) / a * a;
}
// The caller's area: its `ext` bytes end directly in front of the record.
inline void* sqlCursorArea(SqlCursor* cursor) {
  return reinterpret_cast<char*>(cursor) - cursor->cursorExt;
}
inline void* sqlColumnArea(const SqlCursor* cursor, SqlColumn* column) {
  return reinterpret_cast<char*>(column) - cursor->columnExt;
}
#endif

// ---------------------------------------------------------------------------------------------
// Clause analysis records.

struct SqlSelectItem {
  uint16_t offset;  // first character, from the start of the parsed statement text
  uint16_t length;
  uint16_t flags;   // kSqlItem...
};

ZB_CONST uint16_t kSqlItemExpression = 0x0001;
ZB_CONST uint16_t kSqlItemQualified = 0x0002;
ZB_CONST uint16_t kSqlItemAliased = 0x0004;
ZB_CONST uint16_t kSqlItemWildcard = 0x0008;

struct SqlParam {
  char* declaredName;  // the name written directly after "?"; null for a bare "?"
  char* valueText;     // SQL text to stand for the marker; null until set
  // Where the marker stood in the parsed statement text; substitution uses these offsets so
  // that it replaces exactly the markers the parse counted.
  uint32_t markerOffset;
};

// Made by SQLPARSE in the caller's pool; the caller owns it and every text in it.
struct SqlClauses {
  char* aliasTexts;    // alias of each aliased item, in item order, each ended by a zero byte
  char* fromText;      // for a statement that is not a plain SELECT: the whole text
  char* whereText;
  char* groupByText;
  char* havingText;
  char* restText;      // unparsed rest; after a failure the error detail
  char* orderByText;
  char* computeText;
  char* optionsText;
  uint16_t clauseFlags;  // kSqlClause...
  uint16_t itemCount;
  uint16_t paramCount;
  SqlParam* params;
  SqlSelectItem items[1];  // itemCount entries; the record grows item by item
};

ZB_CONST uint16_t kSqlClauseNotSelect = 0x0001;
ZB_CONST uint16_t kSqlClauseDistinct = 0x0004;

// Bytes of a clause record with room for n items.
#ifdef __cplusplus
constexpr uint32_t sqlClausesSize(uint16_t n) {
  return static_cast<uint32_t>(offsetof(SqlClauses, items) + (n ? n : 1) * sizeof(SqlSelectItem));
}
#endif

struct JoinTable {
  char* tableName;
  char* tableAlias;   // null when none
  char* columnNames;  // each ended by a zero byte, the list by an empty name
};

// The cursor's (or the query builder's) list of FROM tables; table numbers count from 1.
struct JoinTableArray {
  uint16_t tableCount;
  JoinTable tables[1];  // tableCount entries
};

#ifdef __cplusplus
constexpr uint32_t sqlJoinTableArraySize(uint16_t n) {
  return static_cast<uint32_t>(offsetof(JoinTableArray, tables) + (n ? n : 1) * sizeof(JoinTable));
}
#endif

// ---------------------------------------------------------------------------------------------
// Exports.

// Opening a cursor and describing its columns.
ZB_EXPORT SqlCursor* SQLOPEN(CmgConnection* conn, uint32_t breakChain, const char* text,
                             uint16_t flags, uint16_t cursorExt, uint16_t columnExt) ZB_NOEXCEPT;
ZB_EXPORT int16_t SQLALLOCATERECORDBUF(SqlCursor* cursor) ZB_NOEXCEPT;
ZB_EXPORT void SQLLOGOPTIONS(SqlCursor* cursor, uint16_t mode) ZB_NOEXCEPT;

// Execution and parameter markers.
ZB_EXPORT int32_t SQLEXECUTE(SqlCursor* cursor) ZB_NOEXCEPT;
ZB_EXPORT char* SQLSUBSTITUTE(SqlCursor* cursor, const char* text) ZB_NOEXCEPT;
ZB_EXPORT void SQLSETPARAM(SqlCursor* cursor, const char* format, uint16_t kind,
                           uint16_t position, const char* name, const char* value) ZB_NOEXCEPT;

// Parameter kinds of SQLSETPARAM.
ZB_CONST uint16_t kSqlParamText = 1;
ZB_CONST uint16_t kSqlParamNumber = 2;
ZB_CONST uint16_t kSqlParamDate = 3;
ZB_CONST uint16_t kSqlParamTime = 4;
ZB_CONST uint16_t kSqlParamDateTime = 5;
ZB_CONST uint16_t kSqlParamLogical = 6;

// The row log.
ZB_EXPORT void SQLLOGINIT(SqlCursor* cursor) ZB_NOEXCEPT;

// Fetching and long values.
ZB_EXPORT void SQLFETCH(SqlCursor* cursor, uint32_t row) ZB_NOEXCEPT;
ZB_EXPORT void SQLGETMEMO(SqlCursor* cursor, uint16_t column, char** block,
                          uint16_t* length) ZB_NOEXCEPT;
// 0 the piece ends the value, -1 more follows, -2 NULL.
ZB_EXPORT int16_t SQLGETSOMEMEMO(SqlCursor* cursor, uint16_t column, char* buffer,
                                 uint16_t* length, uint32_t offset) ZB_NOEXCEPT;
ZB_CONST int16_t kSqlMemoEnd = 0;
ZB_CONST int16_t kSqlMemoMore = -1;
ZB_CONST int16_t kSqlMemoNull = -2;

// Closing.
ZB_EXPORT void SQLCLOSE(SqlCursor* cursor) ZB_NOEXCEPT;

// Clause analysis.
ZB_EXPORT uint16_t SQLPARSE(CmgConnection* conn, MemPool pool, SqlClauses** clauses,
                            char* text) ZB_NOEXCEPT;
ZB_EXPORT uint16_t SQLJOINEXPRESSIONS(SqlCursor* cursor, CmgConnection* conn, MemPool pool,
                                      char* whereText, char* joinBuffer, char** detail,
                                      JoinTableArray* tables) ZB_NOEXCEPT;
ZB_EXPORT JoinTableArray* SQLNAMES(SqlCursor* cursor) ZB_NOEXCEPT;

// Record locking and change detection. SQLLOCKRECORD: kSqlLock... results.
ZB_EXPORT uint16_t SQLLOCKRECORD(SqlCursor* cursor, uint16_t unused) ZB_NOEXCEPT;
ZB_EXPORT void SQLLOCKCHANGE(SqlCursor* cursor) ZB_NOEXCEPT;
ZB_CONST uint16_t kSqlLockChanged = 0;   // or failed, with the error in the manager context
ZB_CONST uint16_t kSqlLocked = 1;
ZB_CONST uint16_t kSqlLockSeveral = 2;   // more than one row matches the current row's key
ZB_CONST uint16_t kSqlLockGone = 3;      // the row no longer exists

// Seek conditions.
ZB_EXPORT void SQLSETCONDITION(SqlCursor* cursor, uint16_t column, uint16_t op, const char* value,
                               int32_t length, uint16_t keyPosition, uint16_t exactCase) ZB_NOEXCEPT;
ZB_EXPORT void SQLCLEARCONDITION(SqlCursor* cursor) ZB_NOEXCEPT;
ZB_EXPORT void SQLSEEK(SqlCursor* cursor, uint16_t origin, uint16_t direction, uint32_t keyMode,
                       uint16_t* status) ZB_NOEXCEPT;
ZB_CONST uint16_t kSqlSeekFirst = 1;
ZB_CONST uint16_t kSqlSeekLast = 2;
ZB_CONST uint16_t kSqlSeekCurrent = 3;
ZB_CONST uint16_t kSqlSeekBackward = 0x0001;
ZB_CONST uint16_t kSqlSeekIncludeCurrent = 0x0002;
ZB_CONST uint16_t kSqlSeekFound = 1;
ZB_CONST uint16_t kSqlSeekNotFound = 2;

// Aggregates (kinds: 0 sum, 1 minimum, 2 maximum, 3 count, 4 average; -1 for every kind when
// deleting).
ZB_EXPORT void SQLAGGCREATE(SqlCursor* cursor, SqlBreakLevel* level, uint16_t column,
                            uint16_t kind, uint8_t callerByte) ZB_NOEXCEPT;
ZB_EXPORT void SQLAGGDELETE(SqlCursor* cursor, SqlBreakLevel* level, uint16_t column,
                            int16_t kind) ZB_NOEXCEPT;
ZB_EXPORT void SQLAGGRESET(SqlCursor* cursor) ZB_NOEXCEPT;
// 1 when the column has an aggregate of that kind and level, else 0; *length -2 for NULL.
ZB_EXPORT int16_t SQLAGGGETVALUE(SqlCursor* cursor, SqlBreakLevel* level, uint16_t column,
                                 uint16_t kind, void* buffer, int32_t* length) ZB_NOEXCEPT;

// Control breaks and column masks.
ZB_EXPORT void SQLBREAK(SqlCursor* cursor) ZB_NOEXCEPT;
ZB_EXPORT void SQLBREAKFIELD(SqlCursor* cursor, uint16_t column) ZB_NOEXCEPT;
ZB_EXPORT void SQLBREAKRESET(SqlCursor* cursor, uint16_t flags) ZB_NOEXCEPT;
ZB_EXPORT void SQLBREAKUNDOLAST(SqlCursor* cursor) ZB_NOEXCEPT;
ZB_EXPORT void SQLBREAKRESETCHILDCOUNTS(SqlCursor* cursor) ZB_NOEXCEPT;
ZB_EXPORT void SQLMASKSET(SqlCursor* cursor, uint16_t column, const char* text) ZB_NOEXCEPT;

// Row changes of the current row (SQLINSERTRECORD placement 1: before the row, else after it).
ZB_EXPORT void SQLUPDATECOLUMN(SqlCursor* cursor, uint16_t column, const void* value,
                               int32_t length) ZB_NOEXCEPT;
ZB_EXPORT uint32_t SQLUPDATERECORD(SqlCursor* cursor) ZB_NOEXCEPT;
ZB_EXPORT void SQLINSERTRECORD(SqlCursor* cursor, uint32_t row, uint16_t placement) ZB_NOEXCEPT;
ZB_EXPORT void SQLOPENSLOT(SqlCursor* cursor) ZB_NOEXCEPT;
ZB_EXPORT uint32_t SQLDELETERECORD(SqlCursor* cursor) ZB_NOEXCEPT;

// Transactions of a connection and the deferred-change batch.
ZB_CONST uint16_t kTransNone = 0;
ZB_CONST uint16_t kTransDeferred = 1;
ZB_CONST uint16_t kTransDriver = 2;
ZB_CONST uint16_t kTransAutomatic = 3;  // CMGSTARTTRANSACTION only: deferred for dBASE
ZB_CONST uint16_t kTransReplay = 4;
ZB_CONST uint16_t kBatchInsert = 1;
ZB_CONST uint16_t kBatchUpdate = 2;
ZB_CONST uint16_t kBatchDelete = 3;
ZB_EXPORT void CMGSTARTTRANSACTION(CmgConnection* conn, uint16_t mode) ZB_NOEXCEPT;
ZB_EXPORT void CMGCOMMIT(CmgConnection* conn) ZB_NOEXCEPT;
ZB_EXPORT void CMGROLLBACK(CmgConnection* conn) ZB_NOEXCEPT;
// Raises 1503 when memory runs out: called inside a row change's error frame.
ZB_EXPORT void CMGADDBATCHENTRY(CmgConnection* conn, SqlCursor* cursor, uint16_t kind,
                                uint32_t row) ZB_MAY_RAISE;
// Adds the cursor's waiting inserts minus its waiting deletes to *rowCount (subtracts them when
// subtract is not 0).
ZB_EXPORT void CMGMAPNUMRECS(SqlCursor* cursor, uint16_t subtract, uint32_t* rowCount) ZB_NOEXCEPT;
