// The expression combo's edit subclass and the owner's side of its protocol.
//
// Why the flags: the combo box itself sets the edit's text and selection when the focus moves and
// when the user moves through its list. Those texts would replace the user's expression, so they
// become insertions at the remembered caret, the ones made while the list is open are dropped (the
// pick is inserted when the list closes), and the combo's own selection requests (wParam 0) are
// dropped, which keeps the caret where the user left it. Requests with wParam 1 are the owner's.
#include "zbqry01/builder/bld_combo_edit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "zbqry01/builder/bld_dialogs.h"
#include "zbqry01/classes/bld_message_box.h"
#include "zmutl01/include/zb_mem.h"

namespace {

constexpr uint16_t kCbeMsgTooLong = 9062;

win::LPARAM cbeRange(int32_t start, int32_t end) {
  return static_cast<win::LPARAM>(win::MAKELONG(static_cast<win::WORD>(start), static_cast<win::WORD>(end)));
}

win::LRESULT cbePass(const ComboEditState* st, win::HWND edit, win::UINT message, win::WPARAM wParam,
                     win::LPARAM lParam) {
  return win::CallWindowProc(st->previous, edit, message, wParam, lParam);
}

void cbeRemember(ComboEditState* st, win::HWND edit) {
  const auto sel = static_cast<uint32_t>(cbePass(st, edit, win::EM_GETSEL, 0, 0));
  st->selStart = static_cast<uint16_t>(sel & 0xFFFF);
  st->selEnd = static_cast<uint16_t>(sel >> 16);
}

int32_t cbeTextLength(const ComboEditState* st, win::HWND edit) {
  return static_cast<int32_t>(cbePass(st, edit, win::WM_GETTEXTLENGTH, 0, 0));
}

// A text the combo (or the owner, wParam 1) sets becomes an insertion at the remembered selection.
win::LRESULT cbeInsert(ComboEditState* st, win::HWND edit, win::WPARAM wParam, const char* text) {
  if (st->flags & kCbeInserting) {
    st->flags &= static_cast<uint16_t>(~kCbeInserting);
    return 1;
  }
  if ((st->flags & kCbeDropped) && wParam != 1 && !(st->flags & kCbeOldSystem)) return 1;
  const win::HWND combo = win::GetParent(edit);
  st->flags |= kCbeInserting;
  const auto item = win::SendMessage(combo, win::CB_GETCURSEL, 0, 0);
  cbeRemember(st, edit);
  const int32_t length = cbeTextLength(st, edit);
  const auto added = static_cast<int32_t>(std::strlen(text));
  if (length - (st->selEnd - st->selStart) + added > kCbeExpressionMax) {
    // Nothing goes in; the flag goes too, so that the next text (a row load) is not lost.
    st->flags &= static_cast<uint16_t>(~kCbeInserting);
    bldShowError(nullptr, kCbeMsgTooLong);
    return 0;
  }
  const int32_t start = st->selStart;
  cbePass(st, edit, win::EM_REPLACESEL, 0, reinterpret_cast<win::LPARAM>(text));
  win::SendMessage(combo, win::CB_SETEDITSEL, 1, cbeRange(start, start + added));
  // The combo sets the item's text once more: the flag drops it.
  win::SendMessage(combo, win::CB_SETCURSEL, static_cast<win::WPARAM>(item >= 0 ? item : 0), 0);
  st->flags &= static_cast<uint16_t>(~kCbeInserting);
  return 0;
}

void cbeRelease(win::HWND combo, ComboEditState* st, win::HWND edit) {
  bldRemoveAddressProps(combo);
  const auto mine = win::SetWindowLong(edit, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(st->previous));
  win::FreeProcInstance(reinterpret_cast<win::FARPROC>(mine));
  MEMFREE(nullptr, st);
}

// Focuses the edit and restores its remembered selection (kept inside the text); the selected
// text, its start in *start.
std::string cbeRestore(ComboEditState* st, win::HWND combo, int32_t* start) {
  const win::HWND edit = st->edit;
  const int32_t length = cbeTextLength(st, edit);
  const int32_t from = std::min<int32_t>(st->selStart, length);
  const int32_t to = std::clamp<int32_t>(st->selEnd, from, length);
  win::SetFocus(edit);
  win::SendMessage(edit, win::EM_SETSEL, 1, cbeRange(from, to));
  win::SendMessage(combo, win::CB_SETEDITSEL, 1, cbeRange(from, to));
  std::string all(static_cast<size_t>(length) + 1, '\0');
  win::GetWindowText(edit, all.data(), length + 1);
  *start = from;
  return all.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

// The text replaces the selection; then the caret is at start + caret when selected is 0, else
// start .. start + selected is selected.
void cbePut(ComboEditState* st, const std::string& text, int32_t start, int32_t caret, int32_t selected) {
  const win::HWND edit = st->edit;
  win::SendMessage(edit, win::EM_REPLACESEL, 0, reinterpret_cast<win::LPARAM>(text.c_str()));
  if (selected == 0)
    win::SendMessage(edit, win::EM_SETSEL, 1, cbeRange(start + caret, start + caret));
  else
    win::SendMessage(edit, win::EM_SETSEL, 1, cbeRange(start, start + selected));
}

}  // namespace

ComboEditState* bldComboState(win::HWND combo) {
  return static_cast<ComboEditState*>(bldGetAddressProps(combo));
}

void bldComboSubclass(win::HWND combo) {
  auto find = reinterpret_cast<win::WNDENUMPROC>(
      win::MakeProcInstance(reinterpret_cast<win::FARPROC>(&CBFINDEDT), nullptr));
  win::EnumChildWindows(combo, find, 0);
  win::FreeProcInstance(reinterpret_cast<win::FARPROC>(find));
}

bool bldComboDropped(win::HWND combo, unsigned code) {
  ComboEditState* st = bldComboState(combo);
  if (st == nullptr) return false;
  if (code == win::CBN_DROPDOWN) st->flags |= kCbeDropped;
  if (code == win::CBN_CLOSEUP) st->flags &= static_cast<uint16_t>(~kCbeDropped);
  return true;
}

bool bldComboHasFocus(win::HWND combo) {
  const win::HWND focus = win::GetFocus();
  return focus != nullptr && (focus == combo || win::GetParent(focus) == combo);
}

bool bldComboEnter(win::HWND combo) {
  ComboEditState* st = bldComboState(combo);
  const bool dropped = win::SendMessage(combo, win::CB_GETDROPPEDSTATE, 0, 0) != 0;
  const auto item = win::SendMessage(combo, win::CB_GETCURSEL, 0, 0);
  if (st == nullptr || !dropped || item < 0) {
    win::SendMessage(combo, win::CB_SHOWDROPDOWN, 0, 0);
    return false;
  }
  st->flags &= static_cast<uint16_t>(~kCbeDropped);
  win::SendMessage(combo, win::CB_SHOWDROPDOWN, 0, 0);
  const auto length = win::SendMessage(combo, win::CB_GETLBTEXTLEN, static_cast<win::WPARAM>(item), 0);
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  win::SendMessage(combo, win::CB_GETLBTEXT, static_cast<win::WPARAM>(item), reinterpret_cast<win::LPARAM>(text.data()));
  text.resize(std::strlen(text.c_str()));
  win::SendMessage(combo, win::WM_SETTEXT, 1, reinterpret_cast<win::LPARAM>(text.c_str()));
  return true;
}

bool bldComboEscape(win::HWND combo) {
  const bool dropped = win::SendMessage(combo, win::CB_GETDROPPEDSTATE, 0, 0) != 0;
  if (ComboEditState* st = bldComboState(combo); st != nullptr && dropped)
    st->flags &= static_cast<uint16_t>(~kCbeDropped);
  win::SendMessage(combo, win::CB_SHOWDROPDOWN, 0, 0);
  return dropped;
}

void bldComboLoad(win::HWND combo, const char* text) {
  win::SendMessage(combo, win::CB_SETEDITSEL, 1, cbeRange(0, kCbeExpressionMax));
  win::SendMessage(combo, win::WM_SETTEXT, 1, reinterpret_cast<win::LPARAM>(text != nullptr ? text : ""));
}

bool bldComboAddFunction(win::HWND owner, win::HWND combo, const char* function) {
  ComboEditState* st = bldComboState(combo);
  if (st == nullptr || function == nullptr || *function == '\0') return false;
  const std::string name = function;
  if (cbeTextLength(st, st->edit) + static_cast<int32_t>(name.size()) > kCbeExpressionMax) {
    bldShowError(owner, kCbeMsgTooLong);
    return false;
  }
  int32_t start = 0;
  const std::string selected = cbeRestore(st, combo, &start);
  if (selected.empty()) {
    cbePut(st, name, start, static_cast<int32_t>(name.size()) - 1, 0);
  } else {
    const std::string text = name.substr(0, name.size() - 1) + selected + ")";
    cbePut(st, text, start, 0, static_cast<int32_t>(text.size()));
  }
  return true;
}

bool bldComboReplaceSelection(win::HWND owner, win::HWND combo, const char* text) {
  ComboEditState* st = bldComboState(combo);
  if (st == nullptr || text == nullptr) return false;
  int32_t start = 0;
  const std::string selected = cbeRestore(st, combo, &start);
  const auto added = static_cast<int32_t>(std::strlen(text));
  if (cbeTextLength(st, st->edit) - static_cast<int32_t>(selected.size()) + added > kCbeExpressionMax) {
    bldShowError(owner, kCbeMsgTooLong);
    return false;
  }
  cbePut(st, text, start, 0, added);
  return true;
}

ZB_EXPORT win::BOOL CBFINDEDT(win::HWND child, win::LPARAM) noexcept {
  // The edit class by its exact name (this platform's name for it), case-sensitive.
  char name[20] = {};
  win::GetClassName(child, name, sizeof name);
  if (std::strcmp(name, win::kEditClass) != 0) return 1;
  const win::HWND combo = win::GetParent(child);
  ComboEditState* st = bldComboState(combo);
  if (st == nullptr) {
    st = static_cast<ComboEditState*>(MEMALLOCZ(nullptr, sizeof(ComboEditState)));
    if (st == nullptr) return 1;
    bldSetAddressProps(combo, st);
  } else if (st->edit == child) {
    return 1;  // already subclassed
  }
  st->selStart = 0;
  st->selEnd = 0;
  // The platform reports a system past 3.0: the flags start empty.
  st->flags = 0;
  st->edit = child;
  auto proc = win::MakeProcInstance(reinterpret_cast<win::FARPROC>(&CBEDTPROC), nullptr);
  st->previous = reinterpret_cast<win::WNDPROC>(
      win::SetWindowLong(child, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(proc)));
  return 1;
}

ZB_EXPORT win::LRESULT CBEDTPROC(win::HWND edit, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept {
  const win::HWND combo = win::GetParent(edit);
  ComboEditState* st = bldComboState(combo);
  if (st == nullptr) return 0;
  switch (message) {
    case win::WM_SETFOCUS: st->flags |= kCbeFocusMoved; break;
    case win::WM_KILLFOCUS:
      cbeRemember(st, edit);
      st->flags |= kCbeFocusMoved;
      break;
    case win::EM_SETSEL:
      // The owner's requests (wParam 1) always count; the combo's own are dropped.
      st->flags &= static_cast<uint16_t>(~kCbeFocusMoved);
      if (wParam != 1) return 0;
      st->selStart = static_cast<uint16_t>(lParam & 0xFFFF);
      st->selEnd = static_cast<uint16_t>((lParam >> 16) & 0xFFFF);
      break;
    case win::WM_LBUTTONUP: {
      const win::LRESULT done = cbePass(st, edit, message, wParam, lParam);
      cbeRemember(st, edit);
      return done;
    }
    case win::WM_KEYDOWN:
      if ((wParam == win::VK_UP || wParam == win::VK_DOWN) && !(st->flags & kCbeDropped)) {
        win::SendMessage(combo, win::CB_SHOWDROPDOWN, 1, 0);
        return 1;
      }
      break;
    case win::WM_SETTEXT:
      return cbeInsert(st, edit, wParam, lParam != 0 ? reinterpret_cast<const char*>(lParam) : "");
    case win::WM_NCDESTROY: {
      const win::WNDPROC previous = st->previous;
      cbeRelease(combo, st, edit);
      return win::CallWindowProc(previous, edit, message, wParam, lParam);
    }
    default: break;
  }
  return cbePass(st, edit, message, wParam, lParam);
}
