// Menus and accelerators. A menu is a list of items; a popup item owns its submenu, destroyed with
// it. TrackPopupMenu shows the menu as a popup window ("#32768") and runs a loop of its own under
// the MSGF_MENU filter: arrows move, Enter or a click chooses, a mnemonic letter chooses its item,
// Esc cancels. The choice goes to the owner as WM_COMMAND.
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "platform/user/internal.h"

namespace win {

// Keeps menus as records in one shared table; a menu handle is the record's address and counts as
// valid only while MenuOf finds it there. Calls that name an item by id or position go through
// FindItem, which also reports the level and index where it lies. TrackPopupMenu puts a Tracking
// record on its stack, hands it to the popup window, and loops until the window procedure marks it
// done. Menu and accelerator templates must be registered under an instance before they can be
// loaded, and each load builds a fresh copy.
struct MenuItem {
  UINT flags = 0;
  // Stays 0 for a popup item, whose id argument carries the submenu handle instead.
  UINT id = 0;
  std::string text;
  HMENU popup = nullptr;
};

struct MenuRec {
  std::vector<MenuItem> items;
};

struct AccelRec {
  std::vector<ACCEL> keys;
};

namespace {

// Painting, click handling and the popup's height all use this value, so rows and clicks stay
// aligned.
constexpr int kItemHeight = 18;
inline constexpr const char* kMenuClass = "#32768";

std::map<MenuRec*, std::unique_ptr<MenuRec>>& Menus() {
  static std::map<MenuRec*, std::unique_ptr<MenuRec>> menus;
  return menus;
}

// The handle is looked up by address and not dereferenced, so a destroyed menu's handle gives null
// while its address is not in the table.
MenuRec* MenuOf(HMENU menu) { return Menus().count(menu) ? menu : nullptr; }

HMENU NewMenu() {
  auto m = std::make_unique<MenuRec>();
  MenuRec* raw = m.get();
  Menus()[raw] = std::move(m);
  return raw;
}

// The item by command id (searching popups too) or by position.
MenuItem* FindItem(HMENU menu, UINT item, UINT flags, HMENU* owner = nullptr, size_t* index = nullptr) {
  MenuRec* m = MenuOf(menu);
  if (!m) return nullptr;
  // A position refers to this level alone; popups are not searched. The returned pointer lasts
  // only until the item list changes.
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return nullptr;
    if (owner) *owner = menu;
    if (index) *index = item;
    return &m->items[item];
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& it = m->items[i];
    // A search by id goes into a popup at the point where it stands, depth first, and never
    // returns the popup item itself. When nothing matches, owner and index keep the caller's
    // values, which InsertMenu relies on.
    if (it.popup) {
      if (MenuItem* inner = FindItem(it.popup, item, flags, owner, index)) return inner;
    } else if (it.id == item && !(it.flags & MF_SEPARATOR)) {
      if (owner) *owner = menu;
      if (index) *index = i;
      return &it;
    }
  }
  return nullptr;
}

MenuItem MakeItem(UINT flags, uintptr_t idOrPopup, const char* text) {
  MenuItem item;
  // MF_BYPOSITION only says how the caller found the place, so it is not stored as item state.
  item.flags = flags & ~MF_BYPOSITION;
  if (flags & MF_POPUP) item.popup = reinterpret_cast<HMENU>(idOrPopup);
  else item.id = static_cast<UINT>(idOrPopup);
  // Separators and owner-drawn items keep an empty text, because their text argument need not be a
  // string.
  if (text && !(flags & (MF_SEPARATOR | MF_OWNERDRAW))) item.text = text;
  return item;
}

std::map<std::pair<HINSTANCE, std::string>, std::span<const MenuTemplateItem>>& MenuTemplates() {
  static std::map<std::pair<HINSTANCE, std::string>, std::span<const MenuTemplateItem>> t;
  return t;
}

std::map<std::pair<HINSTANCE, std::string>, std::span<const ACCEL>>& AccelTemplates() {
  static std::map<std::pair<HINSTANCE, std::string>, std::span<const ACCEL>> t;
  return t;
}

std::string ResourceKey(const char* name) {
  // A numeric id 12 becomes "#12", the same key as the string "#12". Names are upper-cased below,
  // so lookup ignores case.
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  std::string key = name ? name : "";
  for (char& c : key) c = AnsiUpperChar(c);
  return key;
}

// The popup window's state while TrackPopupMenu runs.
struct Tracking {
  HMENU menu = nullptr;
  // -1 means that no item is highlighted yet.
  int hot = -1;
  bool done = false;
  UINT chosen = 0;
};

Tracking* TrackingOf(HWND window) { return reinterpret_cast<Tracking*>(GetWindowLong(window, GWL_USERDATA)); }

void MoveHot(HWND window, Tracking* t, int step) {
  const auto& items = t->menu->items;
  int n = static_cast<int>(items.size());
  for (int i = 1; i <= n; ++i) {
    // With nothing highlighted, Down starts at the first item and Up at the last. Adding n * n
    // keeps the sum from going negative: with 3 items, Up from item 0 gives (0 - 1 + 9) % 3 = 2.
    // If no item can be chosen, the highlight stays as it was.
    int at = ((t->hot < 0 ? (step > 0 ? -1 : 0) : t->hot) + step * i + n * n) % n;
    if (!(items[static_cast<size_t>(at)].flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED))) {
      t->hot = at;
      InvalidateRect(window, nullptr, TRUE);
      return;
    }
  }
}

void Choose(Tracking* t, int index) {
  if (index < 0 || static_cast<size_t>(index) >= t->menu->items.size()) return;
  const MenuItem& item = t->menu->items[static_cast<size_t>(index)];
  // Popup items are refused along with separators and disabled items, so tracking continues when
  // one is picked.
  if (item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_POPUP)) return;
  t->chosen = item.id;
  t->done = true;
}

void PaintPopup(HWND window, Tracking* t) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  // The whole background is painted here, since WM_ERASEBKGND is answered without drawing.
  FillRect(dc, &client, SysColorBrush(COLOR_MENU));
  // Transparent text lets the highlight bar show behind the letters.
  SetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < t->menu->items.size(); ++i) {
    const MenuItem& item = t->menu->items[i];
    RECT r = MakeRect(0, static_cast<int>(i) * kItemHeight, client.right, static_cast<int>(i + 1) * kItemHeight);
    if (item.flags & MF_SEPARATOR) {
      RECT line = MakeRect(2, r.top + kItemHeight / 2, client.right - 2, r.top + kItemHeight / 2 + 1);
      FillRect(dc, &line, SysColorBrush(COLOR_BTNSHADOW));
      continue;
    }
    bool hot = static_cast<int>(i) == t->hot;
    if (hot) FillRect(dc, &r, SysColorBrush(COLOR_HIGHLIGHT));
    // Gray wins over the highlight color. An item that is MF_DISABLED but not MF_GRAYED is drawn
    // like an enabled one.
    SetTextColor(dc, GetSysColor((item.flags & MF_GRAYED) ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    RECT text = MakeRect(16, r.top, client.right - 4, r.bottom);
    DrawText(dc, item.text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (item.flags & MF_CHECKED) {
      RECT mark = MakeRect(2, r.top, 14, r.bottom);
      DrawText(dc, "v", 1, &mark, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
  }
  EndPaint(window, &ps);
}

LRESULT MenuKey(HWND window, Tracking* t, UINT vk) {
  switch (vk) {
    case VK_UP: MoveHot(window, t, -1); break;
    case VK_DOWN: MoveHot(window, t, 1); break;
    // With no highlighted item this passes -1, which Choose ignores.
    case VK_RETURN: Choose(t, t->hot); break;
    // The chosen id stays 0, so TrackPopupMenu posts no command.
    case VK_ESCAPE: t->done = true; break;
    default: break;
  }
  return 0;
}

LRESULT MenuChar(Tracking* t, char c) {
  // The loop runs on after a match, so with a repeated mnemonic the last item that can be chosen
  // wins.
  for (size_t i = 0; i < t->menu->items.size(); ++i)
    if (MnemonicOf(t->menu->items[i].text) == AnsiLowerChar(c)) Choose(t, static_cast<int>(i));
  return 0;
}

LRESULT PopupMenuProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Tracking* t = TrackingOf(window);
  // Messages sent while the window is being created arrive before its Tracking pointer is set, so
  // they get default handling.
  if (!t) return DefWindowProc(window, message, wParam, lParam);
  switch (message) {
    case WM_PAINT: PaintPopup(window, t); return 0;
    case WM_KEYDOWN: return MenuKey(window, t, static_cast<UINT>(wParam));
    case WM_CHAR: return MenuChar(t, static_cast<char>(wParam));
    case WM_LBUTTONUP: {
      int y = GET_Y_LPARAM(lParam);
      // A y of 40 gives 40 / 18 = item 2; an index past the last item is dropped by Choose.
      Choose(t, y / kItemHeight);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

void RegisterMenuClass() {
  static bool done = false;
  if (done) return;
  done = true;
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS;
  wc.lpfnWndProc = PopupMenuProc;
  wc.lpszClassName = kMenuClass;
  RegisterClass(&wc);
}

int PopupWidth(HMENU menu) {
  HDC dc = CreateCompatibleDC(nullptr);
  int width = 60;
  for (const MenuItem& item : menu->items)
    width = std::max(width, static_cast<int>(LOWORD(GetTextExtent(dc, item.text.c_str(), static_cast<int>(item.text.size())))) + 24);
  DeleteDC(dc);
  return width;
}

}  // namespace

HMENU CreateMenu() { return NewMenu(); }
HMENU CreatePopupMenu() { return NewMenu(); }

BOOL DestroyMenu(HMENU menu) {
  MenuRec* m = MenuOf(menu);
  if (!m) return FALSE;
  // Submenus go first, while this record still holds their handles.
  for (MenuItem& item : m->items)
    if (item.popup) DestroyMenu(item.popup);
  Menus().erase(m);
  return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, uintptr_t idOrPopup, const char* text) {
  MenuRec* m = MenuOf(menu);
  if (!m) return FALSE;
  m->items.push_back(MakeItem(flags, idOrPopup, text));
  return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, uintptr_t idOrPopup, const char* text) {
  HMENU owner = menu;
  size_t index = MenuOf(menu) ? MenuOf(menu)->items.size() : 0;
  // An id found inside a popup makes that popup the owner, so the new item lands there, before the
  // match. An unknown id appends to the top menu. A position past the end leaves index at the item
  // count: position 7 in a menu of 3 inserts at 3.
  if (!FindItem(menu, position, flags, &owner, &index) && !(flags & MF_BYPOSITION)) return AppendMenu(menu, flags, idOrPopup, text);
  MenuRec* m = MenuOf(owner);
  if (!m) return FALSE;
  m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(std::min(index, m->items.size())),
                  MakeItem(flags, idOrPopup, text));
  return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, uintptr_t idOrPopup, const char* text) {
  MenuItem* item = FindItem(menu, position, flags);
  if (!item) return FALSE;
  *item = MakeItem(flags, idOrPopup, text);
  return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
  HMENU owner = nullptr;
  size_t index = 0;
  if (!FindItem(menu, position, flags, &owner, &index)) return FALSE;
  auto& items = MenuOf(owner)->items;
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  MenuItem* item = FindItem(menu, position, flags);
  if (!item) return FALSE;
  // The handle is copied first because RemoveMenu erases the item and leaves the pointer invalid.
  HMENU popup = item->popup;
  RemoveMenu(menu, position, flags);
  if (popup) DestroyMenu(popup);
  return TRUE;
}

int EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuItem* it = FindItem(menu, item, flags);
  if (!it) return -1;
  int old = static_cast<int>(it->flags & (MF_GRAYED | MF_DISABLED));
  // Both state bits are replaced together, so flags with neither of them enables the item.
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

int CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  MenuItem* it = FindItem(menu, item, flags);
  if (!it) return -1;
  int old = static_cast<int>(it->flags & MF_CHECKED);
  it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  MenuItem* it = FindItem(menu, item, flags);
  if (!it) return 0xFFFF;
  // The item count goes in the high byte, so only the low eight flag bits are kept. A grayed popup
  // with 3 items gives 0x0311.
  if (it->popup) return (static_cast<UINT>(GetMenuItemCount(it->popup)) << 8) | (it->flags & 0xFF) | MF_POPUP;
  return it->flags;
}

int GetMenuString(HMENU menu, UINT item, char* buffer, int size, UINT flags) {
  MenuItem* it = FindItem(menu, item, flags);
  if (!it || !buffer || size <= 0) return 0;
  return static_cast<int>(CopyWindowText(it->text, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetMenuItemCount(HMENU menu) {
  MenuRec* m = MenuOf(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  MenuRec* m = MenuOf(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return 0xFFFF;
  const MenuItem& item = m->items[static_cast<size_t>(position)];
  return item.popup ? 0xFFFF : item.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  MenuRec* m = MenuOf(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
  return m->items[static_cast<size_t>(position)].popup;
}

HMENU GetMenu(HWND window) {
  WindowRec* w = Rec(window);
  return w && IsTopLevel(w) ? w->menu : nullptr;
}

BOOL SetMenu(HWND window, HMENU menu) {
  WindowRec* w = Rec(window);
  if (!w || !IsTopLevel(w)) return FALSE;
  // The former menu is not destroyed here; whoever replaces it still has to deal with it.
  w->menu = menu;
  DrawMenuBar(window);
  return TRUE;
}

void DrawMenuBar(HWND window) {
  if (WindowRec* w = Rec(window)) {
    // Nothing is drawn at once: the frame is marked and the window invalidated, for a later paint.
    w->frameDirty = true;
    InvalidateRect(window, nullptr, TRUE);
  }
}

// The system menu: Close only, made on first use and kept with the window's properties.
HMENU GetSystemMenu(HWND window, BOOL) {
  if (!IsWindow(window)) return nullptr;
  auto menu = reinterpret_cast<HMENU>(GetProp(window, "#SystemMenu"));
  // Later calls return the same menu, so changes made to it through the handle persist.
  if (!menu) {
    menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, SC_CLOSE, "&Close");
    SetProp(window, "#SystemMenu", reinterpret_cast<LONG_PTR>(menu));
  }
  return menu;
}

void PaintMenuBar(WindowRec* w, HDC dc, const RECT& rect) {
  // The bar is filled before the menu is checked, so an invalid menu leaves a blank strip.
  FillRect(dc, &rect, SysColorBrush(COLOR_MENU));
  MenuRec* m = MenuOf(w->menu);
  if (!m) return;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
  int x = rect.left + 6;
  for (const MenuItem& item : m->items) {
    RECT r = MakeRect(x, rect.top, rect.right, rect.bottom);
    DrawText(dc, item.text.c_str(), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    // The low word of the extent is the text width; 12 pixels separate items, so a text 30 wide
    // moves x by 42.
    x += LOWORD(GetTextExtent(dc, item.text.c_str(), static_cast<int>(item.text.size()))) + 12;
  }
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  MenuRec* m = MenuOf(menu);
  if (!m || !IsWindow(owner)) return FALSE;
  RegisterMenuClass();
  // Sent before measuring, so items the owner adds or changes now count in the width and height.
  SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  int width = PopupWidth(menu), height = static_cast<int>(m->items.size()) * kItemHeight + 2;
  if (flags & TPM_RIGHTALIGN) x -= width;
  if (flags & TPM_CENTERALIGN) x -= width / 2;
  Tracking t{menu};
  HWND popup = CreateWindowEx(0, kMenuClass, "", WS_POPUP | WS_BORDER, x, y, width, height, owner, nullptr,
                              nullptr, nullptr);
  if (!popup) return FALSE;
  // The window points at a local variable, so it must be gone before this function returns.
  SetWindowLong(popup, GWL_USERDATA, reinterpret_cast<LONG_PTR>(&t));
  HWND focus = GetFocus();
  ShowWindow(popup, SW_SHOWNA);
  // Capture brings mouse messages to the popup even when the pointer is outside it.
  SetCapture(popup);
  State().focus = popup;  // keys go to the menu while it tracks, without focus messages
  // The loop also ends if the popup is destroyed from elsewhere, when done may never be set.
  ModalEnd end = RunModalLoop(popup, MSGF_MENU, [&] { return t.done || !IsWindow(popup); });
  ReleaseCapture();
  if (IsWindow(popup)) DestroyWindow(popup);
  // Restored after the popup is destroyed, and only if the earlier focus window survived the loop.
  State().focus = IsWindow(focus) ? focus : nullptr;
  // Posted, so the owner handles the command after this call returns. A loop that ended any other
  // way drops the choice, and an item with id 0 posts nothing. The result is TRUE even when the
  // user cancels.
  if (end == ModalEnd::kEnded && t.chosen && IsWindow(owner))
    PostMessage(owner, WM_COMMAND, MAKE_WM_COMMAND_WPARAM(t.chosen, 0), 0);
  return TRUE;
}

void RegisterMenus(HINSTANCE instance, std::span<const MenuResource> menus) {
  // The key is a new string, but the items are only a view, so the template arrays must outlive
  // the registration. Registering the same key again replaces the entry.
  for (const MenuResource& m : menus) MenuTemplates()[{instance, ResourceKey(m.name)}] = m.items;
}

HMENU LoadMenuIndirect(std::span<const MenuTemplateItem> items) {
  HMENU menu = CreateMenu();
  for (const MenuTemplateItem& item : items) {
    // The submenu is built in full before it is attached, and the new item then owns it.
    if (item.flags & MF_POPUP) AppendMenu(menu, item.flags, reinterpret_cast<uintptr_t>(LoadMenuIndirect(item.popup)), item.text);
    else AppendMenu(menu, item.flags, item.id, item.text);
  }
  return menu;
}

HMENU LoadMenu(HINSTANCE instance, const char* name) {
  auto found = MenuTemplates().find({instance, ResourceKey(name)});
  return found == MenuTemplates().end() ? nullptr : LoadMenuIndirect(found->second);
}

void RegisterAccelerators(HINSTANCE instance, std::span<const AcceleratorResource> tables) {
  for (const AcceleratorResource& t : tables) AccelTemplates()[{instance, ResourceKey(t.name)}] = t.keys;
}

HACCEL LoadAccelerators(HINSTANCE instance, const char* name) {
  auto found = AccelTemplates().find({instance, ResourceKey(name)});
  if (found == AccelTemplates().end()) return nullptr;
  static std::vector<std::unique_ptr<AccelRec>> tables;  // kept for the process, as resources are
  // The keys are copied into a separately allocated record, so handles given out earlier stay
  // valid when the vector grows.
  tables.push_back(std::make_unique<AccelRec>(AccelRec{{found->second.begin(), found->second.end()}}));
  return tables.back().get();
}

int TranslateAccelerator(HWND window, HACCEL table, const MSG* msg) {
  if (!table || !msg || !IsWindow(window)) return 0;
  const bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
  const bool character = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
  if (!keyDown && !character) return 0;
  const bool shift = GetKeyState(0x10) < 0, control = GetKeyState(0x11) < 0, alt = GetKeyState(0x12) < 0;
  for (const ACCEL& a : table->keys) {
    bool virtualKey = (a.fVirt & FVIRTKEY) != 0;
    // Virtual-key entries match only key-down messages and character entries only character
    // messages.
    if (virtualKey != keyDown || a.key != msg->wParam) continue;
    // Modifiers must match exactly: an entry with FCONTROL alone does not fire while Shift is also
    // down. Character entries skip this test.
    if (virtualKey && (shift != ((a.fVirt & FSHIFT) != 0) || control != ((a.fVirt & FCONTROL) != 0) ||
                       alt != ((a.fVirt & FALT) != 0)))
      continue;
    // Sent and not posted, so the command has been handled before 1 tells the caller that the
    // message was used. The first matching entry wins.
    SendMessage(window, WM_COMMAND, MAKE_WM_COMMAND_WPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}

}  // namespace win
