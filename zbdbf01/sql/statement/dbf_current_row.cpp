// Option 0x4045 (see dbf_current_row.h).
#include "zbdbf01/sql/statement/dbf_current_row.h"

#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_fetch.h"
#include "zbdbf01/sql/select/sel_position.h"
#include "zbdbf01/sql/statement/stmt_messages.h"
#include "zbdbf01/storage/dbf_read_block.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"

void dbfSetCurrentRow(DbfStatement* s, uint32_t row) {
  // Only a SELECT has rows to stand on.
  if (s->kind != kStmtSelect) return;
  if (row == 0) utlRaise(kMsgInvalidParameter);
  if (s->flags & kStmtExecutePending) selFirstFetch(s);
  if (selPositionRow(s, row, 0) == 0) utlRaise(kMsgInvalidParameter);
  // Another program may have changed the records since the statement read them: they come from
  // the file, not from a block read before.
  for (DbfTableUse* use = s->tableUses; use != nullptr; use = use->next) {
    if (use->currentRecord <= 0) continue;
    dbf::forgetBlock(use);
    dbfReadRecord(use, use->currentRecord);
  }
}
