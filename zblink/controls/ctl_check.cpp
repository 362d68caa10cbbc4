// DB_Check: the host's three-state button under the library's procedure. Value 1 (checked) stands
// for the first of pCheckValues, 0 (unchecked) for pUnCheckValue, 2 (grayed) for NULL; in QBE mode
// a click cycles unchecked, checked, grayed, and grayed gives no condition.
#include "platform/keyboard/keyboard.h"
#include "platform/user/controls.h"
#include "platform/user/input.h"
#include "platform/user/queue.h"
#include "platform/user/window.h"
#include "zblink/controls/ctl_choice_field.h"
#include "zblink/controls/ctl_events.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_field_proc.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_procs.h"
#include "zblink/controls/ctl_qbe_query.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/ctl_value_list.h"

namespace {

// Keeps a check box's one-byte value, its button and the last fetched state in step. Fetched
// columns, clears and clicks set the value property, whose message ends in setCheckValue, the
// place that stores the byte, redraws the button and reports the change. Row moves go round that
// path and write byte and button directly, since scrolling is no edit. The saved state at
// kOffCheckSaved is what a restore shows again and what a compare is made against, so code that
// fills or empties the control has to keep it up to date.
constexpr uint16_t kCheckSlotCaption = 12, kCheckSlotValues = 30, kCheckSlotUnCheck = 31;

uint8_t checkState(HCTL control) {
  const uint8_t* d = vbcInstanceData(control);
  return d ? vbcGet8(d, kOffCheckValue) : 0;
}

// The state a fetched value shows: 0 or 31150 for a QBE text that cannot be read.
uint16_t checkStateOf(HCTL control, const ChoiceValue& v, uint8_t* state) {
  const char* values = vbcInstanceText(control, kOffCheckValues);
  // QBE text is tested first because it is a condition, which may be unreadable, and not a
  // database value; a restore then needs no mapping, as the saved state is already 0, 1 or 2.
  if (v.qbe) return vbcCheckStateOfQbe(values, v.text.c_str(), state);
  if (v.restore) {
    *state = static_cast<uint8_t>(vbcGet32(vbcInstanceData(control), kOffCheckSaved));
    return 0;
  }
  *state = vbcCheckStateOfValue(values, v.isNull ? nullptr : v.text.c_str());
  return 0;
}

// The next state of a click: unchecked gives checked; checked gives unchecked, or grayed in QBE
// mode; grayed gives unchecked.
uint8_t nextCheckState(uint8_t state, bool qbe) {
  // In QBE mode clicks run 0, 1, 2, 0; otherwise 0, 1, 0. A box grayed by a NULL goes to 0 in both
  // modes, so outside QBE mode the user cannot click back to NULL.
  switch (state) {
    case 0: return 1;
    case 1: return qbe ? 2 : 0;
    default: return 0;
  }
}

int32_t setCheckValue(HCTL control, win::HWND window, win::WPARAM wParam, win::LPARAM lParam) {
  uint8_t* d = vbcInstanceData(control);
  const auto value = static_cast<uint8_t>(lParam);
  // Setting the value already held goes to the default procedure alone, so no change is reported
  // for it.
  if (vbcIsDataVisibleControl(control) && vbcGet8(d, kOffCheckValue) == value)
    return vbcHost().s2_defControlProc(control, window, VBM_SETPROPERTY, wParam, lParam);
  // The byte is stored before the change is reported, because code run by the report reads the
  // value back through checkState.
  vbcPut8(d, kOffCheckValue, value);
  vbcHost().s14_sendControlMsg(control, win::BM_SETCHECK, value, 0);
  return vbcReportToBasic(vbcOnFieldChange(control, 0));
}

// Vetoes a change of either value list at run time while the Query is active, since the states on
// show were mapped with those lists. 0 lets the message go on to its normal handling.
int32_t checkProperty(HCTL control, win::WPARAM slot) {
  if (!vbcFieldQueryActive(control) || vbcIsDesignTime()) return 0;
  if (slot == kCheckSlotValues) return vbcReportToBasic(kMsgCheckValuesWhileActive);
  if (slot == kCheckSlotUnCheck) return vbcReportToBasic(kMsgUnCheckValueWhileActive);
  return 0;
}

}  // namespace

// Fetches the value, maps it to a state, then either compares it or shows it. The statement
// parameter is unused: vbcChoiceFetchValue finds the statement through the field's Query.
uint16_t vbcCheckFromColumn(int16_t, HCTL control) {
  ChoiceValue v;
  if (uint16_t id = vbcChoiceFetchValue(control, &v)) return id;
  uint8_t state = 2;
  if (uint16_t id = checkStateOf(control, v, &state)) return id;
  uint8_t* d = vbcInstanceData(control);
  if (!d) return 0;
  // A compare leaves the control untouched. With a saved state of 1 and a column that now maps to
  // 0, the result is 31005 with the control's name as detail.
  if (!v.qbe && !v.restore && (vbcFieldFlags(control) & FF_COMPARE))
    return vbcChoiceCompared(control, state == vbcGet32(d, kOffCheckSaved));
  if (uint16_t id = vbcHost().s4_setControlProperty(control, kSlotChoiceValue, state)) return id;
  // Saved only once the property was set without an error; a restore skips this because the state
  // came from there. The instance data is looked up anew, as setting the property reports a change
  // that can run other code.
  if (!v.restore) vbcPut32(vbcInstanceData(control), kOffCheckSaved, state);
  return 0;
}

// The lambda must stay without captures, because ChoiceShow is a plain function pointer.
uint16_t vbcCheckMoveRow(HCTL destination, HCTL source) {
  return vbcChoiceMoveRow(destination, source, kOffCheckSaved, [](HCTL shown, uint8_t* to, const uint8_t* from) {
    const uint8_t value = vbcGet8(from, kOffCheckValue);
    vbcPut8(to, kOffCheckValue, value);
    vbcHost().s14_sendControlMsg(shown, win::BM_SETCHECK, value, 0);
  });
}

// The saved state becomes 2 as well, so a later restore or compare takes the cleared control for
// NULL.
uint16_t vbcCheckClear(HCTL control) {
  if (uint8_t* d = vbcInstanceData(control)) vbcPut32(d, kOffCheckSaved, 2);
  return vbcHost().s4_setControlProperty(control, kSlotChoiceValue, 2);
}

ZB_EXPORT int32_t CHECKCTLPROC(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam,
                               win::LPARAM lParam) noexcept {
  if (!control) return vbcHost().s2_defControlProc(control, window, message, wParam, lParam);
  if (message == VBM_INITIALIZE) {
    if (uint8_t* d = vbcInstanceData(control)) {
      // A new control shows unchecked while its saved state is NULL: the two differ until a value
      // is fetched or the control is cleared.
      vbcPut32(d, kOffCheckSaved, 2);
      vbcPut8(d, kOffCheckValue, 0);
    }
    if (window) win::SendMessage(window, win::BM_SETCHECK, 0, 0);
  }
  // Comes before the common field handling so that a veto ends the message; a 0 falls through to
  // it.
  if (message == VBM_CHECKPROPERTY)
    if (const int32_t r = checkProperty(control, wParam)) return r;
  int32_t result = 0;
  if (vbcFieldCommonMessage(kKindCheck, nullptr, control, window, message, wParam, lParam, &result)) return result;
  switch (message) {
    case VBM_GETPROPERTY:
      if (wParam == kSlotChoiceValue && lParam) {
        *reinterpret_cast<uint8_t*>(lParam) = checkState(control);
        return 0;
      }
      break;
    case VBM_SETPROPERTY:
      if (wParam == kSlotChoiceValue) return setCheckValue(control, window, wParam, lParam);
      if (wParam == kCheckSlotCaption && !(vbcCreationState() & kCreationPropertyLoaded)) {
        win::InvalidateRect(window, nullptr, win::FALSE);
        // Posted rather than sent: the default procedure below has yet to process the new caption,
        // and the repaint has to come after it.
        win::PostMessage(window, win::WM_PAINT, 0, 0);
      }
      break;
    case VBM_REFLECT + win::WM_COMMAND:
      if (!vbcIsDesignTime() && win::GET_WM_COMMAND_CMD(wParam) == win::BN_CLICKED) {
        // The state is read from the button, and the next one goes through the property so that
        // setCheckValue stores, shows and reports it. On success the click still goes on to the
        // default procedure.
        const auto shown = static_cast<uint8_t>(win::SendMessage(window, win::BM_GETCHECK, 0, 0));
        const uint8_t next = nextCheckState(shown, vbcFieldInQbeMode(control));
        if (const uint16_t r = vbcHost().s4_setControlProperty(control, kSlotChoiceValue, next)) return r;
      }
      break;
    case win::WM_KEYDOWN:
      // Delete in QBE mode drops the field's condition: the QBE text is emptied and the box turns
      // gray, which stands for no condition. The key is used up here.
      if (wParam == win::VK_DELETE && vbcFieldInQbeMode(control)) {
        win::MessageBeep(0);
        vbcSetQbeValue(control, "");
        vbcCheckClear(control);
        return 0;
      }
      break;
    default: break;
  }
  return vbcHost().s2_defControlProc(control, window, message, wParam, lParam);
}
