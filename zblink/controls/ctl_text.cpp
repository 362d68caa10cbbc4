// DB_Text: the platform's edit window under the library's procedure. The text and the selection
// live in the window; the style properties re-create it; every change the window reports becomes
// the query engine's field change.
#include <cstring>
#include <string>

#include "platform/user/controls.h"
#include "platform/user/queue.h"
#include "zblink/controls/ctl_events.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_field_proc.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_procs.h"
#include "zblink/controls/ctl_services.h"

namespace {

// Answers the messages of a DB_Text control on top of an edit window. TEXTCTLPROC offers each
// message to the common field code first, then handles property reads and writes and the window's
// change notice, and hands the rest to the host's default procedure. The property helpers return a
// negative value to ask for that default. Text and selection are read from the window each time,
// so re-creating the window has to carry the text across. A shared flag tells the text setter
// whether the window announced the change itself.
constexpr uint16_t kTextSlotMultiLine = 30, kTextSlotScrollBars = 31, kTextSlotBorderStyle = 32,
                   kTextSlotSelLength = 33, kTextSlotSelStart = 34, kTextSlotSelText = 35;
constexpr uint8_t kOffMultiLine = 34, kOffScrollBars = 36, kOffBorderStyle = 37;
constexpr uint32_t kTextStyleSingle = 0x00000080, kTextStyleMulti = 0x00000044, kTextStyleRestored = 0x00800080;
constexpr uint32_t kStyleBorder = 0x00800000, kStyleHScroll = 0x00100000, kStyleVScroll = 0x00200000;

// Set when the window reports a change (EN_CHANGE).
bool& changeReported() {
  // One flag serves all text controls, so code that waits for a report must save the old value,
  // clear the flag and put the old value back.
  static bool reported = false;
  return reported;
}

bool multiLine(const uint8_t* data) { return vbcGet16(data, kOffMultiLine) != 0; }

uint32_t textStyleOf(const uint8_t* data) {
  uint32_t style = kTextStyleSingle;
  // Scroll bar bits count only for a multi-line control; a single-line one ignores the stored
  // setting. The border is independent of both.
  if (multiLine(data)) {
    style = kTextStyleMulti;
    const uint8_t bars = vbcGet8(data, kOffScrollBars);
    if (bars & 1) style |= kStyleHScroll;
    if (bars & 2) style |= kStyleVScroll;
  }
  if (vbcGet8(data, kOffBorderStyle) == 1) style |= kStyleBorder;
  return style;
}

// The selection as start and end.
void textSelection(win::HWND window, uint32_t* start, uint32_t* end) {
  // The answer packs both ends into one value, start in the low 16 bits and end in the high 16
  // bits.
  const auto sel = static_cast<uintptr_t>(win::SendMessage(window, win::EM_GETSEL, 0, 0));
  *start = win::LOWORD(sel);
  *end = win::HIWORD(sel);
}

void textSetSelection(win::HWND window, uint32_t start, uint32_t end) {
  win::SendMessage(window, win::EM_SETSEL, 0, static_cast<win::LPARAM>(win::MAKELONG(static_cast<win::WORD>(start),
                                                                                        static_cast<win::WORD>(end))));
}

// Returns 0 or an error id when the slot is handled here, and -1 to leave it to the default
// processing.
int32_t textGetProperty(HCTL control, win::HWND window, win::WPARAM slot, win::LPARAM lParam) {
  uint32_t start = 0, end = 0;
  textSelection(window, &start, &end);
  switch (slot) {
    case kSlotTextText: {
      char* text = vbcWindowTextCopy(window);
      if (!text) return kMsgNoMemory;
      vbcAnswerText(lParam, text);
      vbcPoolFree(text);
      return 0;
    }
    case kTextSlotSelText: {
      char* text = vbcWindowTextCopy(window);
      if (!text) return kMsgNoMemory;
      const size_t length = std::strlen(text);
      // Both ends are held within the copied text before it is indexed. With "hello" and a
      // selection from 2 to 4 the answer is "ll"; an end not past the start gives an empty text.
      const size_t from = start < length ? start : length, to = end < length ? end : length;
      vbcAnswerText(lParam, std::string(text + from, to > from ? to - from : 0).c_str());
      vbcPoolFree(text);
      return 0;
    }
    case kTextSlotSelLength: *reinterpret_cast<int32_t*>(lParam) = static_cast<int32_t>(end - start); return 0;
    case kTextSlotSelStart: *reinterpret_cast<int32_t*>(lParam) = static_cast<int32_t>(start); return 0;
    default: return -1;
  }
  (void)control;
}

int32_t textSetProperty(HCTL control, win::HWND window, win::WPARAM slot, win::LPARAM lParam) {
  switch (slot) {
    case kSlotTextText: {
      // WM_SETTEXT can run a Change handler that sets the text of this or another control before
      // it returns. Saving the outer flag keeps such a nested set from disturbing the one around
      // it.
      const bool outer = changeReported();
      changeReported() = false;
      win::SendMessage(window, win::WM_SETTEXT, 0, reinterpret_cast<win::LPARAM>(vbcSetText(lParam)));
      // Must be read before the next line restores the outer value. The flag was set, if at all,
      // by TEXTCTLPROC while SendMessage was still running.
      const bool reported = changeReported();
      changeReported() = outer;
      // A multi-line window may not report a text it was given: the change is raised here then.
      // The Change the window reported may have unloaded the control.
      if (const uint8_t* data = vbcInstanceData(control); data && multiLine(data) && !reported)
        return vbcOnFieldChange(control, 0);
      return 0;
    }
    case kTextSlotSelText: {
      win::SendMessage(window, win::EM_REPLACESEL, 0, reinterpret_cast<win::LPARAM>(vbcSetText(lParam)));
      uint32_t start = 0, end = 0;
      textSelection(window, &start, &end);
      // Collapses whatever selection remains after the replacement to its start, leaving a caret
      // and a SelLength of 0.
      textSetSelection(window, start, start);
      return 0;
    }
    case kTextSlotSelLength: {
      const auto length = static_cast<int32_t>(lParam);
      if (length < 0) return kHostInvalidValue;
      uint32_t start = 0, end = 0;
      textSelection(window, &start, &end);
      // Keeps the start and moves only the end: start 3 with length 4 selects 3 to 7.
      textSetSelection(window, start, start + static_cast<uint32_t>(length));
      return 0;
    }
    case kTextSlotSelStart: {
      const auto at = static_cast<int32_t>(lParam);
      if (at < 0) return kHostInvalidValue;
      // Setting the start also drops the selection, so a caller who wants both must set SelStart
      // before SelLength.
      textSetSelection(window, static_cast<uint32_t>(at), static_cast<uint32_t>(at));
      return 0;
    }
    case kTextSlotMultiLine:
    case kTextSlotScrollBars:
    case kTextSlotBorderStyle: return vbcReportToBasic(static_cast<uint16_t>(vbcRecreateNowOrLater(control, vbcRecreateTextWindow)));
    default: return -1;
  }
}

}  // namespace

uint16_t vbcRecreateTextWindow(HCTL control) {
  const win::HWND window = vbcHost().s11_getControlHwnd(control);
  // The text lives only in the window, so it is copied before the window is replaced. Every path
  // after this must free the copy.
  char* text = vbcWindowTextCopy(window);
  if (!text) return kMsgNoMemory;
  const uint8_t* data = vbcInstanceData(control);
  const uint32_t style = textStyleOf(data);
  const VbModel* model = vbcHost().s13_getControlModel(control);
  // At run time a model that already has the wanted style needs no new window. In design time the
  // window is re-created regardless.
  if (vbcIsRunTime() && model && model->windowStyle == style) {
    vbcPoolFree(text);
    return 0;
  }
  vbcRecreateWithStyle(control, style, kTextStyleRestored);
  // The text goes back by control rather than through the handle fetched above, which may belong
  // to the replaced window.
  vbcHost().s4_setControlProperty(control, kSlotTextText, reinterpret_cast<intptr_t>(text));
  vbcPoolFree(text);
  return 0;
}

ZB_EXPORT int32_t TEXTCTLPROC(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam,
                              win::LPARAM lParam) noexcept {
  if (!control) return vbcHost().s2_defControlProc(control, window, message, wParam, lParam);
  int32_t result = 0;
  // The common field code comes first; when it handles a message, its result is final and nothing
  // below sees it.
  if (vbcFieldCommonMessage(kKindText, vbcRecreateTextWindow, control, window, message, wParam, lParam, &result))
    return result;
  switch (message) {
    case VBM_GETPROPERTY:
      // Zero and positive results, error ids included, end the message here; only a negative one
      // falls through to the default procedure.
      if (const int32_t r = textGetProperty(control, window, wParam, lParam); r >= 0) return r;
      break;
    case VBM_SETPROPERTY:
      if (const int32_t r = textSetProperty(control, window, wParam, lParam); r >= 0) return r;
      break;
    case VBM_REFLECT + win::WM_COMMAND:
      // The flag is set before the field change is raised and in design time too, so
      // textSetProperty sees the report in either mode and doesn't raise the change twice.
      if (win::GET_WM_COMMAND_CMD(wParam) == win::EN_CHANGE) changeReported() = true;
      if (!vbcIsDesignTime() && win::GET_WM_COMMAND_CMD(wParam) == win::EN_CHANGE)
        return vbcOnFieldChange(control, 0);
      break;
    default: break;
  }
  return vbcHost().s2_defControlProc(control, window, message, wParam, lParam);
}
