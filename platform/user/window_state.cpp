// Visibility, enabling, focus, capture and activation. Focus lives in the active top-level window
// or its children: giving a window the focus activates its top-level window first, and deactivating
// a window takes the focus from it.
#include <algorithm>

#include "platform/user/display.h"
#include "platform/user/internal.h"

namespace win {
namespace {

bool InTree(WindowRec* root, HWND window) { return window && (window == root || IsChild(root, window)); }

// Expects a top-level window: a child put through here would land in the wrong list.
void RaiseTopLevel(WindowRec* w) {
  auto& list = State().topLevel;
  list.erase(std::remove(list.begin(), list.end(), w), list.end());
  list.insert(list.begin(), w);
}

// Moves the focus off a window that is being hidden or disabled.
void DropFocusFrom(WindowRec* w) {
  UserState& s = State();
  if (!InTree(w, s.focus)) return;
  // The parent takes the focus only if it and its ancestors are visible; otherwise nobody has it.
  HWND next = w->parent && IsWindowVisible(w->parent) ? static_cast<HWND>(w->parent) : nullptr;
  SetFocus(next);
}

// When the activation passes to another task, the top-level windows of both tasks hear of it.
void TellTasks(HTASK from, HTASK to) {
  if (from == to) return;
  // A copy, because handlers may create, destroy or raise windows while the list is walked. Rec
  // below skips those that are gone.
  std::vector<WindowRec*> tops = State().topLevel;
  // The task losing the activation hears first. Each is given the other task in lParam, and task 0
  // stands for none.
  for (auto [task, active] : {std::pair{from, false}, std::pair{to, true}}) {
    if (!task) continue;
    for (WindowRec* t : tops)
      if (Rec(t) && t->task == task) SendMessage(t, WM_ACTIVATEAPP, active ? 1 : 0, active ? from : to);
  }
}

}  // namespace

// Returns whether the window was visible before, not whether the call worked. Only its own bit
// counts here, so a child of a hidden parent may be reported as visible.
BOOL ShowWindow(HWND window, int command) {
  WindowRec* w = Rec(window);
  if (!w) return FALSE;
  const BOOL wasVisible = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  // Anything but SW_HIDE shows the window, minimizing included.
  const bool show = command != SW_HIDE;
  if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED) w->style |= WS_MINIMIZE;
  if (command == SW_RESTORE || command == SW_SHOWNORMAL) w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
  if (show != static_cast<bool>(wasVisible)) {
    // Sent only on a real change and before the style bit is altered, so the handler still sees
    // the old state.
    SendMessage(w, WM_SHOWWINDOW, show ? 1 : 0, 0);
    if (!Rec(w)) return wasVisible;
    if (show) {
      w->style |= WS_VISIBLE;
      InvalidateRect(w, nullptr, TRUE);
    } else {
      // The focus leaves while the window is still marked visible.
      DropFocusFrom(w);
      w->style &= ~WS_VISIBLE;
      // A hidden parent is drawn whole when it is shown again.
      if (w->parent && IsWindowVisible(w->parent)) InvalidateRect(w->parent, nullptr, TRUE);
    }
  }
  const bool activate = command == SW_SHOW || command == SW_SHOWNORMAL || command == SW_RESTORE ||
                        command == SW_SHOWMAXIMIZED;
  // Commands that do not activate, such as SW_SHOWNA, show the window and leave the active one as
  // it is.
  if (show && activate && IsTopLevel(w) && State().active != w) SetActiveWindow(w);
  if (!show && State().active == w) {
    // The activation goes back to a visible owner, as when a dialog closes over its main window.
    WindowRec* owner = w->owner;
    SetActiveWindow(owner && Rec(owner) && (owner->style & WS_VISIBLE) ? owner : nullptr);
  }
  if (Rec(w)) TellDisplay(w);
  return wasVisible;
}

BOOL IsWindowVisible(HWND window) {
  for (WindowRec* w = Rec(window); w; w = w->parent)
    if (!(w->style & WS_VISIBLE)) return FALSE;
  // An unknown window never enters the loop, so it is told apart here from one that passed all the
  // way up.
  return Rec(window) ? TRUE : FALSE;
}

BOOL IsIconic(HWND window) {
  WindowRec* w = Rec(window);
  return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window) {
  WindowRec* w = Rec(window);
  return w && (w->style & WS_MAXIMIZE) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  WindowRec* w = Rec(window);
  if (!w) return FALSE;
  const BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  // Already in the wanted state: no message and no repaint.
  if (static_cast<bool>(enable) == !wasDisabled) return wasDisabled;
  if (enable) {
    w->style &= ~WS_DISABLED;
  } else {
    w->style |= WS_DISABLED;
    DropFocusFrom(w);
    // Only a capture held by this very window is dropped; one held by a child stays.
    if (State().capture == w) State().capture = nullptr;
  }
  SendMessage(w, WM_ENABLE, enable ? 1 : 0, 0);
  if (Rec(w)) InvalidateRect(w, nullptr, TRUE);
  return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
  WindowRec* w = Rec(window);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// Activates the top-level window first, because SetActiveWindow takes the focus from the window
// being left. An unknown window that is not null changes nothing, while null just removes the
// focus.
HWND SetFocus(HWND window) {
  UserState& s = State();
  WindowRec* w = Rec(window);
  if (window && !w) return nullptr;
  if (w) {
    WindowRec* top = TopLevelOf(w);
    if (s.active != top) SetActiveWindow(top);
    if (!Rec(w)) return nullptr;
  }
  // Read after the activation, which may itself have cleared or moved the focus.
  HWND old = s.focus;
  if (old == window) return old;
  if (old && Rec(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  // The WM_KILLFOCUS handler may have destroyed the window about to get the focus.
  if (window && !Rec(window)) return old;
  // Set before WM_SETFOCUS, so a handler calling GetFocus finds the new window.
  s.focus = window;
  if (window) SendMessage(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(Rec(old) ? old : nullptr), 0);
  return old;
}

HWND GetFocus() { return State().focus; }

// A window that is not in the table releases the capture, as null does.
HWND SetCapture(HWND window) {
  HWND old = State().capture;
  State().capture = Rec(window) ? window : nullptr;
  return old;
}

void ReleaseCapture() { State().capture = nullptr; }

HWND GetCapture() { return State().capture; }

HWND SetActiveWindow(HWND window) {
  UserState& s = State();
  WindowRec* w = Rec(window) ? TopLevelOf(Rec(window)) : nullptr;
  HWND old = s.active;
  if (old == w) return old;
  // Stored before any message goes out: a handler that activates the same window again, or focuses
  // one of its children, finds the work done and does not loop.
  s.active = w;
  if (old && Rec(old)) {
    SendMessage(old, WM_NCACTIVATE, 0, 0);
    if (Rec(old)) SendMessage(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(w));
    if (s.focus && Rec(old) && InTree(Rec(old), s.focus)) {
      HWND lost = s.focus;
      // Cleared first, so that the handler of WM_KILLFOCUS sees no window with the focus.
      s.focus = nullptr;
      SendMessage(lost, WM_KILLFOCUS, 0, 0);
    }
  }
  TellTasks(old && Rec(old) ? Rec(old)->task : 0, w ? w->task : 0);
  // A handler may have activated another window meanwhile; then this one is neither raised nor
  // told.
  if (w && Rec(w) && s.active == w) {
    RaiseTopLevel(w);
    SendMessage(w, WM_NCACTIVATE, 1, 0);
    if (Rec(w)) SendMessage(w, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(Rec(old) ? old : nullptr));
  }
  return Rec(old) ? old : nullptr;
}

HWND GetActiveWindow() { return State().active; }

BOOL BringWindowToTop(HWND window) {
  WindowRec* w = Rec(window);
  if (!w) return FALSE;
  if (IsTopLevel(w)) {
    SetActiveWindow(w);
  } else {
    // A child is only moved to the front of its siblings; neither activation nor focus changes.
    auto& list = w->parent->children;
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
    list.insert(list.begin(), w);
  }
  return TRUE;
}

}  // namespace win
