// Record locks and transactions of the controls (see ctl_rowlock.h).
#include "zblink/controls/ctl_rowlock.h"

#include "zblink/controls/ctl_binding.h"
#include "zblink/controls/ctl_connection.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/ctl_window.h"
#include "zblink/include/zblink.h"
#include "zmutl01/include/zb_cmg.h"
#include "zmutl01/include/zb_sql.h"

namespace {

// Locks the record behind a row, and commits or rolls back the transaction of a connection while
// keeping its transaction bits in step. A lock request resolves to a Query and a row, fetches that
// record, locks it (inside a transaction where the source needs one) and shows it afresh if it had
// changed. The lock works on the statement's current record, so the fetch must come first.
// Rollback concerns the whole connection: rows leave, the database rolls back, windows are
// emptied, and one Query is refilled.
constexpr uint8_t kOffQueryTranPending = 15;

// The Query's connection keeps its source's kind: a file source lists its extensions (the
// controls reach the connection only through the C API).
bool isFileSource(HCTL query) {
  const VbcQueryData data = vbcQueryData(query);
  // Without a statement the answer is false, so such a Query counts as a database source that
  // needs a lock transaction.
  if (!data.valid() || data.hstmt() <= 0) return false;
  char extensions[256] = {};
  return ZBGETCURRENT(data.hdbc(), 14, extensions) == 0 && extensions[0] != '\0';
}

// The Query and row a lock is for: 0 or an id.
uint16_t lockTarget(HCTL control, HCTL* query, int16_t* row) {
  // A Query stands for itself and its current row; another control needs a Query name that
  // resolves, and brings its own row.
  if (vbcControlKind(control) == kKindQuery) {
    *query = control;
    *row = vbcQueryData(control).rowIndex();
    return 0;
  }
  const uint8_t* data = vbcInstanceData(control);
  if (!data || !vbcHszText(vbcGet32(data, kOffFieldQueryName))) return kMsgBadQueryName;
  if (const uint16_t id = vbcResolveQueryNameHsz(control, vbcGet32(data, kOffFieldQueryName), query)) return id;
  *row = static_cast<int16_t>(vbcFieldWord(control, kOffFieldRow));
  return 0;
}

// Every filled Query on the connection, in the order of the task's Query list.
template <typename F>
uint16_t forFilledQueries(int16_t hdbc, F f) {
  VbcTaskSlot* slot = vbcTaskSlot();
  if (!slot) return 0;
  for (void* item : slot->queryList->items()) {
    const HCTL q = static_cast<VbcControlRecord*>(item)->control;
    VbcQueryData query = vbcQueryData(q);
    if (!query.valid() || !query.has(kQueryActive) || query.hdbc() != hdbc) continue;
    if (const uint16_t id = f(q)) return id;
  }
  return 0;
}

// Stops at the first row that refuses to leave: 1 becomes kMsgAborted, -1 becomes kVbcQuiet.
uint16_t leaveRowsOf(HCTL q) {
  for (int16_t r = 0; r < vbcQueryData(q).rowCount(); ++r) {
    const int16_t left = vbcQueryRowLeave(q, r);
    if (left == 1) return kMsgAborted;
    if (left == -1) return kVbcQuiet;
  }
  return 0;
}

uint16_t emptyWindow(HCTL q) {
  for (int16_t r = 0; r < vbcQueryData(q).rowCount(); ++r) vbcResetRowControls(q, r, kRowStateEmpty);
  return 0;
}

}  // namespace

void vbcClearTransaction(VbcConnRecord* record) {
  record->flags &= static_cast<uint8_t>(~kConnTranBits);
  record->lockControl = 0;
}

VbcConnRecord* vbcOpenConnectionOf(HCTL control) {
  VbcConnRecord* record = nullptr;
  if (vbcConnectionOfControl(control, &record) != 0 || !record || record->hdbc == 0) return nullptr;
  return record;
}

// File sources fetch by record number themselves: every one the manager serves scrolls.
bool vbcIsScrollingFileSource(HCTL query) { return isFileSource(query); }

bool vbcNeedsLockTransaction(HCTL query) { return !isFileSource(query); }

// The cursor takes the record as the database now holds it, so that the row's later change is
// made to that record and not refused as matching none.
uint16_t vbcRereadLockedRecord(int16_t hstmt) {
  SqlCursor* cursor = vbcManagerCursor(hstmt);
  if (!cursor) return 0;
  SQLLOCKCHANGE(cursor);
  return vbcCmgErrorToDetail(cursor->conn->manager);
}

uint16_t vbcLockWithTransaction(HCTL control, int16_t row) {
  VbcConnRecord* record = vbcOpenConnectionOf(control);
  if (!record) return kMsgLogoffNoConnection;
  const int16_t hstmt = vbcQueryData(control).hstmt();
  bool opened = false;
  // A transaction already open, the program's or an earlier lock's, is reused. Only one begun by
  // this call (opened) is rolled back when the lock fails.
  if ((record->flags & (kConnTranBegun | kConnLockTran)) == 0 && vbcNeedsLockTransaction(control)) {
    if (ZBBEGINTRAN(record->hdbc) != 0) return kMsgDbError;
    record->flags |= kConnLockTran;
    record->lockControl = control;
    opened = true;
  }
  const int16_t r = ZBLOCKREC(hstmt);
  if (r == 0) return 0;
  // Returns before the rollback below, so the lock and its transaction stay in force while the
  // caller shows the changed record.
  if (r == ZB_LOCK_CHANGED) return kMsgValueChanged;
  // On other failures the row's controls are restored. If the rollback fails too, the transaction
  // bits stay set.
  vbcSetRowControlsState(control, row, FF_RESTORE);
  if (opened) {
    if (ZBROLLBACK(record->hdbc) != 0) return kMsgDbError;
    vbcClearTransaction(record);
  }
  return r == ZB_LOCK_SEVERAL ? kMsgManyRecordsMatch : r == ZB_LOCK_NO_MATCH ? kMsgNoRecordMatches : kMsgCannotLock;
}

uint16_t vbcLockAndCompare(HCTL q, int16_t row, int32_t record) {
  vbcSetWaitCursor(true);
  const uint16_t id = vbcLockWithTransaction(q, row);
  vbcSetWaitCursor(false);
  const int16_t hstmt = vbcQueryData(q).hstmt();
  // A database source is finished once locked. A file source is fetched again and compared, so a
  // difference can still come out after a successful lock.
  if (id != 0 || !vbcIsScrollingFileSource(q)) return id;
  if (ZBFETCHRANDOM(hstmt, record) != 0) return kMsgDbError;
  return vbcSetRowControlsState(q, row, FF_COMPARE);
}

uint16_t vbcLockRowRecord(HCTL control) {
  HCTL q = 0;
  int16_t row = 0;
  if (const uint16_t id = lockTarget(control, &q, &row)) return id;
  VbcQueryData query = vbcQueryData(q);
  // Checked before rows() is indexed: with 5 rows, 0 to 4 pass, while -1 or 5 gives
  // kMsgCannotLock.
  if (!query.rows() || query.rowCount() == 0 || row < 0 || row >= query.rowCount()) return kMsgCannotLock;
  const int32_t record = query.rows()[row].recordNumber;
  if (record == -1) return kMsgLockNewRecord;
  const int16_t hstmt = query.hstmt();
  if (ZBFETCHRANDOM(hstmt, record) != 0) return kMsgDbError;
  const uint16_t id = vbcLockAndCompare(q, row, record);
  if (id != kMsgValueChanged) return id;
  const bool scrolling = vbcIsScrollingFileSource(q);
  // The change is reported first, then the record is fetched again for the row. A database cursor
  // must take over the changed record before that fetch.
  vbcReportControlError(q, kMsgRecordChangedShown);
  if (!scrolling && vbcRereadLockedRecord(hstmt) != 0) return 1;
  if (ZBFETCHRANDOM(hstmt, record) != 0) return kMsgDbError;
  return vbcSetRowControlsState(q, row, FF_REREAD);
}

uint16_t vbcCommitConnection(HCTL control) {
  VbcConnRecord* record = vbcOpenConnectionOf(control);
  if (!record) return kMsgLogoffNoConnection;
  // The bits are cleared only after a successful commit; after a failure the transaction still
  // counts as open.
  if (ZBCOMMIT(record->hdbc) != 0) return kMsgDbError;
  vbcClearTransaction(record);
  return 0;
}

uint16_t vbcRollbackConnection(HCTL control) {
  VbcConnRecord* record = vbcOpenConnectionOf(control);
  if (!record) return kMsgLogoffNoConnection;
  if ((record->flags & (kConnTranBegun | kConnLockTran)) == 0) return kMsgNoTranInProgress;
  const int16_t hdbc = record->hdbc;
  // Rows leave before the rollback, so a refusal ends the action with the transaction still open.
  if (const uint16_t id = forFilledQueries(hdbc, leaveRowsOf)) return id;
  if (ZBROLLBACK(hdbc) != 0) return kMsgDbError;
  vbcClearTransaction(record);
  HCTL refill = 0;
  // Empties every filled Query on the connection; refill becomes the first in list order whose
  // role is kRoleRecord. Returning 0 keeps the walk going.
  forFilledQueries(hdbc, [&refill](HCTL q) {
    emptyWindow(q);
    if (!refill && vbcQueryData(q).role() == kRoleRecord) refill = q;
    return uint16_t{0};
  });
  if (!refill) return 0;
  vbcClearControlError(refill);
  VbcQueryData query = vbcQueryData(refill);
  // Count and position start again from zero, since those learned inside the transaction may no
  // longer hold: 3 added records rolled back turn 13 into 10.
  query.setRecCount(0);
  query.setRecNumber(0);
  query.setCountKnownFlag(false);
  query.setRowIndex(0);
  vbcPut16(query.bytes(), kOffQueryTranPending, 0);
  return vbcQueryFillWindow(refill);
}
