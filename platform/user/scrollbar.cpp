// Scroll bars: a window's own bars (WS_HSCROLL, WS_VSCROLL) in its frame, and the SCROLLBAR
// control. Both keep a range and a position; the control turns clicks and keys into WM_HSCROLL or
// WM_VSCROLL to its parent (code in the low word of wParam, thumb position in the high word, the
// control in lParam), ending each action with SB_ENDSCROLL.
#include <algorithm>

#include "platform/user/internal.h"

namespace win {
namespace {

struct ScrollBarState : ControlState {
  ScrollInfo info;
};

ScrollInfo* InfoOf(HWND window, int bar) {
  WindowRec* w = Rec(window);
  if (!w) return nullptr;
  if (bar == SB_HORZ) return &w->hScroll;
  if (bar == SB_VERT) return &w->vScroll;
  if (bar != SB_CTL) return nullptr;
  auto* st = dynamic_cast<ScrollBarState*>(w->control.get());
  return st ? &st->info : nullptr;
}

bool IsVertical(HWND control) { return (GetWindowLong(control, GWL_STYLE) & SBS_VERT) != 0; }

void Redraw(HWND window, int bar) {
  if (bar == SB_CTL) {
    InvalidateRect(window, nullptr, TRUE);
  } else if (WindowRec* w = Rec(window)) {
    w->frameDirty = true;
    InvalidateRect(window, nullptr, FALSE);
  }
}

void Notify(HWND control, UINT code, int pos = 0) {
  HWND parent = GetParent(control);
  if (!parent) return;
  SendMessage(parent, IsVertical(control) ? WM_VSCROLL : WM_HSCROLL, MAKE_WM_SCROLL_WPARAM(code, pos),
              reinterpret_cast<LPARAM>(control));
}

// Arrow boxes are square at each end; the thumb is a square box in the track between them.
struct Parts {
  int length, arrow, thumbStart;
};

Parts PartsOf(const RECT& r, bool vertical, const ScrollInfo& info) {
  int length = vertical ? Height(r) : Width(r);
  int arrow = std::min(vertical ? Width(r) : Height(r), length / 2);
  int track = std::max(length - 3 * arrow, 0);
  int range = info.maxPos - info.minPos;
  int thumb = arrow + (range > 0 ? (info.pos - info.minPos) * track / range : 0);
  return Parts{length, arrow, thumb};
}

void Box(HDC dc, const RECT& r, bool vertical, int from, int to) {
  RECT box = vertical ? MakeRect(r.left, r.top + from, r.right, r.top + to)
                      : MakeRect(r.left + from, r.top, r.left + to, r.bottom);
  FillRect(dc, &box, SysColorBrush(COLOR_BTNFACE));
  FrameRect(dc, &box, SysColorBrush(COLOR_WINDOWFRAME));
}

UINT CodeAt(HWND control, POINT p) {
  RECT r;
  GetClientRect(control, &r);
  bool vertical = IsVertical(control);
  Parts parts = PartsOf(r, vertical, *InfoOf(control, SB_CTL));
  int at = vertical ? p.y : p.x;
  if (at < parts.arrow) return SB_LINEUP;
  if (at >= parts.length - parts.arrow) return SB_LINEDOWN;
  if (at < parts.thumbStart) return SB_PAGEUP;
  if (at >= parts.thumbStart + parts.arrow) return SB_PAGEDOWN;
  return SB_THUMBPOSITION;
}

UINT KeyCode(UINT vk) {
  switch (vk) {
    case VK_UP:
    case 0x25: return SB_LINEUP;  // left
    case VK_DOWN:
    case 0x27: return SB_LINEDOWN;  // right
    case 0x21: return SB_PAGEUP;
    case 0x22: return SB_PAGEDOWN;
    case 0x24: return SB_TOP;
    case 0x23: return SB_BOTTOM;
    default: return SB_ENDSCROLL;
  }
}

}  // namespace

void PaintScrollBar(HDC dc, const RECT& r, bool vertical, const ScrollInfo& info, bool enabled) {
  FillRect(dc, &r, SysColorBrush(COLOR_SCROLLBAR));
  FrameRect(dc, &r, SysColorBrush(COLOR_WINDOWFRAME));
  Parts parts = PartsOf(r, vertical, info);
  Box(dc, r, vertical, 0, parts.arrow);
  Box(dc, r, vertical, parts.length - parts.arrow, parts.length);
  if (enabled && info.maxPos > info.minPos) Box(dc, r, vertical, parts.thumbStart, parts.thumbStart + parts.arrow);
}

int SetScrollPos(HWND window, int bar, int pos, BOOL redraw) {
  ScrollInfo* info = InfoOf(window, bar);
  if (!info) return 0;
  int old = info->pos;
  info->pos = std::clamp(pos, std::min(info->minPos, info->maxPos), std::max(info->minPos, info->maxPos));
  if (redraw) Redraw(window, bar);
  return old;
}

int GetScrollPos(HWND window, int bar) {
  ScrollInfo* info = InfoOf(window, bar);
  return info ? info->pos : 0;
}

void SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw) {
  ScrollInfo* info = InfoOf(window, bar);
  if (!info) return;
  info->minPos = minPos;
  info->maxPos = maxPos;
  info->pos = std::clamp(info->pos, std::min(minPos, maxPos), std::max(minPos, maxPos));
  // A window's own bar shows while its range is not empty.
  if (bar != SB_CTL) ShowScrollBar(window, bar, minPos != maxPos);
  if (redraw) Redraw(window, bar);
}

void GetScrollRange(HWND window, int bar, int* minPos, int* maxPos) {
  ScrollInfo* info = InfoOf(window, bar);
  if (minPos) *minPos = info ? info->minPos : 0;
  if (maxPos) *maxPos = info ? info->maxPos : 0;
}

void ShowScrollBar(HWND window, int bar, BOOL show) {
  WindowRec* w = Rec(window);
  if (!w) return;
  if (bar == SB_CTL) {
    ShowWindow(window, show ? SW_SHOWNA : SW_HIDE);
    return;
  }
  DWORD bits = (bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL | WS_VSCROLL);
  DWORD style = show ? (w->style | bits) : (w->style & ~bits);
  if (style == w->style) return;
  w->style = style;
  RECT client;
  GetClientRect(window, &client);
  SendMessage(window, WM_SIZE, SIZE_RESTORED,
              static_cast<LPARAM>(MAKELONG(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom))));
  Redraw(window, bar);
}

LRESULT ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRec* w = Rec(window);
  if (!w->control) w->control = std::make_unique<ScrollBarState>();
  ScrollInfo& info = *InfoOf(window, SB_CTL);
  switch (message) {
    case SBM_SETPOS: return SetScrollPos(window, SB_CTL, static_cast<int>(static_cast<int16_t>(wParam)), lParam != 0);
    case SBM_GETPOS: return info.pos;
    case SBM_SETRANGE:
      SetScrollRange(window, SB_CTL, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), wParam != 0);
      return 0;
    case SBM_GETRANGE:
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(info.minPos), static_cast<WORD>(info.maxPos)));
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN: {
      if (GetWindowLong(window, GWL_STYLE) & WS_TABSTOP) SetFocus(window);
      UINT code = CodeAt(window, MakePoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      if (code == SB_THUMBPOSITION) {
        Notify(window, SB_THUMBTRACK, info.pos);
        Notify(window, SB_THUMBPOSITION, info.pos);
      } else {
        Notify(window, code);
      }
      Notify(window, SB_ENDSCROLL);
      return 0;
    }
    case WM_KEYDOWN: {
      UINT code = KeyCode(static_cast<UINT>(wParam));
      if (code != SB_ENDSCROLL) {
        Notify(window, code);
        Notify(window, SB_ENDSCROLL);
      }
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT r;
      GetClientRect(window, &r);
      PaintScrollBar(dc, r, IsVertical(window), info, IsWindowEnabled(window));
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace win
