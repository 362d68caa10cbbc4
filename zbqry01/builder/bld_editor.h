// The query text editor: a modal window of its own class in which the user edits the query's SQL
// text, with a tool bar of editing buttons, a status bar, find and replace ("*" and "?"
// patterns), parameter markers and a check of the text against the database. OK hands the text to
// the builder, which parses it into a scratch model and keeps its query when the text is refused;
// the editor then stays open. Cancel leaves the builder's query as it was.
//
// One editor at a time: its state is library data, kept from its creation to its closing; the
// two check-box states of the find and replace dialogs stay as long as the library's data.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/user/user.h"
#include "zmutl01/include/zb_base.h"

class EditToolbar;
class StatusBar;

// What the editor needs of the builder that opens it.
struct EditorHost {
  std::string sqlText;      // the text the editor starts with
  bool understood = true;   // the builder represents its text as a query
  bool largeIcons = false;
  bool noParameters = false;        // the caller forbids parameters
  bool refuseFieldAliases = false;  // for the check
  win::HWND mainWindow = nullptr;
  win::HFONT font = 0;
  // Takes the text into the builder: 1, or 0 when refused (the builder has shown why).
  std::function<int(const char* text, win::HWND editor)> apply;
  // A new parameter defined in the builder's dialog: its name, or "" when the user cancelled.
  std::function<std::string(win::HWND editor)> addParameter;
  std::function<bool()> hasParameters;
  std::function<void(win::HWND editor)> editParameters;
  // The check of the text on the database: 1 accepted (the builder has shown any refusal).
  std::function<int(const char* text, bool refuseFieldAliases, win::HWND editor)> validate;
  // The builder's current help context, and help shown at it.
  std::function<void(uint16_t context)> setHelpContext;
  std::function<void(win::HWND window)> showHelp;
};

struct EditorState {
  EditorHost* host = nullptr;
  win::HWND edit = nullptr;
  win::HWND window = nullptr;
  win::WNDPROC previousEditProc = nullptr;
  bool textChanged = false;
  std::string workingText;
  std::string findText;
  std::string replaceText;
  bool wholeWord = false;
  bool usePattern = false;
  bool verify = false;
  std::unique_ptr<EditToolbar> toolbar;
  std::unique_ptr<StatusBar> statusBar;
};
EditorState& bldEditor();

// Help contexts of the editor, its menu items and its dialogs.
constexpr uint16_t kHelpEditor = 208;
constexpr uint16_t kHelpFind = 217;
constexpr uint16_t kHelpReplace = 219;

// The editor's class, registered when the library is loaded.
void bldRegisterEditorClass(win::HINSTANCE instance);
// Runs the editor on the host: 1 when the text was taken, 0 on Cancel, -1 when it could not run.
int bldRunTextEditor(EditorHost& host);

// Sets the edit control's text, its block grown first for a long text.
void bldSetEditText(win::HWND edit, const char* text, size_t length);
// The edit control's text into the working text.
void bldSyncQueryText();
// The text of a dialog's control, whatever its length.
std::string bldDialogItemText(win::HWND dialog, int id);

// Find and replace (ask: run the dialog; quiet: no focus change and no message). 1 when a match
// was selected.
int bldFindInQueryText(bool ask, bool forward, bool quiet);
void bldReplaceInQueryText();
void bldSetEditorHelpContext(uint16_t context);

ZB_EXPORT win::LRESULT SQLEDITTEXTDLGPROC(win::HWND window, win::UINT message, win::WPARAM wParam,
                                          win::LPARAM lParam) noexcept;
ZB_EXPORT win::LRESULT EDITWNDPROC(win::HWND window, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam) noexcept;
ZB_EXPORT win::BOOL FINDDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept;
ZB_EXPORT win::BOOL REPDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept;
