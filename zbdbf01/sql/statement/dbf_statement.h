// Statement records of the dBASE driver: every statement (SELECT, catalog lists, the changing
// statements) is one DbfStatement in a pool of its own, with its result columns and the uses of
// the tables of its FROM list. Compilers fill them and the executor reads them; the storage sees
// only the table uses (dbf_use.h).
// Ending a statement ends its pool, which frees its columns, uses, code and texts.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "zbdbf01/expr/expr_short_circuit.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zmutl01/include/zb_driver.h"

struct DbfError;
struct DbfTable;
struct DbfAggregate;   // aggregate slot
struct DbfParam;       // bind parameter

// Statement kinds.
constexpr uint16_t kStmtSelect = 1;
constexpr uint16_t kStmtColumnList = 2;
constexpr uint16_t kStmtTypeList = 3;
constexpr uint16_t kStmtCreateTable = 51;
constexpr uint16_t kStmtCreateIndex = 52;
constexpr uint16_t kStmtInsert = 53;
constexpr uint16_t kStmtUpdate = 54;
constexpr uint16_t kStmtDelete = 55;
constexpr uint16_t kStmtDropTable = 56;
constexpr uint16_t kStmtDropIndex = 57;
constexpr uint16_t kStmtPack = 58;

// Bits of DbfStatement::flags.
constexpr uint16_t kStmtLogicalCodes = 0x0001;
constexpr uint16_t kStmtAnsiSql = 0x0002;
constexpr uint16_t kStmtExecutePending = 0x0004;
constexpr uint16_t kStmtCountedScan = 0x0008;
constexpr uint16_t kStmtForUpdate = 0x0020;
constexpr uint16_t kStmtDistinct = 0x0040;
constexpr uint16_t kStmtGroupKeys = 0x0080;
constexpr uint16_t kStmtDistinctAggregate = 0x0100;
constexpr uint16_t kStmtGrouped = 0x0200;
constexpr uint16_t kStmtUnionMerge = 0x0800;
constexpr uint16_t kStmtUnionAll = 0x1000;
constexpr uint16_t kStmtHasSubquery = 0x8000;

// Bits of DbfStatement::clauseFlags.
constexpr uint16_t kClauseCorrelated = 0x0001;
constexpr uint16_t kClauseWhere = 0x0002;
constexpr uint16_t kClauseCurrentOf = 0x0004;
constexpr uint16_t kClauseHaving = 0x0008;

// Bits of DbfColumn::itemFlags.
constexpr uint16_t kItemExpression = 0x0001;
constexpr uint16_t kItemQualified = 0x0002;
constexpr uint16_t kItemStar = 0x0004;

struct DbfColumn {
  void* boundBuffer;        // caller's buffer bound by DBBINDCOL, or none
  int32_t* boundLength;     // caller's length variable bound with it
  uint16_t boundSize;
  uint16_t transfer;        // used by the fetch
  uint8_t* code;            // compiled expression of a computed column; none for a field column
  DbfTableUse* tableUse;    // table of a field column
  uint16_t fieldIndex;      // field number from 0
  uint16_t itemFlags;       // kItem...
  uint16_t length;          // field width or computed result length
  char typeLetter;          // C N F D L M or the expression's result type
  uint8_t decimals;
  uint16_t codeLength;      // bytes of code, its end byte included
};

// A work file of a grouped or UNION statement.
struct DbfWorkFile {
  dos::Handle handle;
  uint16_t recordSize;
  char* name;
};

// A code's short-circuit plan (expr_short_circuit.h) kept in a statement's pool.
struct ExprSkipPlan {
  const ExprSkip* skips;
  uint16_t count;
  std::span<const ExprSkip> span() const { return {skips, count}; }
};

struct DbfStatement {
  MemPool pool;
  DbfError* errors;
  DbfConnection* connection;
  uint16_t kind;
  uint16_t flags;
  uint16_t clauseFlags;
  uint16_t columnCount;
  uint32_t currentRow;         // 0 before the first fetch
  int32_t rowCount;            // -1 while unknown
  DbfStatement* nextPart;      // next UNION member
  DbfStatement* outer;         // the statement whose compilation made this one
  DbfTableUse* tableUses;      // first table of the FROM list
  DbfStatement* currentPart;
  uint8_t* whereCode;          // compiled WHERE, or none
  uint8_t* havingCode;         // compiled HAVING, or none
  char* orderText;
  char* groupText;
  uint16_t tableCount;
  uint16_t partialColumn;
  uint32_t partialOffset;  // wider than a 16-bit word: a memo read in pieces goes past 64 KB
  uint32_t* rowMapChunks;      // first work-file page of each chunk of 8 pages
  uint32_t rowMapPages;
  uint32_t rowsDelivered;
  uint32_t mapRowsConsumed;
  uint32_t mapRowsKnown;
  uint32_t mapRowsStored;
  uint16_t deleteListCount;
  uint16_t deleteListCapacity;  // entries the list was made for
  uint32_t* deleteList;        // pairs {row, record}
  uint32_t groupsRead;
  uint32_t groupCount;
  uint32_t rowFileEntries;
  uint32_t aggregateAreaSize;
  DbfWorkFile groupFile;
  DbfWorkFile rowFile;
  DbfAggregate* aggregates;
  uint16_t aggregateCount;
  uint16_t paramCount;
  DbfParam* params;
  char* cursorName;
  int32_t rowsAffected;        // rows changed by the last execution (DBCOUNT)
  struct DbfChange* change;    // what a changing statement (kinds 51 to 58) works on
  DbfColumn* columns;          // columnCount entries, column 1 first
  uint16_t whereCodeLength;    // bytes of the compiled WHERE and HAVING, end bytes included
  uint16_t havingCodeLength;
  // Where evaluating WHERE and HAVING may step over an operand of AND or OR (short-circuit
  // plans of the two codes, made with them, in the pool).
  ExprSkipPlan whereSkips;
  ExprSkipPlan havingSkips;
  // The subqueries of the statement's expressions: code names them by their index here. The
  // statement owns them and ends them with itself.
  DbfStatement** subqueries;
  uint16_t subqueryCount;
  uint16_t partFlags;          // what the SELECT compiler made it as (a UNION member, ...)
  struct DbfCatalog* catalog;  // the rows of a column list (DBCOLUMNS)
};

// The statement's connection is inside a transaction; the use's table is under record locking.
inline bool dbfInTransaction(const DbfStatement* statement) {
  return (statement->connection->modeFlags & kModeInTransaction) != 0;
}
inline bool dbfRecordLocking(const DbfTableUse* use) { return (use->stateFlags & kStateRecordLocking) != 0; }

// Makes a statement of the kind in a pool of its own, with execution pending and row count -1;
// copies the connection's compatibility. Raises 1503.
DbfStatement* dbfMakeStatement(DbfConnection* connection, uint16_t kind);
// Appends a statement to the connection's live statements. Raises 1503.
void dbfAppendStatement(DbfConnection* connection, DbfStatement* statement);
// Makes a statement and appends it to the connection's statements.
DbfStatement* dbfNewStatement(DbfConnection* connection, uint16_t kind);
// Ends a statement: ends the statements it made (subqueries, UNION members), releases its locks
// and table uses, removes it from the connection's statements when it is there, ends its pool.
// It cannot fail.
void dbfEndStatement(DbfStatement* statement);

// A copy of text in the statement's pool, terminated; raises 1503 when the pool is exhausted.
char* dbfStatementText(DbfStatement* statement, std::string_view text);
// Makes a block of the pool (none at first) hold size bytes, keeping what it held; raises 1503
// when the pool cannot.
void dbfGrowBlock(MemPool pool, void** block, uint32_t size);
template <class T>
void dbfGrowArray(MemPool pool, T*& array, uint32_t count) {
  void* block = array;
  dbfGrowBlock(pool, &block, count * static_cast<uint32_t>(sizeof(T)));
  array = static_cast<T*>(block);
}

// Adds a use of the named table (opened or shared) at the end of the statement's FROM list, with
// the connection's character set and locking. exclusive asks for an exclusive open. Raises.
DbfTableUse* dbfAddTableUse(DbfStatement* statement, const char* name, bool exclusive);
// The same for a table that is already open (the use takes a bit of its use mask; 1202 when none
// is left).
DbfTableUse* dbfAttachTableUse(DbfStatement* statement, DbfTable* table);
// As dbfAttachTableUse for a table just opened for the statement: when the use cannot be made,
// the table is closed again unless another use holds it.
DbfTableUse* dbfUseOpenedTable(DbfStatement* statement, DbfTable* table);
// The place (from 0) of a use in the statement's FROM list: code names the use by it.
uint16_t dbfUsePosition(const DbfStatement* statement, const DbfTableUse* use);
// The use at a place of the FROM list, or none.
DbfTableUse* dbfUseAt(const DbfStatement* statement, uint16_t position);
// Ends a use of the statement: releases its record locks and header locks, gives back its bit,
// closes the table when no use is left and nothing holds it open.
void dbfReleaseTableUse(DbfStatement* statement, DbfTableUse* use);

// The statement behind a driver statement handle.
inline DbfStatement* dbfStatementOf(DrvStmtHandle handle) {
  return reinterpret_cast<DbfStatement*>(handle);
}
