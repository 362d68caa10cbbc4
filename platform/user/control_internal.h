// Shared by the standard controls of this folder.
#pragma once

#include "platform/user/internal.h"

namespace win {

// The control's window style.
inline DWORD StyleOf(HWND control) { return static_cast<DWORD>(GetWindowLong(control, GWL_STYLE)); }

// The control's state record, made on first use.
template <typename T>
T& ControlStateOf(HWND window) {
  WindowRec* w = Rec(window);
  auto* st = dynamic_cast<T*>(w->control.get());
  if (!st) {
    w->control = std::make_unique<T>();
    st = static_cast<T*>(w->control.get());
  }
  return *st;
}

// Selects the control's font and asks the parent for colours and a brush (WM_CTLCOLOR); the brush.
HBRUSH PrepareControlDC(HWND control, HDC dc, UINT kind);
// A combo box's list tells the combo box of its changes, and that a click chose an item.
void AttachListToCombo(HWND list, HWND combo);
constexpr UINT kListChosen = 0x7FFF;

// The caret's rectangle when the window owns a visible caret.
bool CaretRect(HWND window, RECT* rect);

}  // namespace win
