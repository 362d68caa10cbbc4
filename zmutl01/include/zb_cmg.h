// The connection manager of ZMUTL01 as other libraries see it: the manager context, the connection
// record, the driver handle records and the exported CMG and DB functions. The C API, the controls,
// the query builder and the cursor engine read the records' fields directly, so the field order
// and widths are fixed; fields that hold pointers or window handles are native width.
//
// Every CMG export that takes a context, connection or cursor first clears the context's error;
// afterwards the error fields describe that call only. The manager never raises.
#pragma once

#include "zmutl01/include/zb_base.h"

#include "zmutl01/include/zb_driver.h"
#include "zmutl01/include/zb_mem.h"


// ---------------------------------------------------------------------------------------------
// Manager context (made by CMGINIT2 in a pool of its own; ending the pool ends the context).

struct CmgContext {
  CmgConnection* connections;  // head of the connection list; new records go first
  MemPool pool;                // everything of the context lives here
  uint16_t clientNumber;       // this client's bit in the connection bitmaps; 0
  void* iteration;             // state of the one running iteration; callers null it first
  uint16_t flags;              // kCtx...
  ZB_WIN(HWND) ownerWindow;       // parent of the drivers' dialogs; written by clients
  char* cacheFileName;         // list cache file, or null
  int16_t errorId;             // 0 none, -3 memory, -4 cancelled, 4 database error, message id
  int32_t nativeError;         // the data source's number that came with a database error
  char* errorText;             // or null
  char dllPrefix[2];           // first character 0: no prefix
  char* section;               // data-source section of "ZBX.INI"
};

// Context flag bits.
ZB_CONST uint16_t kCtxAllNoLogon = 0x01;      // every source of the section is a NoLogon source
ZB_CONST uint16_t kCtxReadOnlyFiles = 0x02;   // file sources connect read-only
ZB_CONST uint16_t kCtxShareFiles = 0x04;      // a kept file source may be shared by clients
ZB_CONST uint16_t kCtxLogoffCloses = 0x08;    // CMGLOGOFF closes kept file sources too
ZB_CONST uint16_t kCtxWarning = 0x10;         // the last call ended with a warning
ZB_CONST uint16_t kCtxWarning2 = 0x20;

// Manager error ids other than message ids.
ZB_CONST int16_t kCmgErrNoMemory = -3;
ZB_CONST int16_t kCmgErrCancelled = -4;
ZB_CONST int16_t kCmgErrDatabase = 4;

// ---------------------------------------------------------------------------------------------
// Connection record (allocated zero-filled in the context's pool).

typedef int16_t (*CmgNameCompare)(const char* a, const char* b);

struct CmgConnection {
  CmgContext* manager;
  CmgConnection* next;
  DrvHandle* driver;           // null while only registered
  uint16_t dialect;            // kDialect..., 0 until connected
  uint32_t flags;              // byte b bit n is bit 8b+n: kConn...
  uint64_t loggedOn;           // bit n: client n is logged on
  uint64_t current;            // bit n: the current connection of client n
  uint16_t nameLength;         // capability 12.15
  char outerJoinStyle;         // 12.10
  char propertyChar;           // 12.9
  char literalQuote;           // 12.1
  char identifierQuote;        // 12.2
  char escapeOpen;             // 12.5
  char escapeClose;            // 12.6
  char qualifierSeparator;     // 12.3
  char nameQuote;              // 12.4
  char* extensionList;         // non-null: a file source
  char* sourceName;
  char* server;                // upper case
  char* user;                  // upper case
  char* database;
  char* loginOwner;
  char* databaseOwner;
  char* currentOwner;
  char* logicalLetters;        // false, true, no, yes
  uint16_t displaySequence;    // 1 for the first record of a source
  CmgNameCompare nameCompare;
  uint16_t transactionMode;    // 0 none, 1 deferred batch, 2 driver, 4 replay
  uint32_t batchCount;
  void* batchChunks;
  SqlCursor* cursors;
  uint32_t rowOptions;         // kRowOpt...
  // Non-zero while a driver transaction, begun through the manager, is open: a deferred batch
  // beside it may send its changes early, as the rollback still undoes them.
  uint16_t driverTransaction;
};

// Connection flag bits (byte.bit).
ZB_CONST uint32_t kConnItem7 = 1u << 0;              // 0.0 capability 12.7
ZB_CONST uint32_t kConnScrolls = 1u << 1;            // 0.1 last and absolute fetch
ZB_CONST uint32_t kConnEscPolling = 1u << 2;         // 0.2
ZB_CONST uint32_t kConnKeptFile = 1u << 3;           // 0.3 file source kept connected
ZB_CONST uint32_t kConnFileSource = 1u << 4;         // 0.4
ZB_CONST uint32_t kConnOneResultA = 1u << 5;         // 0.5 dialect 10 or 18
ZB_CONST uint32_t kConnParamMarkers = 1u << 6;       // 0.6 capability 2.8
ZB_CONST uint32_t kConnDatabases = 1u << 7;          // 0.7 capability 6.16
ZB_CONST uint32_t kConnNoItem12 = 1u << 8;           // 1.0 capability 12.12 answered 0
ZB_CONST uint32_t kConnCaseNames = 1u << 9;          // 1.1 capability 12.13
ZB_CONST uint32_t kConnOneConnection = 1u << 12;     // 1.4 capability 12.19
ZB_CONST uint32_t kConnItem16 = 1u << 13;            // 1.5 capability 12.16
ZB_CONST uint32_t kConnClient0ByOther = 1u << 14;    // 1.6
ZB_CONST uint32_t kConnCap6x64 = 1u << 15;           // 1.7 capability 6.64
ZB_CONST uint32_t kConnCap6x32 = 1u << 16;           // 2.0 capability 6.32
ZB_CONST uint32_t kConnDrainOthers = 1u << 17;       // 2.1 capability 12.18
ZB_CONST uint32_t kConnItem20 = 1u << 18;            // 2.2 capability 12.20
ZB_CONST uint32_t kConnDrainDialect = 1u << 19;      // 2.3 dialect 6, 13, 14 or 17
ZB_CONST uint32_t kConnItem22 = 1u << 20;            // 2.4 capability 12.22
ZB_CONST uint32_t kConnItem23 = 1u << 21;            // 2.5 capability 12.23
ZB_CONST uint32_t kConnOneResultB = 1u << 22;        // 2.6 dialect 5, 9, 12 or 15
ZB_CONST uint32_t kConnItem25 = 1u << 23;            // 2.7 capability 12.25
ZB_CONST uint32_t kConnDrainBeforeStmt = 1u << 24;   // 3.0 capability 12.14
ZB_CONST uint32_t kConnItem27 = 1u << 25;            // 3.1 capability 12.27
ZB_CONST uint32_t kConnLockInStmt = 1u << 26;        // 3.2 capability 2.0x8000
ZB_CONST uint32_t kConnMinus = 1u << 27;             // 3.3 capability 12.28
ZB_CONST uint32_t kConnItem29 = 1u << 28;            // 3.4 capability 12.29
ZB_CONST uint32_t kConnNoOwners = 1u << 29;          // 3.5 capability 12.30
ZB_CONST uint32_t kConnKnown0x10 = 1u << 30;         // 3.6
ZB_CONST uint32_t kConnServerLike = 1u << 31;        // 3.7

// Row options.
ZB_CONST uint32_t kRowOptRereadInsert = 0x01;
ZB_CONST uint32_t kRowOptRereadUpdate = 0x02;
ZB_CONST uint32_t kRowOptCompareLock = 0x04;

// Dialect codes (DBGETINFO item 1, compared exactly).
#ifdef __cplusplus
enum CmgDialect : uint16_t {
#else
enum CmgDialect {
#endif
  kDialectNone = 0,
  kDialectText = 3,
  kDialectDbase = 4,
  kDialectSqlServer = 5,
  kDialectExtendedEdition = 6,
  kDialectXls = 7,
  kDialectOracle = 8,
  kDialectParadox = 9,
  kDialectDb2 = 10,
  kDialectNetWareSql = 11,
  kDialectBtrieve = 12,
  kDialectIngres = 13,
  kDialectXdb = 14,
  kDialectSqlBase = 15,
  kDialectInformix = 16,
  kDialectProgress = 17,
  kDialectTandem = 18,
};

// CMGLOGON flags.
ZB_CONST uint16_t kLogonReuse = 1;
ZB_CONST uint16_t kLogonDialogs = 2;
ZB_CONST uint16_t kLogonRegisterOnly = 4;

// CMGCONNECTIONS / CMGNAMES flags.
ZB_CONST uint16_t kIterKeptFiles = 1;
ZB_CONST uint16_t kIterOthers = 2;
ZB_CONST uint16_t kIterSkipNoItem12 = 4;

// Table-name flags of CMGTABLENAMEPARSE / CMGTABLENAMECONSTRUCT.
ZB_CONST uint16_t kNameTableQuoted = 1;
ZB_CONST uint16_t kNameOwnerQuoted = 2;
ZB_CONST uint16_t kNameDatabaseQuoted = 4;

// ---------------------------------------------------------------------------------------------
// Driver handle records.

// One loaded driver of one connection (made by DBINIT in the context's pool).
struct DrvHandle {
  DrvEntryTable entries;           // bound by name at connect; null where not exported
  ZB_WIN(HINSTANCE) library;          // null until DBCONNECT succeeds
  CmgContext* manager;
  uint32_t connectBlock;           // global handle of the DrvConnectBlock; 0 once connected
  DrvConnHandle driverConnection;  // 0 until connected
};

// A statement made through a DrvHandle; exists only for a non-zero driver statement.
struct DrvStatement {
  DrvHandle* handle;
  DrvStmtHandle driverStatement;
};

// ---------------------------------------------------------------------------------------------
// Exports: context, configuration and errors.

ZB_EXPORT CmgContext* CMGINIT2(uint16_t flags, const char* dllPrefix, uint16_t registerNoLogon,
                               const char* section, const char* appSection) ZB_NOEXCEPT;   // 165
ZB_EXPORT CmgContext* CMGINIT(uint16_t flags) ZB_NOEXCEPT;                                  // 40
ZB_EXPORT void CMGSETDLLPREFIX(CmgContext* ctx, const char* prefix) ZB_NOEXCEPT;           // 32
ZB_EXPORT void CMGTERM(CmgContext* ctx) ZB_NOEXCEPT;                                        // 41
ZB_EXPORT int16_t CMGVERIFYINI(const char* appSection) ZB_NOEXCEPT;                         // 59
ZB_EXPORT void CMGCLEARERROR(CmgContext* ctx) ZB_NOEXCEPT;                                  // 71
ZB_EXPORT void CMGSETDRIVERERROR(CmgContext* ctx, DrvHandle* driver,
                                 DrvStatement* stmt) ZB_NOEXCEPT;                            // 70
ZB_EXPORT int16_t CMGSETGLOBALINFO(CmgContext* ctx, uint16_t item,
                                   const char* text) ZB_NOEXCEPT;                           // 42
ZB_EXPORT void CMGGETGLOBALINFO(CmgContext* ctx, uint16_t item, char* buffer) ZB_NOEXCEPT;  // 43

// Logon, connect and logoff.
ZB_EXPORT CmgConnection* CMGLOGON(CmgContext* ctx, const char* source,
                                  const char* connectString, uint16_t flags) ZB_NOEXCEPT;   // 44
ZB_EXPORT int16_t CMGCONNECT(CmgConnection* conn, const char* connectString,
                             uint16_t flags) ZB_NOEXCEPT;                                   // 53
ZB_EXPORT void CMGFORCECONNECT(CmgContext* ctx) ZB_NOEXCEPT;                                // 72
ZB_EXPORT void CMGLOGOFF(CmgConnection* conn) ZB_NOEXCEPT;                                  // 45
ZB_EXPORT void CMGSETCURRENT(CmgContext* ctx, CmgConnection* conn) ZB_NOEXCEPT;             // 46
ZB_EXPORT CmgConnection* CMGGETCURRENT(CmgContext* ctx) ZB_NOEXCEPT;                        // 47
ZB_EXPORT int16_t CMGPROCESSESC(CmgConnection* conn, uint16_t on) ZB_NOEXCEPT;              // 39

// Connection information and iterators.
ZB_EXPORT void CMGGETINFO(CmgConnection* conn, uint16_t item, char* buffer) ZB_NOEXCEPT;    // 49
ZB_EXPORT int16_t CMGSETINFO(CmgConnection* conn, uint16_t item, char* text) ZB_NOEXCEPT;   // 48
ZB_EXPORT CmgConnection* CMGCONFROMSTRING(CmgContext* ctx, uint16_t kind,
                                          const char* text) ZB_NOEXCEPT;                    // 50
ZB_EXPORT CmgConnection* CMGCONNECTIONS(CmgContext* ctx, uint16_t flags) ZB_NOEXCEPT;       // 52
ZB_EXPORT void CMGNAMES(CmgContext* ctx, uint16_t flags, char* buffer) ZB_NOEXCEPT;         // 51

// SQL names and dialects.
ZB_EXPORT int16_t CMGISVALIDNAME(CmgConnection* conn, const char* name) ZB_NOEXCEPT;        // 60
ZB_EXPORT int16_t CMGISRESERVEDWORD(CmgConnection* conn, const char* word) ZB_NOEXCEPT;     // 61
ZB_EXPORT void CMGMAKEVALIDNAME(CmgConnection* conn, char* name) ZB_NOEXCEPT;               // 162
ZB_EXPORT int16_t CMGTABLENAMEPARSE(CmgConnection* conn, const char** text, char* database,
                                    char* owner, char* table, uint16_t* flags,
                                    char* extra) ZB_NOEXCEPT;                               // 64
ZB_EXPORT void CMGTABLENAMECONSTRUCT(CmgConnection* conn, const char* database,
                                     const char* owner, const char* table, uint16_t flags,
                                     char* output) ZB_NOEXCEPT;                             // 65
ZB_EXPORT uint16_t CMGGETFUNCTIONS(CmgConnection* conn, const char** name) ZB_NOEXCEPT;     // 73

// List-box names and the list cache file.
ZB_EXPORT void CMGLISTBOXNAMES(CmgContext* ctx, CmgConnection* conn, char* text1, char* text2,
                               uint16_t* kind) ZB_NOEXCEPT;                                 // 54
ZB_EXPORT int16_t CMGMODIFYLISTBOXCACHE(CmgConnection* conn, uint16_t operation,
                                        const char* database, const char* owner,
                                        const char* table) ZB_NOEXCEPT;                     // 55

// Columns, FROM clauses, options dialogs and the query builder.
ZB_EXPORT void CMGCOLUMNS(CmgConnection* conn, const char* table, char* name,
                          uint16_t* valueType, int32_t* length, uint16_t* nativeType,
                          int32_t* precision, int16_t* nullable) ZB_NOEXCEPT;               // 63
ZB_EXPORT void CMGFROMCLAUSE(CmgConnection* conn, MemPool pool, char** text,
                             uint32_t capacity) ZB_NOEXCEPT;                                // 69
ZB_EXPORT void CMGDLGCLEAROPTIONS(CmgContext* ctx, uint16_t flag) ZB_NOEXCEPT;              // 56
ZB_EXPORT void CMGDLGSETOPTIONS(CmgConnection* conn, uint32_t valueA,
                                DrvOptionValue valueB) ZB_NOEXCEPT;                         // 57
ZB_EXPORT void CMGDLGBOX(CmgConnection* conn, uint32_t valueA, void* recordB) ZB_NOEXCEPT;  // 58

// The query builder's entry ("ZBSQLBld" in the builder library) and its launcher.
typedef int16_t ZbSqlBuilderFn(CmgConnection* conn, MemPool pool, ZB_WIN(HWND) owner,
                               const char* sql, const void* params, char** sqlOut,
                               void** paramsOut, uint16_t flags, uint16_t* options,
                               uint16_t startView) ZB_NOEXCEPT;
ZB_EXPORT int16_t CMGSQLBUILDER(CmgConnection* conn, MemPool pool, ZB_WIN(HWND) owner,
                                const char* sql, const void* params, char** sqlOut,
                                void** paramsOut, uint16_t flags, uint16_t* options,
                                uint16_t startView) ZB_NOEXCEPT;                            // 62

// ---------------------------------------------------------------------------------------------
// Exports: driver loading and dispatch. Each forwarder takes the manager's records in place of
// the driver's handles and returns the driver's result; an empty slot answers -101 without a call.

ZB_EXPORT int16_t DBINIT(CmgContext* ctx, DrvHandle** handle) ZB_NOEXCEPT;                  // 116
ZB_EXPORT int16_t DBCONNECT(DrvHandle* handle, uint16_t mode, const char* connectString,
                            int16_t length, uint16_t w1, uint16_t w2, uint16_t w3,
                            uint16_t w4) ZB_NOEXCEPT;                                       // 129
ZB_EXPORT int16_t DBCLOSE(DrvHandle* handle) ZB_NOEXCEPT;                                   // 115
// The function the manager calls when the process exits, just before a driver library it loaded
// for a connection still open loses its own state: its client ends its statements and
// connections there. One client sets it; null: none.
ZB_EXPORT void CMGSETEXITHOOK(void (*hook)(void)) ZB_NOEXCEPT;

ZB_EXPORT uint32_t DBGETCAPABILITY(DrvHandle* h, uint16_t cls, uint32_t item) ZB_NOEXCEPT;  // 153
ZB_EXPORT int16_t DBGETTYPEINFO(DrvHandle* h, int16_t type, DrvStatement** stmt) ZB_NOEXCEPT;  // 147
ZB_EXPORT int16_t DBCONTEXT(DrvHandle* h, const char* text, int16_t length, uint16_t reserved,
                            uint16_t operation) ZB_NOEXCEPT;                                // 159
ZB_EXPORT int16_t DBGETINFO(DrvHandle* h, uint16_t item, char* buffer,
                            uint16_t* length) ZB_NOEXCEPT;                                  // 157
ZB_EXPORT int16_t DBPREPARE(DrvHandle* h, const char* sql, int16_t length,
                            DrvStatement** stmt) ZB_NOEXCEPT;                               // 140
ZB_EXPORT int16_t DBSETPARAM(DrvStatement* s, uint16_t word, uint16_t param,
                             uint16_t valueType, uint16_t nativeType, int32_t precision,
                             int32_t scaleWidth, const void* value,
                             int16_t length) ZB_NOEXCEPT;                                   // 133
ZB_EXPORT int16_t DBEXECUTE(DrvStatement* s) ZB_NOEXCEPT;                                   // 148
ZB_EXPORT int16_t DBEXECIMMEDIATE(DrvHandle* h, const char* sql, int16_t length,
                                  DrvStatement** stmt) ZB_NOEXCEPT;                         // 141
ZB_EXPORT int16_t DBNATIVESQL(DrvStatement* s, char* buffer, uint16_t* length) ZB_NOEXCEPT; // 118
ZB_EXPORT int16_t DBNUMCOLS(DrvStatement* s) ZB_NOEXCEPT;                                   // 144
ZB_EXPORT int16_t DBDESCRIBECOL(DrvStatement* s, uint16_t column, char* name,
                                uint16_t* nameLength, uint16_t* nativeType,
                                int32_t* precision, uint16_t* valueType, int32_t* displaySize,
                                int16_t* nullable) ZB_NOEXCEPT;                             // 142
ZB_EXPORT int16_t DBBINDCOL(DrvStatement* s, uint16_t column, uint16_t word1, void* buffer,
                            int32_t* length, uint16_t word2) ZB_NOEXCEPT;                   // 145
ZB_EXPORT int16_t DBFETCH(DrvStatement* s, uint16_t orientation, int32_t rowCount,
                          int32_t row, int32_t* fetched) ZB_NOEXCEPT;                       // 143
ZB_EXPORT int16_t DBGETDATA(DrvStatement* s, uint16_t column, void* buffer,
                            int32_t* length) ZB_NOEXCEPT;                                   // 146
ZB_EXPORT int32_t DBCOUNT(DrvStatement* s) ZB_NOEXCEPT;                                     // 149
ZB_EXPORT int16_t DBENDSTMT(DrvStatement* s, uint16_t option) ZB_NOEXCEPT;                  // 152
ZB_EXPORT int16_t DBTRANSACT(DrvHandle* h, uint16_t operation) ZB_NOEXCEPT;                 // 74
ZB_EXPORT int16_t DBDATABASES(DrvHandle* h, DrvStatement** stmt) ZB_NOEXCEPT;               // 158
ZB_EXPORT int16_t DBTABLES(DrvHandle* h, const char* t1, int16_t l1, const char* t2,
                           int16_t l2, const char* types, int16_t typesLength,
                           DrvStatement** stmt) ZB_NOEXCEPT;                                // 156
ZB_EXPORT int16_t DBCOLUMNS(DrvHandle* h, const char* owner, int16_t ownerLength,
                            const char* table, int16_t tableLength, const char* t3,
                            int16_t l3, const char* t4, int16_t l4,
                            DrvStatement** stmt) ZB_NOEXCEPT;                               // 155
ZB_EXPORT int16_t DBINDEXES(DrvHandle* h, uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                            uint16_t, uint16_t, uint16_t, uint16_t, uint16_t,
                            DrvStatement** stmt) ZB_NOEXCEPT;                               // 161
ZB_EXPORT int16_t DBPRIMARYKEYS(DrvHandle* h, uint16_t, uint16_t, uint16_t, uint16_t,
                                uint16_t, uint16_t, DrvStatement** stmt) ZB_NOEXCEPT;       // 160
ZB_EXPORT int16_t DBERROR(DrvHandle* h, DrvStatement* s, int16_t* kind, int32_t* native,
                          char* buffer, uint16_t* length) ZB_NOEXCEPT;                      // 154
ZB_EXPORT int16_t DBSETOPTION(DrvHandle* h, DrvStatement* s, uint16_t option,
                              DrvOptionValue value) ZB_NOEXCEPT;                            // 150
ZB_EXPORT int16_t DBGETOPTION(DrvHandle* h, DrvStatement* s, uint16_t option,
                              int32_t* answer) ZB_NOEXCEPT;                                 // 151
ZB_EXPORT int16_t DBLOCK(DrvHandle* h, const char* t1, const char* t2, const char* t3,
                         DrvStatement** stmt) ZB_NOEXCEPT;                                  // 75
