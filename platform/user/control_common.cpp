// What the standard controls share: notifying the parent, their font, and preparing a context
// with the colours and brush the parent gives through WM_CTLCOLOR.
#include "platform/user/control_internal.h"

namespace win {

void NotifyParent(HWND control, UINT code) {
  HWND parent = GetParent(control);
  if (!parent || !IsWindow(control)) return;
  SendMessage(parent, WM_COMMAND, MAKE_WM_COMMAND_WPARAM(static_cast<UINT>(GetDlgCtrlID(control)), code),
              reinterpret_cast<LPARAM>(control));
}

HFONT ControlFont(HWND window) {
  WindowRec* w = Rec(window);
  return w ? w->font : 0;
}

HBRUSH PrepareControlDC(HWND control, HDC dc, UINT kind) {
  if (HFONT font = ControlFont(control)) SelectObject(dc, font);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  HWND parent = GetParent(control);
  LRESULT brush = parent ? SendMessage(parent, WM_CTLCOLOR, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)) : 0;
  (void)kind;
  return brush ? static_cast<HBRUSH>(brush) : SysColorBrush(COLOR_WINDOW);
}

}  // namespace win
