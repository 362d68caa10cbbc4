// Running CREATE TABLE, DROP TABLE and PACK, and the dispatch of every changing statement (see
// change_statements.h). Table names stay inside the connection's data folder; DROP TABLE deletes only
// tables, never a file of another kind that a statement names.
#include <string>

#include "zbdbf01/index/idx_create.h"
#include "zbdbf01/sql/ddl/drop_table.h"
#include "zbdbf01/sql/statement/dbf_index_info.h"
#include "zbdbf01/sql/change/row_change.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_file_name.h"
#include "zbdbf01/sql/change/change_statements.h"
#include "zbdbf01/sql/statement/dbf_table_cache.h"
#include "zbdbf01/sql/change/change_compile_internal.h"
#include "zbdbf01/sql/change/change_execute_internal.h"
#include "zbdbf01/sql/statement/stmt_messages.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_messages.h"
#include "zmutl01/foundation/utl_path.h"

namespace {

// Runs a compiled statement by its kind: dbfExecuteStatement is the entry, and each helper reads
// the change record that the compiler filled. Table names other than that of CREATE TABLE are
// turned into full paths here, and stmtIndexPath derives the index file from the index name, the
// tag and the table. The index and table work itself is handed on with the connection's index
// information. Row changes go to stmtExecuteChange, and PACK works on the table of an inner
// statement.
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

// Replaces the last three characters, so the name must already end in a three-letter extension:
// "A.DBF" becomes "A.MDX".
std::string withExtension(const std::string& name, const char* extension) {
  return name.substr(0, name.size() - 3) + extension;
}

std::string indexPath(const DbfStatement* statement, const std::string& table) {
  const DbfChange* change = statement->change;
  return stmtIndexPath(statement->connection, change->indexName, change->tagName, table);
}

void executeCreateIndex(DbfStatement* statement) {
  const DbfChange* change = statement->change;
  const std::string table = stmtTablePath(statement->connection, change->tableName);
  uint16_t flags = 0;
  if (change->indexFlags & kIndexUnique) flags |= kIdxCreateUnique;
  if (change->indexFlags & kIndexDescending) flags |= kIdxCreateDescending;
  idxCreate(dbfIndexConnection(statement->connection), nullptr, table.c_str(), indexPath(statement, table).c_str(),
            change->tagName, change->keyText, flags);
}

void executeDropIndex(DbfStatement* statement) {
  const DbfChange* change = statement->change;
  // Empty when the statement had no ON. The compiler then made sure that an index name was given,
  // so indexPath does not need the table.
  const std::string named = change->tableName != nullptr ? stmtTablePath(statement->connection, change->tableName) : "";
  const std::string index = indexPath(statement, named);
  // Without a named table, the index file is taken to share its base name with the table:
  // SALES.NDX leads to SALES.DBF.
  const std::string table = named.empty() ? withExtension(index, "DBF") : named;
  idxDropIndex(dbfIndexConnection(statement->connection), table.c_str(), index.c_str(), change->tagName);
}

void executeDropTable(DbfStatement* statement) {
  stmtDropTable(statement->connection, statement->change->tableName);
}

void executePack(DbfStatement* statement) {
  if (statement->connection->modeFlags & kModeInTransaction) utlRaise(kMsgPackInTransaction);
  // The inner statement carries the table to pack, while the count of kept records is added to the
  // outer one.
  DbfStatement* scan = statement->change->inner;
  scan->flags |= kStmtCountedScan;
  scan->currentRow = 0;
  dbfPackTable(statement->connection, statement, scan->tableUses);
}

}  // namespace

std::string stmtIndexPath(const DbfConnection* connection, const char* indexName, const char* tagName,
                          const std::string& table) {
  // A tag without a file name belongs to the MDX file named after the table.
  if (indexName == nullptr) return withExtension(table, "MDX");
  // The index is looked for in the table's folder. With no backslash in the path, find_last_of
  // gives npos, the sum wraps to 0 and the folder is empty, which is passed on as null.
  const std::string folder = table.substr(0, table.find_last_of('\\') + 1);
  return selFileName(connection, indexName, folder.empty() ? nullptr : folder.c_str(),
                     tagName != nullptr ? "MDX" : "NDX").path;
}

void stmtDropTable(DbfConnection* connection, const std::string& tableName) {
  dbfDropTable(dbfIndexConnection(connection), stmtTablePath(connection, tableName).c_str());
}

void dbfExecuteStatement(DbfStatement* statement) {
  // PACK adds to this count, so it has to start at zero on each run.
  statement->rowsAffected = 0;
  switch (statement->kind) {
    case kStmtInsert:
    case kStmtUpdate:
    case kStmtDelete: stmtExecuteChange(statement); break;
    case kStmtCreateTable: executeCreateTable(statement); break;
    case kStmtCreateIndex: executeCreateIndex(statement); break;
    case kStmtDropTable: executeDropTable(statement); break;
    case kStmtDropIndex: executeDropIndex(statement); break;
    case kStmtPack: executePack(statement); break;
    // Other kinds change nothing here and keep a count of 0.
    default: break;
  }
}
