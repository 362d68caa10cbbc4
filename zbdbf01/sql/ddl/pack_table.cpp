// PACK of a statement: the storage packs the files (storage/dbf_pack.cpp), the indexes are built
// again for the records' new places, all as one change of the table's files (a failure puts the
// old files back); the statement counts the records kept.
#include "zbdbf01/index/idx_create.h"
#include "zbdbf01/index/idx_table_keys.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/sql/statement/dbf_index_info.h"
#include "zbdbf01/sql/change/row_change.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/storage/dbf_journal.h"
#include "zbdbf01/storage/dbf_table.h"

void dbfPackTable(DbfConnection* connection, DbfStatement* packStatement, DbfTableUse* use) {
  // An index that cannot be built again (an open NTX) would point at records that moved.
  idxCheckWritable(use->table, 0);
  // The new table and its new indexes replace the old ones as one change.
  DbfJournalScope change(use->table);
  const uint32_t kept = dbfPackTableFiles(use);
  idxRebuildAfterPack(dbfIndexConnection(connection), use);
  change.commit();
  packStatement->rowsAffected += static_cast<int32_t>(kept);
}
