// Invalidation and painting. Each top-level window owns a surface of its size, into which it and
// its children draw through contexts placed at their client areas and clipped to their parents.
// Invalidating a window invalidates its children too, and WM_PAINT goes to parents before children,
// so what a parent paints never covers a child. A display backend hears of every finished paint.
#include <algorithm>

#include "platform/kernel/task.h"
#include "platform/user/display.h"
#include "platform/user/internal.h"
#include "platform/user/script.h"

namespace win {
namespace {

// Tracks which windows need painting and hands out drawing contexts onto the surface their
// top-level window owns. InvalidateRect marks a window and its descendants, TakePaint turns the
// first marked one into WM_PAINT, and BeginPaint clears the mark and returns a context clipped to
// the update rectangle. EndPaint or ReleaseDC then deletes the context and tells the display. The
// update rectangle is kept in client coordinates, while clips are in surface coordinates, so
// ClientOffsetInTopLevel links the two. PrintWindow runs the same cycle synchronously, without the
// queue.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r = MakeRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom));
  // Disjoint inputs would give a negative extent: spans 0 to 10 and 20 to 30 give left 20 and
  // right 10, so right is raised to 20 and the width becomes zero.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The bounding box, which may cover ground in neither input. Empty inputs are skipped, or an empty
// rectangle at the origin would stretch the result to it.
RECT Union(const RECT& a, const RECT& b) {
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  return MakeRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                  std::max(a.bottom, b.bottom));
}

RECT Offset(const RECT& r, int dx, int dy) { return MakeRect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy); }

// The part of the top-level surface the window may draw into: its client area (or whole window)
// cut by each parent's client area.
RECT ClipInTopLevel(WindowRec* w, bool client) {
  // The client origin on the surface; taking away the client's inset gives the window's corner.
  // With an origin of (14, 50) and an inset of (4, 20), the whole window starts at (10, 30).
  POINT off = ClientOffsetInTopLevel(w);
  RECT c = ClientInWindow(w);
  RECT clip = client ? MakeRect(off.x, off.y, off.x + Width(c), off.y + Height(c))
                     : MakeRect(off.x - c.left, off.y - c.top, off.x - c.left + Width(w->rect),
                                off.y - c.top + Height(w->rect));
  for (WindowRec* p = w->parent; p; p = p->parent) {
    POINT po = ClientOffsetInTopLevel(p);
    RECT pc = ClientInWindow(p);
    clip = Intersect(clip, MakeRect(po.x, po.y, po.x + Width(pc), po.y + Height(pc)));
  }
  return clip;
}

void InvalidateTree(WindowRec* w, const RECT& rect, bool erase) {
  // While the window is valid, update holds a leftover from an earlier paint, so it is replaced
  // rather than joined.
  w->update = w->invalid ? Union(w->update, rect) : rect;
  w->invalid = true;
  w->eraseNeeded = w->eraseNeeded || erase;
  for (WindowRec* c : w->children) {
    RECT cc = ClientInWindow(c);
    RECT all = MakeRect(0, 0, Width(cc), Height(cc));
    // A parent's clip does not exclude its children, so its painting can run over their frames as
    // well as their client areas. That is why each child is marked whole and for erasing, whatever
    // the rectangle and erase flag given for the parent.
    c->frameDirty = true;
    InvalidateTree(c, all, true);
  }
}

// Windows of the tree in painting order: parents first, then children bottom to top.
void PaintOrder(WindowRec* w, std::vector<WindowRec*>& out) {
  out.push_back(w);
  // The list is kept topmost first, hence the reverse walk. Results are appended, which lets
  // TakePaint gather several trees in one vector.
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) PaintOrder(*it, out);
}

}  // namespace

void TellDisplay(WindowRec* w) {
  if (DisplayBackend* display = GetDisplayBackend()) display->WindowChanged(TopLevelOf(w));
}

// Creates the surface on first use and fits it to the window's current size, at least 1 by 1.
// Either change marks the top-level frame for redrawing.
std::shared_ptr<Surface> SurfaceFor(WindowRec* w) {
  WindowRec* top = TopLevelOf(w);
  int width = std::max(Width(top->rect), 1), height = std::max(Height(top->rect), 1);
  if (!top->surface) {
    top->surface = std::make_shared<Surface>(width, height, PixelOf(GetSysColor(COLOR_WINDOW)));
    top->frameDirty = true;
  } else if (top->surface->width() != width || top->surface->height() != height) {
    top->surface->resize(width, height);
    top->frameDirty = true;
  }
  return top->surface;
}

// The caller owns the context and must end it with DeleteDC or ReleaseDC.
HDC WindowDC(WindowRec* w, bool client) {
  std::shared_ptr<Surface> surface = SurfaceFor(w);
  POINT off = ClientOffsetInTopLevel(w);
  if (!client) {
    RECT c = ClientInWindow(w);
    off = MakePoint(off.x - c.left, off.y - c.top);
  }
  return CreateSurfaceDC(surface, off, ClipInTopLevel(w, client));
}

BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
  WindowRec* w = Rec(window);
  if (!w) return FALSE;
  RECT c = ClientInWindow(w);
  RECT all = MakeRect(0, 0, Width(c), Height(c));
  // Only a null rectangle stands for the whole window, so only then is the window's own frame
  // redrawn too.
  if (!rect) w->frameDirty = true;
  RECT r = rect ? Intersect(*rect, all) : all;
  // A rectangle wholly outside the client area leaves nothing to do, which counts as success. With
  // a null rectangle an empty client area still goes on, so that the children are marked.
  if (IsEmpty(r) && rect) return TRUE;
  InvalidateTree(w, r, erase != 0);
  return TRUE;
}

BOOL ValidateRect(HWND window, const RECT* rect) {
  WindowRec* w = Rec(window);
  if (!w) return FALSE;
  if (!rect) {
    // update keeps its old value; readers must check invalid first.
    w->invalid = false;
    w->eraseNeeded = false;
  }
  return TRUE;
}

BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase) {
  WindowRec* w = Rec(window);
  if (!w) return FALSE;
  if (rect) *rect = w->invalid ? w->update : MakeRect(0, 0, 0, 0);
  if (erase && w->invalid && w->eraseNeeded) {
    HDC dc = GetDC(window);
    // A zero answer means the background was not erased, so the request stays for BeginPaint.
    w->eraseNeeded = SendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    ReleaseDC(window, dc);
  }
  return w->invalid && !IsEmpty(w->update) ? TRUE : FALSE;
}

void UpdateWindow(HWND window) {
  WindowRec* w = Rec(window);
  // Sent directly, so the paint happens before this returns and ahead of any posted messages.
  if (w && w->invalid && IsWindowVisible(window)) SendMessage(window, WM_PAINT, 0, 0);
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
  WindowRec* w = Rec(window);
  if (!w || !paint) return nullptr;
  if (w->frameDirty) PaintFrame(w);
  *paint = PAINTSTRUCT{};
  RECT update = w->invalid ? w->update : MakeRect(0, 0, 0, 0);
  POINT off = ClientOffsetInTopLevel(w);
  HDC dc = CreateSurfaceDC(SurfaceFor(w), off,
                           Intersect(ClipInTopLevel(w, true), Offset(update, off.x, off.y)));
  // The marks are cleared before the erase message goes out, so an invalidation made while erasing
  // or painting survives and brings another WM_PAINT.
  bool erase = w->eraseNeeded;
  w->invalid = false;
  w->eraseNeeded = false;
  paint->hdc = dc;
  paint->rcPaint = update;
  paint->fErase = TRUE;
  if (erase) paint->fErase = SendMessage(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

void EndPaint(HWND window, const PAINTSTRUCT* paint) {
  if (paint && paint->hdc) DeleteDC(paint->hdc);
  if (WindowRec* w = Rec(window)) TellDisplay(w);
}

HDC GetDC(HWND window) {
  WindowRec* w = Rec(window);
  if (!w) return CreateSurfaceDC(DisplaySurface(), MakePoint(0, 0), MakeRect(0, 0, 32767, 32767));
  return WindowDC(w, true);
}

HDC GetWindowDC(HWND window) {
  WindowRec* w = Rec(window);
  return w ? WindowDC(w, false) : GetDC(nullptr);
}

// Drawing done outside WM_PAINT is announced to the display here, so a context that is kept leaves
// the screen unaware of it.
int ReleaseDC(HWND window, HDC dc) {
  if (!dc) return 0;
  DeleteDC(dc);
  if (WindowRec* w = Rec(window)) TellDisplay(w);
  return 1;
}

BOOL ScrollWindow(HWND window, int dx, int dy, const RECT* scroll, const RECT*) {
  WindowRec* w = Rec(window);
  if (!w) return FALSE;
  if (!scroll) {
    // With no scroll rectangle the children move along. Pixels are not copied; the area is
    // invalidated and painted afresh at the new position.
    for (WindowRec* c : w->children) c->rect = Offset(c->rect, dx, dy);
  }
  return InvalidateRect(window, scroll, TRUE);
}

bool TakePaint(HTASK task, HWND filter, MSG* msg) {
  std::vector<WindowRec*> order;
  for (auto it = State().topLevel.rbegin(); it != State().topLevel.rend(); ++it)
    if ((*it)->task == task) PaintOrder(*it, order);
  for (WindowRec* w : order) {
    // Nothing is cleared here, so the same window is offered again until BeginPaint or
    // ValidateRect clears its mark. Hidden windows keep theirs for when they are shown.
    if (!w->invalid || !IsWindowVisible(w)) continue;
    if (filter && w != filter && !IsChild(filter, w)) continue;
    if (msg) *msg = MSG{w, WM_PAINT, 0, 0, Now(), 0, 0};
    return true;
  }
  return false;
}

BOOL PrintWindow(HWND window, HDC dc) {
  WindowRec* w = Rec(window);
  if (!w || !dc) return FALSE;
  InvalidateRect(window, nullptr, TRUE);
  std::vector<WindowRec*> order;
  PaintOrder(w, order);
  for (WindowRec* p : order) {
    // An earlier handler may have destroyed a window in the list, so each is looked up again. The
    // root is painted even when hidden, and a child is judged by its own style, because a
    // visibility test through a hidden root would drop it.
    if (!Rec(p) || (p != w && !(p->style & WS_VISIBLE))) continue;
    if (p->frameDirty) PaintFrame(p);
    if (p->invalid) SendMessage(p, WM_PAINT, 0, 0);
    // Covers a procedure that ignored WM_PAINT.
    if (Rec(p) && p->invalid) ValidateRect(p, nullptr);
  }
  if (!Rec(w)) return FALSE;
  HDC source = WindowDC(w, false);
  BOOL ok = BitBlt(dc, 0, 0, Width(w->rect), Height(w->rect), source, 0, 0, SRCCOPY);
  DeleteDC(source);
  return ok;
}

BOOL SaveWindowPng(HWND window, const char* path) {
  WindowRec* w = Rec(window);
  if (!w || !path) return FALSE;
  auto surface = std::make_shared<Surface>(std::max(Width(w->rect), 1), std::max(Height(w->rect), 1));
  HDC dc = CreateSurfaceDC(surface, MakePoint(0, 0), MakeRect(0, 0, surface->width(), surface->height()));
  BOOL ok = PrintWindow(window, dc);
  DeleteDC(dc);
  return ok && SaveSurfaceAsPng(*surface, path);
}

}  // namespace win
