// Action functions on the records of a Query's record window: open a new row, insert, update,
// delete and lock. A change that reaches other than exactly one record is undone wherever the
// source has transactions, except inside the program's own transaction, which is left to the
// program; a record changed by another user since it was fetched is never deleted unasked.
#include <algorithm>

#include "zblink/controls/ctl_action.h"
#include "zblink/controls/ctl_binding.h"
#include "zblink/controls/ctl_connection.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_rowlock.h"
#include "zblink/controls/ctl_scan.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/ctl_window.h"
#include "zblink/include/zblink.h"

namespace {

uint16_t reportRecord(HCTL control, uint16_t id) { return id == kVbcQuiet ? uint16_t{0} : vbcReportControlError(control, id); }

// A row is valid within the records counted from the window's first and within the window itself.
bool validRow(VbcQueryData query, int16_t row) {
  return row >= 0 && row < query.rowCount() && row <= query.recCount() - query.recNumber();
}

// The table a record action writes to: 0, kMsgBadTableList (none) or the action's id for several.
uint16_t singleTable(VbcQueryData query, uint16_t several) {
  const char* tables = vbcHszText(query.tables());
  if (!tables) return kMsgBadTableList;
  return vbcCountListItems(tables) > 1 ? several : 0;
}

// A change runs in a transaction of its own when the program has none open and the source has
// transactions, so that a change reaching other than one record can be undone.
bool beginOwnTransaction(VbcConnRecord* record) {
  return record && (record->flags & (kConnTranBegun | kConnLockTran)) == 0 && ZBBEGINTRAN(record->hdbc) == 0;
}

uint16_t countResult(int32_t n) { return n == 1 ? 0 : n <= 0 ? kMsgNoRecordMatches : kMsgManyRecordsMatch; }

// Ends the change's transaction by its count n: committed for one record, else rolled back. The
// program's own transaction is only marked written: what to do with a change that reached other
// than one record is the program's to decide, on the message it gets.
uint16_t endChange(HCTL control, VbcConnRecord* record, bool own, int32_t n) {
  if (!record) return 0;
  if (own) return (n == 1 ? ZBCOMMIT(record->hdbc) : ZBROLLBACK(record->hdbc)) != 0 ? kMsgDbError : 0;
  if ((record->flags & kConnTranBegun) != 0) {
    record->flags |= kConnTranWritten;
    record->lockControl = 0;
    return 0;
  }
  if ((record->flags & kConnLockTran) == 0) return 0;
  if (n == 1) return vbcCommitConnection(control);
  const int16_t r = ZBROLLBACK(record->hdbc);
  vbcClearTransaction(record);
  return r != 0 ? kMsgDbError : 0;
}

// A change the manager refused (it reached other than the row's record, or failed otherwise) is
// reported with the manager's text, then ended as one that reached no record: undone with the
// transaction the controls opened for it, left to the program inside the program's own.
uint16_t failChange(HCTL control, VbcConnRecord* record, bool own) {
  const uint16_t id = reportRecord(control, kMsgDbError);
  endChange(control, record, own, 0);
  return id;
}

// Shows the row's record as the database now holds it.
uint16_t reloadRow(HCTL control, int16_t row, int32_t record) {
  if (ZBFETCHRANDOM(vbcQueryData(control).hstmt(), record) != 0) return kMsgDbError;
  if (const uint16_t id = vbcSetRowControlsState(control, row, FF_REREAD)) return id;
  vbcSetRowState(control, row, kRowStateShown);
  return 0;
}

}  // namespace

ZB_EXPORT uint16_t FNEW(HCTL control, int16_t row, int16_t before) noexcept {
  if (const uint16_t id = vbcCheckQueryAction(control, true, true)) return reportRecord(control, id);
  VbcQueryData query = vbcQueryData(control);
  if (query.hstmt() != 0 && !validRow(query, row)) return reportRecord(control, kMsgBadRowIndex);
  if (query.hstmt() == 0) query.setBits(kQueryNewRecord);
  query.setBits(kQuerySetUp);
  const uint16_t run = vbcExecuteQuery(control, nullptr, true);
  vbcQueryData(control).clearBits(kQuerySetUp);
  if (run != 0) return reportRecord(control, run);
  query = vbcQueryData(control);
  if (query.has(kQueryNewRecord) && query.recNumber() == -1) {
    query.clearBits(kQueryQbe | kQueryActive);
    query.setCountKnownFlag(true);
    query.setRecNumber(1);
    if (const uint16_t id = vbcQueryFillWindow(control)) return reportRecord(control, id);
    vbcQueryData(control).setRecCount(1);
    vbcSetRowState(control, 0, kRowStateNew);
    return 0;
  }
  if (query.role() != kRoleRecord) return reportRecord(control, kMsgWrongQuery);
  if (row < 0 || row >= query.rowCount()) return reportRecord(control, kMsgBadRowIndex);
  return reportRecord(control, vbcQueryNewRow(control, row, before != 0 ? -1 : 1));
}

ZB_EXPORT uint16_t FINSERT(HCTL control, int16_t row) noexcept {
  if (const uint16_t id = vbcCheckQueryAction(control, false, true)) return reportRecord(control, id);
  VbcQueryData query = vbcQueryData(control);
  if (query.hstmt() == 0) return reportRecord(control, kMsgInsertWithoutNew);
  if (const uint16_t id = singleTable(query, kMsgInsertSeveralTables)) return reportRecord(control, id);
  if (row < 0 || row >= query.rowCount()) return reportRecord(control, kMsgBadRowIndex);
  const uint16_t state = vbcGetRowState(control, row);
  if (state != kRowStateNew && state != kRowStateNewChanged) return reportRecord(control, kMsgInsertWithoutNew);
  // A window of new rows only (fNew without a query) starts at record 0: the record goes first.
  const int32_t record = std::max<int32_t>(1, query.recCount() != 0 ? vbcInsertPosition(control, row) : 1);
  const int16_t hstmt = query.hstmt();
  if (ZBNEW(hstmt, record) != 0) return reportRecord(control, kMsgDbError);
  if (const uint16_t id = vbcPutRowValues(control, query.rows()[row].cells, query.columnCount())) {
    ZBDELETE(hstmt);  // drops the new record: nothing half-written reaches the table
    return reportRecord(control, id);
  }
  if (ZBINSERT(hstmt, record) != 0 || ZBFETCHRANDOM(hstmt, record) != 0) return reportRecord(control, kMsgDbError);
  if (const uint16_t id = vbcSetRowControlsState(control, row, FF_REREAD)) return reportRecord(control, id);
  // One record inserted: the change ends like any that reached exactly one record.
  if (const uint16_t id = endChange(control, vbcOpenConnectionOf(control), false, 1)) return reportRecord(control, id);
  query = vbcQueryData(control);
  vbcSetRowState(control, row, kRowStateShown);
  query.rows()[row].recordNumber = record;
  for (int16_t r = static_cast<int16_t>(row + 1); r < query.rowCount(); ++r)
    if (query.rows()[r].recordNumber != -1) ++query.rows()[r].recordNumber;
  return 0;
}

ZB_EXPORT uint16_t FUPDATE(HCTL control, int16_t row) noexcept {
  if (const uint16_t id = vbcCheckQueryAction(control, true, true)) return reportRecord(control, id);
  VbcQueryData query = vbcQueryData(control);
  if (query.hstmt() == 0) return reportRecord(control, kMsgUpdateInactive);
  if (!validRow(query, row)) return reportRecord(control, kMsgBadRowIndex);
  const uint16_t state = vbcGetRowState(control, row);
  if (state == kRowStateNew || state == kRowStateNewChanged) return FINSERT(control, row);
  if (!vbcHszText(query.tables())) return reportRecord(control, kMsgBadTableList);
  if (state == kRowStateEmpty) return reportRecord(control, kMsgInsertWithoutNew);
  const int32_t record = query.rows()[row].recordNumber;
  const int16_t hstmt = query.hstmt();
  if (ZBFETCHRANDOM(hstmt, record) != 0) return reportRecord(control, kMsgDbError);
  if (state != kRowStateChanged) return 0;
  if (const uint16_t id = vbcPutRowValues(control, query.rows()[row].cells, query.columnCount()))
    return reportRecord(control, id);
  VbcConnRecord* conn = vbcOpenConnectionOf(control);
  const bool own = beginOwnTransaction(conn);
  vbcSetWaitCursor(true);
  const int16_t updated = ZBUPDATE(hstmt);
  vbcSetWaitCursor(false);
  const int32_t n = updated == 0 ? ZBNUMMODRECS(hstmt) : 0;
  if (updated != 0) return failChange(control, conn, own);
  if (const uint16_t id = endChange(control, conn, own, n); id != 0 && n == 1) return reportRecord(control, id);
  if (n > 0) {
    if (const uint16_t id = reloadRow(control, row, record)) return reportRecord(control, id);
    vbcQueryData(control).setRowIndex(row);
  }
  return reportRecord(control, countResult(n));
}

ZB_EXPORT uint16_t FDELETE(HCTL control, int16_t row) noexcept {
  if (const uint16_t id = vbcCheckQueryAction(control, true, true)) return reportRecord(control, id);
  VbcQueryData query = vbcQueryData(control);
  if (query.hstmt() == 0) return reportRecord(control, kMsgDeleteInactive);
  if (const uint16_t id = singleTable(query, kMsgDeleteSeveralTables)) return reportRecord(control, id);
  if (!validRow(query, row) || query.recNumber() < 0 || query.recCount() == 0)
    return reportRecord(control, kMsgBadRowIndex);
  const int16_t left = vbcQueryRowLeave(control, row);
  if (left == 1) return reportRecord(control, kMsgAborted);
  if (left == -1) return 0;
  query = vbcQueryData(control);
  const int32_t record = query.rows()[row].recordNumber;
  const int16_t hstmt = query.hstmt();
  int32_t n = 1;
  VbcConnRecord* conn = vbcOpenConnectionOf(control);
  bool own = false;
  if (record != -1) {
    if (ZBFETCHRANDOM(hstmt, record) != 0) return reportRecord(control, kMsgDbError);
    if (const uint16_t id = vbcLockAndCompare(control, row, record); id == kMsgValueChanged) {
      // Another user changed the record since it was shown: show the change, delete nothing.
      if (const uint16_t reload = reloadRow(control, row, record)) return reportRecord(control, reload);
      return reportRecord(control, kMsgRecordChangedShown);
    } else if (id != 0) {
      return reportRecord(control, id);
    }
    own = beginOwnTransaction(conn);
    if (ZBFETCHRANDOM(hstmt, record) != 0 || ZBDELETE(hstmt) != 0) return failChange(control, conn, own);
    n = ZBNUMMODRECS(hstmt);
  }
  if (const uint16_t id = endChange(control, conn, own, n); id != 0 && n == 1) return reportRecord(control, id);
  if (n != 1) return reportRecord(control, countResult(n));
  vbcQueryData(control).setRowIndex(row);
  return reportRecord(control, vbcQueryDeleteRow(control));
}

ZB_EXPORT uint16_t FLOCK(HCTL control, int16_t row) noexcept {
  if (const uint16_t id = vbcCheckQueryAction(control, true, true)) return reportRecord(control, id);
  VbcQueryData query = vbcQueryData(control);
  if (!validRow(query, row)) return reportRecord(control, kMsgBadRowIndex);
  if (query.hstmt() == 0) return reportRecord(control, kMsgLockInactive);
  const int16_t old = query.rowIndex();
  query.setRowIndex(row);
  const uint16_t id = vbcLockRowRecord(control);
  if (id == 0) return 0;
  if (VbcQueryData again = vbcQueryData(control); again.valid()) again.setRowIndex(old);
  return id == 1 ? id : reportRecord(control, id);
}
