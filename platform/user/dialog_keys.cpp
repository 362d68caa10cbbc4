// The dialog manager's keyboard interface. Every message for the dialog or its controls passes
// here; keys that move the focus or press a button are handled, the rest is translated and
// dispatched. A control keeps a key it asks for through WM_GETDLGCODE.
#include "platform/user/dialog_internal.h"
#include "platform/user/input.h"

namespace win {
namespace {

bool Takes(HWND control) {
  return IsWindowVisible(control) && IsWindowEnabled(control);
}

bool IsTabStop(HWND control) {
  return (GetWindowLong(control, GWL_STYLE) & WS_TABSTOP) && Takes(control);
}

bool IsGroupStart(HWND control) { return (GetWindowLong(control, GWL_STYLE) & WS_GROUP) != 0; }

// The dialog's direct child that holds the window (the window itself, or a combo box's edit).
HWND ControlOf(HWND dialog, HWND window) {
  while (window && GetParent(window) != dialog) window = GetParent(window);
  return window;
}

std::vector<HWND> Controls(HWND dialog) {
  std::vector<HWND> list;
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) list.push_back(c);
  return list;
}

LRESULT CodeOf(HWND window, MSG* msg) {
  return window ? SendMessage(window, WM_GETDLGCODE, 0, reinterpret_cast<LPARAM>(msg)) : 0;
}

bool IsPushButton(LRESULT code) { return code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON); }

void Command(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (control && !IsWindowEnabled(control)) return;
  SendMessage(dialog, WM_COMMAND, MAKE_WM_COMMAND_WPARAM(static_cast<UINT>(id), BN_CLICKED),
              reinterpret_cast<LPARAM>(control));
}

void PressEnter(HWND dialog, HWND focus) {
  if (focus && IsPushButton(CodeOf(focus, nullptr))) {
    Command(dialog, GetDlgCtrlID(focus));
    return;
  }
  LRESULT def = SendMessage(dialog, DM_GETDEFID, 0, 0);
  Command(dialog, HIWORD(static_cast<uintptr_t>(def)) == DC_HASDEFID ? LOWORD(static_cast<uintptr_t>(def)) : IDOK);
}

// Arrows move within the group; a radio button that gets the focus this way is clicked.
void MoveInGroup(HWND dialog, HWND control, bool previous) {
  HWND next = GetNextDlgGroupItem(dialog, control, previous);
  if (!next || next == control) return;
  DlgSetFocus(dialog, next);
  if (CodeOf(next, nullptr) & DLGC_RADIOBUTTON) ClickButton(next);
}

// The control whose text has the mnemonic; a static text passes to the control after it.
bool PressMnemonic(HWND dialog, char letter) {
  std::vector<HWND> controls = Controls(dialog);
  for (size_t i = 0; i < controls.size(); ++i) {
    HWND c = controls[i];
    if (!Takes(c) || MnemonicOf(WindowTextOf(c)) != AnsiLowerChar(letter)) continue;
    LRESULT code = CodeOf(c, nullptr);
    if (code & DLGC_STATIC) {
      for (size_t j = i + 1; j < controls.size(); ++j)
        if (IsTabStop(controls[j])) return DlgSetFocus(dialog, controls[j]), true;
      return false;
    }
    if (code & DLGC_BUTTON) {
      DlgSetFocus(dialog, c);
      ClickButton(c);
      return true;
    }
    DlgSetFocus(dialog, c);
    return true;
  }
  return false;
}

bool HandleKey(HWND dialog, MSG* msg) {
  HWND focus = GetFocus();
  LRESULT code = CodeOf(msg->hwnd, msg);
  if (code & DLGC_WANTALLKEYS) return false;
  const UINT vk = static_cast<UINT>(msg->wParam);
  switch (vk) {
    case VK_TAB:
      if (code & DLGC_WANTTAB) return false;
      if (HWND next = GetNextDlgTabItem(dialog, ControlOf(dialog, focus), GetKeyState(VK_SHIFT) < 0))
        DlgSetFocus(dialog, next);
      return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      if (code & DLGC_WANTARROWS) return false;
      MoveInGroup(dialog, ControlOf(dialog, focus), vk == VK_LEFT || vk == VK_UP);
      return true;
    case VK_RETURN:
      PressEnter(dialog, ControlOf(dialog, focus));
      return true;
    case VK_ESCAPE:
    case VK_CANCEL:
      Command(dialog, IDCANCEL);
      return true;
    default:
      return false;
  }
}

bool HandleChar(HWND dialog, MSG* msg) {
  char c = static_cast<char>(msg->wParam);
  if (msg->message == WM_CHAR) {
    LRESULT code = CodeOf(msg->hwnd, msg);
    if (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS)) return false;
    if (c == '\r' || c == '\t' || c == 0x1B) return true;  // the key did its work already
  }
  if (PressMnemonic(dialog, c)) return true;
  if (msg->message == WM_SYSCHAR) MessageBeep(0);
  return msg->message == WM_SYSCHAR;
}

}  // namespace

void DlgSetFocus(HWND dialog, HWND control) {
  (void)dialog;
  if (CodeOf(control, nullptr) & DLGC_HASSETSEL) SendMessage(control, EM_SETSEL, 0, MAKELPARAM_POINT(0, -1));
  SetFocus(control);
}

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
  if (!msg || !IsWindow(dialog)) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  bool handled = false;
  switch (msg->message) {
    case WM_KEYDOWN: handled = HandleKey(dialog, msg); break;
    case WM_CHAR:
    case WM_SYSCHAR: handled = HandleChar(dialog, msg); break;
    default: break;
  }
  if (!handled) {
    TranslateMessage(msg);
    DispatchMessage(msg);
  }
  return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> controls = Controls(dialog);
  const size_t n = controls.size();
  if (n == 0) return nullptr;
  size_t at = n;
  for (size_t i = 0; i < n; ++i)
    if (controls[i] == control) at = i;
  for (size_t step = 1; step <= n; ++step) {
    size_t i = at == n ? (previous ? n - step : step - 1) : (previous ? (at + n - step) % n : (at + step) % n);
    if (IsTabStop(controls[i])) return controls[i];
  }
  return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> controls = Controls(dialog);
  size_t at = 0;
  while (at < controls.size() && controls[at] != control) ++at;
  if (at == controls.size()) return nullptr;
  // The group runs from a WS_GROUP control up to the next one.
  size_t first = at, last = at;
  while (first > 0 && !IsGroupStart(controls[first])) --first;
  while (last + 1 < controls.size() && !IsGroupStart(controls[last + 1])) ++last;
  const size_t size = last - first + 1;
  for (size_t step = 1; step < size; ++step) {
    size_t i = first + (previous ? (at - first + size - step) % size : (at - first + step) % size);
    if (Takes(controls[i])) return controls[i];
  }
  return control;
}

}  // namespace win
