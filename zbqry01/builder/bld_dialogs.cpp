// The dialogs' shared routines.
#include "zbqry01/builder/bld_dialogs.h"

#include <cstring>
#include <string>

#include "zbqry01/builder/bld_run.h"
#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/classes/mcl_list.h"
#include "zbqry01/query/qry_text.h"

namespace {

// String ids of the two status texts of bldCopyAllRows, which has English wording ready for an id
// that loads as empty.
constexpr uint16_t kDlgStrAdding = 10064;
constexpr uint16_t kDlgStrReady = 10051;

void dlgStatus(const char* text) { bldSetStatusText(text); }

}  // namespace

// Asks for the length first, so a row of any length comes back uncut. A length of 0 or below
// covers both an empty row and a missing one.
std::string bldRowText(McList* list, int32_t n) {
  const int32_t length = mclGetTextLen(list, n);
  if (length <= 0) return {};
  // One character more than the text, for the terminator that mclGetText writes; the resize below
  // takes it off again.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  mclGetText(list, n, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return text;
}

// Starts at the owner itself and climbs until a window has no parent. Each call with false needs a
// later one with true, or the caller's windows stay dead to input.
void bldEnableOwnerChain(bool enable) {
  for (win::HWND w = bldRun().owner; w != nullptr; w = win::GetParent(w)) win::EnableWindow(w, enable);
}

// Only state 1 counts as checked; the grey third state of a three-state box reads as not checked.
bool bldIsChecked(win::HWND dialog, int id) {
  return win::SendDlgItemMessage(dialog, id, win::BM_GETCHECK, 0, 0) == 1;
}

void bldSetCheck(win::HWND dialog, int id, bool on) {
  win::SendDlgItemMessage(dialog, id, win::BM_SETCHECK, on ? 1 : 0, 0);
}

// Every button needs a current row. Insert and Replace also need text in the expression control,
// and Replace a modified one. With 3 rows and row 2 current, Delete is off, and Replace is on only
// for a fixed list; with row 1 current, both can be on.
void bldListDlgEnable(win::HWND dialog, McList* list, int replaceId, int deleteId, int insertId,
                      int expressionId, bool modified, bool fixed) {
  const int32_t n = mclGetCount(list);
  const int32_t c = mclGetCurSel(list);
  const int e = expressionId > 0 ? win::GetWindowTextLength(win::GetDlgItem(dialog, expressionId)) : 1;
  const bool onLast = c == n - 1;
  win::EnableWindow(win::GetDlgItem(dialog, deleteId), c >= 0 && !onLast && n > 1);
  win::EnableWindow(win::GetDlgItem(dialog, insertId), c >= 0 && e > 0);
  win::EnableWindow(win::GetDlgItem(dialog, replaceId), c >= 0 && e > 0 && modified && (!onLast || fixed));
}

void bldCopyCurrentRow(McList* source, McList* target) {
  const int32_t from = mclGetCurSel(source);
  // Without a current row in the source there is nothing to copy.
  if (from < 0 || from >= mclGetCount(source)) return;
  // A target without a current row takes the new row at the top.
  int32_t at = mclGetCurSel(target);
  if (at < 0) at = 0;
  mclSetRedraw(target, false);
  const std::string text = bldRowText(source, from);
  if (mclIsSortList(target))
    mclInsertSortItem(target, at, text.c_str(), kMclAscending);
  else
    mclInsertString(target, at, text.c_str());
  // The target's current row moves behind the inserted one and the source's moves on by one, so
  // repeated copies keep the source's order. With the target at row 2, the new row becomes 2 and
  // row 3 is current.
  mclSetCurSel(target, at + 1);
  if (from + 1 < mclGetCount(source)) mclSetCurSel(source, from + 1);
  mclSetRedraw(target, true);
}

void bldCopyAllRows(McList* source, McList* target) {
  const win::HCURSOR before = win::SetCursor(win::LoadCursor(nullptr, win::IDC_WAIT));
  mclSetRedraw(source, false);
  mclSetRedraw(target, false);
  // Kept so that the source, which is only read here, gets the same current row set again at the
  // end.
  const int32_t sourceCurrent = mclGetCurSel(source);
  mclResetContent(target);
  std::string adding = bldLoadText(kDlgStrAdding, 16);
  if (adding.empty()) adding = "Adding: ";
  const bool sorted = mclIsSortList(target) != 0;
  const int32_t count = mclGetCount(source);
  for (int32_t i = 0; i < count; ++i) {
    const std::string text = bldRowText(source, i);
    if (sorted)
      mclAddSortItem(target, text.c_str(), kMclAscending);
    else
      mclAddString(target, text.c_str());
    dlgStatus((adding + text).c_str());
  }
  // The empty insertion row goes in after the copied ones. In a sorted list it is added with order
  // 0 instead of ascending.
  if (sorted)
    mclAddSortItem(target, "", 0);
  else
    mclAddString(target, "");
  std::string ready = bldLoadText(kDlgStrReady, 80);
  dlgStatus(ready.empty() ? "Ready" : ready.c_str());
  mclSetCurSel(target, 0);
  if (sourceCurrent >= 0) mclSetCurSel(source, sourceCurrent);
  // Drawing comes back only after both current rows are set, so the lists show their final state
  // at once.
  mclSetRedraw(source, true);
  mclSetRedraw(target, true);
  win::SetCursor(before);
}

// The result is an offset into the text, so the caller needs no copy. "OWNER.TAB.COL" gives 10,
// and the path "C:\DATA\X.DB" gives 8. A text that ends in its separator gives the offset of its
// terminator, an empty last part.
int bldLastNamePart(const char* text, bool path) {
  int start = 0;
  // The search starts behind the drive's colon, so "C:X.DB" gives 2 although it has no backslash.
  if (path) {
    for (int i = 0; text[i] != '\0'; ++i)
      if (text[i] == ':') {
        start = i + 1;
        break;
      }
  }
  const char separator = path ? '\\' : '.';
  int result = start;
  for (int i = start; text[i] != '\0'; ++i)
    if (text[i] == separator) result = i + 1;
  return result;
}

// Walks the text once, with start as the candidate's first character and p as the place in the
// pattern. For "xabbc" and "a*c", x moves start to 1, a takes p to 1, the star lets both b's pass
// and c uses up the pattern: offset 1, length 4.
int bldWildcardFind(const char* text, const char* pattern, char many, char one, int* length) {
  int start = 0;
  int p = 0;
  bool passed = false;
  for (int i = 0;; ++i) {
    const char c = text[i];
    // At the end only a used-up pattern matches: a trailing "*" needs a character to stand on.
    if (c == '\0') {
      if (pattern[p] != '\0') break;
      *length = i - start;
      return start;
    }
    // Several stars in a row count as one. The flag stays set until the next pattern character is
    // matched.
    while (pattern[p] != '\0' && pattern[p] == many) {
      ++p;
      passed = true;
    }
    if (pattern[p] == '\0') {
      *length = i - start;
      return start;
    }
    if (c == pattern[p] || pattern[p] == one) {
      ++p;
      passed = false;
    } else if (passed && c != '\n') {
      // absorbed by the "*" behind
    } else {
      // A character that neither matches nor falls under a star drops the candidate, and the
      // pattern starts over behind it.
      start = i + 1;
      p = 0;
      passed = false;
    }
  }
  *length = 0;
  return -1;
}

void bldCenterWindow(win::HWND reference, win::HWND window) {
  win::RECT ref{};
  win::RECT own{};
  // Without a reference window the screen is the reference.
  if (reference != nullptr)
    win::GetWindowRect(reference, &ref);
  else
    ref = {0, 0, static_cast<int16_t>(win::GetSystemMetrics(win::SM_CXSCREEN)),
           static_cast<int16_t>(win::GetSystemMetrics(win::SM_CYSCREEN))};
  win::GetWindowRect(window, &own);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  // Centres on one axis, then keeps the result on the screen. With a reference at 500 of size 200,
  // a window of 300 and a screen of 640, 450 would end at 750, so it becomes 340. A window larger
  // than the screen starts at 0, which keeps its top left corner visible.
  const auto place = [](int refStart, int refSize, int size, int screen) {
    int at = static_cast<int16_t>(refStart + static_cast<int16_t>(refSize - size) / 2);
    if (at < 0) at = 0;
    if (size > screen)
      at = 0;
    else if (at + size > screen)
      at = screen - size;
    return at;
  };
  const int x = place(ref.left, ref.right - ref.left, width, win::GetSystemMetrics(win::SM_CXSCREEN));
  const int y = place(ref.top, ref.bottom - ref.top, height, win::GetSystemMetrics(win::SM_CYSCREEN));
  win::SetWindowPos(window, nullptr, x, y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
}

std::string bldWindowText(win::HWND window) {
  const int length = win::GetWindowTextLength(window);
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  // The count really copied decides the final size, since the length asked for beforehand may be
  // larger than the text.
  const int got = win::GetWindowText(window, text.data(), static_cast<int>(text.size()));
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

void bldFlattenWhitespace(CmgConnection* connection, char* text) {
  if (text == nullptr) return;
  std::string flat(text);
  qryFlattenWhitespace(connection, flat);
  // No terminator is copied: the text's own one stays where it was. This relies on the flattening
  // replacing characters one for one and never lengthening the text.
  std::memcpy(text, flat.data(), flat.size());
}

void bldSetAddressProps(win::HWND window, void* address) {
  const auto value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(address));
  win::SetProp(window, "Segm", static_cast<win::LONG_PTR>(value >> 32));
  win::SetProp(window, "Offset", static_cast<win::LONG_PTR>(value & 0xFFFFFFFFu));
}

void* bldGetAddressProps(win::HWND window) {
  if (window == nullptr) return nullptr;
  // The cast to 32 bits removes any sign extension, which would otherwise spill ones from the low
  // half into the high half. A window without the properties gives 0 for both, thus a null
  // address.
  const auto high = static_cast<uint64_t>(static_cast<uint32_t>(win::GetProp(window, "Segm")));
  const auto low = static_cast<uint64_t>(static_cast<uint32_t>(win::GetProp(window, "Offset")));
  return reinterpret_cast<void*>(static_cast<uintptr_t>(high << 32 | low));
}

// Drops only the two properties; the object at the address is left to its owner.
void bldRemoveAddressProps(win::HWND window) {
  win::RemoveProp(window, "Segm");
  win::RemoveProp(window, "Offset");
}
