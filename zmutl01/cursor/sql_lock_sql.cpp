// Locking and reading again the current row of a database source, by its key.
#include "zmutl01/cursor/sql_internal.h"
#include "zmutl01/cursor/sql_lock.h"

uint16_t sqlLockDatabaseRow(SqlCursor*) { utlRaise(kSqlMsgNoKey); }
void sqlRefetchDatabaseRow(SqlCursor*) { utlRaise(kSqlMsgRowGone); }
