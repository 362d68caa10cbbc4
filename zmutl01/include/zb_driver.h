// The driver interface: the contract between the connection manager and every database driver
// library. A driver exports these functions by name (extern "C", upper case); the manager binds
// them into a table of 27 entries and is the only code that calls them. DBCONNECT and DBCLOSE are
// looked up by name when connecting and closing and are not kept in the table.
//
// Handles: a driver connection handle and a driver statement handle are opaque, pointer-sized and
// interpreted by the driver alone; 0 is never valid. Before a connection exists the manager passes
// the connect block value (below) in place of the connection handle, so DBGETCAPABILITY must
// answer class 12 items 19 and 26 without a connection.
//
// Errors never cross the boundary as exceptions: every entry returns a status (kDrv...) and queues
// its texts for DBERROR. A statement maker that fails leaves its statement out-parameter 0.
//
// A driver defines its exports with exactly these types, for example
//   ZB_EXPORT int16_t DBPREPARE(DrvConnHandle, const char*, int16_t, DrvStmtHandle*) ZB_NOEXCEPT;
// and may check itself with static_assert(std::is_same_v<decltype(DBPREPARE), DbPrepareFn>).
// This header declares no function under a driver's export name: ZMUTL01 exports forwarders
// under the same names with its own handle records (zb_cmg.h).
#pragma once

#include "zmutl01/include/zb_base.h"


// ---------------------------------------------------------------------------------------------
// Handles and values

typedef uintptr_t DrvConnHandle;   // the driver's connection
typedef uintptr_t DrvStmtHandle;   // the driver's statement
typedef uintptr_t DrvOptionValue;  // DBSETOPTION value: a number or the address of a record

// ---------------------------------------------------------------------------------------------
// Result codes common to every entry that returns a 16-bit status

ZB_CONST int16_t kDrvOk = 0;
ZB_CONST int16_t kDrvWarning = 1;         // success; warnings wait for DBERROR
ZB_CONST int16_t kDrvAborted = 2;         // the user pressed Esc; treated like a warning
ZB_CONST int16_t kDrvError = 3;           // one or more errors wait for DBERROR
ZB_CONST int16_t kDrvNoMemory = -3;
ZB_CONST int16_t kDrvCancelled = -4;      // a logon dialog was cancelled
ZB_CONST int16_t kDrvNoData = -5;         // no more rows, or no more errors
ZB_CONST int16_t kDrvNullHandle = -6;
ZB_CONST int16_t kDrvBadColumn = -100;    // column or parameter number out of range
ZB_CONST int16_t kDrvNotSupported = -101; // or: the statement has no result set
ZB_CONST int16_t kDrvNoCurrentRow = -102;
ZB_CONST int16_t kDrvBadOrientation = -103;

// Value lengths that accompany values (ValueType conventions).
ZB_CONST int32_t kDrvLengthTruncated = -1;
ZB_CONST int32_t kDrvLengthNull = -2;
// A text length meaning "terminated by NUL".
ZB_CONST int16_t kDrvTerminated = -1;

// ---------------------------------------------------------------------------------------------
// Connect block: a movable, zero-filled global block that the manager makes for each connection
// attempt. DBCONNECT receives its global handle as a 32-bit value (handle in the low 16 bits) and
// locks it with win::GlobalLock. The manager reads the error fields only when the connect fails
// with a result other than 0, 1 and -4; it frees errorText when it closes its handle.

struct DrvConnectBlock {
  ZB_WIN(HWND) ownerWindow;         // in: parent of any logon dialog the driver shows
  uint16_t reserved1[4];         // 0
  DrvConnHandle driverConnection;  // out: required when the result is 0 or 1
  int16_t errorCode;             // out: 0, or the id the manager stores as its error
  int32_t nativeError;           // out: the data source's own error number
  ZB_WIN(HGLOBAL) errorText;        // out: global block with a NUL-terminated text, or 0
  uint16_t reserved2;            // 0
};

// DBCONNECT modes.
ZB_CONST uint16_t kDrvConnectNoDialog = 1;
ZB_CONST uint16_t kDrvConnectDialogs = 2;

// ---------------------------------------------------------------------------------------------
// Capabilities (DBGETCAPABILITY). Classes 2, 3, 6 and 9 are flag sets: the item is a mask of the
// flags asked about (0 asks for the whole set) and the answer the supported subset. Class 12 is a
// set of numbered properties: the item is the property number and the answer its value.

ZB_CONST uint16_t kCapStatements = 2;
ZB_CONST uint16_t kCapClass3 = 3;
ZB_CONST uint16_t kCapSource = 6;
ZB_CONST uint16_t kCapFetch = 9;
ZB_CONST uint16_t kCapProperties = 12;

// Class 2 flags.
ZB_CONST uint32_t kCap2ParameterMarkers = 0x0008;
ZB_CONST uint32_t kCap2LockInStatement = 0x8000;
// Class 6 flags.
ZB_CONST uint32_t kCap6Databases = 0x0010;
ZB_CONST uint32_t kCap6Flag32 = 0x0020;
ZB_CONST uint32_t kCap6Flag64 = 0x0040;
// Class 9 flags: fetch orientations supported.
ZB_CONST uint32_t kCap9Next = 0x01;
ZB_CONST uint32_t kCap9First = 0x02;
ZB_CONST uint32_t kCap9Last = 0x04;
ZB_CONST uint32_t kCap9Prior = 0x08;
ZB_CONST uint32_t kCap9Absolute = 0x10;
ZB_CONST uint32_t kCap9Relative = 0x20;

// Class 12 properties.
ZB_CONST uint32_t kProp12LiteralQuote = 1;
ZB_CONST uint32_t kProp12IdentifierQuote = 2;
ZB_CONST uint32_t kProp12QualifierSeparator = 3;
ZB_CONST uint32_t kProp12NameQuote = 4;
ZB_CONST uint32_t kProp12EscapeOpen = 5;
ZB_CONST uint32_t kProp12EscapeClose = 6;
ZB_CONST uint32_t kProp12Item7 = 7;
ZB_CONST uint32_t kProp12PropertyChar = 9;
ZB_CONST uint32_t kProp12OuterJoin = 10;        // 1 "*=" and "=*", 2 "(+)", 0 none
ZB_CONST uint32_t kProp12Item12 = 12;           // recorded inverted
ZB_CONST uint32_t kProp12CaseSensitiveNames = 13;
ZB_CONST uint32_t kProp12DrainBeforeStatement = 14;
ZB_CONST uint32_t kProp12NameLength = 15;
ZB_CONST uint32_t kProp12Item16 = 16;
ZB_CONST uint32_t kProp12DrainOtherResults = 18;
ZB_CONST uint32_t kProp12OneConnection = 19;     // asked before connecting and after
ZB_CONST uint32_t kProp12Item20 = 20;
ZB_CONST uint32_t kProp12Item22 = 22;
ZB_CONST uint32_t kProp12Item23 = 23;
ZB_CONST uint32_t kProp12Item25 = 25;
ZB_CONST uint32_t kProp12Version = 26;           // asked before connecting
ZB_CONST uint32_t kProp12Item27 = 27;
ZB_CONST uint32_t kProp12Minus = 28;
ZB_CONST uint32_t kProp12Item29 = 29;
ZB_CONST uint32_t kProp12NoOwners = 30;

// Interface version: the high 16 bits of the class 12 item 26 answer must be this, the low 16 bits
// non-zero.
ZB_CONST uint32_t kDrvInterfaceVersion = 5;

// ---------------------------------------------------------------------------------------------
// DBGETINFO items. The caller passes the buffer capacity in the length; the driver writes the
// text (a terminator is optional) and sets the length to the characters written (0: no answer).

ZB_CONST uint16_t kInfoSourceKind = 1;    // dialect name: "DBASE", "TEXT", "SQL Server", ...
ZB_CONST uint16_t kInfoDatabase = 16;
ZB_CONST uint16_t kInfoServer = 17;
ZB_CONST uint16_t kInfoOwner = 18;
ZB_CONST uint16_t kInfoDirectoryCaption = 19;
ZB_CONST uint16_t kInfoTableCaption = 20;
ZB_CONST uint16_t kInfoLogicalLetters = 21;  // four characters: false, true, no, yes
ZB_CONST uint16_t kInfoUser = 22;

// DBCONTEXT operations.
ZB_CONST uint16_t kCtxBeginTransaction = 1;
ZB_CONST uint16_t kCtxSetDatabase = 2;
// DBTRANSACT operations.
ZB_CONST uint16_t kTransCommit = 1;
ZB_CONST uint16_t kTransRollback = 2;
// DBFETCH orientations.
ZB_CONST uint16_t kFetchNext = 1;
ZB_CONST uint16_t kFetchFirst = 2;
ZB_CONST uint16_t kFetchLast = 3;
ZB_CONST uint16_t kFetchPrior = 4;
ZB_CONST uint16_t kFetchAbsolute = 5;
ZB_CONST uint16_t kFetchRelative = 6;
// DBENDSTMT option that every caller passes.
ZB_CONST uint16_t kEndStmtDrop = 4;

// ---------------------------------------------------------------------------------------------
// Driver options (DBSETOPTION / DBGETOPTION). Values: a number, or the address of a record.

ZB_CONST uint16_t kOptDeletedRecords = 0x4002;   // G: 0 live, 1 deleted, 2 all
ZB_CONST uint16_t kOptRowEstimate = 0x4008;      // G: int32_t* row count
ZB_CONST uint16_t kOptFromClause = 0x4009;       // S: DrvFromClauseRecord*
ZB_CONST uint16_t kOptSetColumn = 0x400A;        // S: DrvColumnValueRecord*
ZB_CONST uint16_t kOptWriteRow = 0x400B;         // S: row
ZB_CONST uint16_t kOptInsertRow = 0x4012;        // S: int32_t* insert position
ZB_CONST uint16_t kOptColumnReadOnly = 0x4013;   // S: DrvColumnAnswerRecord*
ZB_CONST uint16_t kOptReadOnly = 0x4014;         // S: 1
ZB_CONST uint16_t kOptDialogTexts = 0x4015;      // S: caller's values in stmt and value
ZB_CONST uint16_t kOptDeleteRow = 0x4016;        // S: 0
ZB_CONST uint16_t kOptDialog = 0x4017;           // S: caller's values; DrvDialogRecord*
ZB_CONST uint16_t kOptClearOptions = 0x4018;     // S: flag, no statement
ZB_CONST uint16_t kOptAnsiCompatible = 0x4020;   // G: int32_t* answer
ZB_CONST uint16_t kOptColumnNames = 0x4026;      // S: DrvColumnNamesRecord*
ZB_CONST uint16_t kOptRecordDeleted = 0x4027;    // G
ZB_CONST uint16_t kOptInsertData = 0x402D;       // S: far data
ZB_CONST uint16_t kOptLockRow = 0x4030;          // S: row
ZB_CONST uint16_t kOptDateEscape = 0x4031;       // S: text, date escapes translated in place
ZB_CONST uint16_t kOptTransactionMode = 0x4032;  // S: 16-bit mode
ZB_CONST uint16_t kOptReleaseReadLocks = 0x4043; // S: row
ZB_CONST uint16_t kOptEscPolling = 0x4044;       // S: 0 or 1
ZB_CONST uint16_t kOptCurrentRow = 0x4045;       // S: row

// Texts that a driver hands out through an option record come in handle blocks: a locked global
// block whose first 16-bit word holds its own handle, passed as the address just past that word;
// the receiver frees it with utlFreeLockedGlobal.

// Record of option 0x4009: *text receives the FROM text of the statement's table.
struct DrvFromClauseRecord {
  uint16_t word;        // 0
  char** text;          // receives the handle block
};
// Record of option 0x400A. The length word is 16 bits wide; a value is NULL by its null data
// pointer (with length -2), so beside data the word is read unsigned and carries 0 to 65,535
// bytes. Longer values cannot travel in this record: the sender refuses them.
struct DrvColumnValueRecord {
  uint16_t column;      // from 1
  int16_t length;       // -2 NULL; else the low 16 bits of the value's length
  const void* data;     // null for NULL
};
ZB_CONST int32_t kDrvColumnValueMax = 65535;
#ifdef __cplusplus
// The value's length as the record carries it: kDrvLengthNull, or 0 to kDrvColumnValueMax.
inline int32_t drvColumnValueLength(const DrvColumnValueRecord& r) {
  return r.data == nullptr ? kDrvLengthNull : static_cast<int32_t>(static_cast<uint16_t>(r.length));
}
#endif
// Record of option 0x4013.
struct DrvColumnAnswerRecord {
  uint16_t column;
  uint16_t answer;      // 1 when the column cannot be updated
};
// Record of option 0x4026.
struct DrvColumnNamesRecord {
  uint16_t tableNumber; // table use of the statement, from 1
  char** text;          // receives a handle block of names separated by NULs
};
// Record of option 0x4017, as CMGDLGBOX passes it on. The owner window is a native handle, so
// the caller's fourth 16-bit word is a field of its own, never bytes of the handle.
struct DrvDialogRecord {
  ZB_WIN(HWND) ownerWindow;  // parent of the options dialog
  uint16_t kind;          // dialog kind 0 to 3
  uint16_t word3;
  uint16_t word4;         // set to 1 by CMGDLGBOX
};

// ---------------------------------------------------------------------------------------------
// Entry types (driver side). Texts are ANSI; a text length of -1 means terminated.

typedef int16_t DbConnectFn(uint32_t connectBlock, uint16_t mode, const char* connectString,
                            int16_t length, uint16_t w1, uint16_t w2, uint16_t w3,
                            uint16_t w4) ZB_NOEXCEPT;
typedef int16_t DbCloseFn(DrvConnHandle) ZB_NOEXCEPT;

typedef uint32_t DbGetCapabilityFn(DrvConnHandle, uint16_t cls, uint32_t item) ZB_NOEXCEPT;
typedef int16_t DbGetTypeInfoFn(DrvConnHandle, int16_t type, DrvStmtHandle* stmt) ZB_NOEXCEPT;
typedef int16_t DbContextFn(DrvConnHandle, const char* text, int16_t length, uint16_t reserved,
                            uint16_t operation) ZB_NOEXCEPT;
typedef int16_t DbGetInfoFn(DrvConnHandle, uint16_t item, char* buffer,
                            uint16_t* length) ZB_NOEXCEPT;
typedef int16_t DbPrepareFn(DrvConnHandle, const char* sql, int16_t length,
                            DrvStmtHandle* stmt) ZB_NOEXCEPT;
typedef int16_t DbNumParamsFn(DrvStmtHandle) ZB_NOEXCEPT;
typedef int16_t DbSetParamFn(DrvStmtHandle, uint16_t word, uint16_t param, uint16_t valueType,
                             uint16_t nativeType, int32_t precision, int32_t scaleWidth,
                             const void* value, int16_t length) ZB_NOEXCEPT;
typedef int16_t DbExecuteFn(DrvStmtHandle) ZB_NOEXCEPT;
typedef DbPrepareFn DbExecImmediateFn;
typedef int16_t DbNativeSqlFn(DrvStmtHandle, char* buffer, uint16_t* length) ZB_NOEXCEPT;
typedef int16_t DbNumColsFn(DrvStmtHandle) ZB_NOEXCEPT;
typedef int16_t DbDescribeColFn(DrvStmtHandle, uint16_t column, char* name, uint16_t* nameLength,
                                uint16_t* nativeType, int32_t* precision, uint16_t* valueType,
                                int32_t* displaySize, int16_t* nullable) ZB_NOEXCEPT;
typedef int16_t DbBindColFn(DrvStmtHandle, uint16_t column, uint16_t word1, void* buffer,
                            int32_t* length, uint16_t word2) ZB_NOEXCEPT;
typedef int16_t DbFetchFn(DrvStmtHandle, uint16_t orientation, int32_t rowCount, int32_t row,
                          int32_t* fetched) ZB_NOEXCEPT;
typedef int16_t DbGetDataFn(DrvStmtHandle, uint16_t column, void* buffer,
                            int32_t* length) ZB_NOEXCEPT;
typedef int32_t DbCountFn(DrvStmtHandle) ZB_NOEXCEPT;
typedef int16_t DbEndStmtFn(DrvStmtHandle, uint16_t option) ZB_NOEXCEPT;
typedef int16_t DbTransactFn(DrvConnHandle, uint16_t operation) ZB_NOEXCEPT;
typedef int16_t DbDatabasesFn(DrvConnHandle, DrvStmtHandle* stmt) ZB_NOEXCEPT;
typedef int16_t DbTablesFn(DrvConnHandle, const char* t1, int16_t l1, const char* t2, int16_t l2,
                           const char* types, int16_t typesLength, DrvStmtHandle* stmt) ZB_NOEXCEPT;
typedef int16_t DbColumnsFn(DrvConnHandle, const char* owner, int16_t ownerLength,
                            const char* table, int16_t tableLength, const char* t3, int16_t l3,
                            const char* t4, int16_t l4, DrvStmtHandle* stmt) ZB_NOEXCEPT;
typedef int16_t DbIndexesFn(DrvConnHandle, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                            uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                            DrvStmtHandle* stmt) ZB_NOEXCEPT;
typedef int16_t DbPrimaryKeysFn(DrvConnHandle, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                                uint16_t, DrvStmtHandle* stmt) ZB_NOEXCEPT;
typedef int16_t DbErrorFn(DrvConnHandle, DrvStmtHandle stmt, int16_t* kind, int32_t* native,
                          char* buffer, uint16_t* length) ZB_NOEXCEPT;
typedef int16_t DbSetOptionFn(DrvConnHandle, DrvStmtHandle stmt, uint16_t option,
                              DrvOptionValue value) ZB_NOEXCEPT;
typedef int16_t DbGetOptionFn(DrvConnHandle, DrvStmtHandle stmt, uint16_t option,
                              int32_t* answer) ZB_NOEXCEPT;
typedef int16_t DbLockFn(DrvConnHandle, const char* t1, const char* t2, const char* t3,
                         DrvStmtHandle* stmt) ZB_NOEXCEPT;

// ---------------------------------------------------------------------------------------------
// The entry table: the 27 functions bound by name, in slot order. An entry is null when the
// library does not export the name.

#ifdef __cplusplus
enum DrvSlot : uint16_t {
#else
enum DrvSlot {
#endif
  kSlotGetCapability, kSlotGetTypeInfo, kSlotContext, kSlotGetInfo, kSlotPrepare,
  kSlotNumParams, kSlotSetParam, kSlotExecute, kSlotExecImmediate, kSlotNativeSql,
  kSlotNumCols, kSlotDescribeCol, kSlotBindCol, kSlotFetch, kSlotGetData, kSlotCount,
  kSlotEndStmt, kSlotTransact, kSlotDatabases, kSlotTables, kSlotColumns, kSlotIndexes,
  kSlotPrimaryKeys, kSlotError, kSlotSetOption, kSlotGetOption, kSlotLock,
  kDrvEntryCount
};

struct DrvEntryTable {
  DbGetCapabilityFn* getCapability;  // 0  required
  DbGetTypeInfoFn* getTypeInfo;      // 1  makes a statement
  DbContextFn* context;              // 2
  DbGetInfoFn* getInfo;              // 3
  DbPrepareFn* prepare;              // 4  makes a statement
  DbNumParamsFn* numParams;          // 5  bound, never called
  DbSetParamFn* setParam;            // 6
  DbExecuteFn* execute;              // 7
  DbExecImmediateFn* execImmediate;  // 8  makes a statement
  DbNativeSqlFn* nativeSql;          // 9
  DbNumColsFn* numCols;              // 10
  DbDescribeColFn* describeCol;      // 11
  DbBindColFn* bindCol;              // 12
  DbFetchFn* fetch;                  // 13
  DbGetDataFn* getData;              // 14
  DbCountFn* count;                  // 15
  DbEndStmtFn* endStmt;              // 16
  DbTransactFn* transact;            // 17
  DbDatabasesFn* databases;          // 18 makes a statement
  DbTablesFn* tables;                // 19 makes a statement
  DbColumnsFn* columns;              // 20 makes a statement
  DbIndexesFn* indexes;              // 21 makes a statement
  DbPrimaryKeysFn* primaryKeys;      // 22 makes a statement
  DbErrorFn* error;                  // 23
  DbSetOptionFn* setOption;          // 24
  DbGetOptionFn* getOption;          // 25
  DbLockFn* lock;                    // 26 makes a statement
};
#ifdef __cplusplus
static_assert(sizeof(DrvEntryTable) == kDrvEntryCount * sizeof(void*));

// The export names, by slot.
ZB_CONST const char* kDrvEntryNames[kDrvEntryCount] = {
    "DBGETCAPABILITY", "DBGETTYPEINFO", "DBCONTEXT",     "DBGETINFO",     "DBPREPARE",
    "DBNUMPARAMS",     "DBSETPARAM",    "DBEXECUTE",     "DBEXECIMMEDIATE", "DBNATIVESQL",
    "DBNUMCOLS",       "DBDESCRIBECOL", "DBBINDCOL",     "DBFETCH",       "DBGETDATA",
    "DBCOUNT",         "DBENDSTMT",     "DBTRANSACT",    "DBDATABASES",   "DBTABLES",
    "DBCOLUMNS",       "DBINDEXES",     "DBPRIMARYKEYS", "DBERROR",       "DBSETOPTION",
    "DBGETOPTION",     "DBLOCK"};
constexpr const char* kDrvConnectName = "DBCONNECT";
constexpr const char* kDrvCloseName = "DBCLOSE";
#endif
