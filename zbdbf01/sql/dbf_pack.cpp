// PACK of a statement: the storage packs the files (storage/dbf_pack.cpp); the statement counts
// the records kept.
#include "zbdbf01/sql/dbf_row_change.h"
#include "zbdbf01/sql/dbf_statement.h"
#include "zbdbf01/storage/dbf_table.h"

void dbfPackTable(DbfConnection* /*connection*/, DbfStatement* packStatement, DbfTableUse* use) {
  const uint32_t kept = dbfPackTableFiles(use);
  packStatement->rowsAffected += static_cast<int32_t>(kept);
}
