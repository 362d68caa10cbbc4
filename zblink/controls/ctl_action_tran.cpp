// Transaction actions of a Query's or Connect control's connection.
#include "zblink/controls/ctl_action.h"
#include "zblink/controls/ctl_connection.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_rowlock.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/include/zblink.h"

namespace {

// The connection record a transaction action works on, after the common checks: 0 or an id.
uint16_t transactionTarget(HCTL control, uint16_t noConnection, VbcConnRecord** record) {
  vbcClearControlError(control);
  // A grid is refused before record is written, so callers may follow the pointer only when the id
  // is 0.
  if (vbcControlKind(control) == kKindGrid) return kMsgNotForGrid;
  *record = vbcOpenConnectionOf(control);
  return *record ? 0 : noConnection;
}

}  // namespace

ZB_EXPORT uint16_t FTRANBEGIN(HCTL control) noexcept {
  VbcConnRecord* record = nullptr;
  uint16_t id = transactionTarget(control, kMsgLogoffNoConnection, &record);
  if (id == 0 && (record->flags & kConnTranBegun) != 0) id = kMsgTranAlreadyBegun;
  // A transaction already opened by a row lock is taken over, not begun a second time. Setting
  // kConnTranBegun makes it the program's own, and clearing lockControl drops the lock's owner.
  if (id == 0 && (record->flags & kConnLockTran) == 0 && ZBBEGINTRAN(record->hdbc) != 0) id = kMsgDbError;
  if (id == 0) {
    record->flags |= kConnTranBegun;
    record->lockControl = 0;
  }
  return vbcReportControlError(control, id);
}

ZB_EXPORT uint16_t FTRANCOMMIT(HCTL control) noexcept {
  VbcConnRecord* record = nullptr;
  uint16_t id = transactionTarget(control, kMsgCommitNoConnection, &record);
  // Only a transaction the program began can be committed; a lock's implicit one alone gives
  // kMsgNoTranInProgress.
  if (id == 0)
    id = (record->flags & kConnTranBegun) != 0 ? vbcCommitConnection(control) : uint16_t{kMsgNoTranInProgress};
  return vbcReportControlError(control, id);
}

ZB_EXPORT uint16_t FTRANROLLBACK(HCTL control) noexcept {
  VbcConnRecord* record = nullptr;
  uint16_t id = transactionTarget(control, kMsgRollbackNoConnection, &record);
  // Rollback does not test kConnTranBegun, so a lock's transaction reaches vbcRollbackConnection
  // too.
  if (id == 0) id = vbcRollbackConnection(control);
  return id == kVbcQuiet ? uint16_t{0} : vbcReportControlError(control, id);
}
