// The STATIC control: text (left, centred, right, or one unbroken line), filled rectangles and
// frames, and icons. It takes no input: the mouse passes through it, and its mnemonic moves the
// focus to the control after it in the dialog.
#include "platform/user/control_internal.h"

namespace win {
namespace {

// Draws a shape, an icon or text, chosen by the low four bits of the window style, and repaints
// when the text, icon or enabled state changes. StaticProc passes WM_PAINT to Paint, which tries
// the shape table first, then the icon, then text. The icon handle is kept in StaticState; text
// and style are read from the window at each paint.
struct StaticShape {
  DWORD style;
  int color;
  bool filled;
};

constexpr StaticShape kShapes[] = {
    {SS_BLACKRECT, COLOR_WINDOWFRAME, true},  {SS_GRAYRECT, COLOR_BTNSHADOW, true},
    {SS_WHITERECT, COLOR_WINDOW, true},       {SS_BLACKFRAME, COLOR_WINDOWFRAME, false},
    {SS_GRAYFRAME, COLOR_BTNSHADOW, false},   {SS_WHITEFRAME, COLOR_WINDOW, false},
};

UINT TextFormat(DWORD style) {
  UINT noPrefix = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
  // The low four bits hold one number, not separate flags, so they are compared whole; SS_NOPREFIX
  // lies outside them and combines with any kind.
  switch (style & 0x0F) {
    case SS_CENTER: return DT_CENTER | DT_WORDBREAK | noPrefix;
    case SS_RIGHT: return DT_RIGHT | DT_WORDBREAK | noPrefix;
    case SS_SIMPLE:
    case SS_LEFTNOWORDWRAP: return DT_LEFT | DT_SINGLELINE | noPrefix;
    default: return DT_LEFT | DT_WORDBREAK | noPrefix;
  }
}

void Paint(HWND control) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(control, &ps);
  RECT client;
  GetClientRect(control, &client);
  const DWORD style = static_cast<DWORD>(GetWindowLong(control, GWL_STYLE));
  const DWORD kind = style & 0x0F;
  for (const StaticShape& shape : kShapes) {
    if (shape.style != kind) continue;
    if (shape.filled) FillRect(dc, &client, SysColorBrush(shape.color));
    else FrameRect(dc, &client, SysColorBrush(shape.color));
    // This early return skips the EndPaint at the bottom, so it must close the BeginPaint itself.
    EndPaint(control, &ps);
    return;
  }
  HBRUSH brush = PrepareControlDC(control, dc, CTLCOLOR_STATIC);
  if (kind == SS_ICON) {
    // The request comes back through StaticProc, which answers from StaticState, or 0 while no
    // icon is set.
    DrawIcon(dc, 0, 0, static_cast<HICON>(SendMessage(control, STM_GETICON, 0, 0)));
  } else {
    if (kind != SS_SIMPLE) FillRect(dc, &client, brush);
    std::string text = WindowTextOf(control);
    SetBkMode(dc, TRANSPARENT);
    // Set after PrepareControlDC, so that grey replaces whatever text colour the context had.
    if (!IsWindowEnabled(control)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(dc, text.c_str(), -1, &client, TextFormat(style));
  }
  EndPaint(control, &ps);
}

struct StaticState : ControlState {
  HICON icon = 0;
};

}  // namespace

LRESULT StaticProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  StaticState& st = ControlStateOf<StaticState>(control);
  switch (message) {
    case WM_CREATE:
      // Shown until STM_SETICON gives another.
      if ((GetWindowLong(control, GWL_STYLE) & 0x0F) == SS_ICON) st.icon = LoadIcon(nullptr, IDI_ASTERISK);
      return 0;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_NCHITTEST: return HTTRANSPARENT;
    case STM_GETICON: return st.icon;
    case STM_SETICON: {
      HICON old = st.icon;
      st.icon = static_cast<HICON>(wParam);
      InvalidateRect(control, nullptr, TRUE);
      return old;
    }
    case WM_SETTEXT:
    case WM_ENABLE: {
      // The default handling runs first, so the repaint finds the new text or state.
      LRESULT r = DefWindowProc(control, message, wParam, lParam);
      InvalidateRect(control, nullptr, TRUE);
      return r;
    }
    case WM_PAINT: Paint(control); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProc(control, message, wParam, lParam);
  }
}

}  // namespace win
