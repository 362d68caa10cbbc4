// Expression combo boxes: a pick from the list or a chosen function goes in at the caret, like
// typed text, instead of replacing what the user wrote. The combo's edit child is subclassed
// (CBEDTPROC); a small record on the combo box (properties "Segm" and "Offset", the high and low
// halves of its address) remembers the edit's last selection and the state flags below.
//
// Owner's protocol: subclass in WM_INITDIALOG (bldComboSubclass); tell drop-down and close-up
// (bldComboDropped); on Enter and Esc with the focus in the combo ask bldComboEnter and
// bldComboEscape first; load a row with bldComboLoad; "Add Function" with bldComboAddFunction.
#pragma once

#include <cstdint>

#include "platform/user/user.h"
#include "zmutl01/include/zb_base.h"

// The state's flags.
constexpr uint16_t kCbeDropped = 0x01;    // the list is dropped down (set by the owner)
constexpr uint16_t kCbeFocusMoved = 0x04;  // the next selection request is the combo's own: ignored
constexpr uint16_t kCbeInserting = 0x08;   // an insertion runs: the next text-setting is ignored
constexpr uint16_t kCbeOldSystem = 0x20;   // the list's texts are not dropped while it is open

// The longest expression an edit holds.
constexpr int32_t kCbeExpressionMax = 8192;

struct ComboEditState {
  uint16_t selStart;
  uint16_t selEnd;
  win::HWND edit;
  uint16_t flags;
  win::WNDPROC previous;
};

// The combo's record, null when it has none.
ComboEditState* bldComboState(win::HWND combo);
// Subclasses the combo's edit (CBFINDEDT over its children); a second call reuses the record.
void bldComboSubclass(win::HWND combo);
// CBN_DROPDOWN sets, CBN_CLOSEUP clears kCbeDropped; false when the combo has no record.
bool bldComboDropped(win::HWND combo, unsigned code);
// Enter with the focus in the combo: true when its open list had a current item, which went in at
// the caret (the owner stays open). The list is closed in every case.
bool bldComboEnter(win::HWND combo);
// Esc with the focus in the combo: true when an open list was closed (the owner stays open).
bool bldComboEscape(win::HWND combo);
// True when the focus is in the combo or its edit.
bool bldComboHasFocus(win::HWND combo);
// A row's text replaces the whole edit text.
void bldComboLoad(win::HWND combo, const char* text);
// "Add Function": the function text ("NAME()") goes in at the remembered caret with the caret left
// between its parentheses, or wraps the remembered selection, which stays selected. An expression
// that would grow past kCbeExpressionMax shows 9062 (owner) and changes nothing: false.
bool bldComboAddFunction(win::HWND owner, win::HWND combo, const char* function);

// The text replaces the remembered selection and is selected (a parameter marker, for one); 9062
// and false when the expression would grow too long.
bool bldComboReplaceSelection(win::HWND owner, win::HWND combo, const char* text);

ZB_EXPORT win::BOOL CBFINDEDT(win::HWND child, win::LPARAM lParam) noexcept;
ZB_EXPORT win::LRESULT CBEDTPROC(win::HWND edit, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept;
