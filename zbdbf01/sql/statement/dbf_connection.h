// The connection record of the dBASE driver: the record the statements hang their state on. A
// connection is a set of settings, its open tables, its statements, its error list and one work
// file; there is no server. DBCONNECT makes it and DBCLOSE ends it (dbf_connect.h, at the top).
#pragma once

#include <cstdint>

#include "platform/dos/file.h"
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

constexpr uint16_t kWorkPageSize = 512;

// One page buffer of the connection's work file (the row map's pages).
struct DbfPageBuffer {
  uint32_t page;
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
  uint16_t newFileFormat;        // format of tables the driver creates: kFormatDbase2, 3 or 4
  uint16_t statementCount;
  DbfStatement** statements;     // live statements in creation order
  dos::Handle tempHandle;        // the work file, 0 until the first SELECT is compiled
  char* tempName;
  uint32_t* freeChunks;          // work-file chunks of ended statements, reused last-in first-out
  uint32_t freeChunkCount;
  uint32_t nextPage;             // 32 bits: a 16-bit count wrapped after 65,536 pages
  uint16_t currentBuffer;
  DbfPageBuffer pageBuffers[2];
  char* dataDirectory;           // Linux path of the folder the connection was made on (the
                                 // current folder at connect): table names stay inside it
};
