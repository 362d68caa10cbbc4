// Program slots and the handle table of the C API. Everything that belongs to one client program
// (a task of the platform: the process, or an identity a test switches to) lives in its slot,
// found by the current task; connections and statements are handed out as handle numbers 1-79.
//
// Invariants: slot 0 belongs to no program and holds the last error of calls made without one;
// a handle is valid only for the slot that made it, and a slot handed to another task starts with
// none of the old task's handles valid; a catalog handle's listing never reaches a connection
// that has been logged off or a manager context that has ended.
#pragma once

#include <cstdint>

#include "platform/kernel/types.h"
#include "zmutl01/include/zb_cmg.h"
#include "zmutl01/include/zb_mem.h"
#include "zmutl01/include/zb_sql.h"

constexpr uint16_t kApiSlotCount = 20;
constexpr uint16_t kApiFirstSlotCount = 5;  // slots 1-4 are there from the start
constexpr uint16_t kApiHandleCount = 80;    // entry 0 is never handed out
constexpr uint16_t kApiAgeReleased = 0x3FFF;
constexpr uint16_t kApiUsePinned = 0x7FFF;
constexpr uint16_t kApiScratchSize = 256;
constexpr uint32_t kApiTextWork = 2048;  // holds any formatted value
constexpr uint16_t kApiErrorTextSize = 512;
constexpr uint16_t kApiSectionSize = 32;

struct ApiProgram {
  uint16_t age;           // least-recently-used age; kApiAgeReleased after a release
  uint16_t useCount;      // open connections; kApiUsePinned when pinned by zbLibInit
  MemPool pool;           // every allocation of the API for this program
  CmgContext* manager;
  win::HGLOBAL trace;     // open trace file, 0 when not tracing
  int16_t errorCode;
  char* errorText;        // kApiErrorTextSize bytes from the pool, null before the first error
  int32_t dbError;
  char* scratch;          // texts returned without a caller buffer
  win::HTASK task;
  int16_t listOwner;      // the catalog whose list the manager is walking, 0 none
};

// Handle flags.
constexpr uint8_t kApiValid = 0x01;
constexpr uint8_t kApiStatement = 0x02;
constexpr uint8_t kApiConnection = 0x04;
constexpr uint8_t kApiNoCurrent = 0x08;
constexpr uint8_t kApiBound = 0x10;
constexpr uint8_t kApiNotFetched = 0x20;
constexpr uint8_t kApiCatalog = 0x40;
// Statement states (flags2).
constexpr uint8_t kApiJustDeleted = 0x01;
constexpr uint8_t kApiNewPending = 0x02;
constexpr uint8_t kApiKeysChosen = 0x04;

struct ApiCatalog;

struct ApiHandle {
  uint8_t flags;
  uint8_t flags2;
  uint16_t program;
  CmgConnection* connection;  // null in a catalog whose connection has ended
  void* cursor;               // SqlCursor*, or ApiCatalog* with kApiCatalog; null for connections
};

// The API's area in front of every cursor it opens.
struct ApiStmtHeader {
  uint16_t hdbc;            // connection handle the statement runs on
  uint16_t columnCounter;   // last column read or bound since the last fetch
  uint32_t partialOffset;   // bytes of that column already returned
  int32_t lastLength;       // zbDataLen: -1 before any value, -2 after a null or a failure
  uint32_t fetchOptions;
  uint32_t currentRecord;   // as the API counts it; 0 before the first fetch
  uint32_t modifiedCount;
};
static_assert(sizeof(ApiStmtHeader) == 24);

// The API's area in front of every result column: the caller's bound buffer.
struct ApiColumnHeader {
  void* buffer;
  int32_t* length;
  int32_t size;  // the caller's size, less one for the terminator of text columns
};

// Library-wide settings that later slots make their manager context with.
struct ApiSettings {
  char dllPrefix[2];
  uint16_t autoRegister;
  char section[kApiSectionSize];
};

extern ApiProgram gApiPrograms[kApiSlotCount];
extern ApiHandle gApiHandles[kApiHandleCount];
extern uint16_t gApiSlotHighWater;
extern ApiSettings gApiSettings;

inline ApiStmtHeader* apiHeader(SqlCursor* cursor) {
  return static_cast<ApiStmtHeader*>(sqlCursorArea(cursor));
}
inline ApiColumnHeader* apiColumnHeader(SqlCursor* cursor, uint16_t index) {
  return static_cast<ApiColumnHeader*>(sqlColumnArea(cursor, cursor->columns[index]));
}
inline SqlCursor* apiCursor(int16_t handle) {
  return static_cast<SqlCursor*>(gApiHandles[handle].cursor);
}
inline bool apiIsCatalog(int16_t handle) { return (gApiHandles[handle].flags & kApiCatalog) != 0; }

// The current task's slot, made when `create` and there is none; 0 when none is found or made.
uint16_t apiGetProgram(bool create);
// apiGetProgram with creation, the error cleared and one use counted (zbConnect).
uint16_t apiBeginCall();
// Drops one use; the slot is released fully at 0.
void apiEndUse(uint16_t slot);
// full: ends the manager context (its connections and drivers) and the cache file, and the pool
// unless the slot must keep its error, trace or live catalogs; otherwise only forgets the slot.
void apiReleaseProgram(uint16_t slot, bool full);
// The lowest free handle with `kind` and the valid bit, owned by the slot; 0 when all are in use.
int16_t apiAllocHandle(uint16_t slot, uint8_t kind);
// Empties a handle's entry; its number is forgotten wherever the slot keeps one (the list owner),
// so that a later handle of the same number is never taken for this one.
void apiFreeHandle(int16_t handle);
// The current task's slot when the handle is one of its valid handles of a kind in the mask; the
// error is cleared. 0 with 4105 in slot 0 (no slot) or 4101 in the slot.
uint16_t apiCheckHandle(int16_t handle, uint8_t kindMask);
// As apiCheckHandle for a statement or catalog, and the column must be 1 to the column count
// (4103).
uint16_t apiCheckColumn(int16_t handle, int16_t column);
// Grows the scratch buffer to at least n bytes; 0, or -3 recorded.
int16_t apiEnsureScratch(uint16_t slot, uint32_t n);
int16_t apiCopyToScratch(uint16_t slot, const void* source, uint32_t n);
// The current task's slot for a conversion: made when needed, error cleared, 40 bytes of scratch.
uint16_t apiBeginConversion();
// The number of result columns of a statement or catalog handle.
uint16_t apiColumnCount(int16_t handle);
// Closes the cursor of every statement of the slot on the connection handle (zbDisconnect).
void apiCloseStatements(uint16_t slot, int16_t hdbc);
// Ends the listing of the slot's catalogs that depend on the connection, or on the manager
// context when conn is null, so that their next fetch reports the end without touching either.
void apiEndCatalogListings(uint16_t slot, const CmgConnection* conn);
