// The statements that change data or structure (kinds 51 to 58): INSERT, UPDATE and DELETE are
// compiled into an inner SELECT whose rows the executor changes; CREATE, DROP and PACK keep their
// names for the executor. The record hangs off the statement (DbfStatement::change) in its pool.
#pragma once

#include <cstdint>

#include "zbdbf01/storage/dbf_table.h"

struct DbfConnection;
struct DbfStatement;

// Bits of DbfChange::indexFlags.
constexpr uint16_t kIndexUnique = 0x0001;
constexpr uint16_t kIndexDescending = 0x0002;

struct DbfChange {
  DbfStatement* inner;      // INSERT, UPDATE, DELETE: the SELECT; PACK: the scan statement
  uint16_t valueCount;      // INSERT and UPDATE: the values (the inner SELECT has twice as many columns)
  char* tableName;          // CREATE TABLE, PACK: the full file name; else as written (or none)
  char* indexName;          // CREATE and DROP INDEX: the index file as written, or none
  char* tagName;            // or none
  char* keyText;            // CREATE INDEX: the key expression as written
  uint16_t indexFlags;      // kIndex...
  uint16_t columnCount;     // CREATE TABLE
  DbfNewField* columns;
  uint8_t oem;              // CREATE TABLE: the new file is in the IBM PC character set
};

// Compiles a statement that does not begin with SELECT. Raises 3800 for any other first word and
// the messages of each statement; a failure frees what was made.
DbfStatement* selCompileStatement(DbfConnection* connection, const char* text);
// Runs a statement of kinds 51 to 58 to its end; rowsAffected counts what it changed. Raises.
void dbfExecuteStatement(DbfStatement* statement);
