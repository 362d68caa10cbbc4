// Dialog boxes: templates as C++ data in each library's resources/ folder, modal and modeless
// dialogs, the dialog manager's keyboard interface (Tab and Shift+Tab through WS_TABSTOP controls,
// arrows within a WS_GROUP group, Enter for the default button, Esc for IDCANCEL, Alt+letter and
// plain letters for the control with that mnemonic) and the control helpers. Positions in
// templates are dialog units: a quarter of the dialog font's average character width and an
// eighth of its height, from GDI's text metrics. Message boxes are modal dialogs too; scripts
// and responders answer them headless (script.h).
#pragma once

#include <span>

#include "platform/user/controls.h"
#include "platform/user/window.h"

namespace win {

// A dialog procedure answers non-zero when it handled the message; for WM_INITDIALOG, zero when
// it set the focus itself.
using DLGPROC = BOOL (*)(HWND, UINT, WPARAM, LPARAM);

inline constexpr const char* kDialogClass = "#32770";
constexpr int DLGWINDOWEXTRA = 30;
constexpr int DWL_MSGRESULT = 0;  // the answer of a message the procedure handled
constexpr int DWL_DLGPROC = 4;
constexpr int DWL_USER = 8;

constexpr DWORD DS_ABSALIGN = 0x01;
constexpr DWORD DS_SYSMODAL = 0x02;
constexpr DWORD DS_LOCALEDIT = 0x20;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_NOIDLEMSG = 0x100;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

// One control of a template. WS_CHILD is implied; the class is a standard control's name or a
// registered class.
struct DialogItemTemplate {
  const char* className;
  const char* text;  // may be null
  int id;
  DWORD style;
  int16_t x, y, cx, cy;  // dialog units
  DWORD exStyle = 0;
};

struct DialogTemplate {
  DWORD style;  // WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT...
  int16_t x, y, cx, cy;  // dialog units, relative to the owner's client area (DS_ABSALIGN: screen)
  const char* caption;
  const char* fontName;  // with DS_SETFONT; else the system font
  uint16_t pointSize;
  std::span<const DialogItemTemplate> items;
  const char* className = nullptr;  // null: the dialog class
  const char* menuName = nullptr;
};

// A library's dialogs, found by DialogBox and CreateDialog through its instance handle by name
// (case-blind) or by MAKEINTRESOURCE id.
struct DialogResource {
  const char* name;
  const DialogTemplate* dialog;
};
void RegisterDialogs(HINSTANCE instance, std::span<const DialogResource> dialogs);

// Modal dialogs: the owner is disabled while the dialog runs; the result is EndDialog's, or -1
// when the dialog cannot be made (unknown template, WM_CREATE refused) or a headless loop has
// nothing to do and no script (script.h).
int DialogBox(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc);
int DialogBoxParam(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc, LPARAM init);
int DialogBoxIndirect(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc);
int DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                           LPARAM init);
// Modeless dialogs: the caller's loop passes their messages through IsDialogMessage.
HWND CreateDialog(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc);
HWND CreateDialogParam(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc, LPARAM init);
HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                               LPARAM init);
// Ends a modal dialog's loop with the result (the window is destroyed when the loop returns).
BOOL EndDialog(HWND dialog, int result);
// TRUE when the message was for the dialog's keyboard interface and has been handled.
BOOL IsDialogMessage(HWND dialog, MSG* msg);
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Dialog units: the system font's base units (width low word, height high word), and the
// conversion of a rectangle for one dialog's font.
DWORD GetDialogBaseUnits();
void MapDialogRect(HWND dialog, RECT* rect);

HWND GetDlgItem(HWND dialog, int id);
BOOL SetDlgItemText(HWND dialog, int id, const char* text);
int GetDlgItemText(HWND dialog, int id, char* buffer, int size);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// translated (may be null) is FALSE when the text is not a number in range.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Checks the button check of first..last and unchecks the others.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// Directory lists (dlg_dir.cpp). DlgDirList fills the list box with what pathSpec names and the
// static control with the current folder; a folder part of pathSpec becomes the current folder and
// pathSpec keeps only its pattern. FALSE when the folder or drive does not exist. DlgDirSelect
// copies the selected entry: a folder as "name\" and a drive as "x:" (TRUE), a file as it is.
constexpr UINT DDL_READWRITE = 0x0000;
constexpr UINT DDL_DIRECTORY = 0x0010;
constexpr UINT DDL_DRIVES = 0x4000;
constexpr UINT DDL_EXCLUSIVE = 0x8000;
int DlgDirList(HWND dialog, char* pathSpec, int listId, int staticId, UINT fileType);
BOOL DlgDirSelect(HWND dialog, char* buffer, int listId);

// Message boxes.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_TYPEMASK = 0x000F;
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONSTOP = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONASTERISK = 0x0040;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_ICONMASK = 0x00F0;
constexpr UINT MB_DEFBUTTON1 = 0x0000;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr UINT MB_DEFMASK = 0x0F00;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
// The id of the button chosen; 0 when the box cannot be shown. A responder answers it without a
// window; else it runs as a modal dialog that a script drives (script.h). Caption null: "Error".
int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

}  // namespace win
