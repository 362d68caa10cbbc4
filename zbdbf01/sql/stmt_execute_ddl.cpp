// Running CREATE TABLE, DROP TABLE and PACK, and the dispatch of every changing statement (see
// stmt_change.h). Table names stay inside the connection's data folder; DROP TABLE deletes only
// tables, never a file of another kind that a statement names.
#include <string>

#include "zbdbf01/sql/dbf_row_change.h"
#include "zbdbf01/sql/dbf_statement.h"
#include "zbdbf01/sql/sel_file_name.h"
#include "zbdbf01/sql/stmt_change.h"
#include "zbdbf01/sql/dbf_table_cache.h"
#include "zbdbf01/sql/stmt_compile_internal.h"
#include "zbdbf01/sql/stmt_execute_internal.h"
#include "zbdbf01/sql/stmt_messages.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_messages.h"
#include "zmutl01/foundation/utl_path.h"

namespace {

std::string withExtension(const std::string& name, const char* extension) {
  return name.substr(0, name.size() - 3) + extension;
}

void executeCreateTable(DbfStatement* statement) {
  const DbfChange* change = statement->change;
  DbfConnection* connection = statement->connection;
  if (dbfIsFileOpen(connection, change->tableName)) {
    utlRaiseError(kMsgCannotSaveOpenFile, change->tableName);
  }
  // Never over an existing table: its stale index and memo files would be adopted.
  if (utlFileExists(change->tableName)) utlRaiseError(kMsgFileExists, change->tableName);
  dbfCreateTable(connection->newFileFormat, change->tableName, change->oem != 0,
                 {change->columns, change->columnCount});
}

void executeDropTable(DbfStatement* statement) {
  stmtDropTable(statement->connection, statement->change->tableName);
}

void executePack(DbfStatement* statement) {
  if (statement->connection->modeFlags & kModeInTransaction) utlRaise(kMsgPackInTransaction);
  DbfStatement* scan = statement->change->inner;
  scan->flags |= kStmtCountedScan;
  scan->currentRow = 0;
  dbfPackTable(statement->connection, statement, scan->tableUses);
}

}  // namespace

void stmtDropTable(DbfConnection* connection, const std::string& tableName) {
  const std::string name = stmtTablePath(connection, tableName);
  if (dbfIsFileOpen(connection, name.c_str())) utlRaiseError(kMsgCannotDeleteOpenFile, name.c_str());
  if (!utlFileExists(name.c_str())) utlRaiseError(kUtlMsgCannotDeleteFile, name.c_str());
  for (const std::string& file : {name, withExtension(name, "DBT"), withExtension(name, "MDX")}) {
    if (file != name && !utlFileExists(file.c_str())) continue;
    if (dbf::deleteFile(file.c_str(), false) != 0) utlRaiseError(kUtlMsgCannotDeleteFile, file.c_str());
  }
}

void dbfExecuteStatement(DbfStatement* statement) {
  statement->rowsAffected = 0;
  switch (statement->kind) {
    case kStmtInsert:
    case kStmtUpdate:
    case kStmtDelete: stmtExecuteChange(statement); break;
    case kStmtCreateTable: executeCreateTable(statement); break;
    case kStmtDropTable: executeDropTable(statement); break;
    case kStmtPack: executePack(statement); break;
    default: break;
  }
}
