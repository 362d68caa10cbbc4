// Record locks and transactions of the controls. Editing a row locks its record through the C
// API, which also tells whether somebody else changed it since it was fetched. On database sources
// a lock runs inside a transaction: when the program has none open, the connection gets an
// implicit one that the writing actions commit or roll back. Rolling back brings every record
// window on the connection back to the database's state.
#pragma once

#include <cstdint>

#include "platform/vbhost/vbhost.h"

struct VbcConnRecord;

// Locks the record of a Query's pRowIndex row or of a field control's own row: 0 (the row shows
// the database's current values), 1 (reported; the detail pending), or an id.
uint16_t vbcLockRowRecord(HCTL control);
// Locks the Query's current record (positioned by the caller) inside a transaction when the source
// needs one: 0, 31005 (changed since fetched; the lock is held), or an id.
uint16_t vbcLockWithTransaction(HCTL query, int16_t row);
// The lock of the row's record (positioned by the caller) and, on a source that scrolls by itself,
// the compare of the shown values with the database: 0, 31005 (changed; the lock is held), or an
// id.
uint16_t vbcLockAndCompare(HCTL query, int16_t row, int32_t record);
// Whether the Query's source is a file source, which scrolls by itself and locks without a
// transaction.
bool vbcIsScrollingFileSource(HCTL query);
bool vbcNeedsLockTransaction(HCTL query);
// Takes the changed record as the locked one: 0 or the manager's id (its text the pending detail).
uint16_t vbcRereadLockedRecord(int16_t hstmt);
// The connection has no transaction open any more, neither the program's nor a lock's.
void vbcClearTransaction(VbcConnRecord* record);
uint16_t vbcCommitConnection(HCTL control);
uint16_t vbcRollbackConnection(HCTL control);
// The connection record of a Query, ZGrid or Connect control, null when it has none or no hdbc.
VbcConnRecord* vbcOpenConnectionOf(HCTL control);
