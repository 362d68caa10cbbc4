// DB_List: the platform's list box under the library's procedure. Its value is the selected item;
// a selection change is the field change, except the one that belongs to a double click.
#include <string>

#include "platform/user/controls.h"
#include "platform/user/input.h"
#include "platform/user/messages.h"
#include "platform/user/queue.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_events.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_field_proc.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_listbox_items.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_procs.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_services.h"

namespace {

// Handles the window messages of DB_List controls: LISTCTLPROC offers a control's message to the
// shared field handler first, then deals with the list's own properties, methods, keys and
// notifications, and leaves the rest to the host's default procedure. The property and method
// helpers answer -1 for what is not theirs, which sends the message on to that default. A double
// click sets a countdown shared by all DB_List controls, and listReflected reads it to decide
// whether a selection change is a field change.
constexpr uint16_t kListSlotSorted = 31;
constexpr VbcListSlots kListListSlots{32, 33, 34};
constexpr uint16_t kListEventDblClick = 1;
constexpr uint8_t kOffListSorted = 42;
constexpr uint32_t kListStyle = 0x00A00001, kListStyleSort = 0x0002;

// Messages still to pass before a selection change counts again (a double click's own).
uint8_t& doubleClickCountdown() {
  static uint8_t countdown = 0;
  return countdown;
}

int32_t listGetProperty(HCTL control, win::HWND window, win::WPARAM slot, win::LPARAM lParam) {
  if (const int32_t r = vbcListGetProperty(control, window, kVbcListItems, kListListSlots, slot, lParam); r >= 0)
    return r;
  if (slot != kSlotListText) return -1;
  // With nothing selected the index is -1 and the answer is an empty text.
  vbcAnswerText(lParam, vbcListItemText(window, kVbcListItems, vbcListSelection(window, kVbcListItems)).c_str());
  return 0;
}

int32_t listSetProperty(HCTL control, win::HWND window, win::WPARAM slot, win::LPARAM lParam) {
  if (slot == kListSlotSorted) {
    // The platform fixes the sort style when the window is made, so turning sorting on at run time
    // marks the window for re-creation.
    if (lParam && vbcIsRunTime()) vbcCreationState() |= kCreationRecreatePending;
    return 0;
  }
  return vbcListSetProperty(control, window, kVbcListItems, kListListSlots, slot, lParam);
}

// Delete in QBE mode empties the condition and the list's value.
void deleteKey(HCTL control) {
  HCTL query = 0;
  const uint8_t* data = vbcInstanceData(control);
  if (vbcResolveQueryNameHsz(control, vbcGet32(data, kOffFieldQueryName), &query) != 0) return;
  VbcQueryData q = vbcQueryData(query);
  if (!q.valid() || !(q.state() & kQueryQbe)) return;
  // A failed set is reported, but the list is still cleared afterwards.
  if (vbcHost().s4_setControlProperty(control, vbcFieldSlotsOf(kKindList).qbeValue, reinterpret_cast<intptr_t>("")))
    vbcReportControlError(control, kMsgHostSetProperty);
  vbcListClear(control);
}

int32_t listReflected(HCTL control, win::WPARAM wParam) {
  if (vbcIsDesignTime()) return 0;
  switch (win::GET_WM_COMMAND_CMD(wParam)) {
    case win::LBN_SELCHANGE:
      return doubleClickCountdown() == 0 ? vbcOnFieldChange(control, 0) : 0;
    case win::LBN_DBLCLK: vbcFirePlainEvent(control, kListEventDblClick); return 0;
    case win::LBN_SETFOCUS: vbcAttachFieldOnFocus(control); return 0;
    default: return 0;
  }
}

void showNameAtDesignTime(HCTL control, win::HWND window) {
  if (!vbcIsDesignTime()) return;
  char name[kVbcNameBytes] = "";
  vbcHost().s42_getControlName(control, name);
  win::SendMessage(window, win::LB_INSERTSTRING, static_cast<win::WPARAM>(-1), reinterpret_cast<win::LPARAM>(name));
}

}  // namespace

// Passed to the shared field handler as the list's way of making its window again. The sort style
// comes from the instance data at that moment, so the flag must be stored before the call.
uint16_t vbcRecreateListWindow(HCTL control) {
  const uint8_t* data = vbcInstanceData(control);
  vbcRecreateWithStyle(control, kListStyle | (vbcGet16(data, kOffListSorted) ? kListStyleSort : 0), kListStyle);
  return 0;
}

ZB_EXPORT int32_t LISTCTLPROC(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam,
                              win::LPARAM lParam) noexcept {
  // Runs before the null-control test, so messages without a control count too.
  if (doubleClickCountdown() != 0) --doubleClickCountdown();
  if (!control) return vbcHost().s2_defControlProc(control, window, message, wParam, lParam);
  int32_t result = 0;
  if (vbcFieldCommonMessage(kKindList, vbcRecreateListWindow, control, window, message, wParam, lParam, &result)) {
    // The name goes in after the shared handler has dealt with creation, into the window the host
    // now reports.
    if (message == VBM_CREATED) showNameAtDesignTime(control, vbcHost().s11_getControlHwnd(control));
    return result;
  }
  switch (message) {
    // The count drops on entry to each later call: the next one sees 1 and ignores a selection
    // change, the one after sees 0 and accepts it.
    case win::WM_LBUTTONDBLCLK: doubleClickCountdown() = 2; break;
    case win::WM_KEYDOWN:
      // The key still goes on to the default procedure afterwards.
      if (wParam == win::VK_DELETE) deleteKey(control);
      break;
    case VBM_GETPROPERTY:
      if (const int32_t r = listGetProperty(control, window, wParam, lParam); r >= 0) return r;
      break;
    case VBM_SETPROPERTY:
      if (const int32_t r = listSetProperty(control, window, wParam, lParam); r >= 0) return r;
      break;
    case VBM_METHOD:
      if (const int32_t r = vbcListMethod(control, window, kVbcListItems, wParam, lParam); r >= 0) return r;
      break;
    case VBM_REFLECT + win::WM_COMMAND: return listReflected(control, wParam);
    default: break;
  }
  return vbcHost().s2_defControlProc(control, window, message, wParam, lParam);
}
