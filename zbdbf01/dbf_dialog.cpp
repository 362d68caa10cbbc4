// The options dialogs (dbf_dialog.h). One dialog runs at a time (it is modal and the option entry
// is not reentered while it runs), so the connection it edits is library-wide state.
#include "zbdbf01/dbf_dialog.h"

#include <iterator>

#include "zbdbf01/resources/dialogs_dbf.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/sql/options/dbf_options.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/but_dialog.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_help.h"
#include "zmutl01/foundation/utl_system.h"
#include "zmutl01/foundation/utl_window.h"

namespace {

// What a dialog shows besides the character set.
constexpr uint16_t kShowsCompatibility = 0x01;  // and "Set Default"
constexpr uint16_t kShowsFormat = 0x02;
// The values are single bits, so a row can combine them: the last dialog has 0x02 | 0x04 = 0x06.
constexpr uint16_t kShowsPack = 0x04;

// The table index is the kind given to dbfRunOptionsDialog, counted from 0, so kind 0 is dialog 1.
// The flags must fit the controls in the template, because they decide which ones are filled and
// read.
struct OptionsDialog {
  const char* templateName;
  win::DLGPROC procedure;
  uint32_t helpContext;
  uint16_t shows;
};

// By dialog kind: dialogs 1 to 4.
const OptionsDialog kOptionsDialogs[] = {
    {kOpenOptionsDialog, &BDBOPDLG, 10040, kShowsCompatibility},
    {kOpenCharSetDialog, &BDBOPDLG, 10041, 0},
    {kSaveOptionsDialog, &BDBSVDLG, 10042, kShowsFormat},
    {kSavePackDialog, &BDBSVDLG, 10043, kShowsFormat | kShowsPack},
};

// Both ends belong to the group, and its control ids must be consecutive.
struct RadioGroup {
  uint16_t first;
  uint16_t last;
};

constexpr RadioGroup kRadioGroups[] = {
    {kIdFormatDbase2, kIdFormatDbase4},
    {kIdAnsiSql, kIdDbaseSql},
    {kIdAnsiChars, kIdIbmChars},
};

struct DialogState {
  DbfConnection* connection = nullptr;
  const OptionsDialog* dialog = nullptr;
};

// Filled only while dbfRunOptionsDialog runs; a null connection means that no dialog is active.
DialogState gState;

bool shows(uint16_t what) { return (gState.dialog->shows & what) != 0; }

void setBit(uint8_t& flags, uint8_t bit, bool on) {
  flags = static_cast<uint8_t>(on ? flags | bit : flags & ~bit);
}

bool checked(win::HWND dialog, uint16_t id) { return win::IsDlgButtonChecked(dialog, id) != 0; }

void showSettings(win::HWND dialog) {
  const DbfConnection& c = *gState.connection;
  utlCenterWindow(dialog);
  if (shows(kShowsCompatibility))
    win::CheckRadioButton(dialog, kIdAnsiSql, kIdDbaseSql, (c.flags & kConnAnsiSql) ? kIdAnsiSql : kIdDbaseSql);
  if (shows(kShowsFormat) && c.newFileFormat >= kFormatDbase2 && c.newFileFormat <= kFormatDbase4) {
    // Relies on button ids and format numbers running in the same order: kFormatDbase2 + 1 selects
    // kIdFormatDbase2 + 1. A format outside the range selects no button, and takeSettings then
    // leaves it unchanged unless the user picks one.
    const auto format = static_cast<uint16_t>(kIdFormatDbase2 + c.newFileFormat - kFormatDbase2);
    win::CheckRadioButton(dialog, kIdFormatDbase2, kIdFormatDbase4, format);
  }
  if (shows(kShowsPack)) win::CheckDlgButton(dialog, kIdPackFile, (c.flags & kConnLiveOnly) ? 1 : 0);
  const uint16_t charSet = (c.flags & kConnOem) ? kIdIbmChars : kIdAnsiChars;
  win::CheckRadioButton(dialog, kIdAnsiChars, kIdIbmChars, charSet);
  // This focus holds because optionsProcedure answers WM_INITDIALOG with 0; a non-zero answer
  // would let Windows set the focus to its own choice.
  win::SetFocus(win::GetDlgItem(dialog, charSet));
}

// Runs only for OK, so the connection keeps its old settings while the user is still choosing.
// Settings the dialog does not show are not touched.
void takeSettings(win::HWND dialog) {
  DbfConnection& c = *gState.connection;
  setBit(c.flags, kConnOem, checked(dialog, kIdIbmChars));
  if (shows(kShowsCompatibility)) {
    setBit(c.flags, kConnAnsiSql, checked(dialog, kIdAnsiSql));
    // Comes after both flags are stored, because dbfWriteDefaults is handed the connection and not
    // the dialog's choices.
    if (checked(dialog, kIdSetDefault)) dbfWriteDefaults(&c, true, true);
  }
  if (shows(kShowsFormat)) {
    for (uint16_t id = kIdFormatDbase2; id <= kIdFormatDbase4; ++id)
      if (checked(dialog, id)) c.newFileFormat = static_cast<uint16_t>(kFormatDbase2 + id - kIdFormatDbase2);
  }
  if (shows(kShowsPack)) setBit(c.flags, kConnLiveOnly, checked(dialog, kIdPackFile));
}

void command(win::HWND dialog, uint16_t id) {
  switch (id) {
    case win::IDOK:
      takeSettings(dialog);
      win::EndDialog(dialog, 1);
      return;
    case win::IDCANCEL:
      // Cancel ends with the same result as OK and differs only in skipping takeSettings; the
      // caller tests for nothing but -1.
      win::EndDialog(dialog, 1);
      return;
    case kButHelpCommand:
      utlShowHelp(dialog, kStrHelpFile, kStrHelpSecond, kUtlHelpContext, gState.dialog->helpContext);
      return;
    default:
      break;
  }
  // Selects the clicked button and clears the others of its group. An id outside all groups, such
  // as a check box, does nothing here.
  for (const RadioGroup& g : kRadioGroups)
    if (id >= g.first && id <= g.last) win::CheckRadioButton(dialog, g.first, g.last, id);
}

// Both procedures: the dialog's row says which settings it shows.
win::BOOL optionsProcedure(win::HWND dialog, win::UINT message, win::WPARAM wParam) {
  // The handlers below dereference both pointers of gState, so messages that arrive while no
  // dialog is active are passed over.
  if (gState.connection == nullptr) return 0;
  if (message == win::WM_INITDIALOG) showSettings(dialog);
  if (message == win::WM_COMMAND) command(dialog, static_cast<uint16_t>(win::GET_WM_COMMAND_ID(wParam)));
  return 0;
}

}  // namespace

void dbfRunOptionsDialog(DbfConnection* connection, win::HWND owner, uint16_t kind) {
  // Checked before the table is indexed and before gState changes; with four rows, kind 4 and
  // above raise the error.
  if (kind >= std::size(kOptionsDialogs)) utlRaise(kMsgNoOptions);
  const OptionsDialog& dialog = kOptionsDialogs[kind];
  // Must be set before the dialog opens, since WM_INITDIALOG arrives inside butDialogBox and
  // already reads it.
  gState = {connection, &dialog};
  const int16_t result = butDialogBox(utlOwnInstance(), dialog.templateName, owner, dialog.procedure);
  // Cleared before the result is tested, so a dialog that failed to open leaves no pointer to the
  // connection behind when the error is raised.
  gState = {};
  if (result == -1) utlRaise(kMsgNoOptions);
}

// Serves the two open dialogs, as BDBSVDLG serves the two save dialogs. Their bodies are the same,
// because the row in gState makes the difference.
ZB_EXPORT win::BOOL BDBOPDLG(win::HWND dialog, win::UINT message, win::WPARAM wParam,
                             win::LPARAM) noexcept {
  return optionsProcedure(dialog, message, wParam);
}

ZB_EXPORT win::BOOL BDBSVDLG(win::HWND dialog, win::UINT message, win::WPARAM wParam,
                             win::LPARAM) noexcept {
  return optionsProcedure(dialog, message, wParam);
}

ZB_EXPORT win::LRESULT BUTHOOK(int code, win::WPARAM wParam, win::LPARAM lParam) noexcept {
  return butHook(code, wParam, lParam);
}
