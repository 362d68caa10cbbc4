// The dialog manager's own state of each dialog, shared by the dialog files of this folder.
#pragma once

#include "platform/user/internal.h"

namespace win {

struct DialogState : ControlState {
  ~DialogState() override;
  HFONT font = 0;       // made from the template; deleted with the dialog
  int defId = 0;        // the default push button's id (0: IDOK answers Enter)
  bool ended = false;   // EndDialog was called
  int result = 0;
  HWND savedFocus = nullptr;  // the control that had the focus when the dialog was deactivated
};

// The state of a dialog window (made on first use); null for no window.
DialogState* DialogOf(HWND dialog);
// Gives a control of the dialog the focus; an edit control's text is selected whole.
void DlgSetFocus(HWND dialog, HWND control);
// Shows a made dialog, runs its loop with the owner disabled, destroys it; the result.
int RunModalDialog(HWND dialog, HWND owner);

}  // namespace win
