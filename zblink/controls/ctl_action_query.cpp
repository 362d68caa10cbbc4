// Action functions that run, end, browse and position a Query, enter and clear query by example,
// and run any statement. Every failure is reported once on the control; a failure that has been
// dealt with (an event procedure unloaded the form) ends the action quietly.
#include "zblink/controls/ctl_action.h"
#include "zblink/controls/ctl_binding.h"
#include "zblink/controls/ctl_connection.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_events.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_scroll.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_rowlock.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/ctl_window.h"
#include "zblink/controls/grid/grid.h"
#include "zblink/include/zblink.h"

namespace {

VbcQbeClearer& qbeClearer() {
  static VbcQbeClearer clearer = nullptr;
  return clearer;
}

// Quiet means the failure has already been dealt with, so Basic gets 0. Any other id, 0 included,
// passes through the reporter, whose answer becomes the action's result.
uint16_t reportAction(HCTL control, uint16_t id) { return id == kVbcQuiet ? uint16_t{0} : vbcReportControlError(control, id); }

bool isGrid(HCTL control) { return vbcControlKind(control) == kKindGrid; }

// Runs the Query for its structure only (bound leniently, no conditions) unless it is active.
uint16_t executeForStructure(HCTL control) {
  // Entering QBE may come before any query ran: the Query finds its connection first.
  if (vbcQueryData(control).hdbc() == 0) vbcGetQueryHdbc(control);
  // While this bit is set, vbcBindQueryFields skips a field without an expression instead of
  // refusing it. The id is kept until the bit is cleared, so that a failed run does not leave
  // later binds lenient.
  vbcQueryData(control).setBits(kQuerySetUp);
  const uint16_t id = vbcExecuteQuery(control, nullptr, true);
  vbcQueryData(control).clearBits(kQuerySetUp);
  return id;
}

bool queryLoggedOn(const VbcConnRecord* record) {
  return record && (record->flags & (vbcIsDesignTime() ? kConnDesignTime : kConnRunTime)) != 0;
}

// The browse actions share their checks; the move itself differs.
uint16_t moveAction(HCTL control, uint16_t inactive, int32_t record, bool random) {
  if (const uint16_t id = vbcCheckQueryAction(control, true, false)) return reportAction(control, id);
  if (isGrid(control)) return reportAction(control, vbcGridMove(control, record, random));
  VbcQueryData query = vbcQueryData(control);
  if (query.hstmt() == 0) return reportAction(control, inactive);
  if (random && record < 1) return reportAction(control, kMsgBadRecordNumber);
  if (query.role() != kRoleRecord) return reportAction(control, kMsgWrongQuery);
  // The window moves by a distance, so an absolute record number is made relative first: from
  // record 5, fRandom to 12 moves by 7 and to 2 by -3, while fNext and fPrevious pass 1 and -1 as
  // they are.
  return reportAction(control, vbcQueryMoveWindow(control, random ? record - query.recNumber() : record));
}

}  // namespace

void vbcSetQbeClearer(VbcQbeClearer clearer) { qbeClearer() = clearer; }

uint16_t vbcCheckQueryAction(HCTL control, bool refuseQbe, bool queryOnly) {
  if (const uint16_t id = vbcCheckQueryControl(control)) return id;
  if (refuseQbe && !isGrid(control) && vbcQueryData(control).has(kQueryQbe)) return kMsgQbeWithoutQuery;
  vbcClearControlError(control);
  return queryOnly && isGrid(control) ? uint16_t{kMsgNotForGrid} : uint16_t{0};
}

ZB_EXPORT uint16_t FDOQUERY(HCTL control) noexcept {
  if (const uint16_t id = vbcCheckQueryControl(control)) return reportAction(control, id);
  VbcConnRecord* record = nullptr;
  // A first lookup that fails is not reported yet: vbcGetQueryHdbc gets a chance to find the
  // connection, and only the second lookup's id counts.
  if (vbcConnectionOfControl(control, &record) != 0) {
    vbcGetQueryHdbc(control);
    if (const uint16_t id = vbcConnectionOfControl(control, &record)) return reportAction(control, id);
  }
  if (!queryLoggedOn(record)) return reportAction(control, kMsgNoConnection);
  if (isGrid(control)) return reportAction(control, vbcGridDoQuery(control));
  VbcQueryData query = vbcQueryData(control);
  vbcPoolFree(query.select());
  // The freed text must not stay reachable from the Query's data, where the next run would free it
  // again.
  query.setSelect(nullptr);
  // A query still open is ended first, which lets its rows be left and their events run. FENDQUERY
  // has already reported a failure, so its id goes back without a second report.
  if (query.hstmt() != 0)
    if (const uint16_t id = FENDQUERY(control)) return id;
  vbcClearControlError(control);
  if (const uint16_t id = vbcExecuteQuery(control, nullptr, false)) return reportAction(control, id);
  query = vbcQueryData(control);
  query.clearBits(kQueryQbe | kQueryActive | kQueryNewRecord);
  if (query.role() == kRoleList) return reportAction(control, vbcFillListQueries(control));
  if (query.role() != kRoleRecord) return 0;
  // The count and last record belong to the previous result and must go before the window is
  // filled, because the count decides below whether a record was found.
  query.setCountKnownFlag(false);
  query.setRecCount(0);
  query.setLastRecord(0);
  if (const uint16_t id = vbcQueryFillWindow(control)) return reportAction(control, id);
  query = vbcQueryData(control);
  // An empty result is reported as record not found although the statement ran and is not ended
  // here. A view no longer valid after the fill ends the action with 0.
  return query.valid() && query.recCount() == 0 ? reportAction(control, kMsgRecordNotFound) : uint16_t{0};
}

ZB_EXPORT uint16_t FENDQUERY(HCTL control) noexcept {
  if (const uint16_t id = vbcCheckQueryAction(control, false, false)) return reportAction(control, id);
  if (isGrid(control)) return vbcGridEndQuery(control);
  VbcQueryData query = vbcQueryData(control);
  if (query.hstmt() == 0 && !query.has(kQueryQbe)) reportAction(control, kMsgEndInactive);
  // Read before the bits are cleared, since it decides below whether there is a statement to end.
  const bool wasQbe = query.has(kQueryQbe);
  query.clearBits(kQueryQbe | kQueryActive | kQueryNewRecord);
  if (query.hstmt() != 0 || wasQbe) {
    // A handler that ends the query from its eRecLeave ends it without asking the rows again.
    if (query.role() == kRoleRecord && !query.has(kQueryQuiet)) {
      query.setBits(kQueryQuiet);
      const uint16_t id = vbcLeaveAllRows(control);
      // Leaving the rows runs event procedures that can unload the form, so the data is looked up
      // again and touched only when still valid.
      if (VbcQueryData again = vbcQueryData(control); again.valid()) again.clearBits(kQueryQuiet);
      if (id) return reportAction(control, id);
    }
    // FENTERQBE ends its structure run before it sets the QBE bit, so leaving the mode has no
    // statement to end.
    if (!wasQbe)
      if (const uint16_t id = vbcEndControlStatement(control)) return reportAction(control, id);
  }
  vbcQueryData(control).resetRecordNumbers();
  // A lock's implicit transaction ends with the query. The rollback clears the connection's
  // transaction and its owner; when it cannot run (a handler keeps its rows) both stay, so that
  // the open transaction is still known and a later rollback ends it.
  const VbcConnRecord* record = vbcOpenConnectionOf(control);
  // Rolls back only when the lock bit is the one transaction bit set; with any other bit of
  // kConnTranBits beside it the transaction stays open.
  if (record && (record->flags & kConnTranBits) == kConnLockTran) vbcRollbackConnection(control);
  return 0;
}

ZB_EXPORT uint16_t FNEXT(HCTL control) noexcept { return moveAction(control, kMsgNextInactive, 1, false); }
ZB_EXPORT uint16_t FPREVIOUS(HCTL control) noexcept { return moveAction(control, kMsgPreviousInactive, -1, false); }
ZB_EXPORT uint16_t FRANDOM(HCTL control, int32_t record) noexcept {
  return moveAction(control, kMsgRandomInactive, record, true);
}

ZB_EXPORT uint16_t FENTERQBE(HCTL control) noexcept {
  if (const uint16_t id = vbcCheckQueryAction(control, false, true)) return reportAction(control, id);
  if (const uint16_t id = executeForStructure(control)) return reportAction(control, id);
  if (vbcQueryData(control).hstmt() != 0)
    if (const uint16_t id = FENDQUERY(control)) return id;
  VbcQueryData query = vbcQueryData(control);
  if (query.role() != kRoleRecord) return reportAction(control, kMsgWrongQuery);
  // Set only now because FENDQUERY above clears this bit.
  query.setBits(kQueryQbe);
  vbcSetAllRowStates(control, kRowStateEnteringQbe);
  // eRecLeave runs program code, so the Query's data and row count are fetched again on each pass.
  // No control is switched to QBE until every row has been left, so a handler's refusal stops the
  // action before that.
  for (int16_t r = 0; r < vbcQueryData(control).rowCount(); ++r) {
    const int32_t left = vbcFireRecLeave(control, vbcQueryData(control).rows()[r].recordNumber, r);
    if (left == 1) return kMsgAborted;
    if (left == -1) return 0;
  }
  for (int16_t r = 0; r < vbcQueryData(control).rowCount(); ++r)
    if (const uint16_t id = vbcSetRowControlsState(control, r, FF_QBEENTER)) return reportAction(control, id);
  vbcSetAllRowStates(control, kRowStateQbe);
  query = vbcQueryData(control);
  query.setRecNumber(-1);
  query.setRowIndex(0);
  return reportAction(control, vbcResetScrollBarsOfQuery(control));
}

ZB_EXPORT uint16_t FCLEARQBE(HCTL control) noexcept {
  if (const uint16_t id = vbcCheckQueryControl(control)) return reportAction(control, id);
  if (!isGrid(control) && vbcQueryData(control).has(kQueryActive))
    return reportAction(control, kMsgClearQbeWhileActive);
  vbcClearControlError(control);
  if (isGrid(control)) return reportAction(control, kMsgNotForGrid);
  // Outside the mode only the installed clearer runs, and with none installed the id is 0; the
  // rows and their states are left alone here.
  if (!vbcQueryData(control).has(kQueryQbe)) return reportAction(control, qbeClearer() ? qbeClearer()(control) : 0);
  if (const uint16_t id = executeForStructure(control)) return reportAction(control, id);
  // Ends the structure run's statement directly, because FENDQUERY would also clear kQueryQbe and
  // so leave the mode.
  if (const uint16_t id = vbcEndControlStatement(control)) return reportAction(control, id);
  if (vbcQueryData(control).role() != kRoleRecord) return reportAction(control, kMsgWrongQuery);
  for (int16_t r = 0; r < vbcQueryData(control).rowCount(); ++r)
    if (const uint16_t id = vbcResetRowControls(control, r, kRowStateClearingQbe)) return reportAction(control, id);
  if (qbeClearer())
    if (const uint16_t id = qbeClearer()(control)) return reportAction(control, id);
  vbcSetAllRowStates(control, kRowStateQbe);
  vbcQueryData(control).setRowIndex(0);
  return reportAction(control, vbcResetScrollBarsOfQuery(control));
}

ZB_EXPORT uint16_t FEXECSQL(HCTL control, const char* sql) noexcept {
  if (const uint16_t id = vbcCheckQueryAction(control, false, true)) return reportAction(control, id);
  if (vbcQueryData(control).has(kQueryActive | kQueryNewRecord)) return reportAction(control, kMsgExecSqlWhileActive);
  // A null sql becomes an empty text, since a null argument is what FDOQUERY passes when it runs
  // the Query itself.
  if (const uint16_t id = vbcExecuteQuery(control, sql ? sql : "", false)) return reportAction(control, id);
  const int16_t hstmt = vbcQueryData(control).hstmt();
  const int16_t columns = ZBNUMCOLS(hstmt);
  if (ZBERR() != 0) return reportAction(control, kMsgDbError);
  uint16_t remembered = 0;
  // A statement with columns must give a first record. If it does not, the database error is
  // reported at once but the return value waits in remembered, because the statement still has to
  // be ended; a failure to end it takes the place of kMsgRecordNotFound.
  if (columns > 0 && ZBFETCHRANDOM(hstmt, 1) != 0) {
    reportAction(control, kMsgDbError);
    remembered = kMsgRecordNotFound;
  }
  if (vbcEndControlStatement(control) != 0) return reportAction(control, kMsgDbError);
  return remembered;
}
