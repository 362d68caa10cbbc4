// The select-list, grouping and sort-order dialogs. The three share one body: the left list, the
// right list, the expression combo and the list buttons; the select list adds the aggregate combo
// and DISTINCT, the sort list the directions.
#include "zbqry01/builder/bld_select.h"

#include <cstring>
#include <string>

#include "zbqry01/builder/bld_combo_edit.h"
#include "zbqry01/builder/bld_dialogs.h"
#include "zbqry01/builder/bld_functions.h"
#include "zbqry01/builder/bld_help.h"
#include "zbqry01/builder/bld_run.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/classes/mcl_list.h"
#include "zbqry01/include/zbqry01.h"
#include "zbqry01/query/qry_expr_check.h"
#include "zbqry01/query/qry_parse.h"
#include "zbqry01/resources/qry_builder_ids.h"

namespace {

constexpr uint16_t kSelStrFields = 10008;
constexpr uint16_t kSelStrGroupBy = 10009;
constexpr uint16_t kSelMsgChanged = 9009;
// The limit serves twice: as the row size the list controls are created with, and in selBuildItem,
// where a text of 512 characters passes and one of 513 is refused.
constexpr int32_t kSelRowLimit = 512;
constexpr uint8_t kSelMovable = 0x80;
// Includes the kSelMovable bit: 0x90 is 0x80 plus 0x10.
constexpr uint8_t kSelSortStyle = 0x90;
// The position is the combo index: selInit adds the names in this order, selSplitAggregate returns
// the position and selBuildItem turns it back into the name. Entry 0 means no aggregate. Both
// functions have the bound 6 written out, so a longer table needs changes there too.
constexpr const char* kSelAggregates[] = {"", "AVG", "COUNT", "MIN", "MAX", "SUM"};
// Posted after the expression combo lost the focus: "Add Function" goes off unless it took it.
constexpr win::UINT kSelFocusLeft = win::WM_USER + 30;

enum class SelKind { kSelect, kGroup, kOrder };

// The dialog that runs (one at a time).
struct SelDialogState {
  SelKind kind = SelKind::kSelect;
  QueryBuilder* builder = nullptr;
  // Both lists belong to the running dialog: selInit creates them and selCloseLists destroys them.
  McList* left = nullptr;
  McList* right = nullptr;
  // Nonzero while the combo or the aggregate holds an edit that is not in the right list yet.
  // Loading or replacing a row clears it; selOk asks about it.
  uint16_t modified = 0;
  // Set only for the select list, when the query has grouping entries; items are then split into
  // an aggregate and an inner expression.
  bool grouping = false;
  // The select list keeps its number of rows: rows can be replaced but not copied in, inserted or
  // deleted, and there is no empty last row.
  bool fixed = false;
  // True while selSetExpression writes the combo, so that the notifications this causes do not
  // count as the user's edits.
  bool loading = false;
};
SelDialogState gSelDlg;

win::HWND selCombo(win::HWND dialog) { return win::GetDlgItem(dialog, kSelIdExpression); }

void selEnable(win::HWND dialog) {
  const bool modified = gSelDlg.modified != 0;
  if (gSelDlg.kind == SelKind::kOrder)
    bldOrderByDlgEnable(dialog, gSelDlg.right, kSelIdReplace, kSelIdDelete, kSelIdInsert, kSelIdAscending,
                        kSelIdDescending, kSelIdExpression, modified);
  else
    bldListDlgEnable(dialog, gSelDlg.right, kSelIdReplace, kSelIdDelete, kSelIdInsert, kSelIdExpression, modified,
                     gSelDlg.fixed);
}

void selSetExpression(win::HWND dialog, const std::string& text) {
  gSelDlg.loading = true;
  if (bldComboState(selCombo(dialog)) != nullptr)
    bldComboLoad(selCombo(dialog), text.c_str());
  else
    win::SetWindowText(selCombo(dialog), text.c_str());
  gSelDlg.loading = false;
}

// The expression combo's notifications; false when the combo has no edit state.
bool selComboNotice(win::HWND dialog, unsigned code) {
  const win::HWND combo = selCombo(dialog);
  if (bldComboState(combo) == nullptr) return false;
  switch (code) {
    case win::CBN_DROPDOWN:
    case win::CBN_CLOSEUP: return bldComboDropped(combo, code);
    case win::CBN_SETFOCUS: win::EnableWindow(win::GetDlgItem(dialog, kSelIdFunction), true); return true;
    // The message is posted because the focus is still on its way to the next window here. Handled
    // later, it can see whether the function button received it; disabling the button at once
    // would spoil the very click that took the focus.
    case win::CBN_KILLFOCUS: win::PostMessage(dialog, kSelFocusLeft, 0, 0); return true;
    case win::CBN_SELCHANGE:
      // At CBN_SELCHANGE the combo's text is not yet the chosen entry. If it was empty, selEnable
      // would find no text and leave the buttons off, so an edit change is posted to arrive once
      // the text is in place.
      if (win::GetWindowTextLength(combo) == 0) {
        win::PostMessage(dialog, win::WM_COMMAND, win::MAKE_WM_COMMAND_WPARAM(kSelIdExpression, win::CBN_EDITCHANGE), 0);
        return true;
      }
      [[fallthrough]];
    case win::CBN_EDITCHANGE:
      if (gSelDlg.loading) return true;
      gSelDlg.modified = 1;
      selEnable(dialog);
      return true;
    default: return true;
  }
}

void selAddFunction(win::HWND dialog) {
  const win::HWND combo = selCombo(dialog);
  if (bldComboState(combo) == nullptr) return;
  std::string function;
  // Only a function that was both chosen and put into the combo counts as an edit; the focus
  // returns to the combo in either case, which also turns the function button on again.
  if (bldChooseFunction(&function, 0, dialog, *gSelDlg.builder) == 1 &&
      bldComboAddFunction(dialog, combo, function.c_str())) {
    gSelDlg.modified = 1;
    selEnable(dialog);
  }
  win::SetFocus(combo);
}

// The aggregate a select item is written with: its combo index (0 none) and the expression inside.
int selSplitAggregate(const std::string& text, std::string* inner) {
  *inner = text;
  // An empty text is the empty last row: index 5 preselects SUM for the item about to be entered.
  if (text.empty()) return 5;
  if (text.back() != ')') return 0;
  for (int i = 1; i < 6; ++i) {
    const std::string head = std::string(kSelAggregates[i]) + "(";
    // The match is case-sensitive and must start the text. "AVG(PRICE)" has 10 characters and the
    // head "AVG(" has 4, so the inner part is the 5 characters "PRICE" and the result is 1.
    // "A+SUM(B)" matches no head and stays whole with 0.
    if (text.size() > head.size() && text.compare(0, head.size(), head) == 0) {
      *inner = text.substr(head.size(), text.size() - head.size() - 1);
      return i;
    }
  }
  return 0;
}

// Brings the right list's current row into the edit controls and drops any unsaved edit. Without a
// current row the combo keeps its text and only the buttons are updated.
void selLoadRow(win::HWND dialog) {
  gSelDlg.modified = 0;
  const int32_t row = mclGetCurSel(gSelDlg.right);
  if (row >= 0) {
    const std::string text = bldRowText(gSelDlg.right, row);
    std::string expression = text;
    if (gSelDlg.kind == SelKind::kSelect && gSelDlg.grouping) {
      const int aggregate = selSplitAggregate(text, &expression);
      win::SendDlgItemMessage(dialog, kSelIdAggregate, win::CB_SETCURSEL, static_cast<win::WPARAM>(aggregate), 0);
    }
    selSetExpression(dialog, expression);
  }
  selEnable(dialog);
}

// The item the combo (and in grouping mode the aggregate) makes; false when it is refused.
bool selBuildItem(win::HWND dialog, std::string* item) {
  std::string text = bldWindowText(selCombo(dialog));
  if (gSelDlg.kind == SelKind::kSelect && gSelDlg.grouping) {
    const auto chosen = win::SendDlgItemMessage(dialog, kSelIdAggregate, win::CB_GETCURSEL, 0, 0);
    // Index 0 and the -1 of a combo without a selection both leave the expression bare; index 5
    // makes "PRICE" into "SUM(PRICE)".
    if (chosen > 0 && chosen < 6) text = std::string(kSelAggregates[chosen]) + "(" + text + ")";
  }
  // Only what a row can hold, and something besides blanks.
  const bool blank = text.find_first_not_of(" \t") == std::string::npos;
  // The length is that of the finished item, aggregate included: inside "SUM()" an expression can
  // have 507 characters, since 507 + 5 = 512.
  if (blank || static_cast<int32_t>(text.size()) > kSelRowLimit) {
    win::MessageBeep(0);
    win::SetFocus(selCombo(dialog));
    return false;
  }
  // The expression check shows its own message when it refuses.
  ExprCheckContext check{gSelDlg.builder->Model(), gSelDlg.builder->Validate()};
  // On refusal the caller's string stays untouched and the focus goes back to the combo, so the
  // user can correct the text.
  if (bldCheckExpression(dialog, text.c_str(), gSelDlg.kind == SelKind::kSelect, check) == 0) {
    win::SetFocus(selCombo(dialog));
    return false;
  }
  *item = text;
  return true;
}

// In a list that is not fixed, the last row is the empty one where new items are entered. An empty
// list gives -1, which equals "no current row", so callers check for row >= 0 first.
bool selIsLast(int32_t row) { return row == mclGetCount(gSelDlg.right) - 1; }

void selAppendEmptyRow() {
  if (gSelDlg.kind == SelKind::kOrder)
    mclAddSortItem(gSelDlg.right, "", 0);
  else
    mclAddString(gSelDlg.right, "");
}

// Replaces the row with the item; the empty last row becomes an item (ascending in the sort
// list) followed by a new empty row.
void selReplaceRow(int32_t row, const std::string& item) {
  McList* right = gSelDlg.right;
  // With the rows A and "" and row 1 current, the item B gives A, B and "". A fixed list has no
  // empty row, so its last row is an ordinary item and only its text changes.
  if (selIsLast(row) && !gSelDlg.fixed) {
    mclSetRedraw(right, false);
    mclReplaceString(right, row, item.c_str());
    if (gSelDlg.kind == SelKind::kOrder) mclSetSortDirection(right, row, kMclAscending);
    selAppendEmptyRow();
    // The new item is the current row afterwards, not the empty row added below it.
    mclSetCurSel(right, row);
    mclSetRedraw(right, true);
  } else {
    mclReplaceString(right, row, item.c_str());
  }
}

// A refused item leaves the row and the modified mark as they were, so the edit can go on. After a
// successful replace the mark is cleared before selEnable reads it.
void selReplace(win::HWND dialog) {
  const int32_t row = mclGetCurSel(gSelDlg.right);
  std::string item;
  if (row < 0 || !selBuildItem(dialog, &item)) return;
  selReplaceRow(row, item);
  gSelDlg.modified = 0;
  selEnable(dialog);
  win::SetFocus(selCombo(dialog));
}

void selInsert(win::HWND dialog) {
  const int32_t row = mclGetCurSel(gSelDlg.right);
  std::string item;
  if (row < 0 || gSelDlg.fixed || !selBuildItem(dialog, &item)) return;
  if (gSelDlg.kind == SelKind::kOrder)
    mclInsertSortItem(gSelDlg.right, row, item.c_str(), kMclAscending);
  else
    mclInsertString(gSelDlg.right, row, item.c_str());
  // The item went in above the current row, which moved down by one and stays current. Inserting B
  // at the empty row 1 of A, "" gives A, B, "" with row 2 current, so repeated inserts follow each
  // other in order.
  mclSetCurSel(gSelDlg.right, row + 1);
  win::SetFocus(selCombo(dialog));
  selLoadRow(dialog);
}

void selDelete(win::HWND dialog) {
  const int32_t row = mclGetCurSel(gSelDlg.right);
  // The empty last row cannot be deleted. This also keeps the index valid below: after a deletion
  // the same number names the row that followed.
  if (row < 0 || gSelDlg.fixed || selIsLast(row)) return;
  mclDeleteString(gSelDlg.right, row);
  mclSetCurSel(gSelDlg.right, row);
  // On the empty row the Delete button goes off in the sort-order dialog. The focus is moved to
  // the list before selLoadRow updates the buttons, as a disabled button holding the focus would
  // leave the keyboard without a target.
  if (selIsLast(row)) win::SetFocus(win::GetDlgItem(dialog, kSelIdRight));
  selLoadRow(dialog);
}

// Rebuilds the clause in the query from the right list, in row order. Empty rows, such as the last
// one, are skipped, so a list with nothing but its empty row clears the clause.
void selSave() {
  QueryModel& model = gSelDlg.builder->Model();
  McList* right = gSelDlg.right;
  const int32_t count = mclGetCount(right);
  if (gSelDlg.kind == SelKind::kOrder) {
    model.orderBy.Clear();
    for (int32_t i = 0; i < count; ++i) {
      const std::string text = bldRowText(right, i);
      if (text.empty()) continue;
      // Every direction other than descending is stored as ascending.
      const uint8_t direction = mclGetSortDirection(right, i) == kMclDescending ? kSortDescending : kSortAscending;
      SortItem* sort = SortItem::Make(direction, text.c_str(), static_cast<int32_t>(text.size()));
      if (sort == nullptr || !model.orderBy.AppendBlock(sort)) return;
    }
    return;
  }
  BlockList& texts = gSelDlg.kind == SelKind::kSelect ? model.select : model.groupBy;
  texts.Clear();
  for (int32_t i = 0; i < count; ++i) {
    const std::string text = bldRowText(right, i);
    if (!text.empty() && !texts.AppendText(text.c_str())) return;
  }
}

// The pointers are reset so that a second call does nothing: OK and Cancel close the lists before
// ending the dialog, and bldSelectDialog calls this again afterwards.
void selCloseLists() {
  if (gSelDlg.left != nullptr) mclDestroy(gSelDlg.left);
  if (gSelDlg.right != nullptr) mclDestroy(gSelDlg.right);
  gSelDlg.left = nullptr;
  gSelDlg.right = nullptr;
}

// OK: an unsaved change is asked about first; false keeps the dialog open.
bool selOk(win::HWND dialog) {
  const int32_t row = mclGetCurSel(gSelDlg.right);
  // Choosing an aggregate alone also sets the modified mark. On the empty row with no expression
  // there is nothing to keep, so the question is left out.
  if (row >= 0 && selIsLast(row) && win::GetWindowTextLength(selCombo(dialog)) == 0) gSelDlg.modified = 0;
  if (gSelDlg.modified != 0 && row >= 0) {
    // Cancel returns to the dialog, No saves the rows without the pending edit, and Yes first puts
    // it into the current row. If that item is refused, the dialog stays open and the query is
    // unchanged.
    const int answer = bldAskYesNoCancel(dialog, kSelMsgChanged, nullptr);
    if (answer == win::IDCANCEL) return false;
    if (answer == win::IDYES) {
      std::string item;
      if (!selBuildItem(dialog, &item)) return false;
      selReplaceRow(row, item);
    }
  }
  if (gSelDlg.kind == SelKind::kSelect) gSelDlg.builder->Model().distinct = bldIsChecked(dialog, kSelIdDistinct);
  selSave();
  gSelDlg.builder->SetModified(true);
  return true;
}

void selMoveTo(win::HWND dialog, int id, int spotId) {
  win::RECT r{};
  win::GetWindowRect(win::GetDlgItem(dialog, spotId), &r);
  win::POINT corner{r.left, r.top};
  // GetWindowRect gives screen coordinates, but a child window is positioned in its parent's
  // client coordinates.
  win::ScreenToClient(dialog, &corner);
  win::SetWindowPos(win::GetDlgItem(dialog, id), nullptr, corner.x, corner.y, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
}

void selHide(win::HWND dialog, int id) { win::ShowWindow(win::GetDlgItem(dialog, id), win::SW_HIDE); }

void selFillLeft(win::HWND dialog) {
  QueryBuilder& b = *gSelDlg.builder;
  if (gSelDlg.grouping) {
    gSelDlg.left = b.CreateListControl(dialog, 0, kSelIdLeft, kSelRowLimit);
    if (gSelDlg.left == nullptr) return;
    // With false the list gets the same content as the right list of the grouping dialog, so a
    // grouped query offers its grouping entries here instead of all fields.
    b.FillFieldsOrGroups(gSelDlg.left, false);
  } else {
    gSelDlg.left = b.CreateListControl(dialog, 0, kSelIdLeft, kSelRowLimit);
    if (gSelDlg.left == nullptr) return;
    mclSetRedraw(gSelDlg.left, false);
    for (const std::string& name : qryFieldNames(b.Model(), nullptr, true))
      if (mclAddString(gSelDlg.left, name.c_str()) < 0) break;
    if (mclGetCount(gSelDlg.left) > 0) mclSetCurSel(gSelDlg.left, 0);
    mclSetRedraw(gSelDlg.left, true);
  }
  mclShow(gSelDlg.left);
}

void selSetCaption(win::HWND dialog) {
  if (gSelDlg.kind == SelKind::kOrder) return;
  const bool select = gSelDlg.kind == SelKind::kSelect;
  std::string caption = bldLoadText(select ? kSelStrFields : kSelStrGroupBy, 40);
  if (caption.empty()) caption = select ? "Select Fields" : "Define Grouping";
  win::SetWindowText(dialog, caption.c_str());
}

// Sets the dialog up in a fixed order: the left list, the right list with its content, then the
// current row into the combo. The focus comes last, since the combo's focus notice turns the
// function button on.
void selInit(win::HWND dialog) {
  QueryBuilder& b = *gSelDlg.builder;
  const BldRunState& run = bldRun();
  bldCenterWindow(run.window != nullptr ? run.window : run.owner, dialog);
  const bool select = gSelDlg.kind == SelKind::kSelect;
  win::SendMessage(selCombo(dialog), win::CB_SETCURSEL, static_cast<win::WPARAM>(-1), 0);
  bldComboSubclass(selCombo(dialog));
  if (gSelDlg.fixed)
    for (int id : {kSelIdCopy, kSelIdCopyAll, kSelIdInsert, kSelIdDelete}) selHide(dialog, id);
  selSetCaption(dialog);
  if (select && gSelDlg.grouping) {
    const int moved[] = {kSelIdExpressionLabel, kSelIdExpression, kSelIdFunction, kSelIdDistinct};
    for (int i = 0; i < 4; ++i) selMoveTo(dialog, moved[i], kSelIdFirstSpot + i);
    for (const char* name : kSelAggregates)
      win::SendDlgItemMessage(dialog, kSelIdAggregate, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(name));
  } else if (select) {
    for (int id : {kSelIdAggregateLabel, kSelIdAggregate}) {
      // Hiding alone would leave the controls reachable through a mnemonic key, so they are
      // disabled as well.
      win::EnableWindow(win::GetDlgItem(dialog, id), false);
      selHide(dialog, id);
    }
  }
  selFillLeft(dialog);
  // The spot controls only mark positions. They are hidden in both modes of the select dialog,
  // after selMoveTo has read them.
  if (select)
    for (int i = 0; i < 4; ++i) selHide(dialog, kSelIdFirstSpot + i);
  const uint8_t style = gSelDlg.kind == SelKind::kOrder ? kSelSortStyle : gSelDlg.fixed ? 0 : kSelMovable;
  gSelDlg.right = b.CreateListControl(dialog, style, kSelIdRight, kSelRowLimit);
  // Without a right list the setup stops here, and selCommand then accepts nothing but Cancel.
  if (gSelDlg.right == nullptr) return;
  if (gSelDlg.kind == SelKind::kSelect)
    bldSelectDlgFillList();
  else if (gSelDlg.kind == SelKind::kGroup)
    bldGroupByDlgFillList();
  else
    bldOrderByDlgFillList();
  gSelDlg.modified = 0;
  if (gSelDlg.left == nullptr || mclGetCount(gSelDlg.left) == 0) {
    win::EnableWindow(win::GetDlgItem(dialog, kSelIdCopy), false);
    win::EnableWindow(win::GetDlgItem(dialog, kSelIdCopyAll), false);
  }
  win::EnableWindow(win::GetDlgItem(dialog, kSelIdFunction), false);
  if (select) bldSetCheck(dialog, kSelIdDistinct, b.Model().distinct);
  for (const std::string& name : qryFieldNames(b.Model(), nullptr, true))
    win::SendDlgItemMessage(dialog, kSelIdExpression, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(name.c_str()));
  selLoadRow(dialog);
  win::SetFocus(selCombo(dialog));
}

void selCommand(win::HWND dialog, int id, unsigned code) {
  McList* left = gSelDlg.left;
  McList* right = gSelDlg.right;
  // This also covers the time after selCloseLists, when late notifications would otherwise work on
  // a null list.
  if (right == nullptr && id != win::IDCANCEL) return;
  switch (id) {
    case kSelIdLeft:
      // Notification 2 of the left list acts like the Copy button; others are ignored.
      if (code != 2 || gSelDlg.fixed) return;
      [[fallthrough]];
    case kSelIdCopy:
      if (gSelDlg.fixed || left == nullptr) return;
      bldCopyCurrentRow(left, right);
      selLoadRow(dialog);
      return;
    case kSelIdCopyAll:
      if (gSelDlg.fixed || left == nullptr) return;
      bldCopyAllRows(left, right);
      mclSetCurSel(right, 0);
      selLoadRow(dialog);
      return;
    case kSelIdRight:
      if (code == 1) selLoadRow(dialog);
      return;
    case kSelIdDelete: selDelete(dialog); return;
    case kSelIdReplace: selReplace(dialog); return;
    case kSelIdInsert: selInsert(dialog); return;
    case kSelIdAscending:
    case kSelIdDescending:
      // The direction goes straight into the row, without Replace. The empty last row is left out;
      // it becomes ascending when an item fills it.
      if (gSelDlg.kind == SelKind::kOrder && mclGetCurSel(right) >= 0 && !selIsLast(mclGetCurSel(right)))
        mclSetSortDirection(right, mclGetCurSel(right), id == kSelIdAscending ? kMclAscending : kMclDescending);
      return;
    case kSelIdExpression: selComboNotice(dialog, code); return;
    case kSelIdFunction: selAddFunction(dialog); return;
    case kSelIdAggregate:
      if (gSelDlg.loading) return;
      // A changed aggregate is an edit of the whole item: the row itself changes only with
      // Replace, Insert or a Yes at OK.
      if (code == win::CBN_SELCHANGE || code == win::CBN_EDITCHANGE) {
        gSelDlg.modified = 1;
        selEnable(dialog);
      }
      return;
    case win::IDOK:
      // The combo has first claim on the Enter key: if it uses the key itself, the dialog stays
      // open. Escape works the same way at Cancel.
      if (bldComboHasFocus(selCombo(dialog)) && bldComboEnter(selCombo(dialog))) return;
      if (!selOk(dialog)) return;
      selCloseLists();
      win::EndDialog(dialog, 1);
      return;
    case win::IDCANCEL:
      if (bldComboHasFocus(selCombo(dialog)) && bldComboEscape(selCombo(dialog))) return;
      selCloseLists();
      win::EndDialog(dialog, 0);
      return;
    case kBldIdHelp: bldHelpAtContext(); return;
    default: return;
  }
}

win::BOOL selDialogProc(SelKind kind, win::HWND dialog, win::UINT message, win::WPARAM wParam) {
  // Messages are left to the default handling unless a run is set up for this very kind of dialog.
  if (gSelDlg.builder == nullptr || gSelDlg.kind != kind) return 0;
  switch (message) {
    // The 0 tells the dialog manager not to set the focus itself, so it stays on the combo where
    // selInit put it.
    case win::WM_INITDIALOG: selInit(dialog); return 0;
    case win::WM_COMMAND:
      selCommand(dialog, static_cast<int>(win::GET_WM_COMMAND_ID(wParam)), win::GET_WM_COMMAND_CMD(wParam));
      return 1;
    // Closing the window takes the same path as Cancel, so the lists are destroyed and an
    // Escape-like claim of the combo is honoured.
    case win::WM_CLOSE: win::SendMessage(dialog, win::WM_COMMAND, win::IDCANCEL, 0); return 1;
    case win::WM_CUT:
    case win::WM_COPY:
    case win::WM_PASTE: win::SendMessage(selCombo(dialog), message, 0, 0); return 1;
    case kSelFocusLeft:
      if (!bldComboHasFocus(selCombo(dialog)) && win::GetFocus() != win::GetDlgItem(dialog, kSelIdFunction))
        win::EnableWindow(win::GetDlgItem(dialog, kSelIdFunction), false);
      return 1;
    default: return 0;
  }
}

// The right list's end: an empty row made current, or with the fixed list the last row.
void selFinishList() {
  McList* right = gSelDlg.right;
  if (right == nullptr) return;
  // Three items get a fourth, empty row, and row 3 becomes current. A fixed list ends on its last
  // item, or has no current row when it is empty.
  if (!gSelDlg.fixed) selAppendEmptyRow();
  if (mclGetCount(right) > 0) mclSetCurSel(right, mclGetCount(right) - 1);
  mclShow(right);
}

}  // namespace

void bldSelectDlgFillList() {
  if (gSelDlg.right == nullptr) return;
  gSelDlg.builder->FillFieldsOrGroups(gSelDlg.right, true);
  selFinishList();
}

void bldGroupByDlgFillList() {
  if (gSelDlg.right == nullptr) return;
  gSelDlg.builder->FillFieldsOrGroups(gSelDlg.right, false);
  selFinishList();
}

void bldOrderByDlgFillList() {
  if (gSelDlg.right == nullptr) return;
  gSelDlg.builder->FillOrderBy(gSelDlg.right);
  selFinishList();
}

void bldOrderByDlgEnable(win::HWND dialog, McList* list, int replaceId, int deleteId, int insertId, int ascendingId,
                         int descendingId, int expressionId, bool modified) {
  const int32_t n = mclGetCount(list);
  const int32_t c = mclGetCurSel(list);
  // Without an expression control (id 0 or below) the length counts as 1, so the text does not
  // hold the buttons back.
  const int e = expressionId > 0 ? win::GetWindowTextLength(win::GetDlgItem(dialog, expressionId)) : 1;
  // With the rows A, B and "" n is 3: rows 0 and 1 allow Delete and the directions, row 2 does
  // not. On row 2 an edited expression enables Insert but not Replace.
  const bool onRow = c >= 0 && c != n - 1 && n > 1;
  for (int id : {deleteId, ascendingId, descendingId}) win::EnableWindow(win::GetDlgItem(dialog, id), onRow);
  const bool edited = c >= 0 && e > 0 && modified;
  win::EnableWindow(win::GetDlgItem(dialog, insertId), edited);
  win::EnableWindow(win::GetDlgItem(dialog, replaceId), edited && c != n - 1);
}

int bldSelectDialog(QueryBuilder& builder, uint16_t command) {
  // The previous state is put back at the end, so a dialog already open around this call finds its
  // lists and marks again.
  const SelDialogState before = gSelDlg;
  gSelDlg = SelDialogState{};
  gSelDlg.builder = &builder;
  const char* name = kBldSelectDialog;
  win::DLGPROC proc = &SELECTDLGPROC;
  if (command == kCmdGroup) {
    gSelDlg.kind = SelKind::kGroup;
    name = kBldGroupDialog;
    proc = &GROUPBYDLGPROC;
  } else if (command == kCmdSort) {
    gSelDlg.kind = SelKind::kOrder;
    name = kBldOrderDialog;
    proc = &ORDERBYDLGPROC;
  } else {
    // Grouping is decided once, when the dialog opens, from the query's entries at that moment.
    gSelDlg.grouping = builder.Model().groupBy.Count() > 0;
    gSelDlg.fixed = (bldRun().flags & kSqlBldFlagFixedSelect) != 0;
  }
  const BldRunState& run = bldRun();
  const win::HWND owner = run.window != nullptr ? run.window : run.owner;
  const int result = win::DialogBox(run.instance, name, owner, proc);
  selCloseLists();
  gSelDlg = before;
  // Cancel's 0 and the -1 of a dialog that could not be created both become 0.
  return result == 1 ? 1 : 0;
}

ZB_EXPORT win::BOOL SELECTDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) noexcept {
  return selDialogProc(SelKind::kSelect, dialog, message, wParam);
}

ZB_EXPORT win::BOOL GROUPBYDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) noexcept {
  return selDialogProc(SelKind::kGroup, dialog, message, wParam);
}

ZB_EXPORT win::BOOL ORDERBYDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) noexcept {
  return selDialogProc(SelKind::kOrder, dialog, message, wParam);
}

// The pointer is good only while the dialog is open, since OK and Cancel destroy the lists.
McList* bldSelectDlgList(bool right) { return right ? gSelDlg.right : gSelDlg.left; }
