// The Query control's procedure: its data set up, registered and freed, the properties it
// computes (pMode, pTranPending, pRecCount, pSelect), the changes it refuses while its query is
// active, the drop-down of Connect names, and its picture.
#include "zblink/controls/ctl_query.h"

#include "platform/gdi/gdi.h"
#include "platform/user/window.h"
#include "zblink/controls/ctl_binding.h"
#include "zblink/controls/ctl_connect.h"
#include "zblink/controls/ctl_connect_paint.h"
#include "zblink/controls/ctl_connection.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_procs.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/ctl_window.h"
#include "zblink/controls/design/design_help.h"
#include "zblink/controls/design/design_popup.h"

namespace {

constexpr uint16_t kQueryVersionNew = 2;
constexpr uint16_t kVbmDisplayText = 0x1008;

int32_t queryDefault(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  return vbcHost().s2_defControlProc(control, window, message, wParam, lParam);
}

void queryPutShortValue(win::LPARAM out, int16_t value) { *reinterpret_cast<int16_t*>(out) = value; }

int16_t queryModeOf(VbcQueryData query) {
  if ((query.state() & (kQueryActive | kQueryNewRecord)) != 0) return 1;
  return (query.state() & kQueryQbe) != 0 ? 2 : 0;
}

int16_t queryTranPendingOf(HCTL control) {
  VbcConnRecord* record = nullptr;
  return vbcFindQueryConnection(control, &record) == 0 && (record->flags & kConnTranWritten) != 0 ? 2 : 0;
}

// pRecCount at run time: counted once while the query is active and the count is not known.
int32_t queryRecordCount(HCTL control, VbcQueryData query, win::LPARAM out) {
  if (!query.countKnown() && query.hstmt() != 0 && (query.state() & kQueryNewRecord) == 0) {
    int32_t count = 0;
    if (const uint16_t id = vbcGetRecordCount(control, &count); id != 0) return id;
    // New rows not yet inserted count as records of the window.
    query.setCountKnown(count + vbcCountEmptyRows(control));
  }
  *reinterpret_cast<int32_t*>(out) = query.recCount();
  return 0;
}

int32_t queryGetProperty(HCTL control, win::HWND window, win::WPARAM slot, win::LPARAM out) {
  VbcQueryData query = vbcQueryData(control);
  switch (slot) {
    case kQuerySlotMode: queryPutShortValue(out, queryModeOf(query)); return 0;
    case kQuerySlotTranPending: queryPutShortValue(out, queryTranPendingOf(control)); return 0;
    case kQuerySlotRecCount:
      if (vbcIsDesignTime()) break;
      return queryRecordCount(control, query, out);
    case kQuerySlotSelect:
      *reinterpret_cast<HSZ*>(out) = vbcHost().s6_createHsz(0, query.select() != nullptr ? query.select() : "");
      return 0;
    default: break;
  }
  return queryDefault(control, window, VBM_GETPROPERTY, slot, out);
}

// The SELECT's parts cannot change while the query runs (at design time nothing runs).
int32_t queryCheckProperty(HCTL control, win::HWND window, win::WPARAM slot, win::LPARAM value) {
  VbcQueryData query = vbcQueryData(control);
  if (!vbcIsDesignTime() && (query.state() & kQueryActive) != 0) {
    switch (slot) {
      case kQuerySlotTables: return vbcReportControlError(control, kMsgTablesWhileActive);
      case kQuerySlotWhere: return vbcReportControlError(control, kMsgWhereWhileActive);
      case kQuerySlotDistinct: return vbcReportControlError(control, kMsgDistinctWhileActive);
      default: break;
    }
  }
  return queryDefault(control, window, VBM_CHECKPROPERTY, slot, value);
}

int32_t querySetProperty(HCTL control, win::HWND window, win::WPARAM slot, win::LPARAM value) {
  switch (slot) {
    case kQuerySlotName:
      if (vbcQueryData(control).created() || vbcIsDesignTime()) win::InvalidateRect(window, nullptr, win::TRUE);
      break;
    case kQuerySlotTables:
    case kQuerySlotConnectName:
    case kQuerySlotQueryType: vbcFreeTableColumns(control); return 0;
    default: break;
  }
  return queryDefault(control, window, VBM_SETPROPERTY, slot, value);
}

int32_t queryCreated(HCTL control, win::HWND window, win::WPARAM wParam, win::LPARAM lParam) {
  if (!vbcIsRunTime()) queryDefault(control, window, VBM_CREATED, wParam, lParam);
  if (uint8_t* data = vbcInstanceData(control)) vbcPut16(data, kOffKind, kKindQuery);
  VbcQueryData query = vbcQueryData(control);
  if (!query.valid()) return 0;
  query.setCreated();
  uint8_t& state = vbcCreationState();
  if ((state & kCreationPropertyLoaded) == 0) query.setVersion(kQueryVersionNew);
  state &= static_cast<uint8_t>(~kCreationPropertyLoaded);
  vbcRegisterControl(control, kKindQuery);
  return 0;
}

void queryInitialise(HCTL control) {
  vbcCreationState() &= static_cast<uint8_t>(~kCreationPropertyLoaded);
  uint8_t* data = vbcInstanceData(control);
  if (data == nullptr) return;
  vbcPut16(data, kOffKind, kKindQuery);
  VbcQueryData query(data);
  query.clearColumnList();
  query.resetRecordNumbers();
  query.setRowIndex(0);
  query.setSelect(nullptr);
}

void queryDestroyed(HCTL control) {
  VbcQueryData query = vbcQueryData(control);
  if (!query.valid()) return;
  if (query.hstmt() != 0 && !vbcIsDesignTime()) vbcEndQueryControl(control);
  if (query.picture() != 0) win::DeleteObject(query.picture());
  query.setPicture(0);
  vbcPoolFree(query.select());
  query.setSelect(nullptr);
  vbcUnbindQueryFields(control);
  vbcFreeTableColumns(control);
  vbcUnregisterControl(control, kKindQuery);
}

// The dialogs of pTables (builder on its tables), pWhere (on its conditions) and About....
uint16_t queryPopupRequest(win::WPARAM slot) {
  switch (slot) {
    case kQuerySlotTables: return kPopupTables;
    case kQuerySlotWhere: return kPopupWhere;
    case kQuerySlotAbout: return kPopupAbout;
    default: return 0;
  }
}

int32_t queryPopup(HCTL control, win::HWND window, win::WPARAM slot, win::LPARAM lParam) {
  if (slot == kQuerySlotConnectName) {
    // The host hands over the drop-down's list box (a whole window handle here); the filled box
    // is the answer.
    auto* list = reinterpret_cast<win::HWND>(lParam);
    vbcListConnectNames(control, list);
    return 0;
  }
  if (const uint16_t bits = queryPopupRequest(slot); bits != 0) return vbcAnswerPropertyPopup(control, bits, lParam);
  return queryDefault(control, window, kVbmPopup, slot, lParam);
}

}  // namespace

VbcQueryData vbcQueryData(HCTL control) {
  VbcQueryData d(control != 0 ? vbcInstanceData(control) : nullptr);
  return d.valid() ? d : VbcQueryData(nullptr);
}

ZB_EXPORT int32_t QUERYCTLPROC(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam,
                               win::LPARAM lParam) noexcept {
  if (message == kVbmHelp) return vbcControlHelp(kKindQuery, control, window, wParam);  // with or without a control
  if (control == 0) return queryDefault(control, window, message, wParam, lParam);
  switch (message) {
    case win::WM_CREATE:
      if (uint8_t* data = vbcInstanceData(control)) VbcQueryData(data).setPicture(vbcLoadControlPicture(kVbcQueryPictureId));
      break;
    case win::WM_PAINT:
      vbcPaintNamedPicture(control, window, vbcQueryData(control).picture(), VbcNamePlace::kCentre);
      return 0;
    case win::WM_NCDESTROY: queryDestroyed(control); break;
    case VBM_CREATED: return queryCreated(control, window, wParam, lParam);
    case VBM_INITIALIZE: queryInitialise(control); break;
    case VBM_GETPROPERTY: return queryGetProperty(control, window, wParam, lParam);
    case VBM_CHECKPROPERTY: return queryCheckProperty(control, window, wParam, lParam);
    case VBM_SETPROPERTY: return querySetProperty(control, window, wParam, lParam);
    case VBM_LOADPROPERTY:
    case VBM_SETPROPERTYTEXT: vbcCreationState() |= kCreationPropertyLoaded; break;
    case kVbmDisplayText:
      if (wParam != kQuerySlotAbout) break;
      *reinterpret_cast<HSZ*>(lParam) = vbcNewAboutHsz();
      return 0;
    case kVbmPopup: return queryPopup(control, window, wParam, lParam);
    default: break;
  }
  return queryDefault(control, window, message, wParam, lParam);
}
