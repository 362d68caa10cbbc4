// The default window procedure: the window's own text, closing, activation and focus, painting
// the background and validating, cursors, hit testing and colours of controls.
#include "platform/user/internal.h"

namespace win {
namespace {

// Answers the messages that a window's own procedure leaves alone, working on the window's record
// and on the class it was created from. DefWindowProc looks the record up once and returns 0 if
// there is none, so the helpers can use it without a check of their own. Some cases send further
// messages instead of acting directly, which gives the window's own procedure or its parent the
// first say. HitTest sorts a screen point into outside, client area, caption or border, testing
// the client area before the frame.
LRESULT HitTest(HWND window, LPARAM lParam) {
  WindowRec* w = Rec(window);
  POINT p = MakePoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  RECT r;
  GetWindowRect(window, &r);
  // Right and bottom are exclusive: a window from 10 to 110 contains x = 109 but not 110.
  if (p.x < r.left || p.y < r.top || p.x >= r.right || p.y >= r.bottom) return HTNOWHERE;
  POINT client = p;
  ScreenToClient(window, &client);
  RECT c;
  GetClientRect(window, &c);
  if (client.x >= 0 && client.y >= 0 && client.x < c.right && client.y < c.bottom) return HTCLIENT;
  RECT inner = ClientInWindow(w);
  int y = p.y - r.top;
  // WS_CAPTION is made of two bits, so both must be set; a plain border has only one. With
  // inner.top at 20, y = 5 is caption and y = 50 beside the client area is border.
  return y < inner.top && (w->style & WS_CAPTION) == WS_CAPTION ? HTCAPTION : HTBORDER;
}

// A null pointer clears the text.
LRESULT SetTextOf(HWND window, LPARAM lParam) {
  WindowRec* w = Rec(window);
  const char* text = reinterpret_cast<const char*>(lParam);
  w->text = text ? text : "";
  if (IsTopLevel(w)) InvalidateRect(window, nullptr, FALSE);  // the caption
  return TRUE;
}

}  // namespace

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRec* w = Rec(window);
  if (!w) return 0;
  switch (message) {
    case WM_NCCREATE: return TRUE;
    case WM_SETTEXT: return SetTextOf(window, lParam);
    case WM_GETTEXT: return CopyWindowText(w->text, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command internally, so 0xF063 still counts as
      // SC_CLOSE (0xF060). Sending WM_CLOSE lets the window's own procedure refuse to close.
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(window, WM_CLOSE, 0, 0);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(window)) SetFocus(window);
      return 0;
    case WM_MOUSEACTIVATE: {
      HWND parent = GetParent(window);
      // The question climbs from child to parent, and a nonzero answer from above wins.
      LRESULT r = parent && (w->style & WS_CHILD) ? SendMessage(parent, WM_MOUSEACTIVATE, wParam, lParam) : 0;
      return r ? r : MA_ACTIVATE;
    }
    case WM_SETCURSOR: {
      HWND parent = GetParent(window);
      // A parent that returns TRUE has set the cursor, and the child's class cursor must not
      // replace it.
      if (parent && (w->style & WS_CHILD) && SendMessage(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
      if (LOWORD(static_cast<uintptr_t>(lParam)) == HTCLIENT && w->cls->wc.hCursor) {
        SetCursor(w->cls->wc.hCursor);
        return TRUE;
      }
      return FALSE;
    }
    case WM_NCHITTEST: return HitTest(window, lParam);
    case WM_ERASEBKGND: {
      HBRUSH brush = w->cls->wc.hbrBackground;
      if (!brush) return 0;
      RECT r;
      GetClientRect(window, &r);
      // A class brush of a system colour is given as the colour's index + 1.
      FillRect(reinterpret_cast<HDC>(wParam), &r, brush <= COLOR_BTNHIGHLIGHT + 1 ? SysColorBrush(brush - 1) : brush);
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // The pair paints nothing but validates the window; without it WM_PAINT would keep coming.
      BeginPaint(window, &ps);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_CTLCOLOR: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      return SysColorBrush(COLOR_WINDOW);
    }
    case WM_SETREDRAW:
      // As Windows does it: the visible bit, without hiding or showing.
      if (wParam) {
        w->style |= WS_VISIBLE;
      } else {
        w->style &= ~WS_VISIBLE;
      }
      return 0;
    case WM_VKEYTOITEM:
    // -1 tells the list box to handle the key itself.
    case WM_CHARTOITEM: return -1;
    case WM_GETFONT: return w->font;
    // ControlFont reads this field when a control prepares its context. The redraw flag in lParam
    // is not used.
    case WM_SETFONT: w->font = static_cast<HFONT>(wParam); return 0;
    default: return 0;
  }
}

}  // namespace win
