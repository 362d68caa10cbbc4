// The connection's cache of open files: a table whose last use ends stays open in the connection's
// table list (most recently released first) so that the next statement on it opens nothing, up to
// the connection's FileOpenCache count of such unused tables; the least recently released beyond
// that is closed. A table opened exclusively is never kept, and a table its transaction log holds
// open neither counts nor is closed here.
#include "zbdbf01/sql/statement/dbf_table_cache.h"

#include <cstring>

#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/storage/dbf_table.h"

namespace {

void unlink(DbfConnection* connection, DbfTable* table) {
  for (DbfTable** link = &connection->tables; *link != nullptr; link = &(*link)->next) {
    if (*link == table) {
      *link = table->next;
      return;
    }
  }
}

bool cacheable(const DbfTable* table) {
  return table->dbfHandle != 0 && !(table->openFlags & kOpenExclusive);
}

}  // namespace

void dbfReleaseTable(DbfConnection* connection, DbfTable* table) {
  if (table->useMask != 0 || (table->openFlags & kOpenHeld)) return;
  if (!cacheable(table)) {
    dbfCloseTable(&connection->tables, table);
    return;
  }
  dbfStampUpdateDate(table);
  unlink(connection, table);
  table->next = connection->tables;
  connection->tables = table;
  uint32_t unused = 0;
  for (DbfTable* t = connection->tables; t != nullptr; t = t->next) {
    if (t->useMask != 0 || (t->openFlags & kOpenHeld)) continue;
    if (++unused > connection->fileOpenCache) {
      dbfCloseTable(&connection->tables, t);
      return;
    }
  }
}

bool dbfIsFileOpen(DbfConnection* connection, const char* fullName) {
  dbfCloseUnusedTables(&connection->tables);
  for (const DbfTable* t = connection->tables; t != nullptr; t = t->next) {
    if (std::strcmp(t->fileName, fullName) == 0) return true;
  }
  return idxOpenInTables(connection->tables, fullName);
}
