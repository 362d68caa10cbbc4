// Executing a SELECT: it runs afresh on its next fetch, and FOR UPDATE takes its record locks.
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/storage/dbf_library_state.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_fetch.h"
#include "zbdbf01/sql/select/sel_for_update.h"

void selExecute(DbfStatement* statement) {
  if (!(statement->flags & kStmtExecutePending) || statement->rowsDelivered != 0) {
    selResetResults(statement);
  }
  if (statement->flags & kStmtForUpdate) {
    selLockRowsAhead(statement, statement->tableUses);
    selResetResults(statement);
  }
}
