// Find and replace in the query text editor, and their two dialogs. A search runs on a copy of
// the edit text taken just before it; a match is selected in the edit control. With pattern
// matching "*" stands for any run of characters on one line and "?" for any one character.
// The texts of the dialogs are read whole, whatever their length.
#include <algorithm>
#include <string>

#include "zbqry01/builder/bld_dialogs.h"
#include "zbqry01/builder/bld_editor.h"
#include "zbqry01/builder/bld_status.h"
#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/resources/qry_editor_ids.h"

namespace {

constexpr uint16_t kStrSearchComplete = 10025;
constexpr uint16_t kStrReplaceAsk = 10026;

struct FindMatch {
  size_t start;
  size_t length;
};

// The first match in text from offset from on; npos start when none.
FindMatch findFirst(const std::string& text, size_t from, const EditorState& ed) {
  if (from > text.size()) return {std::string::npos, 0};
  if (ed.usePattern) {
    int length = 0;
    const int at = bldWildcardFind(text.c_str() + from, ed.findText.c_str(), '*', '?', &length);
    if (at < 0) return {std::string::npos, 0};
    return {from + static_cast<size_t>(at), static_cast<size_t>(length)};
  }
  return {text.find(ed.findText, from), ed.findText.size()};
}

// The last match that ends before offset before.
FindMatch findLast(const std::string& text, size_t before, const EditorState& ed) {
  const std::string head = text.substr(0, before);
  FindMatch last{std::string::npos, 0};
  for (FindMatch m = findFirst(head, 0, ed); m.start != std::string::npos;
       m = findFirst(head, m.start + std::max<size_t>(m.length, 1), ed))
    last = m;
  return last;
}

void selectRange(win::HWND edit, size_t start, size_t end) {
  win::SendMessage(edit, win::EM_SETSEL, 0,
                   static_cast<win::LPARAM>(win::MAKELONG(static_cast<win::WORD>(start), static_cast<win::WORD>(end))));
}

// Runs a dialog of the editor under its help context; its result.
int runFindDialog(const char* name, win::DLGPROC proc, uint16_t context) {
  bldSetEditorHelpContext(context);
  const int result = win::DialogBox(bldBarsInstance(), name, bldEditor().window, proc);
  bldSetEditorHelpContext(kHelpEditor);
  return result;
}

void findDialogHelp() {
  EditorState& ed = bldEditor();
  if (ed.host != nullptr && ed.host->showHelp) ed.host->showHelp(ed.host->mainWindow);
}

}  // namespace

int bldFindInQueryText(bool ask, bool forward, bool quiet) {
  EditorState& ed = bldEditor();
  bldSyncQueryText();
  win::SendMessage(ed.edit, win::EM_SETMODIFY, 0, 0);
  if (ask || ed.findText.empty()) {
    if (runFindDialog(kFindDialogName, &FINDDLGPROC, kHelpFind) != 1) {
      win::SetFocus(ed.edit);
      return 0;
    }
  }
  if (ed.findText.empty()) return 0;
  const auto selection = static_cast<uintptr_t>(win::SendMessage(ed.edit, win::EM_GETSEL, 0, 0));
  const FindMatch m = forward ? findFirst(ed.workingText, win::HIWORD(selection), ed)
                              : findLast(ed.workingText, win::LOWORD(selection), ed);
  const bool found = m.start != std::string::npos;
  if (found) selectRange(ed.edit, m.start, m.start + m.length);
  if (!quiet) {
    win::SetFocus(ed.edit);
    if (!found) bldShowInfo(ed.window, kStrSearchComplete);
  }
  return found ? 1 : 0;
}

void bldReplaceInQueryText() {
  EditorState& ed = bldEditor();
  ed.replaceText.clear();
  if (runFindDialog(kReplaceDialogName, &REPDLGPROC, kHelpReplace) != 1) return;
  if (ed.findText.empty() || ed.findText == ed.replaceText) {
    win::SetFocus(ed.edit);
    return;
  }
  if (!ed.verify) win::SendMessage(ed.edit, win::WM_SETREDRAW, 0, 0);
  bldSyncQueryText();
  const auto selection = static_cast<uintptr_t>(win::SendMessage(ed.edit, win::EM_GETSEL, 0, 0));
  const win::WORD start = win::LOWORD(selection);
  bool replaced = false;
  const std::string question = "'" + ed.replaceText + "'";
  while (bldFindInQueryText(false, true, true) == 1) {
    const auto match = static_cast<uintptr_t>(win::SendMessage(ed.edit, win::EM_GETSEL, 0, 0));
    // An empty match would be found again at the same place.
    if (win::LOWORD(match) == win::HIWORD(match)) break;
    if (ed.verify) {
      win::SetFocus(ed.edit);
      const int answer = bldAskYesNoCancel(ed.window, kStrReplaceAsk, question.c_str());
      if (answer == win::IDCANCEL) {
        bldSyncQueryText();
        break;
      }
      if (answer != win::IDYES) continue;
    }
    win::SendMessage(ed.edit, win::EM_REPLACESEL, 0, reinterpret_cast<win::LPARAM>(ed.replaceText.c_str()));
    replaced = true;
  }
  selectRange(ed.edit, start, start);
  if (!ed.verify) {
    win::SendMessage(ed.edit, win::WM_SETREDRAW, 1, 0);
    if (replaced) win::InvalidateRect(ed.edit, nullptr, win::TRUE);
  }
  bldShowInfo(ed.window, kStrSearchComplete);
  win::SetFocus(ed.edit);
  if (replaced) ed.textChanged = true;
}

namespace {

// What the two dialogs share: the find text and the two check boxes in and out.
void findDialogInit(win::HWND dialog, int wholeId, int patternId) {
  const EditorState& ed = bldEditor();
  if (!ed.findText.empty()) win::SetDlgItemText(dialog, kFdIdText, ed.findText.c_str());
  win::CheckDlgButton(dialog, wholeId, ed.wholeWord ? 1 : 0);
  win::CheckDlgButton(dialog, patternId, ed.usePattern ? 1 : 0);
}

void findDialogTake(win::HWND dialog, int wholeId, int patternId) {
  EditorState& ed = bldEditor();
  ed.findText = bldDialogItemText(dialog, kFdIdText);
  ed.wholeWord = win::IsDlgButtonChecked(dialog, wholeId) != 0;
  ed.usePattern = win::IsDlgButtonChecked(dialog, patternId) != 0;
}

// The two dialogs' procedure: ids of their check boxes, and whether it is the replace dialog
// (its buttons "Verify" and "Replace All" end it; the find dialog's OK does).
win::BOOL findDialogProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, int wholeId, int patternId,
                         bool replace) {
  if (message == win::WM_INITDIALOG) {
    findDialogInit(dialog, wholeId, patternId);
    return win::TRUE;
  }
  if (message == win::WM_CLOSE) {
    win::EndDialog(dialog, 0);
    return win::TRUE;
  }
  if (message != win::WM_COMMAND) return win::FALSE;
  const int id = win::GET_WM_COMMAND_ID(wParam);
  const bool takes = replace ? (id == kRpIdVerify || id == kRpIdAll) : id == win::IDOK;
  if (takes) {
    findDialogTake(dialog, wholeId, patternId);
    EditorState& ed = bldEditor();
    if (replace) {
      ed.replaceText = bldDialogItemText(dialog, kRpIdText);
      ed.verify = id == kRpIdVerify;
    }
    win::EndDialog(dialog, 1);
  } else if (id == win::IDCANCEL) {
    win::EndDialog(dialog, 0);
  } else if (id == kEdIdHelp) {
    findDialogHelp();
  } else {
    return win::FALSE;
  }
  return win::TRUE;
}

}  // namespace

win::BOOL FINDDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) noexcept {
  return findDialogProc(dialog, message, wParam, kFdIdWholeWord, kFdIdPattern, false);
}

win::BOOL REPDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) noexcept {
  return findDialogProc(dialog, message, wParam, kRpIdWholeWord, kRpIdPattern, true);
}
