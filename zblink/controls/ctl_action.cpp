// Action functions of the Connect control. Both check the control's kind first, clear its error
// properties, and report every failure once through the error reporter.
#include "zblink/controls/ctl_action.h"

#include "zblink/controls/ctl_connect.h"
#include "zblink/controls/ctl_connection.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_services.h"

namespace {

// The Connect control's data after the common checks, or the id to report.
uint16_t checkConnectControl(HCTL control, VbcConnectData* data) {
  if (control == 0) return kMsgNoConnectControl;
  *data = vbcConnectData(control);
  if (!data->valid() || vbcTaskSlot() == nullptr) return kMsgNotConnectControl;
  vbcClearControlError(control);
  return 0;
}

bool loggedOn(const VbcConnRecord* record) { return record != nullptr && (record->flags & kConnRunTime) != 0; }

}  // namespace

ZB_EXPORT uint16_t FLOGON(HCTL control) noexcept {
  VbcConnectData data(nullptr);
  uint16_t id = checkConnectControl(control, &data);
  if (id == 0)
    id = loggedOn(data.record()) ? uint16_t{kMsgAlreadyConnected} : vbcLogonConnectControl(vbcTaskSlot(), control);
  return vbcReportControlError(control, id);
}

ZB_EXPORT uint16_t FLOGOFF(HCTL control) noexcept {
  VbcConnectData data(nullptr);
  uint16_t id = checkConnectControl(control, &data);
  if (id == 0)
    id = loggedOn(data.record()) ? vbcLogoffConnection(vbcTaskSlot(), control, false, data.record())
                                 : uint16_t{kMsgLogoffNoConnection};
  return vbcReportControlError(control, id);
}
