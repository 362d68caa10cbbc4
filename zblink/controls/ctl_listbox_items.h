// The list part that DB_Combo and DB_List share: the List property array, ListCount and ListIndex,
// and the AddItem, RemoveItem and Clear methods, over the window messages of either kind.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vbhost/vbhost.h"

struct VbcListMessages {
  win::UINT addString, insertString, deleteString, resetContent, getCount, getCurSel, setCurSel, getTextLen,
      getText, findString;
  uint16_t offListCount, offListIndex;  // where the control keeps the last count and index it gave
  uint16_t changeEvent;                 // the field change a selection change raises
};
extern const VbcListMessages kVbcComboItems;
extern const VbcListMessages kVbcListItems;

// The item's text, empty outside the list.
std::string vbcListItemText(win::HWND window, const VbcListMessages& m, int index);
int vbcListCount(win::HWND window, const VbcListMessages& m);
int vbcListSelection(win::HWND window, const VbcListMessages& m);

// Property gets and sets of the list part; -1 when the slot is not one of them.
struct VbcListSlots {
  uint16_t listCount, listIndex, list;
};
int32_t vbcListGetProperty(HCTL control, win::HWND window, const VbcListMessages& m, const VbcListSlots& s,
                           win::WPARAM slot, win::LPARAM lParam);
int32_t vbcListSetProperty(HCTL control, win::HWND window, const VbcListMessages& m, const VbcListSlots& s,
                           win::WPARAM slot, win::LPARAM lParam);
// AddItem, RemoveItem and Clear (0x1011); -1 for another method.
int32_t vbcListMethod(HCTL control, win::HWND window, const VbcListMessages& m, win::WPARAM method, win::LPARAM lParam);
