// Scroll bars: a window's own bars (WS_HSCROLL, WS_VSCROLL) in its frame, and the SCROLLBAR
// control. Both keep a range and a position; the control turns clicks and keys into WM_HSCROLL or
// WM_VSCROLL to its parent (code in the low word of wParam, thumb position in the high word, the
// control in lParam), ending each action with SB_ENDSCROLL.
#include <algorithm>

#include "platform/user/internal.h"

namespace win {
namespace {

// Works out where the boxes of a bar lie, paints them, and turns points and keys into scroll
// codes. PartsOf is the one geometry behind painting, hit testing and dragging, so a change there
// moves all three. Input does not change the stored position: the parent or window is told, and
// the thumb moves once SetScrollPos or SetScrollRange is called. ScrollBarProc creates the
// control's state on its first message; Mouse, CodeAt and PosAt rely on that.
struct ScrollBarState : ControlState {
  ScrollInfo info;
  bool dragging = false;  // the thumb follows the mouse
  int grip = 0;           // where in the thumb it was taken
  int dragPos = 0;
};

// Null for an unknown window or bar code, or a control whose state is not a scroll bar's; setters
// then do nothing and getters answer 0.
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
    // The window's own bars lie outside the client area that InvalidateRect covers, so the frame
    // is marked too.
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
  // Capped at half the length so both arrows fit: 16 wide and 20 long gives arrows of 10 and no
  // track.
  int arrow = std::min(vertical ? Width(r) : Height(r), length / 2);
  // The thumb is as long as an arrow box, so its start travels the length less three boxes. A bar
  // 16 wide and 100 long has a track of 52: position 5 of 0 to 10 starts the thumb at 16 + 26 =
  // 42, position 10 at 68, where it touches the last arrow at 84.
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

// The arrow of an arrow box: a solid triangle pointing away from the track (up or left for the
// first box), grey when the bar cannot scroll.
void Arrow(HDC dc, const RECT& r, bool vertical, int from, int to, bool first, bool enabled) {
  const int size = std::min(to - from, vertical ? Width(r) : Height(r));
  const int rows = std::max(size / 4, 1);  // the triangle's height; its base is 2 * rows - 1 wide
  const int middle = vertical ? r.top + (from + to) / 2 : r.left + (from + to) / 2;
  const int across = vertical ? (r.left + r.right) / 2 : (r.top + r.bottom) / 2;
  const HBRUSH brush = SysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  for (int k = 0; k < rows; ++k) {
    // k = 0 is the tip, and k widens the line by one pixel on both sides. With 4 rows and middle
    // 8, the first arrow runs from 6 to 9 and the other from 9 back to 6.
    const int along = first ? middle - rows / 2 + k : middle + (rows - 1) / 2 - k;
    RECT line = vertical ? MakeRect(across - k, along, across + k + 1, along + 1)
                         : MakeRect(along, across - k, along + 1, across + k + 1);
    FillRect(dc, &line, brush);
  }
}

UINT CodeAt(HWND control, POINT p) {
  RECT r;
  GetClientRect(control, &r);
  return ScrollBarCodeAt(r, IsVertical(control), *InfoOf(control, SB_CTL), p);
}

// The position whose thumb starts at a point of the track.
int PosAt(HWND control, int at) {
  RECT r;
  GetClientRect(control, &r);
  const ScrollInfo& info = *InfoOf(control, SB_CTL);
  Parts parts = PartsOf(r, IsVertical(control), info);
  // At least 1, because it divides below and a short bar has no track.
  int track = std::max(parts.length - 3 * parts.arrow, 1);
  // The inverse of PartsOf with the fraction dropped: in a track of 52 after an arrow of 16, start
  // 42 gives 26 * 10 / 52 = 5. A mouse beyond the track is brought back by the clamp.
  int pos = info.minPos + (at - parts.arrow) * (info.maxPos - info.minPos) / track;
  return std::clamp(pos, std::min(info.minPos, info.maxPos), std::max(info.minPos, info.maxPos));
}

LRESULT Mouse(HWND control, UINT message, LPARAM lParam) {
  auto& st = *dynamic_cast<ScrollBarState*>(Rec(control)->control.get());
  POINT p = MakePoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  int at = IsVertical(control) ? p.y : p.x;
  switch (message) {
    case WM_LBUTTONDOWN: {
      if (GetWindowLong(control, GWL_STYLE) & WS_TABSTOP) SetFocus(control);
      UINT code = CodeAt(control, p);
      // Arrow and page clicks are complete on the press; the later release finds dragging false
      // and sends nothing.
      if (code != SB_THUMBPOSITION) {
        Notify(control, code);
        Notify(control, SB_ENDSCROLL);
        return 0;
      }
      RECT r;
      GetClientRect(control, &r);
      st.dragging = true;
      // The grip keeps the thumb from jumping to the mouse: taken at 50 with its start at 42, grip
      // is 8, and a move to 60 asks for the position at 52.
      st.grip = at - PartsOf(r, IsVertical(control), st.info).thumbStart;
      // A release without a move then reports the present position, not one from an earlier drag.
      st.dragPos = st.info.pos;
      // Without capture, a release outside the bar would not arrive and dragging would stay set.
      SetCapture(control);
      return 0;
    }
    case WM_MOUSEMOVE:
      if (!st.dragging) return 0;
      st.dragPos = PosAt(control, at - st.grip);
      Notify(control, SB_THUMBTRACK, st.dragPos);
      return 0;
    case WM_LBUTTONUP:
      if (!st.dragging) return 0;
      st.dragging = false;
      ReleaseCapture();
      Notify(control, SB_THUMBPOSITION, st.dragPos);
      Notify(control, SB_ENDSCROLL);
      return 0;
    default: return 0;
  }
}

// Both pairs of arrow keys work whichever way the bar runs. SB_ENDSCROLL means the key does not
// scroll, and ScrollBarProc then sends nothing.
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

// The arrows are tested first, so they win in a bar too short for a thumb. With length 100, arrow
// 16 and thumb start 42, offset 41 is page up, 42 to 57 the thumb, 58 page down and 84 line down.
UINT ScrollBarCodeAt(const RECT& bar, bool vertical, const ScrollInfo& info, POINT p) {
  Parts parts = PartsOf(bar, vertical, info);
  int at = vertical ? p.y - bar.top : p.x - bar.left;
  if (at < parts.arrow) return SB_LINEUP;
  if (at >= parts.length - parts.arrow) return SB_LINEDOWN;
  if (at < parts.thumbStart) return SB_PAGEUP;
  if (at >= parts.thumbStart + parts.arrow) return SB_PAGEDOWN;
  return SB_THUMBPOSITION;
}

void ClickWindowScrollBar(HWND window, bool vertical, POINT windowPoint) {
  WindowRec* w = Rec(window);
  RECT c = ClientInWindow(w);
  const int size = GetSystemMetrics(SM_CXVSCROLL);
  RECT bar = vertical ? MakeRect(c.right, c.top, c.right + size, c.bottom) : MakeRect(c.left, c.bottom, c.right, c.bottom + size);
  const ScrollInfo& info = vertical ? w->vScroll : w->hScroll;
  UINT code = ScrollBarCodeAt(bar, vertical, info, windowPoint);
  UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
  // There is no dragging here, so a thumb click reports the position as it stands. The handler may
  // destroy the window, hence the check before SB_ENDSCROLL.
  SendMessage(window, message, MAKE_WM_SCROLL_WPARAM(code, code == SB_THUMBPOSITION ? info.pos : 0), 0);
  if (IsWindow(window)) SendMessage(window, message, MAKE_WM_SCROLL_WPARAM(SB_ENDSCROLL, 0), 0);
}

void PaintScrollBar(HDC dc, const RECT& r, bool vertical, const ScrollInfo& info, bool enabled) {
  FillRect(dc, &r, SysColorBrush(COLOR_SCROLLBAR));
  FrameRect(dc, &r, SysColorBrush(COLOR_WINDOWFRAME));
  Parts parts = PartsOf(r, vertical, info);
  const bool scrolls = enabled && info.maxPos > info.minPos;
  Box(dc, r, vertical, 0, parts.arrow);
  Arrow(dc, r, vertical, 0, parts.arrow, true, scrolls);
  Box(dc, r, vertical, parts.length - parts.arrow, parts.length);
  Arrow(dc, r, vertical, parts.length - parts.arrow, parts.length, false, scrolls);
  if (scrolls) Box(dc, r, vertical, parts.thumbStart, parts.thumbStart + parts.arrow);
}

int SetScrollPos(HWND window, int bar, int pos, BOOL redraw) {
  ScrollInfo* info = InfoOf(window, bar);
  if (!info) return 0;
  int old = info->pos;
  // A range may be reversed, and clamp needs the lower bound first. In 0 to 10, a request for 15
  // stores 10.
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
  // A narrower range pulls the position in, 8 becoming 5 in 0 to 5. This precedes ShowScrollBar,
  // whose WM_SIZE handler may read the new values.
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
  // Without this, a WM_SIZE handler that sets the same range again would cause another WM_SIZE,
  // and so on without end.
  if (style == w->style) return;
  w->style = style;
  RECT client;
  GetClientRect(window, &client);
  SendMessage(window, WM_SIZE, SIZE_RESTORED,
              static_cast<LPARAM>(MAKELONG(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom))));
  // Redraw looks the window up afresh, as the WM_SIZE handler may have destroyed it.
  Redraw(window, bar);
}

LRESULT ScrollBarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRec* w = Rec(window);
  if (!w->control) w->control = std::make_unique<ScrollBarState>();
  ScrollInfo& info = *InfoOf(window, SB_CTL);
  switch (message) {
    // The cast keeps the sign: a low word of 0xFFFF is -1, not 65535.
    case SBM_SETPOS: return SetScrollPos(window, SB_CTL, static_cast<int>(static_cast<int16_t>(wParam)), lParam != 0);
    case SBM_GETPOS: return info.pos;
    case SBM_SETRANGE:
      SetScrollRange(window, SB_CTL, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), wParam != 0);
      return 0;
    case SBM_GETRANGE:
      return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(info.minPos), static_cast<WORD>(info.maxPos)));
    // Without this a dialog would use the arrow keys to move the focus.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: return Mouse(window, message, lParam);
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
    // PaintScrollBar fills the whole client area, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

}  // namespace win
