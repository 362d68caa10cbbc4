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
//   ZB_EXPORT int16_t DBPREPARE(DrvConnHandle, const char*, int16_t, DrvStmtHandle*) noexcept;
// and may check itself with static_assert(std::is_same_v<decltype(DBPREPARE), DbPrepareFn>).
// This header declares no function under a driver's export name: ZMUTL01 exports forwarders
// under the same names with its own handle records (zb_cmg.h).
#pragma once

#include <cstdint>

#include "platform/kernel/types.h"

// ---------------------------------------------------------------------------------------------
// Handles and values

using DrvConnHandle = std::uintptr_t;   // the driver's connection
using DrvStmtHandle = std::uintptr_t;   // the driver's statement
using DrvOptionValue = std::uintptr_t;  // DBSETOPTION value: a number or the address of a record

// ---------------------------------------------------------------------------------------------
// Result codes common to every entry that returns a 16-bit status

constexpr int16_t kDrvOk = 0;
constexpr int16_t kDrvWarning = 1;         // success; warnings wait for DBERROR
constexpr int16_t kDrvAborted = 2;         // the user pressed Esc; treated like a warning
constexpr int16_t kDrvError = 3;           // one or more errors wait for DBERROR
constexpr int16_t kDrvNoMemory = -3;
constexpr int16_t kDrvCancelled = -4;      // a logon dialog was cancelled
constexpr int16_t kDrvNoData = -5;         // no more rows, or no more errors
constexpr int16_t kDrvNullHandle = -6;
constexpr int16_t kDrvBadColumn = -100;    // column or parameter number out of range
constexpr int16_t kDrvNotSupported = -101; // or: the statement has no result set
constexpr int16_t kDrvNoCurrentRow = -102;
constexpr int16_t kDrvBadOrientation = -103;

// Value lengths that accompany values (ValueType conventions).
constexpr int32_t kDrvLengthTruncated = -1;
constexpr int32_t kDrvLengthNull = -2;
// A text length meaning "terminated by NUL".
constexpr int16_t kDrvTerminated = -1;

// ---------------------------------------------------------------------------------------------
// Connect block: a movable, zero-filled global block that the manager makes for each connection
// attempt. DBCONNECT receives its global handle as a 32-bit value (handle in the low 16 bits) and
// locks it with win::GlobalLock. The manager reads the error fields only when the connect fails
// with a result other than 0, 1 and -4; it frees errorText when it closes its handle.

struct DrvConnectBlock {
  win::HWND ownerWindow;         // in: parent of any logon dialog the driver shows
  uint16_t reserved1[4];         // 0
  DrvConnHandle driverConnection;  // out: required when the result is 0 or 1
  int16_t errorCode;             // out: 0, or the id the manager stores as its error
  int32_t nativeError;           // out: the data source's own error number
  win::HGLOBAL errorText;        // out: global block with a NUL-terminated text, or 0
  uint16_t reserved2;            // 0
};

// DBCONNECT modes.
constexpr uint16_t kDrvConnectNoDialog = 1;
constexpr uint16_t kDrvConnectDialogs = 2;

// ---------------------------------------------------------------------------------------------
// Capabilities (DBGETCAPABILITY). Classes 2, 3, 6 and 9 are flag sets: the item is a mask of the
// flags asked about (0 asks for the whole set) and the answer the supported subset. Class 12 is a
// set of numbered properties: the item is the property number and the answer its value.

constexpr uint16_t kCapStatements = 2;
constexpr uint16_t kCapClass3 = 3;
constexpr uint16_t kCapSource = 6;
constexpr uint16_t kCapFetch = 9;
constexpr uint16_t kCapProperties = 12;

// Class 2 flags.
constexpr uint32_t kCap2ParameterMarkers = 0x0008;
constexpr uint32_t kCap2LockInStatement = 0x8000;
// Class 6 flags.
constexpr uint32_t kCap6Databases = 0x0010;
constexpr uint32_t kCap6Flag32 = 0x0020;
constexpr uint32_t kCap6Flag64 = 0x0040;
// Class 9 flags: fetch orientations supported.
constexpr uint32_t kCap9Next = 0x01;
constexpr uint32_t kCap9First = 0x02;
constexpr uint32_t kCap9Last = 0x04;
constexpr uint32_t kCap9Prior = 0x08;
constexpr uint32_t kCap9Absolute = 0x10;
constexpr uint32_t kCap9Relative = 0x20;

// Class 12 properties.
constexpr uint32_t kProp12LiteralQuote = 1;
constexpr uint32_t kProp12IdentifierQuote = 2;
constexpr uint32_t kProp12QualifierSeparator = 3;
constexpr uint32_t kProp12NameQuote = 4;
constexpr uint32_t kProp12EscapeOpen = 5;
constexpr uint32_t kProp12EscapeClose = 6;
constexpr uint32_t kProp12Item7 = 7;
constexpr uint32_t kProp12PropertyChar = 9;
constexpr uint32_t kProp12OuterJoin = 10;        // 1 "*=" and "=*", 2 "(+)", 0 none
constexpr uint32_t kProp12Item12 = 12;           // recorded inverted
constexpr uint32_t kProp12CaseSensitiveNames = 13;
constexpr uint32_t kProp12DrainBeforeStatement = 14;
constexpr uint32_t kProp12NameLength = 15;
constexpr uint32_t kProp12Item16 = 16;
constexpr uint32_t kProp12DrainOtherResults = 18;
constexpr uint32_t kProp12OneConnection = 19;     // asked before connecting and after
constexpr uint32_t kProp12Item20 = 20;
constexpr uint32_t kProp12Item22 = 22;
constexpr uint32_t kProp12Item23 = 23;
constexpr uint32_t kProp12Item25 = 25;
constexpr uint32_t kProp12Version = 26;           // asked before connecting
constexpr uint32_t kProp12Item27 = 27;
constexpr uint32_t kProp12Minus = 28;
constexpr uint32_t kProp12Item29 = 29;
constexpr uint32_t kProp12NoOwners = 30;

// Interface version: the high 16 bits of the class 12 item 26 answer must be this, the low 16 bits
// non-zero.
constexpr uint32_t kDrvInterfaceVersion = 5;

// ---------------------------------------------------------------------------------------------
// DBGETINFO items. The caller passes the buffer capacity in the length; the driver writes the
// text (a terminator is optional) and sets the length to the characters written (0: no answer).

constexpr uint16_t kInfoSourceKind = 1;    // dialect name: "DBASE", "TEXT", "SQL Server", ...
constexpr uint16_t kInfoDatabase = 16;
constexpr uint16_t kInfoServer = 17;
constexpr uint16_t kInfoOwner = 18;
constexpr uint16_t kInfoDirectoryCaption = 19;
constexpr uint16_t kInfoTableCaption = 20;
constexpr uint16_t kInfoLogicalLetters = 21;  // four characters: false, true, no, yes
constexpr uint16_t kInfoUser = 22;

// DBCONTEXT operations.
constexpr uint16_t kCtxBeginTransaction = 1;
constexpr uint16_t kCtxSetDatabase = 2;
// DBTRANSACT operations.
constexpr uint16_t kTransCommit = 1;
constexpr uint16_t kTransRollback = 2;
// DBFETCH orientations.
constexpr uint16_t kFetchNext = 1;
constexpr uint16_t kFetchFirst = 2;
constexpr uint16_t kFetchLast = 3;
constexpr uint16_t kFetchPrior = 4;
constexpr uint16_t kFetchAbsolute = 5;
constexpr uint16_t kFetchRelative = 6;
// DBENDSTMT option that every caller passes.
constexpr uint16_t kEndStmtDrop = 4;

// ---------------------------------------------------------------------------------------------
// Driver options (DBSETOPTION / DBGETOPTION). Values: a number, or the address of a record.

constexpr uint16_t kOptDeletedRecords = 0x4002;   // G: 0 live, 1 deleted, 2 all
constexpr uint16_t kOptRowEstimate = 0x4008;      // G: int32_t* row count
constexpr uint16_t kOptFromClause = 0x4009;       // S: DrvFromClauseRecord*
constexpr uint16_t kOptSetColumn = 0x400A;        // S: DrvColumnValueRecord*
constexpr uint16_t kOptWriteRow = 0x400B;         // S: row
constexpr uint16_t kOptInsertRow = 0x4012;        // S: int32_t* insert position
constexpr uint16_t kOptColumnReadOnly = 0x4013;   // S: DrvColumnAnswerRecord*
constexpr uint16_t kOptReadOnly = 0x4014;         // S: 1
constexpr uint16_t kOptDialogTexts = 0x4015;      // S: caller's values in stmt and value
constexpr uint16_t kOptDeleteRow = 0x4016;        // S: 0
constexpr uint16_t kOptDialog = 0x4017;           // S: caller's values; DrvDialogRecord*
constexpr uint16_t kOptClearOptions = 0x4018;     // S: flag, no statement
constexpr uint16_t kOptAnsiCompatible = 0x4020;   // G: int32_t* answer
constexpr uint16_t kOptColumnNames = 0x4026;      // S: DrvColumnNamesRecord*
constexpr uint16_t kOptRecordDeleted = 0x4027;    // G
constexpr uint16_t kOptInsertData = 0x402D;       // S: far data
constexpr uint16_t kOptLockRow = 0x4030;          // S: row
constexpr uint16_t kOptDateEscape = 0x4031;       // S: text, date escapes translated in place
constexpr uint16_t kOptTransactionMode = 0x4032;  // S: 16-bit mode
constexpr uint16_t kOptReleaseReadLocks = 0x4043; // S: row
constexpr uint16_t kOptEscPolling = 0x4044;       // S: 0 or 1
constexpr uint16_t kOptCurrentRow = 0x4045;       // S: row

// Texts that a driver hands out through an option record come in handle blocks: a locked global
// block whose first 16-bit word holds its own handle, passed as the address just past that word;
// the receiver frees it with utlFreeLockedGlobal.

// Record of option 0x4009: *text receives the FROM text of the statement's table.
struct DrvFromClauseRecord {
  uint16_t word;        // 0
  char** text;          // receives the handle block
};
// Record of option 0x400A.
struct DrvColumnValueRecord {
  uint16_t column;      // from 1
  int16_t length;       // -2 NULL
  const void* data;     // null for NULL
};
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
  win::HWND ownerWindow;  // parent of the options dialog
  uint16_t kind;          // dialog kind 0 to 3
  uint16_t word3;
  uint16_t word4;         // set to 1 by CMGDLGBOX
};

// ---------------------------------------------------------------------------------------------
// Entry types (driver side). Texts are ANSI; a text length of -1 means terminated.

using DbConnectFn = int16_t(uint32_t connectBlock, uint16_t mode, const char* connectString,
                            int16_t length, uint16_t w1, uint16_t w2, uint16_t w3,
                            uint16_t w4) noexcept;
using DbCloseFn = int16_t(DrvConnHandle) noexcept;

using DbGetCapabilityFn = uint32_t(DrvConnHandle, uint16_t cls, uint32_t item) noexcept;
using DbGetTypeInfoFn = int16_t(DrvConnHandle, int16_t type, DrvStmtHandle* stmt) noexcept;
using DbContextFn = int16_t(DrvConnHandle, const char* text, int16_t length, uint16_t reserved,
                            uint16_t operation) noexcept;
using DbGetInfoFn = int16_t(DrvConnHandle, uint16_t item, char* buffer,
                            uint16_t* length) noexcept;
using DbPrepareFn = int16_t(DrvConnHandle, const char* sql, int16_t length,
                            DrvStmtHandle* stmt) noexcept;
using DbNumParamsFn = int16_t(DrvStmtHandle) noexcept;
using DbSetParamFn = int16_t(DrvStmtHandle, uint16_t word, uint16_t param, uint16_t valueType,
                             uint16_t nativeType, int32_t precision, int32_t scaleWidth,
                             const void* value, int16_t length) noexcept;
using DbExecuteFn = int16_t(DrvStmtHandle) noexcept;
using DbExecImmediateFn = DbPrepareFn;
using DbNativeSqlFn = int16_t(DrvStmtHandle, char* buffer, uint16_t* length) noexcept;
using DbNumColsFn = int16_t(DrvStmtHandle) noexcept;
using DbDescribeColFn = int16_t(DrvStmtHandle, uint16_t column, char* name, uint16_t* nameLength,
                                uint16_t* nativeType, int32_t* precision, uint16_t* valueType,
                                int32_t* displaySize, int16_t* nullable) noexcept;
using DbBindColFn = int16_t(DrvStmtHandle, uint16_t column, uint16_t word1, void* buffer,
                            int32_t* length, uint16_t word2) noexcept;
using DbFetchFn = int16_t(DrvStmtHandle, uint16_t orientation, int32_t rowCount, int32_t row,
                          int32_t* fetched) noexcept;
using DbGetDataFn = int16_t(DrvStmtHandle, uint16_t column, void* buffer,
                            int32_t* length) noexcept;
using DbCountFn = int32_t(DrvStmtHandle) noexcept;
using DbEndStmtFn = int16_t(DrvStmtHandle, uint16_t option) noexcept;
using DbTransactFn = int16_t(DrvConnHandle, uint16_t operation) noexcept;
using DbDatabasesFn = int16_t(DrvConnHandle, DrvStmtHandle* stmt) noexcept;
using DbTablesFn = int16_t(DrvConnHandle, const char* t1, int16_t l1, const char* t2, int16_t l2,
                           const char* types, int16_t typesLength, DrvStmtHandle* stmt) noexcept;
using DbColumnsFn = int16_t(DrvConnHandle, const char* owner, int16_t ownerLength,
                            const char* table, int16_t tableLength, const char* t3, int16_t l3,
                            const char* t4, int16_t l4, DrvStmtHandle* stmt) noexcept;
using DbIndexesFn = int16_t(DrvConnHandle, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                            uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                            DrvStmtHandle* stmt) noexcept;
using DbPrimaryKeysFn = int16_t(DrvConnHandle, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                                uint16_t, DrvStmtHandle* stmt) noexcept;
using DbErrorFn = int16_t(DrvConnHandle, DrvStmtHandle stmt, int16_t* kind, int32_t* native,
                          char* buffer, uint16_t* length) noexcept;
using DbSetOptionFn = int16_t(DrvConnHandle, DrvStmtHandle stmt, uint16_t option,
                              DrvOptionValue value) noexcept;
using DbGetOptionFn = int16_t(DrvConnHandle, DrvStmtHandle stmt, uint16_t option,
                              int32_t* answer) noexcept;
using DbLockFn = int16_t(DrvConnHandle, const char* t1, const char* t2, const char* t3,
                         DrvStmtHandle* stmt) noexcept;

// ---------------------------------------------------------------------------------------------
// The entry table: the 27 functions bound by name, in slot order. An entry is null when the
// library does not export the name.

enum DrvSlot : uint16_t {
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
static_assert(sizeof(DrvEntryTable) == kDrvEntryCount * sizeof(void*));

// The export names, by slot.
constexpr const char* kDrvEntryNames[kDrvEntryCount] = {
    "DBGETCAPABILITY", "DBGETTYPEINFO", "DBCONTEXT",     "DBGETINFO",     "DBPREPARE",
    "DBNUMPARAMS",     "DBSETPARAM",    "DBEXECUTE",     "DBEXECIMMEDIATE", "DBNATIVESQL",
    "DBNUMCOLS",       "DBDESCRIBECOL", "DBBINDCOL",     "DBFETCH",       "DBGETDATA",
    "DBCOUNT",         "DBENDSTMT",     "DBTRANSACT",    "DBDATABASES",   "DBTABLES",
    "DBCOLUMNS",       "DBINDEXES",     "DBPRIMARYKEYS", "DBERROR",       "DBSETOPTION",
    "DBGETOPTION",     "DBLOCK"};
constexpr const char* kDrvConnectName = "DBCONNECT";
constexpr const char* kDrvCloseName = "DBCLOSE";
