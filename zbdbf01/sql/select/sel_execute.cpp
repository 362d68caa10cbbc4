// Executing a SELECT: it runs afresh on its next fetch, and FOR UPDATE takes its record locks.
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/storage/dbf_library_state.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_fetch.h"
#include "zbdbf01/sql/select/sel_position.h"
#include "zbdbf01/storage/dbf_lock.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

// Read-locks the record of every row of a SELECT ... FOR UPDATE under record locking; an error
// releases the locks taken.
void lockRowsForUpdate(DbfStatement* statement) {
  DbfTableUse* use = statement->tableUses;
  if (use == nullptr || !(use->stateFlags & kStateRecordLocking)) return;
  if (utlCatch([&] {
        for (uint32_t r = 1; selPositionRow(statement, r, 0) != 0; ++r) lockRecord(use, kLockRead);
      })) {
    if (utlCatch([&] { lockReleaseStatement(use, kLockRead); })) utlClearPendingError();
    utlReRaise();
  }
}

}  // namespace

void selExecute(DbfStatement* statement) {
  if (!(statement->flags & kStmtExecutePending) || statement->rowsDelivered != 0) {
    selResetResults(statement);
  }
  if (statement->flags & kStmtForUpdate) {
    lockRowsForUpdate(statement);
    selResetResults(statement);
  }
}
