// The LISTBOX control: a list of items (texts, or item data of an owner-drawn list without
// strings), kept in order when sorted, with one selected item or, for multiple and extended
// selection, a selected flag per item and a caret item. Owner-drawn lists ask their owner for
// item heights (WM_MEASUREITEM), drawing (WM_DRAWITEM), order (WM_COMPAREITEM) and deletion
// (WM_DELETEITEM). A combo box's list tells the combo box instead of its parent.
#include <cstring>

#include "platform/user/control_internal.h"

namespace win {
namespace {

// Keeps the items of a list box and turns window messages into changes of selection, scrolling and
// painting. ListBoxProc handles mouse, keyboard, focus and scroll messages and passes the LB_
// range to ListMessage; both work on the one ListBoxState of the window. Changes to the items, the
// selection or the top item end in Refresh, which updates the scroll bar and invalidates the
// window, and Paint later draws from the state. Notifications are sent by the mouse, keyboard and
// focus paths, while LB_ messages change the selection silently. Once AttachListToCombo has run,
// notifications go to the combo box and owner-draw questions to its parent.
struct Item {
  std::string text;
  uintptr_t data = 0;
  bool selected = false;
  int height = 0;
};

// `cur`, `anchor` and `top` are indexes into `items`, with -1 for none in the first two. In
// single-selection lists `cur` is the selection and the flags of the items are not consulted; with
// multiple or extended selection the flags decide, and `cur` just marks the caret.
struct ListBoxState : ControlState {
  std::vector<Item> items;
  int cur = -1;  // single selection: the selected item; else the caret item
  int anchor = -1;
  int top = 0;
  int itemHeight = 0;
  bool focus = false, tracking = false, redraw = true;
  bool scrollBar = false;  // made with WS_VSCROLL: the bar shows while the items do not fit
  std::vector<bool> downSelection;  // the selection when the button went down, caret last
  HWND combo = nullptr;         // the combo box this list belongs to
};

bool OwnerDraw(DWORD s) { return (s & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// An ordinary list has strings whatever its style says; LBS_HASSTRINGS matters for owner-drawn
// lists alone.
bool HasStrings(DWORD s) { return !OwnerDraw(s) || (s & LBS_HASSTRINGS); }
bool Multi(DWORD s) { return (s & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
int Count(const ListBoxState& st) { return static_cast<int>(st.items.size()); }
// Takes the wide type so that an index is checked before it is narrowed to int.
bool Valid(const ListBoxState& st, intptr_t i) { return i >= 0 && i < Count(st); }

// The window that hears of owner-draw questions: the combo box's parent for a combo's list.
HWND Owner(HWND list, const ListBoxState& st) { return GetParent(st.combo ? st.combo : list); }
// The id goes with the window that Owner picks: for a combo box's list, the parent sees the id of
// the combo box and not that of the inner list.
UINT OwnerId(HWND list, const ListBoxState& st) { return static_cast<UINT>(GetDlgCtrlID(st.combo ? st.combo : list)); }
UINT OwnerType(const ListBoxState& st) { return st.combo ? ODT_COMBOBOX : ODT_LISTBOX; }

// A combo box hears every code. A parent hears about selection and double clicks only if the list
// has LBS_NOTIFY, but about focus changes and lack of space regardless.
void Notify(HWND list, const ListBoxState& st, UINT code) {
  if (st.combo) {
    SendMessage(st.combo, WM_COMMAND, MAKE_WM_COMMAND_WPARAM(kComboListId, code), reinterpret_cast<LPARAM>(list));
  } else if ((StyleOf(list) & LBS_NOTIFY) || code == LBN_SETFOCUS || code == LBN_KILLFOCUS || code == LBN_ERRSPACE) {
    NotifyParent(list, code);
  }
}

// An item without its own height takes the common one. The minimum of 1 gives each row some
// extent, so that it can be hit and counted even before a height is known. The index must be
// valid.
int HeightOf(const ListBoxState& st, int i) {
  int h = st.items[static_cast<size_t>(i)].height;
  return h > 0 ? h : std::max(st.itemHeight, 1);
}

// Counts whole rows from `top` down: rows of 16 in a client area 50 high end at 16, 32 and 48, so
// 3 fit. Near the end of the list it counts just the items that remain. The minimum of 1 is what
// lets ScrollTo finish.
int VisibleCount(HWND list, const ListBoxState& st) {
  RECT client;
  GetClientRect(list, &client);
  int y = 0, n = 0;
  for (int i = st.top; i < Count(st) && y + HeightOf(st, i) <= client.bottom; ++i, ++n) y += HeightOf(st, i);
  return std::max(n, 1);
}

void Refresh(HWND list, ListBoxState& st) {
  if (st.scrollBar) {
    // The largest position is the top index at which the last rows just fill the window: 20 items
    // with 5 visible give 0 to 15. This is kept up even while redrawing is off.
    SetScrollRange(list, SB_VERT, 0, std::max(0, Count(st) - VisibleCount(list, st)), FALSE);
    SetScrollPos(list, SB_VERT, st.top, FALSE);
  }
  if (st.redraw) InvalidateRect(list, nullptr, TRUE);
}

// Scrolls no further than needed. An item below the window moves `top` one row at a time, because
// heights may differ: with 3 rows visible from 0, item 5 brings `top` to 3. An index of -1 leaves
// the position alone.
void ScrollTo(HWND list, ListBoxState& st, int i) {
  if (!Valid(st, i)) return;
  if (i < st.top) st.top = i;
  while (i >= st.top + VisibleCount(list, st)) ++st.top;
}

// The owner answers by writing into the structure, not through the result of the message. The
// common height is filled in beforehand and stands if the owner writes nothing.
int MeasureItem(HWND list, ListBoxState& st, int index, uintptr_t data) {
  MEASUREITEMSTRUCT mi{OwnerType(st), OwnerId(list, st), static_cast<UINT>(index), 0,
                       static_cast<UINT>(st.itemHeight), data};
  SendMessage(Owner(list, st), WM_MEASUREITEM, mi.CtlID, reinterpret_cast<LPARAM>(&mi));
  return static_cast<int>(mi.itemHeight);
}

// Where a new item goes in a sorted list: texts compare case-blind in national order; items
// without strings are compared by the owner.
int SortedPlace(HWND list, ListBoxState& st, const Item& item) {
  const DWORD style = StyleOf(list);
  for (int i = 0; i < Count(st); ++i) {
    const Item& other = st.items[static_cast<size_t>(i)];
    int order;
    if (HasStrings(style)) {
      order = lstrcmpi(item.text.c_str(), other.text.c_str());
    } else {
      COMPAREITEMSTRUCT ci{OwnerType(st), OwnerId(list, st), list, 0xFFFF, item.data, static_cast<UINT>(i), other.data};
      order = static_cast<int>(SendMessage(Owner(list, st), WM_COMPAREITEM, ci.CtlID, reinterpret_cast<LPARAM>(&ci)));
    }
    // Stops at the first item that must follow the new one, so an equal item goes after those
    // already there: a second "b" added to a, b, c lands at index 2.
    if (order < 0) return i;
  }
  return Count(st);
}

// For an unsorted list a negative index appends and an index equal to the count does too, while a
// larger one is refused before the owner is asked anything. A null text becomes an empty one.
LRESULT Insert(HWND list, ListBoxState& st, intptr_t index, LPARAM value, bool sorted) {
  const DWORD style = StyleOf(list);
  Item item;
  if (HasStrings(style)) item.text = value ? reinterpret_cast<const char*>(value) : "";
  else item.data = static_cast<uintptr_t>(value);
  int at = sorted ? SortedPlace(list, st, item) : (index < 0 || index > Count(st) ? Count(st) : static_cast<int>(index));
  if (!sorted && index > Count(st)) return LB_ERR;
  // Measured before the item is stored, under the index it is about to get.
  if (style & LBS_OWNERDRAWVARIABLE) item.height = MeasureItem(list, st, at, item.data);
  st.items.insert(st.items.begin() + at, item);
  // Keeps the selection or caret on the same item: with `cur` at 3, inserting at 1 makes it 4.
  if (st.cur >= at) ++st.cur;
  Refresh(list, st);
  return at;
}

LRESULT Delete(HWND list, ListBoxState& st, intptr_t index) {
  if (!Valid(st, index)) return LB_ERR;
  // The owner is told while the item is still in the list, so it can release what the item data
  // refers to.
  if (OwnerDraw(StyleOf(list))) {
    DELETEITEMSTRUCT di{OwnerType(st), OwnerId(list, st), static_cast<UINT>(index), list,
                        st.items[static_cast<size_t>(index)].data};
    SendMessage(Owner(list, st), WM_DELETEITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
  }
  st.items.erase(st.items.begin() + index);
  // Deleting the current item leaves none current; deleting one before it moves the index down,
  // from 4 to 3 when item 2 goes.
  if (st.cur == index) st.cur = -1;
  else if (st.cur > index) --st.cur;
  // Keeps `top` on an existing item, or at 0 once the list is empty.
  st.top = std::min(st.top, std::max(0, Count(st) - 1));
  Refresh(list, st);
  return Count(st);
}

// Goes through Delete one by one so that an owner hears WM_DELETEITEM for each item, which
// clearing the vector would skip. Starting at the end means the remaining indexes do not shift.
void Reset(HWND list, ListBoxState& st) {
  while (!st.items.empty()) Delete(list, st, Count(st) - 1);
  st.cur = st.anchor = -1;
  st.top = 0;
  Refresh(list, st);
}

int Selection(const ListBoxState& st) {
  return st.cur;
}

// Moves the single selection (or the caret and, in extended lists, a fresh selection).
void SetCurrent(HWND list, ListBoxState& st, int i, bool select) {
  if (Multi(StyleOf(list)) && select) {
    for (Item& it : st.items) it.selected = false;
    if (Valid(st, i)) st.items[static_cast<size_t>(i)].selected = true;
    st.anchor = i;
  }
  st.cur = Valid(st, i) ? i : -1;
  ScrollTo(list, st, st.cur);
  Refresh(list, st);
}

// Searches from the item after `start`, wraps round and tries `start` itself last: with 5 items
// and start 3 the order is 4, 0, 1, 2, 3. A start outside the list begins at item 0. Texts compare
// without regard to case; a list without strings compares `value` itself with the item data.
LRESULT Find(const ListBoxState& st, DWORD style, intptr_t start, LPARAM value, bool exact) {
  const int n = Count(st);
  if (n == 0) return LB_ERR;
  std::string key = HasStrings(style) && value ? reinterpret_cast<const char*>(value) : "";
  for (int step = 1; step <= n; ++step) {
    int i = static_cast<int>(((start < 0 || start >= n ? -1 : start) + step) % n);
    const Item& it = st.items[static_cast<size_t>(i)];
    if (!HasStrings(style)) {
      if (it.data == static_cast<uintptr_t>(value)) return i;
      continue;
    }
    bool match = exact ? lstrcmpi(it.text.c_str(), key.c_str()) == 0
                       : it.text.size() >= key.size() && lstrcmpi(it.text.substr(0, key.size()).c_str(), key.c_str()) == 0;
    if (match) return i;
  }
  return LB_ERR;
}

// Measured from the top item, so rows scrolled off above get negative coordinates: with `top` 2
// and rows of 16, item 4 starts at 32 and item 1 at -16.
RECT ItemRect(HWND list, const ListBoxState& st, int i) {
  RECT client;
  GetClientRect(list, &client);
  int y = 0;
  for (int k = st.top; k < i; ++k) y += HeightOf(st, k);
  for (int k = i; k < st.top; ++k) y -= HeightOf(st, k);
  return MakeRect(0, y, client.right, y + HeightOf(st, i));
}

// Answers -1 above the first visible row and below the last item, which happens when a captured
// mouse leaves the list; Click and the drag code then do nothing.
int ItemAt(HWND list, const ListBoxState& st, int y) {
  for (int i = st.top; i < Count(st); ++i) {
    RECT r = ItemRect(list, st, i);
    if (y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

bool IsSelected(HWND list, const ListBoxState& st, int i) {
  return Multi(StyleOf(list)) ? st.items[static_cast<size_t>(i)].selected : i == st.cur;
}

void PaintItem(HWND list, ListBoxState& st, HDC dc, int i, HBRUSH background) {
  const DWORD style = StyleOf(list);
  RECT r = ItemRect(list, st, i);
  bool selected = IsSelected(list, st, i), caret = st.focus && i == st.cur;
  const Item& it = st.items[static_cast<size_t>(i)];
  // An owner-drawn item is left wholly to the owner, including its highlight and focus rectangle;
  // the state flags tell it which to draw.
  if (OwnerDraw(style)) {
    DRAWITEMSTRUCT di{OwnerType(st), OwnerId(list, st), static_cast<UINT>(i), ODA_DRAWENTIRE,
                      static_cast<UINT>((selected ? ODS_SELECTED : 0u) | (caret ? ODS_FOCUS : 0u)), list, dc, r, it.data};
    SendMessage(Owner(list, st), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    return;
  }
  FillRect(dc, &r, selected ? SysColorBrush(COLOR_HIGHLIGHT) : background);
  SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkMode(dc, TRANSPARENT);
  RECT text = MakeRect(r.left + 2, r.top, r.right, r.bottom);
  const UINT tabs = (style & LBS_USETABSTOPS) != 0 ? DT_EXPANDTABS : 0;  // tab stops every 8 characters
  DrawText(dc, it.text.c_str(), -1, &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | tabs);
  if (caret) DrawFocusRect(dc, &r);
}

void Paint(HWND list, ListBoxState& st) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(list, &ps);
  RECT client;
  GetClientRect(list, &client);
  HBRUSH background = PrepareControlDC(list, dc, CTLCOLOR_LISTBOX);
  // The whole client area is filled here because WM_ERASEBKGND is answered without erasing.
  FillRect(dc, &client, background);
  // Tests the top of the row and not its bottom, so a last row that fits only in part is drawn as
  // well.
  for (int i = st.top; i < Count(st) && ItemRect(list, st, i).top < client.bottom; ++i) PaintItem(list, st, dc, i, background);
  // An empty list has no item to carry the focus mark, so the owner is asked to show it in a
  // row-high strip at the top.
  if (Count(st) == 0 && st.focus && OwnerDraw(StyleOf(list))) {
    DRAWITEMSTRUCT di{OwnerType(st), OwnerId(list, st), 0xFFFF, ODA_FOCUS, ODS_FOCUS, list, dc,
                      MakeRect(0, 0, client.right, st.itemHeight), 0};
    SendMessage(Owner(list, st), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
  }
  EndPaint(list, &ps);
}

void Click(HWND list, ListBoxState& st, int i) {
  const DWORD style = StyleOf(list);
  if (!Valid(st, i)) return;
  // Tested first, so this style wins if both are set: a plain click toggles the item and leaves
  // the others as they were.
  if (style & LBS_MULTIPLESEL) {
    st.items[static_cast<size_t>(i)].selected = !st.items[static_cast<size_t>(i)].selected;
    st.cur = i;
  } else if ((style & LBS_EXTENDEDSEL) && GetKeyState(VK_SHIFT) < 0 && Valid(st, st.anchor)) {
    // Selects the range from the anchor to the click and clears the rest. The anchor stays, so
    // with anchor 2 a Shift+click on 5 selects 2 to 5, and the next on 0 selects 0 to 2.
    for (int k = 0; k < Count(st); ++k)
      st.items[static_cast<size_t>(k)].selected = k >= std::min(st.anchor, i) && k <= std::max(st.anchor, i);
    st.cur = i;
  } else if ((style & LBS_EXTENDEDSEL) && GetKeyState(VK_CONTROL) < 0) {
    st.items[static_cast<size_t>(i)].selected = !st.items[static_cast<size_t>(i)].selected;
    st.cur = st.anchor = i;
  } else {
    SetCurrent(list, st, i, true);
  }
  Refresh(list, st);
}

// One flag per item, in single-selection lists too, so that two pictures can be compared to see
// whether the selection changed.
std::vector<bool> SelectionOf(HWND list, const ListBoxState& st) {
  std::vector<bool> picture;
  for (int i = 0; i < Count(st); ++i) picture.push_back(IsSelected(list, st, i));
  return picture;
}

LRESULT Mouse(HWND list, ListBoxState& st, UINT message, LPARAM lParam) {
  int at = ItemAt(list, st, GET_Y_LPARAM(lParam));
  switch (message) {
    case WM_LBUTTONDOWN:
      // A combo box's list leaves the focus where it is. The capture brings later moves and the
      // release here even when the mouse is outside.
      if (!st.combo) SetFocus(list);
      SetCapture(list);
      st.tracking = true;
      // Taken before Click changes anything: the release compares against it, so a press and drag
      // that ends on the item selected before sends no LBN_SELCHANGE.
      st.downSelection = SelectionOf(list, st);
      Click(list, st, at);
      return 0;
    case WM_MOUSEMOVE:
      if (st.tracking && !Multi(StyleOf(list)) && Valid(st, at) && at != st.cur) SetCurrent(list, st, at, true);
      return 0;
    case WM_LBUTTONUP:
      // The release after a double click ends here, since WM_LBUTTONDBLCLK does not start
      // tracking.
      if (!st.tracking) return 0;
      st.tracking = false;
      ReleaseCapture();
      if (SelectionOf(list, st) != st.downSelection) Notify(list, st, LBN_SELCHANGE);
      // Sent even if the selection did not change, and after LBN_SELCHANGE, so the combo box hears
      // of a new selection before it hears that the choice is made.
      if (st.combo) Notify(list, st, kListChosen);
      return 0;
    case WM_LBUTTONDBLCLK:
      Notify(list, st, LBN_DBLCLK);
      return 0;
    default: return 0;
  }
}

// A page keeps one row in common with the last: with 5 rows visible, Page Down from 10 goes to 14
// and Page Up to 6. An empty list can give -1, and other keys give -2; Key ignores both.
int KeyTarget(HWND list, const ListBoxState& st, UINT vk) {
  const int last = Count(st) - 1, page = VisibleCount(list, st);
  const int from = std::max(st.cur, 0);
  switch (vk) {
    case VK_UP: return std::max(st.cur - 1, 0);
    case VK_DOWN: return st.cur < 0 ? 0 : std::min(st.cur + 1, last);
    case VK_PRIOR: return std::max(from - page + 1, 0);
    case VK_NEXT: return std::min(from + page - 1, last);
    case VK_HOME: return 0;
    case VK_END: return last;
    default: return -2;
  }
}

void Key(HWND list, ListBoxState& st, UINT vk) {
  const DWORD style = StyleOf(list);
  if ((style & LBS_WANTKEYBOARDINPUT) && !st.combo) {
    // The owner sees the key first. An answer of -2 means it did everything, 0 or more names the
    // item to select, and other negative answers let the key act as usual below.
    LRESULT r = SendMessage(Owner(list, st), WM_VKEYTOITEM, MAKE_WM_COMMAND_WPARAM(vk, static_cast<UINT>(st.cur)),
                            reinterpret_cast<LPARAM>(list));
    if (r == -2) return;
    if (r >= 0) return SetCurrent(list, st, static_cast<int>(r), true), Notify(list, st, LBN_SELCHANGE);
  }
  if (vk == VK_SPACE && (style & LBS_MULTIPLESEL)) {
    Click(list, st, st.cur);
    Notify(list, st, LBN_SELCHANGE);
    return;
  }
  int to = KeyTarget(list, st, vk);
  if (to < 0 || Count(st) == 0 || to == st.cur) return;
  // Here the arrows move the caret and leave the selection alone, so no notification is sent; the
  // space bar does the selecting.
  if (style & LBS_MULTIPLESEL) {
    st.cur = to;
    ScrollTo(list, st, to);
    Refresh(list, st);
    return;
  }
  SetCurrent(list, st, to, true);
  Notify(list, st, LBN_SELCHANGE);
}

void Char(HWND list, ListBoxState& st, char c) {
  const DWORD style = StyleOf(list);
  // Without texts there is nothing to search, so the owner picks the item; a negative answer
  // leaves the selection as it is.
  if ((style & LBS_WANTKEYBOARDINPUT) && !HasStrings(style)) {
    LRESULT r = SendMessage(Owner(list, st), WM_CHARTOITEM, MAKE_WM_COMMAND_WPARAM(static_cast<BYTE>(c), static_cast<UINT>(st.cur)),
                            reinterpret_cast<LPARAM>(list));
    if (r >= 0) SetCurrent(list, st, static_cast<int>(r), true), Notify(list, st, LBN_SELCHANGE);
    return;
  }
  char key[2] = {c, '\0'};
  // The search starts after the current item, so typing the same letter again steps through the
  // matches: in apple, avocado, banana, 'a' goes from 0 to 1 and then back to 0.
  LRESULT found = Find(st, style, st.cur, reinterpret_cast<LPARAM>(key), false);
  if (found < 0 || found == st.cur) return;
  SetCurrent(list, st, static_cast<int>(found), true);
  Notify(list, st, LBN_SELCHANGE);
}

// The result leaves out the terminator, but the copy includes it, so the buffer needs one byte
// more than the length. A null buffer just asks for the length. A list without strings hands out
// the item data at pointer width.
LRESULT GetText(const ListBoxState& st, DWORD style, intptr_t i, LPARAM buffer) {
  if (!Valid(st, i)) return LB_ERR;
  const Item& it = st.items[static_cast<size_t>(i)];
  if (!HasStrings(style)) {
    if (buffer) std::memcpy(reinterpret_cast<void*>(buffer), &it.data, sizeof it.data);
    return sizeof it.data;
  }
  if (buffer) std::memcpy(reinterpret_cast<char*>(buffer), it.text.c_str(), it.text.size() + 1);
  return static_cast<LRESULT>(it.text.size());
}

LRESULT SetSelected(HWND list, ListBoxState& st, bool select, intptr_t first, intptr_t last) {
  if (!Multi(StyleOf(list))) return LB_ERR;
  // Both ends are included and the range is cut to the items that exist; indexes beyond them are
  // passed over and the answer is still LB_OKAY.
  for (intptr_t i = std::max<intptr_t>(first, 0); i <= last && i < Count(st); ++i) st.items[static_cast<size_t>(i)].selected = select;
  Refresh(list, st);
  return LB_OKAY;
}

// Writes 16-bit indexes in ascending order and stops at `room`, which must not exceed the number
// of entries the caller's array holds.
LRESULT SelectedItems(const ListBoxState& st, WPARAM room, LPARAM out) {
  auto* indexes = reinterpret_cast<int16_t*>(out);
  LRESULT n = 0;
  for (int i = 0; i < Count(st) && static_cast<WPARAM>(n) < room; ++i)
    if (st.items[static_cast<size_t>(i)].selected) indexes[n++] = static_cast<int16_t>(i);
  return n;
}

LRESULT ListMessage(HWND list, ListBoxState& st, UINT message, WPARAM wParam, LPARAM lParam) {
  const DWORD style = StyleOf(list);
  // The low 16 bits with their sign, so that a wParam of 0xFFFF arrives as -1. Messages that carry
  // a flag or a size in wParam do not use it.
  const auto index = static_cast<intptr_t>(static_cast<int16_t>(wParam));
  switch (message) {
    case LB_ADDSTRING: return Insert(list, st, -1, lParam, (style & LBS_SORT) != 0);
    case LB_INSERTSTRING: return Insert(list, st, index, lParam, false);
    case LB_DELETESTRING: return Delete(list, st, index);
    case LB_RESETCONTENT: Reset(list, st); return 0;
    case LB_SETCURSEL:
      if (Multi(style)) return LB_ERR;
      SetCurrent(list, st, static_cast<int>(index), true);
      // An index of -1 removes the selection as asked, yet the answer is LB_ERR.
      return Valid(st, index) ? index : LB_ERR;
    case LB_GETCURSEL: return Multi(style) ? st.cur : Selection(st);
    case LB_GETTEXT: return GetText(st, style, index, lParam);
    case LB_GETTEXTLEN:
      return Valid(st, index) ? (HasStrings(style) ? static_cast<LRESULT>(st.items[static_cast<size_t>(index)].text.size()) : sizeof(uintptr_t)) : LB_ERR;
    case LB_GETCOUNT: return Count(st);
    case LB_FINDSTRING: return Find(st, style, index, lParam, false);
    case LB_FINDSTRINGEXACT: return Find(st, style, index, lParam, true);
    case LB_SELECTSTRING: {
      LRESULT found = Find(st, style, index, lParam, false);
      if (found >= 0 && !Multi(style)) SetCurrent(list, st, static_cast<int>(found), true);
      return found;
    }
    case LB_GETITEMDATA: return Valid(st, index) ? static_cast<LRESULT>(st.items[static_cast<size_t>(index)].data) : LB_ERR;
    case LB_SETITEMDATA:
      if (!Valid(st, index)) return LB_ERR;
      st.items[static_cast<size_t>(index)].data = static_cast<uintptr_t>(lParam);
      return LB_OKAY;
    case LB_SETSEL: {
      intptr_t i = static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam)));
      // In LB_SETSEL the flag is in wParam and the index in lParam; -1 there means the whole list.
      return i < 0 ? SetSelected(list, st, wParam != 0, 0, Count(st) - 1) : SetSelected(list, st, wParam != 0, i, i);
    }
    case LB_GETSEL: return Valid(st, index) ? (IsSelected(list, st, static_cast<int>(index)) ? 1 : 0) : LB_ERR;
    case LB_GETSELCOUNT: return Multi(style) ? std::count_if(st.items.begin(), st.items.end(), [](const Item& i) { return i.selected; }) : LB_ERR;
    case LB_GETSELITEMS: return Multi(style) ? SelectedItems(st, wParam, lParam) : LB_ERR;
    case LB_SELITEMRANGE:
      return SetSelected(list, st, wParam != 0, LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
    case LB_GETTOPINDEX: return st.top;
    case LB_SETTOPINDEX:
      if (!Valid(st, index)) return LB_ERR;
      st.top = static_cast<int>(index);
      Refresh(list, st);
      return LB_OKAY;
    case LB_GETITEMRECT:
      if (!Valid(st, index) || !lParam) return LB_ERR;
      *reinterpret_cast<RECT*>(lParam) = ItemRect(list, st, static_cast<int>(index));
      return LB_OKAY;
    case LB_SETCARETINDEX: if (!Valid(st, index)) return LB_ERR; st.cur = static_cast<int>(index); Refresh(list, st); return LB_OKAY;
    case LB_GETCARETINDEX: return st.cur;
    case LB_SETITEMHEIGHT:
      // With variable heights the index names one item; otherwise it is ignored and the height
      // applies to the whole list.
      if (style & LBS_OWNERDRAWVARIABLE) {
        if (!Valid(st, index)) return LB_ERR;
        st.items[static_cast<size_t>(index)].height = static_cast<int>(LOWORD(static_cast<uintptr_t>(lParam)));
      } else {
        st.itemHeight = static_cast<int>(LOWORD(static_cast<uintptr_t>(lParam)));
      }
      Refresh(list, st);
      return LB_OKAY;
    case LB_GETITEMHEIGHT: return (style & LBS_OWNERDRAWVARIABLE) && Valid(st, index) ? HeightOf(st, static_cast<int>(index)) : st.itemHeight;
    case LB_SETTABSTOPS:
    case LB_SETHORIZONTALEXTENT:
    case LB_SETCOLUMNWIDTH: return TRUE;
    case LB_GETHORIZONTALEXTENT: return 0;
    default: return LB_ERR;  // LB_DIR: no file lists here
  }
}

// The height comes from a memory context made just for measuring. Owner-drawn lists keep theirs,
// since it comes from the owner or from LB_SETITEMHEIGHT, and are merely refreshed.
void FontChanged(HWND list, ListBoxState& st) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (HFONT font = ControlFont(list)) SelectObject(dc, font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  DeleteDC(dc);
  if (!OwnerDraw(StyleOf(list))) st.itemHeight = tm.tmHeight;
  Refresh(list, st);
}

}  // namespace

void AttachListToCombo(HWND list, HWND combo) { ControlStateOf<ListBoxState>(list).combo = combo; }

LRESULT ListBoxProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  ListBoxState& st = ControlStateOf<ListBoxState>(list);
  switch (message) {
    case WM_CREATE: {
      // Noted before FontChanged, which already refreshes the list and so needs to know whether
      // there is a bar to set.
      st.scrollBar = (StyleOf(list) & WS_VSCROLL) != 0;
      FontChanged(list, st);
      // Fixed rows are measured once, before there are items, with index and data 0. Variable rows
      // are measured one by one as they are inserted.
      if (StyleOf(list) & LBS_OWNERDRAWFIXED) st.itemHeight = MeasureItem(list, st, 0, 0);
      return 0;
    }
    case WM_SETFONT:
      // Comes first, because FontChanged measures whatever font ControlFont answers at that point.
      DefWindowProc(list, message, wParam, lParam);
      FontChanged(list, st);
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      st.focus = message == WM_SETFOCUS;
      // Losing the focus during a drag ends it; the release that follows finds no tracking and
      // sends nothing.
      if (!st.focus && st.tracking) ReleaseCapture(), st.tracking = false;
      Refresh(list, st);
      Notify(list, st, st.focus ? LBN_SETFOCUS : LBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: return Mouse(list, st, message, lParam);
    // Clicking a combo box's list must not activate it, or the window being worked in would lose
    // its activation.
    case WM_MOUSEACTIVATE: return st.combo ? MA_NOACTIVATE : DefWindowProc(list, message, wParam, lParam);
    case WM_KEYDOWN: Key(list, st, static_cast<UINT>(wParam)); return 0;
    case WM_CHAR: Char(list, st, static_cast<char>(wParam)); return 0;
    case WM_VSCROLL: {
      int page = VisibleCount(list, st), last = std::max(0, Count(st) - page);
      constexpr int kNoMove = 0;
      int delta = kNoMove;
      switch (GET_WM_SCROLL_CODE(wParam)) {
        case SB_LINEUP: delta = -1; break;
        case SB_LINEDOWN: delta = 1; break;
        case SB_PAGEUP: delta = -page; break;
        case SB_PAGEDOWN: delta = page; break;
        case SB_THUMBPOSITION: delta = GET_WM_SCROLL_POS(wParam) - st.top; break;
        case SB_TOP: delta = -st.top; break;
        case SB_BOTTOM: delta = last - st.top; break;
        default: break;
      }
      // Steps and pages may overshoot; the clamp holds them to the last full window. With 20
      // items, 5 visible and `top` 12, a page down gives 17, cut to 15.
      st.top = std::clamp(st.top + delta, 0, last);
      Refresh(list, st);
      return 0;
    }
    case WM_SETREDRAW:
      st.redraw = wParam != 0;
      // Changes made while redrawing was off did not invalidate the window, so turning it on
      // repaints once for them together.
      if (st.redraw) Refresh(list, st);
      return 0;
    case WM_NCDESTROY:
      // Gives an owner its WM_DELETEITEM messages for items still in the list when the window goes
      // away.
      Reset(list, st);
      return 0;
    case WM_ENABLE: Refresh(list, st); return 0;
    case WM_PAINT: Paint(list, st); return 0;
    case WM_ERASEBKGND: return 1;
    default:
      // Relies on the LB_ numbers lying between these two. A message in that range which
      // ListMessage does not handle is answered with LB_ERR and does not reach DefWindowProc.
      if (message >= LB_ADDSTRING && message <= LB_FINDSTRINGEXACT) return ListMessage(list, st, message, wParam, lParam);
      return DefWindowProc(list, message, wParam, lParam);
  }
}

}  // namespace win
