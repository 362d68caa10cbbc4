// The list part of DB_Combo and DB_List (see ctl_listbox_items.h).
#include "zblink/controls/ctl_listbox_items.h"

#include "platform/user/controls.h"
#include "platform/user/queue.h"
#include "zblink/controls/ctl_events.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_field_proc.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_services.h"

namespace {

// Runs the list operations of both control kinds through one set of functions, with a
// VbcListMessages table supplying the window messages, data offsets and change event that differ.
// The window holds the items and the selection, so operations ask it for the current state instead
// of keeping a copy. Inserting or removing an item shifts the indexes behind it, so the helpers
// move the selection back to the item it stood on. A field change is raised where the value may
// have changed: on setting ListIndex, on Clear, and on replacing or removing the selected item.
constexpr int kListError = -1, kListErrorSpace = -2;

int32_t listFieldChange(HCTL control, const VbcListMessages& m) {
  return vbcOnFieldChange(control, m.changeEvent);
}

// Inserts text at index (-1: at the end, or sorted for an add), the selection kept on its item.
int insertKeepingSelection(win::HWND window, const VbcListMessages& m, int index, const char* text) {
  // Read before the insert, because the old index is needed to work out the new one.
  const int selected = vbcListSelection(window, m);
  const auto at = static_cast<int>(win::SendMessage(window, m.insertString, static_cast<win::WPARAM>(index),
                                                    reinterpret_cast<win::LPARAM>(text)));
  if (at >= 0 && selected >= 0) {
    // With item 3 selected, an insert at 1 moves the selection to 4, while an insert at 5 leaves
    // it at 3.
    win::SendMessage(window, m.setCurSel, static_cast<win::WPARAM>(at <= selected ? selected + 1 : selected), 0);
  }
  return at;
}

// Replaces an item by deleting it and inserting the new text in its place. With 3 items, index 1
// is replaced, while index 3 or -1 deletes nothing and appends. The other items keep their
// positions, so the old selection index is still right.
int32_t setListItem(HCTL control, win::HWND window, const VbcListMessages& m, const VbValueRef& ref) {
  const int count = vbcListCount(window, m);
  const int index = ref.index;
  if (index < -1 || index > count) return kHostInvalidIndex;
  const char* text = vbcSetText(ref.value);
  const int selected = vbcListSelection(window, m);
  if (index >= 0 && index < count) win::SendMessage(window, m.deleteString, static_cast<win::WPARAM>(index), 0);
  win::SendMessage(window, m.insertString, static_cast<win::WPARAM>(index < count ? index : -1),
                   reinterpret_cast<win::LPARAM>(text));
  win::SendMessage(window, m.setCurSel, static_cast<win::WPARAM>(selected), 0);
  // The test for selected >= 0 keeps an append through index -1 from matching "no selection",
  // which is also -1.
  return selected >= 0 && selected == index ? listFieldChange(control, m) : 0;
}

int32_t addListItem(win::HWND window, const VbcListMessages& m, const VbMethodArgs& args) {
  const char* text = vbcSetText(args.args[0]);
  int at = 0;
  if (args.argCount < 2) {
    // Without an index the window picks the position, which in a sorted list may lie before the
    // selection: with item 2 selected, an add that lands at 0 moves the selection to 3.
    const int selected = vbcListSelection(window, m);
    at = static_cast<int>(win::SendMessage(window, m.addString, 0, reinterpret_cast<win::LPARAM>(text)));
    if (at >= 0 && selected >= 0 && at <= selected)
      win::SendMessage(window, m.setCurSel, static_cast<win::WPARAM>(selected + 1), 0);
  } else {
    const auto index = static_cast<int>(args.args[1]);
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > vbcListCount(window, m)) return kHostIllegalCall;
    at = insertKeepingSelection(window, m, index, text);
  }
  return at == kListError || at == kListErrorSpace ? vbcReportToBasic(kMsgListAdd) : 0;
}

int32_t removeListItem(HCTL control, win::HWND window, const VbcListMessages& m, const VbMethodArgs& args) {
  const auto index = static_cast<int>(args.args[0]);
  const int count = vbcListCount(window, m);
  // Unlike an add, the count itself is refused, so an empty list refuses every index.
  if (index < 0 || index >= count) return kHostIllegalCall;
  const int selected = vbcListSelection(window, m);
  if (win::SendMessage(window, m.deleteString, static_cast<win::WPARAM>(index), 0) == kListError)
    return vbcReportToBasic(kMsgListRemove);
  // With item 4 selected, removing item 1 moves the selection to 3; removing an item behind the
  // selection needs no change.
  if (selected > index) win::SendMessage(window, m.setCurSel, static_cast<win::WPARAM>(selected - 1), 0);
  else if (selected == index) {
    // The removed item was the value: no item stands for it now.
    win::SendMessage(window, m.setCurSel, static_cast<win::WPARAM>(-1), 0);
    return listFieldChange(control, m);
  }
  return 0;
}

}  // namespace

// Values are matched to members by position, so their order must follow VbcListMessages; two
// swapped messages would still compile. The last three are the two data offsets and the change
// event.
const VbcListMessages kVbcComboItems{win::CB_ADDSTRING,  win::CB_INSERTSTRING, win::CB_DELETESTRING,
                                     win::CB_RESETCONTENT, win::CB_GETCOUNT,   win::CB_GETCURSEL,
                                     win::CB_SETCURSEL,  win::CB_GETLBTEXTLEN, win::CB_GETLBTEXT,
                                     win::CB_FINDSTRING, 47, 49, 1};
const VbcListMessages kVbcListItems{win::LB_ADDSTRING,  win::LB_INSERTSTRING, win::LB_DELETESTRING,
                                    win::LB_RESETCONTENT, win::LB_GETCOUNT,   win::LB_GETCURSEL,
                                    win::LB_SETCURSEL,  win::LB_GETTEXTLEN, win::LB_GETTEXT,
                                    win::LB_FINDSTRING, 47, 49, 0};

std::string vbcListItemText(win::HWND window, const VbcListMessages& m, int index) {
  if (index < 0) return {};
  const auto length = static_cast<int>(win::SendMessage(window, m.getTextLen, static_cast<win::WPARAM>(index), 0));
  if (length < 0) return {};
  // The reported length leaves out the terminator, which the window also writes: a text of 4
  // characters needs 5 bytes and is then cut back to 4.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const auto got = static_cast<int>(win::SendMessage(window, m.getText, static_cast<win::WPARAM>(index),
                                                     reinterpret_cast<win::LPARAM>(text.data())));
  text.resize(got < 0 ? 0 : static_cast<size_t>(got));
  return text;
}

int vbcListCount(win::HWND window, const VbcListMessages& m) {
  return static_cast<int>(win::SendMessage(window, m.getCount, 0, 0));
}

int vbcListSelection(win::HWND window, const VbcListMessages& m) {
  // The window answers -1 when no item is selected.
  return static_cast<int>(win::SendMessage(window, m.getCurSel, 0, 0));
}

int32_t vbcListGetProperty(HCTL control, win::HWND window, const VbcListMessages& m, const VbcListSlots& s,
                           win::WPARAM slot, win::LPARAM lParam) {
  uint8_t* data = vbcInstanceData(control);
  if (slot == s.listCount || slot == s.listIndex) {
    const int value = slot == s.listCount ? vbcListCount(window, m) : vbcListSelection(window, m);
    // The value is kept as a 16-bit word: no selection is stored as 0xFFFF and reaches the caller
    // as -1.
    vbcPut16(data, slot == s.listCount ? m.offListCount : m.offListIndex, static_cast<uint16_t>(value));
    *reinterpret_cast<int16_t*>(lParam) = static_cast<int16_t>(value);
    return 0;
  }
  if (slot == s.list) {
    const auto* ref = reinterpret_cast<const VbValueRef*>(lParam);
    const int index = ref->index;
    // An index outside the list gives an empty text, not an error.
    const std::string text = index < vbcListCount(window, m) ? vbcListItemText(window, m, index) : std::string();
    vbcAnswerText(ref->value, text.c_str());
    return 0;
  }
  return -1;
}

int32_t vbcListSetProperty(HCTL control, win::HWND window, const VbcListMessages& m, const VbcListSlots& s,
                           win::WPARAM slot, win::LPARAM lParam) {
  if (slot == s.listIndex) {
    // Only the low 16 bits count, with their sign: 0xFFFF becomes -1, which clears the selection.
    const auto index = static_cast<int>(static_cast<int16_t>(lParam));
    if (index < -1 || index >= vbcListCount(window, m)) return kHostInvalidValue;
    if (vbcIsDataVisibleControl(control) && index == vbcListSelection(window, m)) return 0;
    win::SendMessage(window, m.setCurSel, static_cast<win::WPARAM>(index), 0);
    // The platform sends no selection notification for a selection set by message, so the field
    // change is raised here.
    return listFieldChange(control, m);
  }
  if (slot == s.list) return setListItem(control, window, m, *reinterpret_cast<const VbValueRef*>(lParam));
  return -1;
}

int32_t vbcListMethod(HCTL control, win::HWND window, const VbcListMessages& m, win::WPARAM method, win::LPARAM lParam) {
  const auto* args = reinterpret_cast<const VbMethodArgs*>(lParam);
  switch (method) {
    case VB_METH_CLEAR:
      win::SendMessage(window, m.resetContent, 0, 0);
      return listFieldChange(control, m);
    // The count is checked first because the helper reads args[0] unconditionally.
    case VB_METH_ADDITEM: return args && args->argCount >= 1 ? addListItem(window, m, *args) : kHostIllegalCall;
    case VB_METH_REMOVEITEM:
      return args && args->argCount >= 1 ? removeListItem(control, window, m, *args) : kHostIllegalCall;
    default: return -1;
  }
}
