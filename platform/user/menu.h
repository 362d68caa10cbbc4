// Menus and accelerators. A menu is a list of items (strings with ids, separators, popups); a
// window's menu bar is drawn in its non-client area. Choosing an item sends WM_COMMAND with its id
// to the owner window. Menu and accelerator templates are C++ data in each library's resources/
// folder, registered under the library's instance handle.
#pragma once

#include <span>

#include "platform/user/window.h"

namespace win {

constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_MENUBARBREAK = 0x0020;
constexpr UINT MF_MENUBREAK = 0x0040;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_END = 0x0080;  // last item of a template level
constexpr UINT MF_HELP = 0x4000;

constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);  // with its popups
// For MF_POPUP the id is the popup's HMENU.
BOOL AppendMenu(HMENU menu, UINT flags, uintptr_t idOrPopup, const char* text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, uintptr_t idOrPopup, const char* text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, uintptr_t idOrPopup, const char* text);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);  // destroys a popup item's menu
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);  // keeps it
// The previous state (MF_ENABLED, MF_GRAYED, MF_DISABLED; MF_CHECKED...), -1 for no such item.
int EnableMenuItem(HMENU menu, UINT item, UINT flags);
int CheckMenuItem(HMENU menu, UINT item, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuString(HMENU menu, UINT item, char* buffer, int size, UINT flags);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);  // -1 (0xFFFF) for a popup or none
HMENU GetSubMenu(HMENU menu, int position);
HMENU GetMenu(HWND window);
BOOL SetMenu(HWND window, HMENU menu);
void DrawMenuBar(HWND window);
HMENU GetSystemMenu(HWND window, BOOL revert);
// A modal loop of its own (message filter code MSGF_MENU): the chosen item's WM_COMMAND goes to
// the owner. Headless, the script chooses (script.h).
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

// A menu template: one level of items, a popup item holding its own level.
struct MenuTemplateItem {
  UINT flags;  // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED...
  UINT id;
  const char* text;
  std::span<const MenuTemplateItem> popup;
};
struct MenuResource {
  const char* name;  // or MAKEINTRESOURCE(id)
  std::span<const MenuTemplateItem> items;
};
void RegisterMenus(HINSTANCE instance, std::span<const MenuResource> menus);
HMENU LoadMenu(HINSTANCE instance, const char* name);
HMENU LoadMenuIndirect(std::span<const MenuTemplateItem> items);

// Accelerators: a key (virtual key with FVIRTKEY, else a character) with modifiers, and the
// command it sends as WM_COMMAND (high word 1, as from an accelerator).
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;
struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
using HACCEL = struct AccelRec*;
struct AcceleratorResource {
  const char* name;
  std::span<const ACCEL> keys;
};
void RegisterAccelerators(HINSTANCE instance, std::span<const AcceleratorResource> tables);
HACCEL LoadAccelerators(HINSTANCE instance, const char* name);
int TranslateAccelerator(HWND window, HACCEL table, const MSG* msg);

}  // namespace win
