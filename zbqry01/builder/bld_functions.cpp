// The function chooser. Its list is the builder's function list; F1 inside it opens the help at
// the chooser's own context, and the context of before comes back when it closes.
#include "zbqry01/builder/bld_functions.h"

#include <string>
#include <utility>

#include "zbqry01/builder/bld_dialogs.h"
#include "zbqry01/builder/bld_help.h"
#include "zbqry01/builder/bld_run.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/classes/mcl_list.h"
#include "zbqry01/resources/qry_builder_ids.h"

namespace {

// Runs the function chooser as a modal dialog around one file-wide state, gFnDlg, that
// bldChooseFunction must set before the dialog starts, since FUNCDLGPROC ignores messages without
// a builder. The caller's string travels as the dialog's creation parameter and is kept as a
// window property until fnClose writes the picked row into it. OK, a double click, Cancel and
// closing the window all end in fnClose.
constexpr uint16_t kFnMsgNoFunctions = 9073;
constexpr uint16_t kFnHelpContext = 220;
constexpr uint16_t kFnStrHelpTitle = 10106;
constexpr int32_t kFnTextLimit = 255;

struct FnDialogState {
  QueryBuilder* builder = nullptr;
  McList* list = nullptr;
};
FnDialogState gFnDlg;

// Copies the row's text out before the list is destroyed, as the text lives in the list. The list
// pointer is nulled so that bldChooseFunction does not destroy it a second time. Cancel (result 0)
// skips the copy and leaves the caller's string as it was.
void fnClose(win::HWND dialog, int result) {
  if (result == 1 && gFnDlg.list != nullptr) {
    auto* chosen = static_cast<std::string*>(bldGetAddressProps(dialog));
    const int32_t row = mclGetCurSel(gFnDlg.list);
    std::string text = row >= 0 ? bldRowText(gFnDlg.list, row) : std::string();
    if (chosen == nullptr || text.empty()) return;  // nothing to take: the chooser stays open
    *chosen = std::move(text);
  }
  bldRemoveAddressProps(dialog);
  if (gFnDlg.list != nullptr) mclDestroy(gFnDlg.list);
  gFnDlg.list = nullptr;
  win::EndDialog(dialog, result);
}

void fnInit(win::HWND dialog, win::LPARAM chosen) {
  const BldRunState& run = bldRun();
  bldCenterWindow(run.window != nullptr ? run.window : run.owner, dialog);
  bldSetAddressProps(dialog, reinterpret_cast<void*>(chosen));
  gFnDlg.list = gFnDlg.builder->CreateFunctionList(dialog, kFnIdList, kFnTextLimit);
}

}  // namespace

// Redraw is off while the names go in, so the list paints once. A name that cannot be added ends
// the filling, and the list is still returned with the names before it. Null means the control
// itself could not be made.
McList* QueryBuilder::CreateFunctionList(win::HWND dialog, int id, int32_t maxText) {
  McList* list = CreateListControl(dialog, 0, id, maxText);
  if (list == nullptr) return nullptr;
  mclSetRedraw(list, false);
  for (int32_t i = 0; i < functionNames_.Count(); ++i)
    if (mclAddString(list, functionNames_.TextAt(i)) < 0) break;
  if (mclGetCount(list) > 0) mclSetCurSel(list, 0);
  mclSetRedraw(list, true);
  mclShow(list);
  return list;
}

int bldChooseFunction(std::string* chosen, int, win::HWND owner, QueryBuilder& builder) {
  if (builder.FunctionNames().Count() == 0) {
    bldShowError(owner, kFnMsgNoFunctions);
    return 0;
  }
  // The former state is put back at the end, so a chooser opened while another is up does not lose
  // the outer one's builder and list.
  const FnDialogState before = gFnDlg;
  gFnDlg = FnDialogState{&builder, nullptr};
  int result = 0;
  {
    BldDialogHelp help(kFnHelpContext);
    result = win::DialogBoxParam(bldRun().instance, kBldFunctionsDialog, owner, &FUNCDLGPROC,
                                 reinterpret_cast<win::LPARAM>(chosen));
  }
  // Still set only when the dialog ended without passing through fnClose.
  if (gFnDlg.list != nullptr) mclDestroy(gFnDlg.list);
  gFnDlg = before;
  return result == 1 ? 1 : 0;
}

McList* bldFunctionDlgList() { return gFnDlg.list; }

ZB_EXPORT win::BOOL FUNCDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept {
  if (gFnDlg.builder == nullptr) return 0;
  switch (message) {
    case win::WM_INITDIALOG: fnInit(dialog, lParam); return 1;
    case win::WM_COMMAND: {
      const int id = static_cast<int>(win::GET_WM_COMMAND_ID(wParam));
      const unsigned code = win::GET_WM_COMMAND_CMD(wParam);
      if (id == kFnIdList && code == MCLN_DBLCLK) fnClose(dialog, 1);
      if (id == win::IDOK || id == win::IDCANCEL) fnClose(dialog, id == win::IDOK ? 1 : 0);
      if (id == kBldIdHelp) bldShowHelp(dialog, kStrHelpFile, kFnStrHelpTitle, win::HELP_CONTEXT, bldRun().helpContext);
      return 1;
    }
    case win::WM_CLOSE: win::SendMessage(dialog, win::WM_COMMAND, win::IDCANCEL, 0); return 1;
    default: return 0;
  }
}
