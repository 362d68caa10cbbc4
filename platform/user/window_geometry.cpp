// Window geometry: the non-client frame, client areas, coordinate mapping, moving and sizing, and
// hit testing. The frame is a border (WS_BORDER), or a dialog or sizing frame, a caption bar
// (WS_CAPTION) and a menu bar (a top-level window with a menu).
#include <algorithm>

#include "platform/user/display.h"
#include "platform/user/internal.h"

namespace win {
namespace {

// Sizes in pixels. GetSystemMetrics reports the same constants the layout uses, so a program's own
// arithmetic agrees with ClientInWindow.
constexpr int kCaption = 20;
constexpr int kBorder = 1;
constexpr int kDialogFrame = 4;
constexpr int kMenuBar = 18;
constexpr int kScrollBar = 16;
constexpr int kDefaultScreenWidth = 640;
constexpr int kDefaultScreenHeight = 480;

int FrameOf(DWORD style, DWORD exStyle) {
  if ((style & WS_THICKFRAME) || (exStyle & WS_EX_DLGMODALFRAME) || (style & DS_MODALFRAME))
    return kDialogFrame;
  // WS_CAPTION is WS_BORDER and WS_DLGFRAME together. The dialog frame bit alone gives the thick
  // frame; a captioned window has both bits and goes on to the one-pixel border below.
  if ((style & WS_CAPTION) == WS_DLGFRAME) return kDialogFrame;
  if (style & WS_BORDER) return kBorder;
  return 0;
}

// Both bits must be set: a border or a dialog frame alone makes no caption bar.
int CaptionOf(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION ? kCaption : 0; }

// Sends the size first, then the position. The client rectangle starts at 0, so its right and
// bottom are the width and height.
void NotifyMoved(WindowRec* w, bool moved, bool sized) {
  if (sized) {
    RECT client;
    GetClientRect(w, &client);
    SendMessage(w, WM_SIZE, SIZE_RESTORED,
                static_cast<LPARAM>(MAKELONG(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom))));
  }
  // The WM_SIZE handler may have destroyed the window. For a child the position sent is relative
  // to its parent's client area, as w->rect is.
  if (moved && Rec(w)) SendMessage(w, WM_MOVE, 0, MAKELPARAM_POINT(w->rect.left, w->rect.top));
}

}  // namespace

// The casts take their type from the fields themselves, so this holds whether RECT has narrow or
// wide members.
RECT MakeRect(int left, int top, int right, int bottom) {
  RECT r;
  r.left = static_cast<decltype(r.left)>(left);
  r.top = static_cast<decltype(r.top)>(top);
  r.right = static_cast<decltype(r.right)>(right);
  r.bottom = static_cast<decltype(r.bottom)>(bottom);
  return r;
}

POINT MakePoint(int x, int y) {
  POINT p;
  p.x = static_cast<decltype(p.x)>(x);
  p.y = static_cast<decltype(p.y)>(y);
  return p;
}

// The right and bottom edges lie just outside the rectangle: from 10 to 30 is 20 wide.
int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The client area measured from the window's own upper left corner. A window of 200 by 100 with a
// caption, a thin border and a menu has frame 1 and top 1 + 20 + 18 = 39, so the client runs from
// (1, 39) to (199, 99).
RECT ClientInWindow(const WindowRec* w) {
  int frame = FrameOf(w->style, w->exStyle);
  int top = frame + CaptionOf(w->style) + (w->menu && IsTopLevel(w) ? kMenuBar : 0);
  int right = Width(w->rect) - frame - ((w->style & WS_VSCROLL) ? kScrollBar : 0);
  int bottom = Height(w->rect) - frame - ((w->style & WS_HSCROLL) ? kScrollBar : 0);
  // A window too small for its frame gets an empty client area, not a negative one: 10 high with a
  // caption, top is 21 and bottom is raised to 21.
  return MakeRect(frame, top, std::max(frame, right), std::max(top, bottom));
}

// Screen position of the window's corner. A child's rectangle is relative to its parent's client
// area, so each ancestor adds its position and its client offset: a child at (5, 5) in a captioned
// window at (100, 50) is at (106, 76).
POINT WindowOrigin(const WindowRec* w) {
  int x = w->rect.left, y = w->rect.top;
  for (const WindowRec* p = w->parent; p; p = p->parent) {
    RECT c = ClientInWindow(p);
    x += p->rect.left + c.left;
    y += p->rect.top + c.top;
  }
  return MakePoint(x, y);
}

// Measured from the outer corner of the top-level window, not from its client area; for a
// top-level window it is just the offset past its own frame.
POINT ClientOffsetInTopLevel(const WindowRec* w) {
  const WindowRec* top = w;
  while (top->parent) top = top->parent;
  POINT origin = WindowOrigin(w), topOrigin = WindowOrigin(top);
  RECT c = ClientInWindow(w);
  return MakePoint(origin.x - topOrigin.x + c.left, origin.y - topOrigin.y + c.top);
}

int GetSystemMetrics(int index) {
  DisplayBackend* display = GetDisplayBackend();
  switch (index) {
    // Without a display the screen counts as 640 by 480, so default window sizes can still be
    // worked out.
    case SM_CXSCREEN: return display ? display->ScreenWidth() : kDefaultScreenWidth;
    case SM_CYSCREEN: return display ? display->ScreenHeight() : kDefaultScreenHeight;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return kScrollBar;
    case SM_CYCAPTION: return kCaption;
    case SM_CXBORDER:
    case SM_CYBORDER: return kBorder;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return kDialogFrame;
    case SM_CYMENU: return kMenuBar;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    default: return 0;
  }
}

// The reverse of ClientInWindow: a client of 198 by 60 at the origin, with caption and menu, grows
// to (-1, -39, 199, 61), which is 200 by 100. Scroll bars and extended styles are not counted.
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) {
  if (!rect) return FALSE;
  int frame = FrameOf(style, 0);
  *rect = MakeRect(rect->left - frame, rect->top - frame - CaptionOf(style) - (menu ? kMenuBar : 0),
                   rect->right + frame, rect->bottom + frame);
  return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  WindowRec* w = Rec(window);
  if (!w || !rect) return FALSE;
  // w->rect of a child is relative to its parent, so only its size can be used directly.
  POINT o = WindowOrigin(w);
  *rect = MakeRect(o.x, o.y, o.x + Width(w->rect), o.y + Height(w->rect));
  return TRUE;
}

BOOL GetClientRect(HWND window, RECT* rect) {
  WindowRec* w = Rec(window);
  if (!w || !rect) return FALSE;
  RECT c = ClientInWindow(w);
  *rect = MakeRect(0, 0, Width(c), Height(c));
  return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  WindowRec* w = Rec(window);
  if (!w || !point) return FALSE;
  POINT o = WindowOrigin(w);
  RECT c = ClientInWindow(w);
  *point = MakePoint(point->x + o.x + c.left, point->y + o.y + c.top);
  return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point) {
  WindowRec* w = Rec(window);
  if (!w || !point) return FALSE;
  POINT o = WindowOrigin(w);
  RECT c = ClientInWindow(w);
  *point = MakePoint(point->x - o.x - c.left, point->y - o.y - c.top);
  return TRUE;
}

// Goes by way of screen coordinates; a null window on either side stands for the screen itself.
void MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
  for (UINT i = 0; points && i < count; ++i) {
    if (from) ClientToScreen(from, &points[i]);
    if (to) ScreenToClient(to, &points[i]);
  }
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  WindowRec* w = Rec(window);
  if (!w) return FALSE;
  RECT old = w->rect;
  if (flags & SWP_NOMOVE) x = old.left, y = old.top;
  if (flags & SWP_NOSIZE) cx = Width(old), cy = Height(old);
  // Negative sizes are taken as zero, so right is never left of left.
  w->rect = MakeRect(x, y, x + std::max(cx, 0), y + std::max(cy, 0));
  if (!(flags & SWP_NOZORDER)) {
    auto& list = w->parent ? w->parent->children : State().topLevel;
    // The lists run from top to bottom. The window is taken out before it is put back, so that it
    // appears once.
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    if (insertAfter == HWND_BOTTOM) list.push_back(w);
    else list.insert(list.begin(), w);
  }
  // Settled before messages go out, since a handler may move the window again.
  bool moved = old.left != w->rect.left || old.top != w->rect.top;
  bool sized = Width(old) != Width(w->rect) || Height(old) != Height(w->rect);
  if (flags & SWP_SHOWWINDOW) ShowWindow(w, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(w, SW_HIDE);
  if ((moved || sized) && !(flags & SWP_NOREDRAW)) {
    InvalidateRect(w, nullptr, TRUE);
    // The parent must repaint the area the window has left.
    if (w->parent) InvalidateRect(w->parent, nullptr, TRUE);
  }
  // Showing or hiding runs window procedures, which may have destroyed the window.
  if (Rec(w)) NotifyMoved(w, moved, sized);
  if (DisplayBackend* display = GetDisplayBackend(); display && Rec(w)) display->WindowChanged(TopLevelOf(w));
  return TRUE;
}

// Leaves z-order and activation alone, so the null insertAfter is not used.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(window, nullptr, x, y, width, height,
                      SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

namespace {

// The right and bottom edges are excluded, so two children side by side never both claim a point
// on their shared edge.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The visible child under a client point; transparent ones (group boxes) let the next one have it.
WindowRec* ChildAt(WindowRec* w, POINT clientPoint, bool skipTransparent) {
  // Topmost first, so the first match wins. Child rectangles are already in the parent's client
  // coordinates.
  for (WindowRec* c : w->children) {
    if (!(c->style & WS_VISIBLE) || !Contains(c->rect, clientPoint)) continue;
    if (skipTransparent) {
      // WM_NCHITTEST carries screen coordinates.
      POINT screen = clientPoint;
      ClientToScreen(w, &screen);
      if (SendMessage(c, WM_NCHITTEST, 0, MAKELPARAM_POINT(screen.x, screen.y)) == HTTRANSPARENT) continue;
    }
    return c;
  }
  return nullptr;
}

}  // namespace

// Looks one level down only and asks no window, so a transparent child is found too. The parent is
// returned for a bare spot in its client area, null for a point outside it.
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint) {
  WindowRec* w = Rec(parent);
  if (!w) return nullptr;
  if (WindowRec* c = ChildAt(w, clientPoint, false)) return c;
  RECT client;
  GetClientRect(parent, &client);
  return Contains(client, clientPoint) ? parent : nullptr;
}

HWND WindowFromPoint(POINT screenPoint) {
  for (WindowRec* t : State().topLevel) {
    if (!(t->style & WS_VISIBLE)) continue;
    RECT r;
    GetWindowRect(t, &r);
    if (!Contains(r, screenPoint)) continue;
    WindowRec* at = t;
    // Goes down one level at a time, converting the screen point afresh for each window, until no
    // child claims it. A point on the frame ends with the window itself.
    for (;;) {
      POINT p = screenPoint;
      ScreenToClient(at, &p);
      WindowRec* child = ChildAt(at, p, true);
      if (!child) return at;
      at = child;
    }
  }
  return nullptr;
}

}  // namespace win
