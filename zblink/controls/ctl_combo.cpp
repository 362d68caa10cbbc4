// DB_Combo: the platform's combo box under the library's procedure, its edit child under
// EDITWINPROC so that the keys typed into it reach the form's and the control's key events. A
// drop-down list (Style 2) has no text of its own: its Text is its selected item and cannot be set.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/gdi/font.h"
#include "platform/user/controls.h"
#include "platform/user/messages.h"
#include "platform/user/queue.h"
#include "zblink/controls/ctl_events.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_field_proc.h"
#include "zblink/controls/ctl_instance_ptr.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_listbox_items.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_procs.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_services.h"

namespace {

constexpr uint16_t kComboSlotSorted = 32, kComboSlotStyle = 33, kComboSlotSelLength = 37, kComboSlotSelStart = 38,
                   kComboSlotSelText = 39;
constexpr VbcListSlots kComboListSlots{34, 35, 36};
constexpr uint8_t kOffComboSorted = 42, kOffEditProc = 85;
// A text set again after the box's own selection processing (lParam: a task-pool copy).
constexpr win::UINT kMsgPostedText = win::WM_USER + 0x300;
// In the tail's unused bytes: the box's height while its list is open.
constexpr uint8_t kOffHeightBeforeDrop = 68;
constexpr uint16_t kComboEventDropDown = 4, kComboEventKeyDown = 6, kComboEventKeyPress = 7, kComboEventKeyUp = 8;
constexpr uint16_t kFormSlotKeyPreview = 49, kFormEventKeyDown = 15, kFormEventKeyPress = 16, kFormEventKeyUp = 17;
constexpr uint32_t kComboStyles[] = {0x06200042, 0x06000040, 0x06200043};
constexpr uint32_t kComboStyleRestored = 0x06200002, kComboStyleSort = 0x0100;
constexpr size_t kSelTextMax = 255;
constexpr int kDropItemsMax = 8;

uint8_t comboStyleOf(HCTL control) {
  const uint8_t* data = vbcInstanceData(control);
  return data ? vbcGet8(data, kOffComboStyle) : 0;
}

void editSelection(win::HWND window, uint32_t* start, uint32_t* end) {
  const auto sel = static_cast<uintptr_t>(win::SendMessage(window, win::CB_GETEDITSEL, 0, 0));
  *start = win::LOWORD(sel);
  *end = win::HIWORD(sel);
}

void setEditSelection(win::HWND window, uint32_t start, uint32_t end) {
  win::SendMessage(window, win::CB_SETEDITSEL, 0,
                   static_cast<win::LPARAM>(win::MAKELONG(static_cast<win::WORD>(start), static_cast<win::WORD>(end))));
}

std::string comboWindowText(win::HWND window) {
  std::string text(static_cast<size_t>(std::max(0, win::GetWindowTextLength(window))) + 1, '\0');
  text.resize(static_cast<size_t>(std::max(0, win::GetWindowText(window, text.data(), static_cast<int>(text.size())))));
  return text;
}

int32_t comboGetProperty(HCTL control, win::HWND window, win::WPARAM slot, win::LPARAM lParam) {
  if (const int32_t r = vbcListGetProperty(control, window, kVbcComboItems, kComboListSlots, slot, lParam); r >= 0)
    return r;
  if (slot == kComboSlotStyle) {
    *reinterpret_cast<uint8_t*>(lParam) = comboStyleOf(control);
    return 0;
  }
  if (slot != kComboSlotSelText && slot != kComboSlotSelLength && slot != kComboSlotSelStart) return -1;
  if (comboStyleOf(control) == 2) return kHostInvalidValue;
  uint32_t start = 0, end = 0;
  editSelection(window, &start, &end);
  if (slot == kComboSlotSelLength) *reinterpret_cast<int32_t*>(lParam) = static_cast<int32_t>(end - start);
  else if (slot == kComboSlotSelStart) *reinterpret_cast<int32_t*>(lParam) = static_cast<int32_t>(start);
  else {
    const std::string text = comboWindowText(window);
    const size_t from = std::min<size_t>(start, text.size()), to = std::min<size_t>(end, text.size());
    vbcAnswerText(lParam, text.substr(from, to > from ? to - from : 0).c_str());
  }
  return 0;
}

// The text with the selection replaced, the inserted part and the rest cut to 255 characters.
int32_t setSelText(HCTL control, win::HWND window, const char* inserted) {
  uint32_t start = 0, end = 0;
  editSelection(window, &start, &end);
  const std::string text = comboWindowText(window);
  std::string built = text.substr(0, std::min<size_t>(start, text.size()));
  built = built.substr(0, kSelTextMax);
  built += std::string(inserted).substr(0, kSelTextMax - built.size());
  const size_t caret = built.size();
  if (end < text.size()) built += text.substr(end).substr(0, kSelTextMax - built.size());
  const uint16_t r = vbcHost().s4_setControlProperty(control, kSlotComboText, reinterpret_cast<intptr_t>(built.c_str()));
  if (r == 0) setEditSelection(vbcHost().s11_getControlHwnd(control), static_cast<uint32_t>(caret), static_cast<uint32_t>(caret));
  return r;
}

int32_t comboSetProperty(HCTL control, win::HWND window, win::WPARAM slot, win::LPARAM lParam) {
  if (const int32_t r = vbcListSetProperty(control, window, kVbcComboItems, kComboListSlots, slot, lParam); r >= 0)
    return r;
  switch (slot) {
    case kComboSlotStyle:
      vbcPut8(vbcInstanceData(control), kOffComboStyle, static_cast<uint8_t>(lParam));
      [[fallthrough]];
    case kComboSlotSorted: return vbcReportToBasic(static_cast<uint16_t>(vbcRecreateNowOrLater(control, vbcRecreateComboWindow)));
    case kComboSlotSelLength:
    case kComboSlotSelStart: {
      const auto value = static_cast<int32_t>(lParam);
      if (comboStyleOf(control) == 2 || value < 0) return kHostInvalidValue;
      uint32_t start = 0, end = 0;
      editSelection(window, &start, &end);
      if (slot == kComboSlotSelStart) setEditSelection(window, static_cast<uint32_t>(value), static_cast<uint32_t>(value));
      else setEditSelection(window, start, start + static_cast<uint32_t>(value));
      return 0;
    }
    case kComboSlotSelText:
      if (comboStyleOf(control) == 2) return kHostInvalidValue;
      return setSelText(control, window, vbcSetText(lParam));
    default: return -1;
  }
}

// Set while the program's text goes into the edit part: that is no edit of the user's, and the
// Text set raises its own change.
bool& settingText() {
  static bool setting = false;
  return setting;
}

int32_t setWindowTextQuietly(HCTL control, win::HWND window, win::WPARAM wParam, win::LPARAM lParam) {
  const bool outer = settingText();
  settingText() = true;
  const int32_t r = vbcHost().s2_defControlProc(control, window, win::WM_SETTEXT, wParam, lParam);
  settingText() = outer;
  return r;
}

// Text set by the program (the window's text is the Text property).
int32_t comboSetText(HCTL control, win::HWND window, win::WPARAM wParam, win::LPARAM lParam) {
  if (wParam == 1) {
    win::PostMessage(window, win::CB_SETEDITSEL, 0, static_cast<win::LPARAM>(win::MAKELONG(0, 0xFFFF)));
    return setWindowTextQuietly(control, window, wParam, lParam);
  }
  if (comboStyleOf(control) == 2) {
    vbcReportToBasic(kMsgTextReadOnly);
    return 0;
  }
  win::SendMessage(window, win::CB_SETCURSEL, static_cast<win::WPARAM>(-1), 0);
  const int32_t r = setWindowTextQuietly(control, window, wParam, lParam);
  vbcOnFieldChange(control, 0);
  return r;
}

void selectionChanged(HCTL control, win::HWND window) {
  if (comboStyleOf(control) != 2) {
    // The box may show the item already: a text set again would report an edit of its own.
    const int selected = vbcListSelection(window, kVbcComboItems);
    const std::string item = vbcListItemText(window, kVbcComboItems, selected);
    const win::HWND edit = vbcFindComboEditChild(window);
    if (edit && comboWindowText(edit) != item)
      win::SendMessage(edit, win::WM_SETTEXT, 0, reinterpret_cast<win::LPARAM>(item.c_str()));
  }
  vbcOnFieldChange(control, 1);
  // A Click handler may have given the box a text that is no item: the box's own selection
  // processing, still to come, would overwrite it, so it is set again afterwards.
  if (comboStyleOf(control) == 2 || !vbcInstanceData(control)) return;
  const std::string text = comboWindowText(window);
  if (win::SendMessage(window, win::CB_FINDSTRINGEXACT, static_cast<win::WPARAM>(-1),
                       reinterpret_cast<win::LPARAM>(text.c_str())) >= 0)
    return;
  if (char* copy = vbcPoolStrDup(text.c_str()))
    win::PostMessage(window, kMsgPostedText, 0, reinterpret_cast<win::LPARAM>(copy));
}

// The posted text, set with wParam 1 (selected whole) and its copy freed.
int32_t postedText(HCTL control, win::HWND window, win::LPARAM lParam) {
  char* text = reinterpret_cast<char*>(lParam);
  comboSetText(control, window, 1, lParam);
  vbcPoolFree(text);
  return 0;
}

int32_t droppedDown(HCTL control, win::HWND window) {
  if (vbcFirePlainEvent(control, kComboEventDropDown) == -1) return 0;
  const int count = std::clamp(vbcListCount(window, kVbcComboItems), 1, kDropItemsMax);
  win::TEXTMETRIC tm{};
  const win::HDC dc = win::GetDC(window);
  const auto font = static_cast<win::HGDIOBJ>(win::SendMessage(window, win::WM_GETFONT, 0, 0));
  const win::HGDIOBJ old = font ? win::SelectObject(dc, font) : 0;
  win::GetTextMetrics(dc, &tm);
  if (font) win::SelectObject(dc, old);
  win::ReleaseDC(window, dc);
  win::RECT client{};
  win::GetClientRect(window, &client);
  if (uint8_t* data = vbcInstanceData(control)) vbcPut16(data, kOffHeightBeforeDrop, static_cast<uint16_t>(client.bottom));
  win::SetWindowPos(window, nullptr, 0, 0, client.right - client.left, (tm.tmHeight + tm.tmExternalLeading) * (count + 2),
                    win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
  return 0;
}

// The platform's combo box shows its list as a window of its own: the height given for the open
// list would leave the closed box covering what lies below it, so it goes back.
void closedUp(HCTL control, win::HWND window) {
  uint8_t* data = vbcInstanceData(control);
  const uint16_t height = data ? vbcGet16(data, kOffHeightBeforeDrop) : 0;
  if (height == 0) return;
  vbcPut16(data, kOffHeightBeforeDrop, 0);
  win::RECT client{};
  win::GetClientRect(window, &client);
  win::SetWindowPos(window, nullptr, 0, 0, client.right - client.left, height,
                    win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

int32_t comboReflected(HCTL control, win::HWND window, win::WPARAM wParam) {
  if (vbcIsDesignTime()) return 0;
  switch (win::GET_WM_COMMAND_CMD(wParam)) {
    case win::CBN_SELCHANGE: selectionChanged(control, window); return 0;
    case win::CBN_SETFOCUS: {
      // Setting the focus to the combo box gives it to the edit part again, which reports it once more.
      static bool gComboFocusToggle = false;
      const bool wasSet = gComboFocusToggle;
      gComboFocusToggle = !gComboFocusToggle;
      if (!wasSet) {
        win::SetFocus(window);
        vbcAttachFieldOnFocus(control);
      }
      return 0;
    }
    case win::CBN_EDITCHANGE: return settingText() ? 0 : vbcOnFieldChange(control, 0);
    case win::CBN_DROPDOWN: return droppedDown(control, window);
    case win::CBN_CLOSEUP: closedUp(control, window); return 0;
    default: return 0;
  }
}

win::WNDPROC editProcOf(HCTL combo) {
  const uint8_t* data = vbcInstanceData(combo);
  return data ? reinterpret_cast<win::WNDPROC>(vbcGetPointer(data, kOffEditProc)) : nullptr;
}

// The form's key preview, then the combo's own key event; false when a handler unloaded the form or
// the control (the key is dropped).
bool fireKeyEvents(HCTL combo, win::UINT message, win::WPARAM key) {
  struct KeyEvents {
    win::UINT message;
    uint16_t formEvent, comboEvent;
  };
  static const KeyEvents kKeyEvents[] = {{win::WM_KEYDOWN, kFormEventKeyDown, kComboEventKeyDown},
                                         {win::WM_KEYUP, kFormEventKeyUp, kComboEventKeyUp},
                                         {win::WM_CHAR, kFormEventKeyPress, kComboEventKeyPress}};
  for (const KeyEvents& e : kKeyEvents) {
    if (e.message != message) continue;
    auto fire = [&](HCTL target, uint16_t event) {
      return message == win::WM_CHAR ? vbcFireKeyPress(target, static_cast<uint16_t>(key), event)
                                     : vbcFireKeyUpDown(target, static_cast<uint16_t>(key), event);
    };
    int16_t preview = 0;
    const HCTL form = vbcFindFormOfControl(combo);
    if (form && vbcHost().s5_getControlProperty(form, kFormSlotKeyPreview, &preview) == 0 && preview &&
        fire(form, e.formEvent) == -1)
      return false;
    if (message == win::WM_KEYDOWN && key == win::VK_ESCAPE)
      win::SendMessage(vbcHost().s11_getControlHwnd(combo), win::CB_SHOWDROPDOWN, 0, 0);
    return fire(combo, e.comboEvent) != -1;
  }
  return true;
}

// Class names are compared as the window system keeps them: without letter case ("Edit", "EDIT").
bool isEditClass(win::HWND window) {
  char name[16] = "";
  win::GetClassName(window, name, sizeof name);
  return win::lstrcmpi(name, "Edit") == 0;
}

// Set while the edit part handles a key whose events have fired: the list keys it passes on to the
// combo box must not raise them a second time there.
bool& editKeyThrough() {
  static bool through = false;
  return through;
}

bool isKeyMessage(win::UINT message) {
  return message == win::WM_KEYDOWN || message == win::WM_KEYUP || message == win::WM_CHAR;
}

// The combo box's own processing of a passed-on key, without the host's key events.
win::LRESULT comboClassProc(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  win::WNDCLASS wc{};
  if (!win::GetClassInfo(nullptr, "Combobox", &wc) || !wc.lpfnWndProc) return 0;
  return win::CallWindowProc(wc.lpfnWndProc, window, message, wParam, lParam);
}

void subclassEditChild(HCTL control, win::HWND window) {
  const win::HWND edit = vbcFindComboEditChild(window);
  if (!edit || win::GetWindowLong(edit, win::GWL_WNDPROC) == reinterpret_cast<win::LONG_PTR>(&EDITWINPROC)) return;
  win::EnumChildWindows(window, ENUMCOMBOWIN, static_cast<win::LPARAM>(control));
}

}  // namespace

win::HWND vbcFindComboEditChild(win::HWND combo) {
  for (win::HWND child = win::GetWindow(combo, win::GW_CHILD); child; child = win::GetWindow(child, win::GW_HWNDNEXT))
    if (isEditClass(child)) return child;
  return nullptr;
}

uint16_t vbcRecreateComboWindow(HCTL control) {
  const win::HWND window = vbcHost().s11_getControlHwnd(control);
  char* text = vbcWindowTextCopy(window);
  if (!text) return kMsgNoMemory;
  const uint8_t* data = vbcInstanceData(control);
  const uint8_t style = std::min<uint8_t>(vbcGet8(data, kOffComboStyle), 2);
  const uint32_t windowStyle = kComboStyles[style] | (vbcGet16(data, kOffComboSorted) ? kComboStyleSort : 0);
  vbcRecreateWithStyle(control, windowStyle, kComboStyleRestored);
  const win::HWND now = vbcHost().s11_getControlHwnd(control);
  if (style != 2) {
    vbcHost().s4_setControlProperty(control, kSlotComboText, reinterpret_cast<intptr_t>(text));
  } else if (vbcIsDesignTime()) {
    char name[kVbcNameBytes] = "";
    vbcHost().s42_getControlName(control, name);
    win::SendMessage(now, win::CB_RESETCONTENT, 0, 0);
    win::SendMessage(now, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(name));
    win::SendMessage(now, win::CB_SETCURSEL, 0, 0);
  }
  vbcPoolFree(text);
  return 0;
}

ZB_EXPORT win::BOOL ENUMCOMBOWIN(win::HWND window, win::LPARAM lParam) noexcept {
  if (!isEditClass(window)) return 1;
  const auto combo = static_cast<HCTL>(lParam);
  uint8_t* data = vbcInstanceData(combo);
  if (!data) return 0;
  const win::LONG_PTR previous = win::SetWindowLong(window, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&EDITWINPROC));
  vbcPutPointer(data, kOffEditProc, reinterpret_cast<void*>(previous));
  return 0;
}

ZB_EXPORT win::LRESULT EDITWINPROC(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept {
  const HCTL combo = vbcHost().s25_getHwndControl(win::GetParent(window));
  win::WNDPROC previous = editProcOf(combo);
  if (!previous) {
    // The combo box is gone already (its form is being destroyed): the edit class takes the rest.
    win::WNDCLASS wc{};
    if (!win::GetClassInfo(nullptr, "Edit", &wc) || !wc.lpfnWndProc) return win::DefWindowProc(window, message, wParam, lParam);
    return win::CallWindowProc(wc.lpfnWndProc, window, message, wParam, lParam);
  }
  if (message == win::WM_NCDESTROY) {
    win::SetWindowLong(window, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(previous));
    vbcPutPointer(vbcInstanceData(combo), kOffEditProc, nullptr);
  } else if (isKeyMessage(message)) {
    if (!fireKeyEvents(combo, message, wParam)) return 0;
    const bool outer = editKeyThrough();
    editKeyThrough() = true;
    const win::LRESULT r = win::CallWindowProc(previous, window, message, wParam, lParam);
    editKeyThrough() = outer;
    return r;
  }
  return win::CallWindowProc(previous, window, message, wParam, lParam);
}

ZB_EXPORT int32_t COMBOCTLPROC(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam,
                               win::LPARAM lParam) noexcept {
  if (!control) return vbcHost().s2_defControlProc(control, window, message, wParam, lParam);
  int32_t result = 0;
  if (vbcFieldCommonMessage(kKindCombo, vbcRecreateComboWindow, control, window, message, wParam, lParam, &result)) {
    if (message == VBM_CREATED) subclassEditChild(control, vbcHost().s11_getControlHwnd(control));
    return result;
  }
  switch (message) {
    case win::WM_SETTEXT: return comboSetText(control, window, wParam, lParam);
    case kMsgPostedText: return postedText(control, window, lParam);
    case win::WM_KEYDOWN:
    case win::WM_KEYUP:
    case win::WM_CHAR:
      if (editKeyThrough()) return comboClassProc(window, message, wParam, lParam);
      break;
    case VBM_GETPROPERTY:
      if (const int32_t r = comboGetProperty(control, window, wParam, lParam); r >= 0) return r;
      break;
    case VBM_SETPROPERTY:
      if (const int32_t r = comboSetProperty(control, window, wParam, lParam); r >= 0) return r;
      break;
    case VBM_METHOD:
      if (const int32_t r = vbcListMethod(control, window, kVbcComboItems, wParam, lParam); r >= 0) return r;
      break;
    case VBM_REFLECT + win::WM_COMMAND: return comboReflected(control, window, wParam);
    default: break;
  }
  return vbcHost().s2_defControlProc(control, window, message, wParam, lParam);
}
