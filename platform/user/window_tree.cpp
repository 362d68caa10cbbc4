// The window table and tree: creating and destroying windows, relations, window words, properties
// and text. A window is destroyed with its owned popups and its children; each gets WM_DESTROY and
// WM_NCDESTROY, and no message reaches it afterwards.
#include <algorithm>
#include <iterator>

#include "platform/kernel/task.h"
#include "platform/user/display.h"
#include "platform/user/internal.h"

namespace win {
namespace {

// A reference to the real list, so callers can change the order in place. Top-level windows, owned
// ones included, share one list.
std::vector<WindowRec*>& SiblingsOf(WindowRec* w) {
  return w->parent ? w->parent->children : State().topLevel;
}

// Windows are mostly destroyed newest first, at the end of their parent's list: searched from there.
void Unlink(WindowRec* w) {
  auto& list = SiblingsOf(w);
  // The base of a reverse iterator is the element after it. In {a, b, c} with b found, it.base()
  // is c and std::next(it).base() is b, the one to erase.
  if (auto it = std::find(list.rbegin(), list.rend(), w); it != list.rend()) list.erase(std::next(it).base());
}

RECT InitialRect(const CREATESTRUCT& cs, bool child) {
  int x = cs.x, y = cs.y, cx = cs.cx, cy = cs.cy;
  // x alone decides: when it asks for the default, the given y is dropped and both become 20.
  // Children keep their numbers as given.
  if (!child && x == CW_USEDEFAULT) x = y = 20;
  if (!child && cx == CW_USEDEFAULT) {
    // Three quarters of the screen: 480 by 360 on one of 640 by 480.
    cx = GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
    cy = GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
  }
  return MakeRect(x, y, x + std::max(cx, 0), y + std::max(cy, 0));
}

// The address of the record is the window's handle. Moving the unique_ptr into the table leaves
// that address as it was. A child needs a parent here, which CreateWindowEx has checked.
WindowRec* NewWindow(ClassRec* cls, const CREATESTRUCT& cs, WindowRec* parentOrOwner) {
  auto record = std::make_unique<WindowRec>();
  WindowRec* w = record.get();
  w->cls = cls;
  w->instance = cs.hInstance;
  w->task = GetCurrentTask();
  w->style = static_cast<DWORD>(cs.style);
  w->exStyle = cs.dwExStyle;
  // The window's own copy, so one window can be given another procedure without touching its
  // class.
  w->proc = reinterpret_cast<WNDPROC>(cls->procFull);
  w->extra.assign(static_cast<size_t>(std::max<int16_t>(cls->wc.cbWndExtra, 0)), 0);
  w->text = cs.lpszName ? cs.lpszName : "";
  bool child = (w->style & WS_CHILD) != 0;
  w->rect = InitialRect(cs, child);
  if (child) {
    w->parent = parentOrOwner;
    // A child has no menu; the menu argument carries its control id.
    w->id = reinterpret_cast<uintptr_t>(cs.hMenu);
    parentOrOwner->children.push_back(w);  // new children go to the bottom of the z-order
  } else {
    // The owner is always a top-level window: a popup made with a button as parent belongs to the
    // window around that button.
    w->owner = parentOrOwner ? TopLevelOf(parentOrOwner) : nullptr;
    w->menu = cs.hMenu;
    State().topLevel.insert(State().topLevel.begin(), w);
  }
  // From here on Rec finds the window; no message is sent before this.
  State().windows[w] = std::move(record);
  return w;
}

void NotifyParentOf(WindowRec* w, UINT event) {
  if (!w->parent || (w->exStyle & WS_EX_NOPARENTNOTIFY)) return;
  // The event is in the low word and the child's id in the high word, cut to 16 bits.
  SendMessage(w->parent, WM_PARENTNOTIFY, MAKELONG(static_cast<WORD>(event), static_cast<WORD>(w->id)),
              reinterpret_cast<LPARAM>(w));
}

// Clears the shared pointers without sending messages, so none of them is left on a dead window.
void MoveStateAway(WindowRec* w) {
  UserState& s = State();
  if (s.capture == w) s.capture = nullptr;
  if (s.focus == w) s.focus = nullptr;
  if (s.active == w) s.active = nullptr;
}

// WM_DESTROY goes from parent to child, while WM_NCDESTROY reaches a parent after its children are
// gone.
void DestroyTree(WindowRec* w) {
  // Makes DestroyWindow refuse this window if a handler calls it again.
  w->destroying = true;
  SendMessage(w, WM_DESTROY, 0, 0);
  // A copy, as each child takes itself out of the list when it is destroyed.
  std::vector<WindowRec*> children = w->children;
  for (WindowRec* c : children)
    if (Rec(c)) DestroyTree(c);
  if (Rec(w)) SendMessage(w, WM_NCDESTROY, 0, 0);
  MoveStateAway(w);
  KillTimersOf(w);
  Unlink(w);
  auto found = State().windows.find(w);
  // The record is moved out before its entry is erased, since callers further up may still hold
  // the pointer. It is freed later by BuryDestroyedWindows.
  State().graveyard.push_back(std::move(found->second));
  State().windows.erase(found);
}

}  // namespace

// Frees the records only when sendDepth is zero, so procedures still running in a send do not lose
// them.
void BuryDestroyedWindows() {
  if (State().sendDepth == 0) State().graveyard.clear();
}

// Looks the address up without reading through it, so an old handle gives null. Code here asks
// again after sending a message, because any handler may destroy the window.
WindowRec* Rec(HWND window) {
  if (!window) return nullptr;
  auto& windows = State().windows;
  auto found = windows.find(window);
  return found == windows.end() ? nullptr : found->second.get();
}

// The style decides, so a popup with an owner is still top-level.
bool IsTopLevel(const WindowRec* w) { return !(w->style & WS_CHILD); }

WindowRec* TopLevelOf(WindowRec* w) {
  while (w && w->parent) w = w->parent;
  return w;
}

HWND CreateWindow(const char* className, const char* windowName, DWORD style, int x, int y,
                  int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
  return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menu,
                        instance, param);
}

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menu,
                    HINSTANCE instance, void* param) {
  ClassRec* cls = FindClass(instance, className);
  WindowRec* parentRec = Rec(parent);
  // A child must have a living parent. For other windows an unknown parent just means no owner.
  if (!cls || ((style & WS_CHILD) && !parentRec)) return nullptr;
  // Filled by position: height comes before width and y before x. Sizes and positions are cut to
  // 16 bits.
  CREATESTRUCT cs{param, instance, menu, parent, static_cast<int16_t>(height), static_cast<int16_t>(width),
                  static_cast<int16_t>(y), static_cast<int16_t>(x), static_cast<LONG>(style),
                  windowName, className, exStyle};
  WindowRec* w = NewWindow(cls, cs, parentRec);
  const bool visible = (style & WS_VISIBLE) != 0;
  // ShowWindow acts only on a change, so the bit is removed until then. The style in cs still has
  // it for the handlers to see.
  w->style &= ~WS_VISIBLE;  // shown once it is made
  LPARAM csParam = reinterpret_cast<LPARAM>(&cs);
  // A zero from WM_NCCREATE or -1 from WM_CREATE gives the window up; after the first refusal
  // WM_CREATE is not sent.
  if (!SendMessage(w, WM_NCCREATE, 0, csParam) || SendMessage(w, WM_CREATE, 0, csParam) == -1) {
    if (Rec(w)) DestroyWindow(w);
    return nullptr;
  }
  if (!Rec(w)) return nullptr;
  RECT client;
  GetClientRect(w, &client);
  // Sent even though nothing has changed, so that a window can lay itself out from its first size.
  SendMessage(w, WM_SIZE, SIZE_RESTORED, static_cast<LPARAM>(MAKELONG(static_cast<WORD>(client.right),
                                                                      static_cast<WORD>(client.bottom))));
  SendMessage(w, WM_MOVE, 0, MAKELPARAM_POINT(w->rect.left, w->rect.top));
  NotifyParentOf(w, WM_CREATE);
  if (visible && Rec(w)) ShowWindow(w, SW_SHOW);
  return Rec(w) ? w : nullptr;
}

BOOL DestroyWindow(HWND window) {
  WindowRec* w = Rec(window);
  if (!w || w->destroying) return FALSE;
  UserState& s = State();
  // Gathered first, because destroying a popup changes the top-level list.
  std::vector<WindowRec*> owned;
  for (WindowRec* t : s.topLevel)
    if (t->owner == w) owned.push_back(t);
  for (WindowRec* o : owned)
    if (Rec(o)) DestroyWindow(o);
  if (!Rec(w)) return TRUE;
  WindowRec* top = TopLevelOf(w);
  // Noted before hiding, which gives the activation away.
  bool wasActive = s.active == w;
  if (w->style & WS_VISIBLE) ShowWindow(w, SW_HIDE);
  if (!Rec(w)) return TRUE;
  NotifyParentOf(w, WM_DESTROY);
  // A focus set again inside the window is dropped here without WM_KILLFOCUS.
  if (s.focus && (s.focus == w || IsChild(w, s.focus))) s.focus = nullptr;
  // Read while the window is alive; afterwards its record is no longer in the table.
  WindowRec* owner = w->owner;
  DestroyTree(w);
  if (DisplayBackend* display = GetDisplayBackend(); display && top == w) display->WindowChanged(w);
  // A disabled or hidden owner is not activated.
  if (wasActive && owner && Rec(owner) && IsWindowEnabled(owner) && IsWindowVisible(owner))
    SetActiveWindow(owner);
  return TRUE;
}

BOOL IsWindow(HWND window) { return Rec(window) ? TRUE : FALSE; }

HWND GetParent(HWND window) {
  WindowRec* w = Rec(window);
  if (!w) return nullptr;
  return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND SetParent(HWND child, HWND newParent) {
  WindowRec* w = Rec(child);
  WindowRec* p = Rec(newParent);
  // Only child windows can move, and not into themselves or a window beneath them, which would
  // close the tree into a ring.
  if (!w || !p || !(w->style & WS_CHILD) || w == p || IsChild(child, newParent)) return nullptr;
  WindowRec* old = w->parent;
  // Must come before the parent changes, since Unlink finds the list through w->parent.
  Unlink(w);
  w->parent = p;
  // Goes to the bottom of the new siblings. Its rectangle is unchanged and now counts from the new
  // parent's client area.
  p->children.push_back(w);
  return old;
}

// Any depth counts, but a window is not its own child.
BOOL IsChild(HWND parent, HWND window) {
  WindowRec* w = Rec(window);
  for (w = w ? w->parent : nullptr; w; w = w->parent)
    if (w == parent) return TRUE;
  return FALSE;
}

HWND GetWindow(HWND window, UINT relation) {
  WindowRec* w = Rec(window);
  if (!w) return nullptr;
  if (relation == GW_OWNER) return w->owner;
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  // Holds at least the window itself, so there is a first and a last entry.
  auto& list = SiblingsOf(w);
  auto at = std::find(list.begin(), list.end(), w);
  switch (relation) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    case GW_HWNDNEXT: return at + 1 == list.end() ? nullptr : *(at + 1);
    case GW_HWNDPREV: return at == list.begin() ? nullptr : *(at - 1);
    default: return nullptr;
  }
}

HWND GetTopWindow(HWND parent) {
  if (!parent) return State().topLevel.empty() ? nullptr : State().topLevel.front();
  WindowRec* w = Rec(parent);
  return w && !w->children.empty() ? w->children.front() : nullptr;
}

// Null stands for the desktop, which fits GetTopWindow and MapWindowPoints.
HWND GetDesktopWindow() { return nullptr; }

// Visits each child before its own children. A FALSE from the callback ends the whole walk, not
// just one branch.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM data) {
  WindowRec* w = Rec(parent);
  if (!w || !proc) return FALSE;
  std::vector<WindowRec*> children = w->children;
  for (WindowRec* c : children) {
    if (!Rec(c)) continue;
    if (!proc(c, data)) return FALSE;
    if (Rec(c) && !EnumChildWindows(c, proc, data)) return FALSE;
  }
  return TRUE;
}

BOOL EnumTaskWindows(HTASK task, WNDENUMPROC proc, LPARAM data) {
  if (!proc) return FALSE;
  std::vector<WindowRec*> tops = State().topLevel;
  for (WindowRec* t : tops)
    if (Rec(t) && t->task == task && !proc(t, data)) return FALSE;
  return TRUE;
}

void DestroyTaskWindows() {
  // The handles are collected first and destroyed afterwards, so the walk and the destruction do
  // not mix.
  std::vector<HWND> windows;
  EnumTaskWindows(GetCurrentTask(), [](HWND w, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(w);
    return BOOL{1};
  }, reinterpret_cast<LPARAM>(&windows));
  // Destroying one window may already have destroyed another it owned.
  for (HWND w : windows)
    if (IsWindow(w)) DestroyWindow(w);
  MSG m;
  // Empties what is left in the queue, dispatching none of it.
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// Null matches any class or title. Class names ignore case, titles must match exactly, and the
// topmost match wins.
HWND FindWindow(const char* className, const char* windowName) {
  for (WindowRec* t : State().topLevel) {
    if (className && !detail::sameTextCaseBlind(t->cls->name, className)) continue;
    if (windowName && t->text != windowName) continue;
    return t;
  }
  return nullptr;
}

HTASK GetWindowTask(HWND window) {
  WindowRec* w = Rec(window);
  return w ? w->task : 0;
}

LRESULT CallWindowProc(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Calls the procedure directly, so the check that the window still exists has to be made here.
  if (!proc || !Rec(window)) return 0;
  return proc(window, message, wParam, lParam);
}

}  // namespace win
