// Record locking and change detection: locking the current row at its source, reading it again,
// and comparing what a driver statement delivers with the cursor's copy.
#pragma once

#include <cstdint>

#include "zmutl01/include/zb_sql.h"

constexpr uint16_t kSqlMsgRowGone = 4510;       // "Unable to lock this record.  It has been ..."

// Driver messages that a file source's lock refuses with.
constexpr int32_t kDrvMsgRecordChanged = 3959;
constexpr int32_t kDrvMsgSeveralRecords = 3960;

// 0 when every compared column of the statement's row equals the cursor's copy, 1 at the first
// difference; table 0 compares every updatable column by its own number, else only the columns
// of that FROM table, numbered in order. Then puts the result statement back on the current row.
int16_t sqlCompareRefetched(SqlCursor* cursor, DrvStatement* stmt, uint16_t table);
// Tells a file source's driver which row the cursor stands on (its result is not checked): in the
// deferred mode the driver's own number for it, which the batch's waiting inserts and deletes
// before it do not count. Returns that number; 0 when nothing was told (not a file source, no
// statement, or a row that exists only in the batch).
uint32_t sqlPositionDriver(SqlCursor* cursor);

// The current row read again from a statement standing on it: out of the aggregates, into the
// columns and the row log, and back into the aggregates.
void sqlRefetchRow(SqlCursor* cursor, DrvStatement* stmt);
// A database source: the row locked by its key through DBLOCK (kSqlLock... result), and the row
// read again by its key.
uint16_t sqlLockDatabaseRow(SqlCursor* cursor);
void sqlRefetchDatabaseRow(SqlCursor* cursor);
