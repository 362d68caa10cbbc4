// The query text editor's window: its construction, its commands, OK and Cancel, and the edit
// control's keys.
#include "zbqry01/builder/bld_editor.h"


#include "platform/kernel/memory.h"
#include "zbqry01/builder/bld_dialogs.h"
#include "zbqry01/builder/bld_status.h"
#include "zbqry01/builder/bld_tools.h"
#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/resources/qry_editor_ids.h"

namespace {

constexpr uint16_t kMsgEmptyText = 9012;
constexpr uint16_t kStrCheckedOk = 10029;
// Above this length the edit control's block is grown before the text goes in.
constexpr size_t kEditBlockPlain = 4096;
// Spare room beyond the text, so that a text of 5000 characters asks for a block of 5512.
constexpr size_t kEditBlockRoom = 512;
// Selections are set with signed 16-bit offsets: the text may grow to that.
constexpr size_t kEditTextMax = 0x7FFF;
// Asks the dialog manager to leave Enter, Tab and Esc to the edit control, where EDITWNDPROC
// decides on them.
constexpr win::LRESULT kEditDialogCode = win::DLGC_WANTCHARS | win::DLGC_WANTALLKEYS;

// The single editor's state. A host that is not null means that an editor is running.
EditorState gEditor;

// Ties a menu command to the status bar text and the help context shown while its item is
// highlighted.
struct MenuHelp {
  uint16_t command;
  uint16_t status;
  uint16_t context;
};
constexpr MenuHelp kMenuHelp[] = {
    {kEdCmdCut, 10045, 214},  {kEdCmdCopy, 10046, 215},    {kEdCmdPaste, 10047, 216},   {kEdCmdFind, 10048, 217},
    {kEdCmdFindNext, 10049, 218}, {kEdCmdReplace, 10050, 219}, {kEdCmdCheck, 10042, kHelpEditor},
};

// Valid only while bldRunTextEditor is running, since the host is null at other times.
EditorHost& editorHost() { return *gEditor.host; }

// The edit control below the tool bar, above the status bar, left of the buttons.
void editorMakeEdit(win::HWND window) {
  win::RECT client{};
  win::GetClientRect(window, &client);
  const int bx = win::LOWORD(win::GetDialogBaseUnits());
  // A bar that could not be created takes no height, and the edit control gets its space.
  const int top = gEditor.toolbar && gEditor.toolbar->hwnd ? gEditor.toolbar->barHeight : 0;
  const int bottom = gEditor.statusBar && gEditor.statusBar->hwnd ? gEditor.statusBar->height : 0;
  const win::DWORD style = win::WS_CHILD | win::WS_VISIBLE | win::WS_BORDER | win::WS_VSCROLL | win::WS_HSCROLL |
                           win::ES_MULTILINE | win::ES_AUTOVSCROLL | win::ES_AUTOHSCROLL | win::ES_NOHIDESEL;
  // The width left free for the buttons scales with the dialog's font: with a base unit of 8 it is
  // 110 + 27 = 137 pixels.
  gEditor.edit = win::CreateWindow(win::kEditClass, "", style, 0, top, client.right - (55 * bx / 4 + 55 * bx / 16),
                                   client.bottom - bottom - top, window,
                                   reinterpret_cast<win::HMENU>(static_cast<uintptr_t>(kEdIdEdit)), bldBarsInstance(),
                                   nullptr);
}

// The order matters: the bars come before the edit control, whose place depends on their heights,
// and the control gets its own window procedure, font and limit before the text goes in.
void editorCreate(win::HWND window) {
  EditorHost& host = editorHost();
  gEditor.window = window;
  bldCenterWindow(host.mainWindow, window);
  gEditor.toolbar = std::make_unique<EditToolbar>(host.largeIcons);
  if (!gEditor.toolbar->CreateWindow(window)) gEditor.toolbar.reset();
  gEditor.statusBar = std::make_unique<StatusBar>(window);
  if (!gEditor.statusBar->CreateWindow(window)) gEditor.statusBar.reset();
  editorMakeEdit(window);
  if (gEditor.edit == nullptr) return;
  gEditor.previousEditProc = reinterpret_cast<win::WNDPROC>(
      win::SetWindowLong(gEditor.edit, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&EDITWNDPROC)));
  win::SendMessage(gEditor.edit, win::WM_SETFONT, host.font, 0);
  win::SendMessage(gEditor.edit, win::EM_LIMITTEXT, kEditTextMax, 0);
  bldSetEditText(gEditor.edit, host.sqlText.c_str(), host.sqlText.size());
  // Cleared after the text is loaded, so that a change notice from the loading itself does not
  // count as the user's edit.
  gEditor.textChanged = false;
  gEditor.workingText = host.sqlText;
  gEditor.findText.clear();
  gEditor.replaceText.clear();
  win::SendMessage(gEditor.edit, win::EM_SETSEL, 0, 0);
  // Posted, not sent: the dialog's buttons are made from the template only after WM_CREATE, and
  // editorStart needs them.
  win::PostMessage(window, win::WM_COMMAND, kEdCmdStart, 0);
}

// The one way out for OK (1) and Cancel (0); the result becomes the return value of DialogBox. The
// working text ends here, so the host must have taken it before.
void editorClose(int result) {
  gEditor.workingText = std::string();
  gEditor.findText = std::string();
  gEditor.replaceText = std::string();
  if (gEditor.edit != nullptr) {
    // The control's own procedure goes back in before the window is destroyed, so its last
    // messages no longer pass through EDITWNDPROC.
    win::SetWindowLong(gEditor.edit, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(gEditor.previousEditProc));
    win::DestroyWindow(gEditor.edit);
    gEditor.edit = nullptr;
  }
  if (gEditor.toolbar) gEditor.toolbar->Destroy();
  gEditor.toolbar.reset();
  if (gEditor.statusBar) gEditor.statusBar->Destroy();
  gEditor.statusBar.reset();
  win::EndDialog(gEditor.window, result);
}

// Closes with 1 only when there is nothing to hand over or the host has taken the text. An empty
// text or a refusal leaves the editor open with the text as typed.
void editorOk() {
  if (win::GetWindowTextLength(gEditor.edit) == 0) {
    bldShowError(gEditor.window, kMsgEmptyText);
    return;
  }
  // An unchanged text skips the host, unless the builder could not represent it as a query; then
  // it is offered every time.
  if (gEditor.textChanged || !editorHost().understood) {
    bldSyncQueryText();
    // A host without an apply function counts as a refusal.
    if (!editorHost().apply || editorHost().apply(gEditor.workingText.c_str(), gEditor.window) == 0) {
      // A refused text stays marked as changed, so the next OK offers it again.
      gEditor.textChanged = true;
      return;
    }
  }
  editorClose(1);
}

void editorEnableEditParameters() {
  const bool any = editorHost().hasParameters && editorHost().hasParameters();
  win::EnableWindow(win::GetDlgItem(gEditor.window, kEdIdEditParameters), any);
}

void editorAddParameter() {
  const std::string name = editorHost().addParameter ? editorHost().addParameter(gEditor.window) : std::string();
  if (!name.empty()) {
    // The marker replaces the selection, or goes in at the caret when nothing is selected: the
    // name "rate" becomes "?rate".
    const std::string marker = "?" + name;
    win::SendMessage(gEditor.edit, win::EM_REPLACESEL, 0, reinterpret_cast<win::LPARAM>(marker.c_str()));
    editorEnableEditParameters();
  }
  // The focus returns to the text after a cancelled dialog as well, so typing can go on.
  win::SetFocus(gEditor.edit);
}

// Without parameters the two parameter buttons go and Help takes the first one's place.
void editorStart() {
  if (editorHost().noParameters) {
    win::HWND add = win::GetDlgItem(gEditor.window, kEdIdAddParameter);
    win::RECT r{};
    win::GetWindowRect(add, &r);
    // The button's position comes in screen coordinates, but a child window is placed in its
    // parent's client coordinates, hence the conversion.
    win::POINT corner{r.left, r.top};
    win::ScreenToClient(gEditor.window, &corner);
    win::ShowWindow(add, win::SW_HIDE);
    win::ShowWindow(win::GetDlgItem(gEditor.window, kEdIdEditParameters), win::SW_HIDE);
    win::SetWindowPos(win::GetDlgItem(gEditor.window, kEdIdHelp), nullptr, corner.x, corner.y, 0, 0,
                      win::SWP_NOSIZE | win::SWP_NOZORDER);
  } else {
    editorEnableEditParameters();
  }
  win::SetFocus(gEditor.edit);
}

void editorStatus(uint16_t id) {
  if (!gEditor.statusBar) return;
  const std::string text = bldLoadText(id, 80);
  // A text that could not be loaded is passed on as null, not as an empty string.
  gEditor.statusBar->SetText(text.empty() ? nullptr : text.c_str());
}

// Checks what is in the control now, not the last working text. Only success is reported here, as
// the host has shown any refusal; neither the builder's query nor the changed mark is touched.
void editorCheck() {
  bldSyncQueryText();
  EditorHost& host = editorHost();
  if (host.validate && host.validate(gEditor.workingText.c_str(), host.refuseFieldAliases, gEditor.window) != 0)
    bldShowInfo(gEditor.window, kStrCheckedOk);
}

void editorHelp() {
  if (editorHost().showHelp) editorHost().showHelp(editorHost().mainWindow);
}

// Follows the highlight in the menu. Find, for instance, gives status text 10048 and context 217;
// an item outside the table gives the ready text and the editor's general context.
void editorMenuSelect(win::WPARAM item) {
  uint16_t status = kStrReady;
  uint16_t context = kHelpEditor;
  for (const MenuHelp& m : kMenuHelp) {
    if (m.command != win::LOWORD(item)) continue;
    status = m.status;
    context = m.context;
  }
  // The context has to be set while the item is highlighted, because F1 in an open menu shows help
  // at whatever context is current.
  bldSetEditorHelpContext(context);
  win::SendMessage(gEditor.window, win::WM_COMMAND, kEdCmdStatus, status);
}

// Returns true for a command dealt with here; false sends it on to DefDlgProc.
bool editorCommand(win::WPARAM wParam, win::LPARAM lParam) {
  switch (win::GET_WM_COMMAND_ID(wParam)) {
    case win::IDOK: editorOk(); return true;
    case win::IDCANCEL: editorClose(0); return true;
    case kEdIdHelp: editorHelp(); return true;
    case kEdIdEdit:
      // The control sends other notices under the same id, such as focus changes, and these must
      // not mark the text as changed.
      if (win::GET_WM_COMMAND_CMD(wParam) == win::EN_CHANGE) gEditor.textChanged = true;
      return true;
    case kEdIdAddParameter: editorAddParameter(); return true;
    case kEdIdEditParameters:
      if (editorHost().editParameters) editorHost().editParameters(gEditor.window);
      return true;
    case kEdCmdStart: editorStart(); return true;
    case kEdCmdCut: win::SendMessage(gEditor.edit, win::WM_CUT, 0, 0); return true;
    case kEdCmdCopy: win::SendMessage(gEditor.edit, win::WM_COPY, 0, 0); return true;
    case kEdCmdPaste: win::SendMessage(gEditor.edit, win::WM_PASTE, 0, 0); return true;
    case kEdCmdFind: bldFindInQueryText(true, true, false); return true;
    // Repeats the search without running the dialog, using the find text kept in the editor's
    // state.
    case kEdCmdFindNext: bldFindInQueryText(false, true, false); return true;
    case kEdCmdReplace: bldReplaceInQueryText(); return true;
    // The string id travels in lParam, as editorMenuSelect sends it.
    case kEdCmdStatus: editorStatus(static_cast<uint16_t>(lParam)); return true;
    case kEdCmdCheck: editorCheck(); return true;
    default: return false;
  }
}

}  // namespace

EditorState& bldEditor() { return gEditor; }

// Does nothing when no editor is running or the host keeps no help context.
void bldSetEditorHelpContext(uint16_t context) {
  if (gEditor.host != nullptr && gEditor.host->setHelpContext) gEditor.host->setHelpContext(context);
}

void bldSetEditText(win::HWND edit, const char* text, size_t length) {
  if (length > kEditBlockPlain) {
    auto block = static_cast<win::HGLOBAL>(win::SendMessage(edit, win::EM_GETHANDLE, 0, 0));
    // Growing may move the block to a new handle, so the control must be given the new one. If it
    // fails, the old block stays valid and the text is still set through it.
    win::HGLOBAL grown = win::GlobalReAlloc(block, static_cast<win::DWORD>(length + kEditBlockRoom), win::GMEM_MOVEABLE);
    if (grown != 0) win::SendMessage(edit, win::EM_SETHANDLE, grown, 0);
  }
  win::SendMessage(edit, win::WM_SETTEXT, 0, reinterpret_cast<win::LPARAM>(text));
}

std::string bldDialogItemText(win::HWND dialog, int id) { return bldWindowText(win::GetDlgItem(dialog, id)); }

// The working text does not follow the typing; it is a snapshot, to be taken before each use that
// needs the current text.
void bldSyncQueryText() { gEditor.workingText = bldDialogItemText(gEditor.window, kEdIdEdit); }

void bldRegisterEditorClass(win::HINSTANCE instance) {
  win::WNDCLASS wc{};
  wc.lpfnWndProc = &SQLEDITTEXTDLGPROC;
  // DefDlgProc keeps its own data in these extra bytes, so a dialog class with its own window
  // procedure has to reserve them.
  wc.cbWndExtra = win::DLGWINDOWEXTRA;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<win::HBRUSH>(win::COLOR_BTNFACE + 1);
  wc.hCursor = win::LoadCursor(nullptr, win::IDC_ARROW);
  wc.lpszClassName = kEditorClass;
  win::RegisterClass(&wc);
}

int bldRunTextEditor(EditorHost& host) {
  // A second call while an editor is open is turned away, since both would share one state.
  if (gEditor.host != nullptr) return -1;
  gEditor.host = &host;
  // Returns only after editorClose has ended the dialog, so the host need not outlive this call.
  // The dialog procedure is null because the class's own window procedure handles the messages.
  const int result = win::DialogBox(bldBarsInstance(), kEditorDialogName, host.mainWindow, nullptr);
  gEditor.host = nullptr;
  gEditor.window = nullptr;
  return result;
}

win::LRESULT SQLEDITTEXTDLGPROC(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept {
  // Without a host there is no editor state to work on, so the message gets the default handling.
  if (gEditor.host == nullptr) return win::DefDlgProc(window, message, wParam, lParam);
  switch (message) {
    case win::WM_CREATE: editorCreate(window); break;
    // The close box takes the same path as the Cancel button.
    case win::WM_CLOSE: win::SendMessage(window, win::WM_COMMAND, win::IDCANCEL, 0); return 0;
    case win::WM_COMMAND:
      if (editorCommand(wParam, lParam)) return 0;
      break;
    case win::WM_MENUSELECT: editorMenuSelect(wParam); return 0;
    case win::WM_ENTERIDLE:
      // A negative key state means the key is down: F1 pressed while a menu is open shows the help
      // of the highlighted item.
      if (wParam == win::MSGF_MENU && win::GetKeyState(win::VK_F1) < 0) editorHelp();
      return 0;
    case win::WM_CUT:
    case win::WM_COPY:
    // Clipboard messages that reach the window are passed to the edit control, which holds the
    // selection.
    case win::WM_PASTE: return win::SendMessage(gEditor.edit, message, wParam, lParam);
    case win::WM_CTLCOLOR:
      // The text is edited on white, as in a window, not on the dialog's grey.
      if (reinterpret_cast<win::HWND>(lParam) == gEditor.edit)
        return static_cast<win::LRESULT>(win::GetStockObject(win::WHITE_BRUSH));
      break;
    default: break;
  }
  return win::DefDlgProc(window, message, wParam, lParam);
}

// Enter stays in the text; Esc closes the editor as Cancel; Tab moves on, Ctrl+Tab is a tab.
win::LRESULT EDITWNDPROC(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept {
  if (message == win::WM_GETDLGCODE) return kEditDialogCode;
  if (message == win::WM_CHAR && wParam == win::VK_ESCAPE) {
    // Posted, because closing destroys this very control, and its handling of the key has to
    // finish first.
    win::PostMessage(gEditor.window, win::WM_CLOSE, 0, 0);
    return 0;
  }
  if (message == win::WM_CHAR && wParam == win::VK_TAB) {
    // A state of 0 or more means that Ctrl is up: a plain Tab moves the focus to the next control.
    if (win::GetKeyState(win::VK_CONTROL) >= 0) {
      win::PostMessage(gEditor.window, win::WM_NEXTDLGCTL, 0, 0);
    } else {
      // The platform's edit control drops control characters: the tab goes in as a replacement.
      win::CallWindowProc(gEditor.previousEditProc, window, win::EM_REPLACESEL, 0, reinterpret_cast<win::LPARAM>("\t"));
    }
    return 0;
  }
  return win::CallWindowProc(gEditor.previousEditProc, window, message, wParam, lParam);
}
