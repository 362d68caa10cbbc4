// The connection of the dBASE driver: the record every other part of the driver hangs its state
// on, the settings it is made with ("ZBX.INI" and the connection string), the library-wide
// defaults, and the blocks the driver hands to its callers. A connection is a set of settings,
// its open tables, its statements, its error list and one work file; there is no server.
#pragma once

#include <cstdint>

#include "platform/dos_file.h"
#include "zmutl01/include/zb_mem.h"

struct DbfError;
struct DbfTable;
struct DbfStatement;

// Bits of DbfConnection::flags.
constexpr uint8_t kConnOem = 0x01;           // tables are in the IBM PC character set
constexpr uint8_t kConnAnsiSql = 0x02;       // ANSI compatibility (else dBASE)
constexpr uint8_t kConnReadOnly = 0x04;
constexpr uint8_t kConnLiveOnly = 0x08;      // statements see only records not marked deleted
constexpr uint8_t kConnRecordLocking = 0x10;
constexpr uint8_t kConnFileLocking = 0x20;
constexpr uint8_t kConnNoLocking = 0x40;
constexpr uint8_t kConnLockingBits = kConnRecordLocking | kConnFileLocking | kConnNoLocking;

// Bits of DbfConnection::modeFlags.
constexpr uint8_t kModeInTransaction = 0x01;
constexpr uint8_t kModeTransactions = 0x04;
constexpr uint8_t kModeEscPolling = 0x08;

// Bits of the library-wide default-settings byte.
constexpr uint8_t kDefaultOem = 0x01;
constexpr uint8_t kDefaultAnsiSql = 0x02;
constexpr uint8_t kDefaultEscRunning = 0x80;

constexpr uint16_t kFormatDbase2 = 2;
constexpr uint16_t kFormatDbase3 = 3;
constexpr uint16_t kFormatDbase4 = 4;

constexpr uint16_t kWorkPageSize = 512;

// One page buffer of the connection's work file (the row map's pages).
struct DbfPageBuffer {
  uint16_t page;
  uint16_t dirty;
  uint8_t data[kWorkPageSize];
};

struct DbfConnection {
  MemPool pool;                  // ending it ends the connection
  DbfError* errors;              // errors of calls without a statement
  DbfTable* tables;              // open and cached tables
  uint16_t fileOpenCache;        // unused tables kept open for reuse
  uint8_t flags;                 // kConn...
  uint8_t modeFlags;             // kMode...
  uint16_t newFileFormat;        // format of tables the driver creates: 2, 3 or 4
  uint16_t statementCount;
  DbfStatement** statements;     // live statements in creation order
  dos::Handle tempHandle;        // the work file, 0 until the first SELECT is compiled
  char* tempName;
  uint16_t* freeChunks;          // work-file chunks of ended statements, reused last-in first-out
  uint16_t freeChunkCount;
  uint16_t nextPage;
  uint16_t currentBuffer;
  DbfPageBuffer pageBuffers[2];
};

// Library-wide state shared by every connection of every task.
struct DbfLibraryState {
  uint8_t defaults;          // kDefault... and the locking bits last read
  char logicalLetters[5];    // "FTNY": false, true, no, yes
};
DbfLibraryState& dbfLibrary();

// The connection's settings from the profile section and the connection string (the string's
// items win). Exposed for tests; DBCONNECT uses it.
struct DbfSettings {
  bool oem = false;
  bool ansiSql = true;
  uint8_t locking = kConnRecordLocking;
  int32_t fileOpenCache = -1;  // -1: absent
};
DbfSettings dbfReadSettings(const char* connectString, int16_t length);

// A HandleBlock of size usable bytes (the word before the result holds the block's handle);
// raises 30043 when memory runs out.
void* dbfGlobalAlloc(uint32_t size);
// Grows or shrinks such a block; on failure the old block stays valid and 30043 is raised.
void* dbfGlobalReAlloc(void* p, uint32_t size);

// Ends a connection's statements, work file, tables and pool (DBCLOSE without the handle check).
void dbfCloseConnection(DbfConnection* connection);

// Library start-up: records the instance, registers the string table and the export table.
// Runs once when the library is loaded; safe to call again.
void dbfLibraryStart();
