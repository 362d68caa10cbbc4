// Format Strings (template "GRIDFMT"): the pending ZGrid's pFormatString edited as a list of
// formats separated by ",", with the number and date formats offered in a list. The edit takes up
// to 4,095 characters, as many as the grid keeps.
#include <cstring>
#include <string>

#include "platform/kernel/resource.h"
#include "platform//kernel/memory.h"
#include "platform/user/user.h"
#include "zmutl01/foundation/utl_window.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/design/design_dialogs.h"
#include "zblink/controls/design/design_ids.h"
#include "zblink/controls/design/design_list_item.h"
#include "zblink/controls/design/design_property_text.h"

namespace {

// Slots in the ZGrid's model: the first is read and written here, the second is read for display.
constexpr uint16_t kGridSlotFormatString = 31, kGridSlotQueryExpr = 32;
// 4,096 bytes: the longest format list plus its terminator.
constexpr uint32_t kFormatWorkBytes = kVbcFormatTextMax + 1;
constexpr uint16_t kFormatHelpContext = 5;

// The dialog's work buffer: a global block of its own, its handle in the dialog's user word.
char* formatWork(win::HWND dialog) {
  // Gives null while the user word is still 0, which is the case before initFormats has stored the
  // block and after releaseFormatWork. Callers test for it.
  auto block = static_cast<win::HGLOBAL>(win::GetWindowLong(dialog, win::DWL_USER));
  return block != 0 ? static_cast<char*>(win::GlobalLock(block)) : nullptr;
}

void releaseFormatWork(win::HWND dialog) {
  auto block = static_cast<win::HGLOBAL>(win::GetWindowLong(dialog, win::DWL_USER));
  if (block == 0) return;
  win::GlobalUnlock(block);
  win::GlobalFree(block);
  // Clearing the word makes a second call do nothing and keeps formatWork from locking a freed
  // block.
  win::SetWindowLong(dialog, win::DWL_USER, 0);
}

// The default format goes in first because selectedFormat takes position 0 for it. The string ids
// of each range must be consecutive.
void addFormatStrings(win::HWND dialog) {
  auto add = [&](uint16_t id) {
    // The same size as the buffer in selectedFormat, so whatever fits here can be read back there.
    // LoadString cuts longer texts at 63 characters.
    char text[64] = "";
    win::LoadString(vbcModuleInstance(), id, text, sizeof text);
    win::SendDlgItemMessage(dialog, kIdFmtList, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(text));
  };
  add(kStrDefaultFormat);
  for (uint16_t id = kStrFirstNumberFormat; id <= kStrLastNumberFormat; ++id) add(id);
  for (uint16_t id = kStrFirstDateFormat; id <= kStrLastDateFormat; ++id) add(id);
}

// Fills the dialog from the grid, using the one work buffer for the formats first and then for the
// expressions.
win::BOOL initFormats(win::HWND dialog) {
  utlCenterWindow(dialog);
  win::HGLOBAL block = win::GlobalAlloc(win::GMEM_MOVEABLE | win::GMEM_ZEROINIT, kFormatWorkBytes);
  // Ends the dialog before the user word is set, so the clean-up at WM_DESTROY finds no block.
  if (block == 0) {
    win::EndDialog(dialog, 0);
    return 1;
  }
  win::SetWindowLong(dialog, win::DWL_USER, static_cast<win::LONG_PTR>(block));
  char* work = formatWork(dialog);
  const HCTL grid = vbcPendingControl();
  // The limit covers typing and pasting; text set by the program is not held to it. insertFormat
  // therefore passes the buffer size along as its own bound.
  win::SendDlgItemMessage(dialog, kIdFmtEdit, win::EM_LIMITTEXT, kVbcFormatTextMax, 0);
  // Handed to the edit at once, because the next lines overwrite the buffer.
  win::SetDlgItemText(dialog, kIdFmtEdit, vbcPropertyTextInto(grid, kGridSlotFormatString, work, kFormatWorkBytes));
  std::strcpy(work, "RECNUMBER, ");
  // The prefix takes 11 characters, which leaves 4,085 bytes for the expressions and their
  // terminator.
  const size_t head = std::strlen(work);
  vbcPropertyTextInto(grid, kGridSlotQueryExpr, work + head, kFormatWorkBytes - head);
  win::SetDlgItemText(dialog, kIdFmtExprs, work);
  addFormatStrings(dialog);
  // Nothing is selected yet, so there is nothing to add. The selection handler in formatCommand
  // enables the button.
  win::EnableWindow(win::GetDlgItem(dialog, kIdAdd), win::FALSE);
  return 1;
}

// The selected format as it goes into the list: "[default]" as an empty item, a format holding
// "," in single quotes.
std::string selectedFormat(win::HWND dialog, win::LRESULT index) {
  if (index == 0) return {};
  char text[64] = "";
  win::SendDlgItemMessage(dialog, kIdFmtList, win::LB_GETTEXT, static_cast<win::WPARAM>(index),
                          reinterpret_cast<win::LPARAM>(text));
  // The quotes keep a format's own comma from being read as a separator: "#,##0" goes in as
  // "'#,##0'", while "0.00" stays as it is.
  return std::strchr(text, ',') != nullptr ? "'" + std::string(text) + "'" : std::string(text);
}

// Selected text in the edit is replaced by the format as it stands. With a bare caret the format
// is inserted as a list item, with its separator.
void insertFormat(win::HWND dialog) {
  const win::LRESULT index = win::SendDlgItemMessage(dialog, kIdFmtList, win::LB_GETCURSEL, 0, 0);
  char* work = formatWork(dialog);
  // Covers a list without a selection as well as a dialog without its buffer.
  if (index < 0 || work == nullptr) return;
  const std::string item = selectedFormat(dialog, index);
  const auto selection = static_cast<uintptr_t>(win::SendDlgItemMessage(dialog, kIdFmtEdit, win::EM_GETSEL, 0, 0));
  // EM_GETSEL packs start and end into one result, 16 bits each, which is enough for positions up
  // to 4,095.
  const uint16_t start = win::LOWORD(selection), end = win::HIWORD(selection);
  // The edit does the replacing itself, so the work buffer is not needed on this path.
  if (start != end) {
    win::SendDlgItemMessage(dialog, kIdFmtEdit, win::EM_REPLACESEL, 0, reinterpret_cast<win::LPARAM>(item.c_str()));
    return;
  }
  win::GetDlgItemText(dialog, kIdFmtEdit, work, static_cast<int>(kFormatWorkBytes));
  // Works on the copy in the buffer and gives the new caret position, or a negative value when the
  // item does not fit. The edit still holds the old text at that point.
  const int32_t caret = vbcInsertListItemText(work, kFormatWorkBytes, start, item.c_str(), ',');
  if (caret < 0) {
    win::MessageBeep(0);  // the list would outgrow what the grid keeps
    return;
  }
  win::SetDlgItemText(dialog, kIdFmtEdit, work);
  // Setting the text moves the caret to the start. Equal start and end put it back without
  // selecting anything, ready for the next format.
  win::SendDlgItemMessage(dialog, kIdFmtEdit, win::EM_SETSEL, 0, win::MAKELONG(static_cast<win::WORD>(caret), static_cast<win::WORD>(caret)));
}

// The only place the property is written, so Cancel leaves the grid as it was. Without a buffer
// the dialog closes and sets nothing.
void acceptFormats(win::HWND dialog) {
  if (char* work = formatWork(dialog)) {
    win::GetDlgItemText(dialog, kIdFmtEdit, work, static_cast<int>(kFormatWorkBytes));
    vbcSetPropertyText(vbcPendingControl(), kGridSlotFormatString, work);
  }
  win::EndDialog(dialog, 1);
}

win::BOOL formatCommand(win::HWND dialog, win::WPARAM wParam) {
  switch (win::GET_WM_COMMAND_ID(wParam)) {
    case win::IDOK: acceptFormats(dialog); return 1;
    case win::IDCANCEL: win::EndDialog(dialog, 0); return 1;
    case kIdAdd: insertFormat(dialog); return 1;
    case kIdHelp: win::WinHelp(dialog, "zbvb.hlp", win::HELP_CONTEXT, kFormatHelpContext); return 1;
    case kIdFmtList:
      // A double click does the same as the Add button with the clicked format.
      if (win::GET_WM_COMMAND_CMD(wParam) == win::LBN_DBLCLK) insertFormat(dialog);
      if (win::GET_WM_COMMAND_CMD(wParam) == win::LBN_SELCHANGE) {
        // LB_GETCURSEL is negative when nothing is selected, which disables the button again.
        const bool chosen = win::SendDlgItemMessage(dialog, kIdFmtList, win::LB_GETCURSEL, 0, 0) >= 0;
        win::EnableWindow(win::GetDlgItem(dialog, kIdAdd), chosen ? win::TRUE : win::FALSE);
      }
      return 1;
    default: return 0;
  }
}

}  // namespace

win::BOOL ZVFMTDLG(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) noexcept {
  switch (message) {
    case win::WM_INITDIALOG: return initFormats(dialog);
    case win::WM_COMMAND: return formatCommand(dialog, wParam);
    // The block is released here and not in the button handlers, so OK, Cancel and a failed start
    // all pass through the same clean-up.
    case win::WM_DESTROY: releaseFormatWork(dialog); return 0;
    default: return 0;
  }
}
