// The parameter dialog.
#include "zbqry01/builder/bld_param_dialog.h"

#include <cstring>
#include <string>

#include "zbqry01/builder/bld_dialogs.h"
#include "zbqry01/builder/bld_help.h"
#include "zbqry01/builder/bld_run.h"
#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/include/zbqry01.h"
#include "zbqry01/query/qry_params.h"
#include "zbqry01/resources/qry_builder_ids.h"

namespace {

// Lets the user name, type and describe the parameters of a ParamList in a modal dialog.
// bldEditParameter puts the list and the starting item into gParamDlg, which the dialog procedure
// and its helpers share. The name combo decides which item is edited: a known name switches to it,
// a new one names the unnamed item or appends another. Edits go straight into the list's items,
// not into a copy: a type at the click, a text when its field loses the focus or at OK.
constexpr uint16_t kPrmMsgBadName = 9050;
constexpr uint16_t kPrmMsgNameUsed = 9056;
constexpr uint16_t kPrmMsgNeedsName = 9057;
// This order is shared by prmField and the changed flags: label, default value, format.
constexpr int kPrmEditIds[3] = {kPrIdLabel, kPrIdDefault, kPrIdFormat};
constexpr int16_t kPrmFetchEnd = -5;

// The dialog that runs (one at a time): the list, the parameter shown, and which edits changed.
struct PrmDialogState {
  ParamList* list = nullptr;
  ParamItem* edited = nullptr;
  bool changed[3] = {false, false, false};
};
PrmDialogState gParamDlg;

std::string prmText(win::HWND dialog, int id) {
  char buffer[256] = {};
  win::GetDlgItemText(dialog, id, buffer, sizeof buffer);
  return buffer;
}

StrBuf* prmField(ParamItem* item, int index) {
  return index == 0 ? &item->label : index == 1 ? &item->defaultValue : &item->format;
}

// Writes only a text the user has changed since it was shown or last stored; otherwise the item is
// left alone.
void prmStoreEdit(win::HWND dialog, int index) {
  if (gParamDlg.edited == nullptr || !gParamDlg.changed[index]) return;
  const std::string text = prmText(dialog, kPrmEditIds[index]);
  prmField(gParamDlg.edited, index)->AssignText(text.c_str());
  gParamDlg.changed[index] = false;
}

void prmShow(win::HWND dialog) {
  ParamItem* item = gParamDlg.edited;
  if (item == nullptr) return;
  bldParamDlgEnableTypes(dialog);
  // Types count from 1 and the first button stands for type 1, so type 3 checks kPrIdFirstType +
  // 2. prmCommand does the reverse on a click.
  win::CheckRadioButton(dialog, kPrIdFirstType, kPrIdLastType, kPrIdFirstType + item->type - 1);
  bldSetCheck(dialog, kPrIdLexical, item->lexical);
  for (int i = 0; i < 3; ++i) {
    const StrBuf* field = prmField(item, i);
    win::SetDlgItemText(dialog, kPrmEditIds[i], field->Data() != nullptr ? field->Data() : "");
    // Setting the text makes the edit control send EN_CHANGE, and prmCommand then raises this
    // flag. It is cleared after the text is set, so that filling the field does not count as
    // typing.
    gParamDlg.changed[i] = false;
  }
}

void prmFillCombo(win::HWND dialog) {
  ParamList& list = *gParamDlg.list;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const ParamItem* p = list.At(i);
    // An unnamed parameter has nothing to show here; it joins the combo once prmComboLostFocus
    // names it.
    if (p->name.Length() > 0)
      win::SendDlgItemMessage(dialog, kPrIdName, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(p->name.Data()));
  }
}

// The name may be given to the edited parameter: valid and not another parameter's.
bool prmNameAcceptable(win::HWND dialog, const std::string& name) {
  ParamItem* other = gParamDlg.list->HasName(name.c_str());
  // Finding the edited parameter itself is no clash, so it may keep its own name.
  if (other != nullptr && other != gParamDlg.edited) {
    bldShowError(dialog, kPrmMsgNameUsed);
    return false;
  }
  if (!bldIsValidParamName(name)) {
    bldShowError(dialog, kPrmMsgBadName);
    return false;
  }
  return true;
}

// Decides what the typed name means: a name for the unnamed item, a switch to an existing
// parameter, or a new parameter. An empty text changes nothing.
void prmComboLostFocus(win::HWND dialog, win::HWND gaining) {
  const std::string name = prmText(dialog, kPrIdName);
  if (name.empty()) return;
  ParamItem* edited = gParamDlg.edited;
  if (edited != nullptr && edited->name.Length() == 0) {
    // On the way to OK the check is left to prmOk, and on the way to Cancel the name no longer
    // matters, so no error box gets between the click and its button.
    if (gaining == win::GetDlgItem(dialog, win::IDOK) || gaining == win::GetDlgItem(dialog, win::IDCANCEL)) return;
    if (!prmNameAcceptable(dialog, name)) return;
    edited->name.AssignText(name.c_str());
    win::SendDlgItemMessage(dialog, kPrIdName, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(name.c_str()));
    return;
  }
  if (ParamItem* found = gParamDlg.list->HasName(name.c_str())) {
    // The parameter shown keeps what was typed for it.
    if (found != edited) {
      gParamDlg.edited = found;
      prmShow(dialog);
    }
    return;
  }
  // A new name typed over a named parameter makes a parameter of its own; the name is checked
  // here as on every other path, so that no marker fails later at save.
  if (!bldIsValidParamName(name)) {
    bldShowError(dialog, kPrmMsgBadName);
    return;
  }
  // The new parameter takes the list's newType, with character as the fallback when that is 0.
  auto* item = new ParamItem(name.c_str(), gParamDlg.list->newType != 0 ? gParamDlg.list->newType : kParamCharacter,
                             "", "", "");
  if (item == nullptr) return;
  // A nonzero result means the list did not take the item, so it is deleted here and the parameter
  // shown before stays current.
  if (gParamDlg.list->Append(item) != 0) {
    delete item;
    return;
  }
  win::SendDlgItemMessage(dialog, kPrIdName, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(name.c_str()));
  gParamDlg.edited = item;
  prmShow(dialog);
}

// Pressing Enter triggers OK without moving the focus, so no EN_KILLFOCUS has stored the last
// field; all three are stored here first. False keeps the dialog open.
bool prmOk(win::HWND dialog) {
  for (int i = 0; i < 3; ++i) prmStoreEdit(dialog, i);
  ParamItem* edited = gParamDlg.edited;
  if (edited != nullptr && edited->name.Length() == 0) {
    const std::string name = prmText(dialog, kPrIdName);
    if (name.empty()) {
      bldShowError(dialog, kPrmMsgNeedsName);
      return false;
    }
    if (!prmNameAcceptable(dialog, name)) return false;
    edited->name.AssignText(name.c_str());
  }
  return true;
}

void prmInit(win::HWND dialog) {
  const BldRunState& run = bldRun();
  bldCenterWindow(run.window != nullptr ? run.window : run.owner, dialog);
  win::ShowWindow(win::GetDlgItem(dialog, kPrIdLexical), win::SW_HIDE);
  // With the terminator, a name typed to this limit needs 79 bytes and fits the 80-byte buffer
  // that prmCommand reads a chosen name into.
  win::SendDlgItemMessage(dialog, kPrIdName, win::CB_LIMITTEXT, 78, 0);
  for (int id : kPrmEditIds) win::SendDlgItemMessage(dialog, id, win::EM_LIMITTEXT, 79, 0);
  prmFillCombo(dialog);
  ParamItem* item = gParamDlg.edited;
  if (item != nullptr && item->name.Length() > 0) {
    win::SendDlgItemMessage(dialog, kPrIdName, win::CB_SELECTSTRING, static_cast<win::WPARAM>(-1),
                            reinterpret_cast<win::LPARAM>(item->name.Data()));
  } else if (item != nullptr) {
    win::SetDlgItemText(dialog, kPrIdName, "");
    // An unnamed item needs a name before OK; the combo's CBN_EDITCHANGE enables the button as
    // soon as text is typed.
    win::EnableWindow(win::GetDlgItem(dialog, win::IDOK), false);
  } else {
    // Opened without an item, the dialog starts with the list's first parameter. If there is none,
    // prmShow does nothing and a typed name creates one.
    gParamDlg.edited = gParamDlg.list->At(0);
    if (gParamDlg.edited != nullptr)
      win::SendDlgItemMessage(dialog, kPrIdName, win::CB_SELECTSTRING, static_cast<win::WPARAM>(-1),
                              reinterpret_cast<win::LPARAM>(gParamDlg.edited->name.Data()));
  }
  win::SetFocus(win::GetDlgItem(dialog, kPrIdName));
  prmShow(dialog);
}

void prmCommand(win::HWND dialog, int id, win::UINT code, win::LPARAM lParam) {
  if (id == kPrIdName) {
    if (code == win::CBN_SELCHANGE) {
      // During CBN_SELCHANGE the combo's edit field still holds the old text, so the chosen name
      // is read from the list by index. With no selection the name stays empty.
      const auto index = win::SendDlgItemMessage(dialog, kPrIdName, win::CB_GETCURSEL, 0, 0);
      char name[80] = {};
      if (index >= 0)
        win::SendDlgItemMessage(dialog, kPrIdName, win::CB_GETLBTEXT, static_cast<win::WPARAM>(index),
                                reinterpret_cast<win::LPARAM>(name));
      if (ParamItem* found = gParamDlg.list->HasName(name)) {
        // Nothing typed for the previous parameter is pending here: its field lost the focus to
        // the combo and was stored then.
        gParamDlg.edited = found;
        prmShow(dialog);
      }
    } else if (code == win::CBN_EDITCHANGE) {
      win::EnableWindow(win::GetDlgItem(dialog, win::IDOK), !prmText(dialog, kPrIdName).empty());
    } else if (code == win::CBN_KILLFOCUS) {
      prmComboLostFocus(dialog, win::GetFocus());
    }
    (void)lParam;
    return;
  }
  // Relies on the type buttons having consecutive ids in type order: kPrIdFirstType + 2 gives type
  // 3.
  if (id >= kPrIdFirstType && id <= kPrIdLastType) {
    if (code == win::BN_CLICKED && gParamDlg.edited != nullptr)
      gParamDlg.edited->type = static_cast<uint8_t>(id - kPrIdFirstType + 1);
    return;
  }
  for (int i = 0; i < 3; ++i)
    if (id == kPrmEditIds[i]) {
      if (code == win::EN_CHANGE) gParamDlg.changed[i] = true;
      if (code == win::EN_KILLFOCUS) prmStoreEdit(dialog, i);
      return;
    }
  if (id == win::IDOK) {
    if (prmOk(dialog)) win::EndDialog(dialog, 1);
  } else if (id == win::IDCANCEL) {
    win::EndDialog(dialog, 0);
  } else if (id == kBldIdHelp) {
    bldHelpAtContext();
  }
}

}  // namespace

// Enables each of four type buttons only if the connected driver lists its code. Without a
// connection, or when the query or a fetch fails, the buttons keep their state.
void bldParamDlgEnableTypes(win::HWND dialog) {
  const BldRunState& run = bldRun();
  if (run.connection == nullptr || run.connection->driver == nullptr) return;
  DrvStatement* statement = nullptr;
  if (DBGETTYPEINFO(run.connection->driver, 0, &statement) != 0 || statement == nullptr) return;
  // Parallel to kTypeCodes and to the controls from 105 on: a row with code 8 sets seen[2], which
  // enables control 107.
  bool seen[4] = {false, false, false, false};
  static constexpr int16_t kTypeCodes[4] = {111, 112, 8, 110};
  for (;;) {
    int32_t fetched = 0;
    const int16_t rc = DBFETCH(statement, 1, 1, 0, &fetched);
    if (rc == kPrmFetchEnd) break;
    if (rc != 0) return;
    unsigned char value[40] = {};
    int32_t length = sizeof value;
    if (DBGETDATA(statement, 2, value, &length) != 0) return;
    int16_t code = 0;
    // Copied out because the byte buffer need not be aligned for a 16-bit read.
    std::memcpy(&code, value, sizeof code);
    for (int i = 0; i < 4; ++i)
      if (code == kTypeCodes[i]) seen[i] = true;
  }
  DBENDSTMT(statement, 4);
  for (int i = 0; i < 4; ++i) win::EnableWindow(win::GetDlgItem(dialog, 105 + i), seen[i]);
}

int bldEditParameter(ParamList& list, ParamItem* item, bool newType) {
  // The previous state is put back after the dialog, so a call made while another parameter dialog
  // is open does not disturb it.
  const PrmDialogState before = gParamDlg;
  gParamDlg = PrmDialogState{};
  gParamDlg.list = &list;
  gParamDlg.edited = item;
  // The item's type becomes the list's preset for new parameters if the caller asks for it or the
  // item is already named; otherwise the preset stays.
  if (item != nullptr && (newType || item->name.Length() > 0)) list.newType = item->type;
  BldDialogHelp help(kHelpParameters);
  const BldRunState& run = bldRun();
  const win::HWND owner = run.window != nullptr ? run.window : run.owner;
  const int result = win::DialogBox(run.instance, kBldParamsDialog, owner,
                                    &PARMDLGPROC);
  gParamDlg = before;
  // DialogBox also returns -1 or 0 when it fails; those count as Cancel.
  return result == 1 ? 1 : 0;
}

ZB_EXPORT win::BOOL PARMDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept {
  // The helpers use the list unchecked, so messages outside a bldEditParameter call are turned
  // away here.
  if (gParamDlg.list == nullptr) return 0;
  switch (message) {
    case win::WM_INITDIALOG:
      prmInit(dialog);
      // Zero tells Windows to keep the focus that prmInit has set on the name combo.
      return 0;
    case win::WM_COMMAND:
      prmCommand(dialog, static_cast<int>(win::GET_WM_COMMAND_ID(wParam)), win::GET_WM_COMMAND_CMD(wParam), lParam);
      return 1;
    case win::WM_CLOSE:
      win::EndDialog(dialog, 0);
      return 1;
    default:
      return 0;
  }
}
