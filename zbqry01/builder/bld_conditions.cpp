// The WHERE and HAVING dialogs. Their state lives here for the one modal run (only one builder
// runs at a time): the list, the box that last had the focus among the field and value boxes (the
// target of Add Function, Add Parameter, Cut, Copy and Paste), whether the boxes hold an edit not
// yet stored, whether the sample values must be read again, and whether the connector box holds
// the first row's choices.
#include "zbqry01/builder/bld_conditions.h"

#include <string>

#include "zbqry01/builder/bld_combo_edit.h"
#include "zbqry01/builder/bld_condition_rows.h"
#include "zbqry01/builder/bld_dialogs.h"
#include "zbqry01/builder/bld_editor.h"
#include "zbqry01/builder/bld_functions.h"
#include "zbqry01/builder/bld_help.h"
#include "zbqry01/builder/bld_run.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/classes/mcl_list.h"
#include "zbqry01/include/zbqry01.h"
#include "zbqry01/query/qry_expr_check.h"
#include "zbqry01/query/qry_text.h"
#include "zbqry01/resources/qry_builder_ids.h"

namespace {

// Runs the modal dialog that edits WHERE or HAVING conditions as rows of a list.
// bldConditionDialog sets up the shared state, the two exported procedures feed one common
// procedure, and commands go from there to handlers that move rows between the list and the boxes.
// Notifications from the boxes mark an edit as pending and then have the buttons enabled anew. The
// list has to exist before commands other than Cancel are handled, and the rows are handed to the
// builder only when OK saves the list.
constexpr uint16_t kCdStrWhere = 10010;
constexpr uint16_t kCdStrHaving = 10011;
constexpr uint16_t kCdStrHelpTitle = 10106;
constexpr uint16_t kCdMsgChanged = 9009;
constexpr uint8_t kCdListStyle = 0xC8;
constexpr int32_t kCdTextLimit = 512;
constexpr int32_t kCdNameSize = 80;
// Posted after a box lost the focus: its buttons go off unless one of them took the focus.
constexpr win::UINT kCdFocusLeft = win::WM_USER + 30;

// The defaults are the state between runs: with a null builder the dialog procedure leaves every
// message alone.
struct CdState {
  QueryBuilder* builder = nullptr;
  bool where = true;
  McList* list = nullptr;
  win::HWND box = nullptr;
  bool edited = false;
  // Starts true so that the first drop-down reads the samples; a change of row or field sets it
  // again, because the samples belong to the field.
  bool reload = true;
  bool firstRow = false;
  // Set while the code itself writes to the boxes. It is a plain flag, not a counter, so guarded
  // stretches must not be nested: the inner one would clear it too early.
  bool busy = false;
  // The error of the last sample reading, for the message posted about it.
  int16_t errorId = 0;
  int32_t nativeError = 0;
};
CdState gCd;

win::HWND cdItem(win::HWND dialog, int id) { return win::GetDlgItem(dialog, id); }

void cdEnable(win::HWND dialog) {
  bldConditionDlgEnable(dialog, gCd.list, kCdIdReplace, kCdIdDelete, kCdIdInsert, kCdIdAddParens, kCdIdDeleteParens,
                        kCdIdField, kCdIdOperator, kCdIdValue, gCd.edited);
}

// Changes the boxes report during the load arrive while busy is set, so loading a row does not
// count as an edit.
void cdLoadRow(win::HWND dialog) {
  gCd.busy = true;
  bldLoadConditionRow(gCd.list, cdItem(dialog, kCdIdConnector), cdItem(dialog, kCdIdField),
                      cdItem(dialog, kCdIdOperator), cdItem(dialog, kCdIdValue));
  gCd.busy = false;
}

void cdParamButtons(win::HWND dialog) {
  win::EnableWindow(cdItem(dialog, kCdIdEditParameters), gCd.builder->Model().params.Count() > 0);
}

bool cdOperatorIsNullTest(win::HWND dialog) {
  const std::string op = qryUpper(qryTrim(bldDialogItemText(dialog, kCdIdOperator)));
  return op == "IS" || op == "IS NOT";
}

// A sample value picked in the value box: written as the literal the field needs, it replaces the
// box's text. False when it does not apply (the pick then goes in as the combo puts it).
bool cdTakeValue(win::HWND dialog) {
  const win::HWND value = cdItem(dialog, kCdIdValue);
  const auto item = win::SendMessage(value, win::CB_GETCURSEL, 0, 0);
  const std::string field = bldDialogItemText(dialog, kCdIdField);
  if (item < 0 || cdOperatorIsNullTest(dialog) || qryTrim(field).empty()) return false;
  const auto length = win::SendMessage(value, win::CB_GETLBTEXTLEN, static_cast<win::WPARAM>(item), 0);
  // The extra byte takes the terminating null that CB_GETLBTEXT writes, and the resize below drops
  // it again: a 5-character item needs 6 bytes. An error length of -1 is treated as 0.
  std::string chosen(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  win::SendMessage(value, win::CB_GETLBTEXT, static_cast<win::WPARAM>(item), reinterpret_cast<win::LPARAM>(chosen.data()));
  chosen.resize(static_cast<size_t>(length > 0 ? length : 0));
  if (chosen == kSampleCutItem) {
    // Nothing to take: with no current item the combo puts nothing in either.
    win::SendMessage(value, win::CB_SETCURSEL, static_cast<win::WPARAM>(-1), 0);
    return true;
  }
  ExprCheckContext check{gCd.builder->Model(), gCd.builder->Validate()};
  std::string literal;
  // When the value cannot be converted for this field, the picked text goes in as it stands.
  if (!bldConvertValue(field.c_str(), chosen.c_str(), literal, check)) literal = chosen;
  gCd.busy = true;
  bldComboLoad(value, literal.c_str());
  gCd.busy = false;
  gCd.edited = true;
  return true;
}

// The connector box holds the first row's choices exactly when the current row is row 0.
void cdSyncConnector(win::HWND dialog) {
  const bool first = mclGetCurSel(gCd.list) == 0;
  // The box is refilled only when the set of items changes, because a refill loses its selection.
  // Callers therefore run this before cdLoadRow, which looks up the row's connector among the new
  // items.
  if (first == gCd.firstRow) return;
  bldFillConnectorCombo(cdItem(dialog, kCdIdConnector), first);
  gCd.firstRow = first;
}

void cdSelectionChanged(win::HWND dialog) {
  gCd.edited = false;
  gCd.reload = true;
  const bool one = mclGetSelCount(gCd.list) == 1;
  for (int id : {kCdIdDelete, kCdIdReplace, kCdIdConnector, kCdIdField, kCdIdOperator, kCdIdValue})
    win::EnableWindow(cdItem(dialog, id), one);
  cdSyncConnector(dialog);
  cdLoadRow(dialog);
  // Comes last because it reads the box texts that cdLoadRow has just put in, and it may turn off
  // again what the loop above turned on, such as Delete on the empty last row.
  cdEnable(dialog);
}

void cdBoxFocus(win::HWND dialog, int boxId, unsigned code) {
  const bool value = boxId == kCdIdValue;
  if (code == win::CBN_SETFOCUS) {
    gCd.box = cdItem(dialog, boxId);
    win::EnableWindow(cdItem(dialog, kCdIdFunction), true);
    if (value) win::EnableWindow(cdItem(dialog, kCdIdAddParameter), true);
  } else {
    // Posted, not done at once: while the focus is still moving its new place is not settled, and
    // a button disabled now could be the very one being clicked.
    win::PostMessage(dialog, kCdFocusLeft, static_cast<win::WPARAM>(boxId), 0);
  }
}

// What the four boxes tell; false when the dialog leaves the notification alone.
bool cdBoxNotice(win::HWND dialog, int id, unsigned code) {
  const win::HWND box = cdItem(dialog, id);
  // The boxes' own changes while a row loads or a value is written are no edit.
  if (gCd.busy && (code == win::CBN_SELCHANGE || code == win::CBN_EDITCHANGE)) return true;
  switch (id) {
    case kCdIdConnector:
      if (code == win::CBN_SELCHANGE || code == win::CBN_EDITCHANGE) gCd.edited = true;
      else if (gCd.where) return false;
      return true;
    case kCdIdOperator:
      // CBN_SELCHANGE comes before the box shows the new text. The posted edit notice makes
      // cdEnable run once more when the text can be read, which matters for EXISTS and for an
      // empty operator.
      if (code == win::CBN_SELCHANGE)
        win::PostMessage(dialog, win::WM_COMMAND, win::MAKE_WM_COMMAND_WPARAM(kCdIdOperator, win::CBN_EDITCHANGE), 0);
      if (code == win::CBN_SELCHANGE || code == win::CBN_EDITCHANGE) gCd.edited = true;
      return true;
    default: break;
  }
  // The field and value boxes are left alone until they have been subclassed, since the code below
  // relies on their records.
  if (bldComboState(box) == nullptr) return false;
  if (code == win::CBN_SETFOCUS || code == win::CBN_KILLFOCUS) {
    cdBoxFocus(dialog, id, code);
    return true;
  }
  if (code == win::CBN_CLOSEUP) return bldComboDropped(box, code);
  if (id == kCdIdField) {
    if (code == win::CBN_DROPDOWN) return bldComboDropped(box, code);
    if (code == win::CBN_SELCHANGE || code == win::CBN_EDITCHANGE) {
      gCd.edited = true;
      gCd.reload = true;
      // The buttons only ask whether the field is empty, so a second look is needed just when the
      // box had no text before the pick.
      if (code == win::CBN_SELCHANGE && win::GetWindowTextLength(box) == 0)
        win::PostMessage(dialog, win::WM_COMMAND, win::MAKE_WM_COMMAND_WPARAM(kCdIdField, win::CBN_EDITCHANGE), 0);
    }
    return true;
  }
  switch (code) {
    case win::CBN_DROPDOWN: {
      bldComboDropped(box, code);
      ExprCheckContext check{gCd.builder->Model(), gCd.builder->Validate()};
      SampleValues failed;
      gCd.busy = true;
      bldLoadSampleValues(box, cdItem(dialog, kCdIdOperator), bldDialogItemText(dialog, kCdIdField).c_str(),
                          gCd.reload, !gCd.where, gCd.builder->SampleValues(), check, &failed);
      gCd.busy = false;
      if (failed.error != 0) {
        // Shown when the posted message comes, after the list has settled.
        gCd.errorId = failed.error;
        gCd.nativeError = failed.nativeError;
        gCd.builder->SetSavedText(failed.errorText.c_str());
      }
      // Cleared after a failed reading as well; the next forced reading waits for a change of row,
      // field or function.
      gCd.reload = false;
      return true;
    }
    case win::CBN_SELCHANGE: {
      const ComboEditState* st = bldComboState(box);
      // While the list is open, moving through it is not yet a choice; CBN_SELENDOK reports the
      // pick. With the list closed, as with the arrow keys, the new item is taken at once.
      if (st->flags & kCbeDropped) return true;
      gCd.edited = true;
      cdTakeValue(dialog);
      return true;
    }
    case win::CBN_SELENDOK:
      // A pick from the open list: the literal replaces the text before the combo puts the item in.
      cdTakeValue(dialog);
      return true;
    case win::CBN_EDITCHANGE: gCd.edited = true; return true;
    default: return true;
  }
}

void cdAddFunction(win::HWND dialog) {
  if (gCd.box == nullptr || bldComboState(gCd.box) == nullptr) return;
  std::string function;
  if (bldChooseFunction(&function, 0, dialog, *gCd.builder) == 1 && bldComboAddFunction(dialog, gCd.box, function.c_str())) {
    gCd.edited = true;
    // Set whichever box took the function, because a changed field expression calls for other
    // sample values.
    gCd.reload = true;
  }
  // The focus went to the button and the function dialog; it returns to the box that was the
  // target, even when nothing was chosen.
  win::SetFocus(gCd.box);
  cdEnable(dialog);
}

void cdAddParameter(win::HWND dialog) {
  if (gCd.box == nullptr) return;
  QueryBuilder& b = *gCd.builder;
  const std::string field = bldDialogItemText(dialog, kCdIdField);
  // Type 0 stays when the field is empty or its class is kClassOther; otherwise the parameter gets
  // the value kind worked out from the field expression.
  uint8_t type = 0;
  if (!qryTrim(field).empty()) {
    ExprCheckContext check{b.Model(), b.Validate()};
    int16_t cls = kClassOther, kind = 0;
    uint16_t native = 0;
    int32_t length = 0;
    bldClassifyExpression(field.c_str(), &cls, &kind, &native, &length, check);
    type = cls == kClassOther ? 0 : bldValueKind(cls, native, length, check);
  }
  char name[kCdNameSize] = {};
  if (b.Model().params.AddParameter(b.Env(), name, sizeof name, type) == 1) {
    // The parameter is marked by a question mark before its name: the name P1 goes in as ?P1.
    bldComboReplaceSelection(dialog, gCd.box, (std::string("?") + name).c_str());
    gCd.edited = true;
  }
  // The first parameter added turns the Edit Parameters button on.
  cdParamButtons(dialog);
  win::SetFocus(gCd.box);
  cdEnable(dialog);
}

void cdApply(win::HWND dialog, bool insert) {
  const int done = bldApplyConditionRow(gCd.list, dialog, cdItem(dialog, kCdIdConnector), cdItem(dialog, kCdIdField),
                                        cdItem(dialog, kCdIdOperator), cdItem(dialog, kCdIdValue), insert, !gCd.where,
                                        *gCd.builder);
  if (done == 0) {
    // A refused row leaves the list and the pending edit as they were; the user goes on in the
    // value box.
    win::SetFocus(cdItem(dialog, kCdIdValue));
    return;
  }
  // An insertion moves the current row down by one, so the connector items may have to change (row
  // 0 becomes row 1) and the boxes must show the row that is now current. After a replacement they
  // already show it.
  if (insert) {
    cdSyncConnector(dialog);
    cdLoadRow(dialog);
    gCd.reload = true;
  }
  gCd.edited = false;
  cdEnable(dialog);
  cdParamButtons(dialog);
  gCd.box = cdItem(dialog, kCdIdField);
  win::SetFocus(gCd.box);
}

void cdDelete(win::HWND dialog) {
  const int32_t current = mclGetCurSel(gCd.list);
  mclDeleteFirstSelected(gCd.list);
  // The index is kept, so the following row moves up and becomes current: after deleting row 1 of
  // 4, the old row 2 is loaded from index 1.
  mclSetCurSel(gCd.list, current);
  // On the empty last row cdEnable is about to disable Delete, and a disabled button should not
  // hold the focus, so it goes to the list first.
  if (mclGetCurSel(gCd.list) == mclGetCount(gCd.list) - 1) win::SetFocus(cdItem(dialog, kCdIdList));
  gCd.edited = false;
  gCd.reload = true;
  cdSyncConnector(dialog);
  // Loading also corrects the connector when the old row 1 has become row 0.
  cdLoadRow(dialog);
  cdEnable(dialog);
}

void cdEnd(win::HWND dialog, int result) {
  gCd.box = nullptr;
  if (gCd.list != nullptr) mclDestroy(gCd.list);
  // Set to null so that cdCommand ignores late notifications and bldConditionDialog does not
  // destroy the list a second time.
  gCd.list = nullptr;
  win::EndDialog(dialog, result);
}

// An open list in the field or value box: true when the dialog stays open for it.
bool cdCloseOpenList(win::HWND dialog) {
  for (int id : {kCdIdField, kCdIdValue}) {
    const win::HWND box = cdItem(dialog, id);
    if (!bldComboHasFocus(box) || win::SendMessage(box, win::CB_GETDROPPEDSTATE, 0, 0) == 0) continue;
    // An item of the field box goes in at the caret, while one of the value box has to become a
    // literal first. That is why the value list is closed as if by Esc and the item is then taken
    // by cdTakeValue.
    if (id == kCdIdField) return bldComboEnter(box);
    const bool picked = win::SendMessage(box, win::CB_GETCURSEL, 0, 0) >= 0;
    bldComboEscape(box);
    if (picked) cdTakeValue(dialog);
    // An open value list without a current item is just closed, and OK carries on.
    return picked;
  }
  return false;
}

void cdOk(win::HWND dialog) {
  if (cdCloseOpenList(dialog)) return;
  // Yes stores the boxes in the current row, and a refused row keeps the dialog open; No saves the
  // list without the pending edit; Cancel returns to the dialog.
  if (gCd.edited) {
    const int answer = bldAskYesNoCancel(dialog, kCdMsgChanged, nullptr);
    if (answer == win::IDCANCEL) return;
    if (answer == win::IDYES && bldApplyConditionRow(gCd.list, dialog, cdItem(dialog, kCdIdConnector),
                                                     cdItem(dialog, kCdIdField), cdItem(dialog, kCdIdOperator),
                                                     cdItem(dialog, kCdIdValue), false, !gCd.where, *gCd.builder) == 0)
      return;
  }
  // The dialog stays open with its list intact when the builder does not accept the rows.
  if (!gCd.builder->SaveConditions(gCd.list, gCd.where)) return;
  gCd.builder->SetModified(true);
  cdEnd(dialog, 1);
}

void cdCancel(win::HWND dialog) {
  for (int id : {kCdIdField, kCdIdValue}) {
    const win::HWND box = cdItem(dialog, id);
    // The first Esc closes an open list only; the next one ends the dialog.
    if (bldComboHasFocus(box) && bldComboEscape(box)) return;
  }
  cdEnd(dialog, 0);
}

void cdInit(win::HWND dialog) {
  QueryBuilder& b = *gCd.builder;
  const BldRunState& run = bldRun();
  bldCenterWindow(run.window != nullptr ? run.window : run.owner, dialog);
  if (run.flags & kSqlBldFlagNoParameters)
    for (int id : {kCdIdAddParameter, kCdIdEditParameters}) win::ShowWindow(cdItem(dialog, id), win::SW_HIDE);
  std::string caption = bldLoadText(gCd.where ? kCdStrWhere : kCdStrHaving, 40);
  if (caption.empty()) caption = gCd.where ? "Select Conditions" : "Grouping Conditions";
  win::SetWindowText(dialog, caption.c_str());
  gCd.box = cdItem(dialog, kCdIdField);
  gCd.list = b.CreateListControl(dialog, kCdListStyle, kCdIdList, kCdTextLimit);
  // Without a list the remaining setup is skipped, and from then on cdCommand answers nothing but
  // Cancel.
  if (gCd.list == nullptr) return;
  if (gCd.where)
    bldWhereDlgFillList();
  else
    bldHavingDlgFillList();
  // Filling ends with the last row current, so this is true only when the list holds nothing but
  // the empty row.
  gCd.firstRow = mclGetCurSel(gCd.list) == 0;
  gCd.edited = false;
  gCd.reload = true;
  win::EnableWindow(cdItem(dialog, kCdIdFunction), false);
  win::EnableWindow(cdItem(dialog, kCdIdAddParameter), false);
  cdParamButtons(dialog);
  b.FillOperatorCombo(cdItem(dialog, kCdIdOperator));
  bldFillConnectorCombo(cdItem(dialog, kCdIdConnector), gCd.firstRow);
  if (gCd.where)
    b.AddFieldNames(cdItem(dialog, kCdIdField));
  else
    b.FillSelectNames(cdItem(dialog, kCdIdField));
  // Must precede cdLoadRow, which does nothing for boxes without a record. The operator and
  // connector items are also filled earlier, because loading selects among them.
  for (int id : {kCdIdField, kCdIdValue}) bldComboSubclass(cdItem(dialog, id));
  cdLoadRow(dialog);
  cdEnable(dialog);
  win::SetFocus(cdItem(dialog, kCdIdField));
}

void cdCommand(win::HWND dialog, int id, unsigned code) {
  // Boxes can send notifications while the dialog is still being built or after cdEnd; the
  // handlers below all use the list, so these are dropped.
  if (gCd.list == nullptr && id != win::IDCANCEL) return;
  switch (id) {
    case kCdIdList:
      if (code == MCLN_SELCHANGE) cdSelectionChanged(dialog);
      return;
    case kCdIdConnector:
    case kCdIdField:
    case kCdIdOperator:
    case kCdIdValue:
      if (cdBoxNotice(dialog, id, code)) cdEnable(dialog);
      return;
    case kCdIdDelete: cdDelete(dialog); return;
    case kCdIdAddParens:
    case kCdIdDeleteParens:
      if (id == kCdIdAddParens)
        mclAddParens(gCd.list);
      else
        mclDeleteParens(gCd.list);
      cdEnable(dialog);
      return;
    case kCdIdReplace:
    case kCdIdInsert: cdApply(dialog, id == kCdIdInsert); return;
    case kCdIdFunction: cdAddFunction(dialog); return;
    case kCdIdAddParameter: cdAddParameter(dialog); return;
    case kCdIdEditParameters:
      gCd.builder->EditParameters(dialog);
      cdParamButtons(dialog);
      return;
    case kBldIdHelp:
      bldShowHelp(dialog, kStrHelpFile, kCdStrHelpTitle, win::HELP_CONTEXT, bldRun().helpContext);
      return;
    case win::IDOK: cdOk(dialog); return;
    case win::IDCANCEL: cdCancel(dialog); return;
    default: return;
  }
}

// Runs from the posted message, when the focus has arrived. Each button stays on while the focus
// is on itself or in a box it serves: either box for Add Function, the value box alone for Add
// Parameter.
void cdFocusLeft(win::HWND dialog) {
  const win::HWND focus = win::GetFocus();
  const bool inValue = bldComboHasFocus(cdItem(dialog, kCdIdValue));
  const bool inBox = inValue || bldComboHasFocus(cdItem(dialog, kCdIdField));
  if (!inBox && focus != cdItem(dialog, kCdIdFunction)) win::EnableWindow(cdItem(dialog, kCdIdFunction), false);
  if (!inValue && focus != cdItem(dialog, kCdIdAddParameter))
    win::EnableWindow(cdItem(dialog, kCdIdAddParameter), false);
}

win::BOOL cdDialogProc(bool where, win::HWND dialog, win::UINT message, win::WPARAM wParam) {
  // Messages that arrive with no run set up, or for the other kind of dialog, are left to the
  // default handling.
  if (gCd.builder == nullptr || gCd.where != where) return 0;
  switch (message) {
    // Returning 0 tells the system not to set its default focus, so the field box keeps the focus
    // given by cdInit.
    case win::WM_INITDIALOG: cdInit(dialog); return 0;
    case win::WM_COMMAND:
      cdCommand(dialog, static_cast<int>(win::GET_WM_COMMAND_ID(wParam)), win::GET_WM_COMMAND_CMD(wParam));
      return 1;
    // Closing the window takes the same path as Cancel, so an open list is closed first here too.
    case win::WM_CLOSE: win::SendMessage(dialog, win::WM_COMMAND, win::IDCANCEL, 0); return 1;
    case win::WM_CUT:
    case win::WM_COPY:
    case win::WM_PASTE:
      if (gCd.box != nullptr) win::SendMessage(gCd.box, message, 0, 0);
      return 1;
    case kCdFocusLeft: cdFocusLeft(dialog); return 1;
    case kCdShowDatabaseError: {
      const char* kept = gCd.builder->SavedText();
      bldShowDatabaseError(dialog, static_cast<uint16_t>(gCd.errorId), gCd.nativeError, kept != nullptr ? kept : "");
      // Freed only after the message has been shown, since the text displayed is the builder's own
      // copy.
      gCd.builder->FreeSavedText();
      win::SetFocus(cdItem(dialog, kCdIdValue));
      return 1;
    }
    default: return 0;
  }
}

// The list's end: an empty row for a new condition, made current.
void cdFinishList() {
  // The count is read before the row is added: in an empty list the new row is row 0 and takes no
  // connector, otherwise it takes AND.
  mclAddCondition(gCd.list, "", mclGetCount(gCd.list) > 0 ? kConnAnd : kConnNone, 0, 0, 0, 0);
  mclSetCurSel(gCd.list, mclGetCount(gCd.list) - 1);
  mclShow(gCd.list);
}

}  // namespace

void bldWhereDlgFillList() {
  // The list pointer must already be in the state: cdInit stores it before calling this.
  if (gCd.list == nullptr) return;
  gCd.builder->FillConditions(gCd.list, true);
  cdFinishList();
}

void bldHavingDlgFillList() {
  if (gCd.list == nullptr) return;
  gCd.builder->FillConditions(gCd.list, false);
  cdFinishList();
}

McList* bldConditionDlgList() { return gCd.list; }

int bldConditionDialog(QueryBuilder& builder, uint16_t command) {
  // The previous state is put back at the end, so values from this run do not linger.
  const CdState before = gCd;
  gCd = CdState{};
  gCd.builder = &builder;
  // Any command other than kCmdHaving opens the WHERE dialog.
  gCd.where = command != kCmdHaving;
  const BldRunState& run = bldRun();
  const win::HWND owner = run.window != nullptr ? run.window : run.owner;
  const int result = win::DialogBox(run.instance, kBldConditionsDialog, owner, gCd.where ? &WHEREDLGPROC : &HAVINGDLGPROC);
  // cdEnd normally destroys the list and clears the pointer; this covers a dialog that ended some
  // other way.
  if (gCd.list != nullptr) mclDestroy(gCd.list);
  gCd = before;
  // A DialogBox failure (-1) is reported as 0, the same as Cancel.
  return result == 1 ? 1 : 0;
}

ZB_EXPORT win::BOOL WHEREDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) noexcept {
  return cdDialogProc(true, dialog, message, wParam);
}

ZB_EXPORT win::BOOL HAVINGDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) noexcept {
  return cdDialogProc(false, dialog, message, wParam);
}
