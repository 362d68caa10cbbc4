// The standard controls: their class names, styles, messages and notifications, at the values
// Windows 3.x gives them (control messages start at WM_USER). A control tells its parent of a
// change with WM_COMMAND (id, notification code, the control's window; see window.h).
#pragma once

#include "platform/user/window.h"

namespace win {

// Gives the controls and the programs that use them one set of names and numbers to agree on. A
// program creates a control by class name, shapes it with style bits, sends it messages and hears
// back through WM_COMMAND codes or, for scroll bars, through WM_HSCROLL and WM_VSCROLL. Message
// numbers are unique only within one class: WM_USER + 0 is BM_GETCHECK, EM_GETSEL, STM_SETICON,
// CB_GETEDITSEL or SBM_SETPOS, depending on the window that receives it. Notification codes and
// low style bits overlap in the same way, so the class must be known before a value is read.
inline constexpr const char* kButtonClass = "BUTTON";
inline constexpr const char* kEditClass = "EDIT";
inline constexpr const char* kStaticClass = "STATIC";
inline constexpr const char* kListBoxClass = "LISTBOX";
inline constexpr const char* kComboBoxClass = "COMBOBOX";
inline constexpr const char* kScrollBarClass = "SCROLLBAR";
inline constexpr const char* kComboListClass = "COMBOLBOX";  // a combo box's drop-down list

// BUTTON.
constexpr DWORD BS_PUSHBUTTON = 0x00;
// The button kinds from 0x00 to 0x0B are numbers, not separate bits, so the kind has to be masked
// out and compared whole. BS_AUTOCHECKBOX (0x03) contains the bits of both BS_DEFPUSHBUTTON and
// BS_CHECKBOX, and a bit test would take it for either.
constexpr DWORD BS_DEFPUSHBUTTON = 0x01;
constexpr DWORD BS_CHECKBOX = 0x02;
constexpr DWORD BS_AUTOCHECKBOX = 0x03;
constexpr DWORD BS_RADIOBUTTON = 0x04;
constexpr DWORD BS_3STATE = 0x05;
constexpr DWORD BS_AUTO3STATE = 0x06;
constexpr DWORD BS_GROUPBOX = 0x07;
constexpr DWORD BS_USERBUTTON = 0x08;
constexpr DWORD BS_AUTORADIOBUTTON = 0x09;
constexpr DWORD BS_OWNERDRAW = 0x0B;
// A flag added to a kind: a check box with this style is 0x02 | 0x20 = 0x22, and masking with 0x0F
// gives back 0x02.
constexpr DWORD BS_LEFTTEXT = 0x20;
constexpr UINT BM_GETCHECK = WM_USER + 0;
constexpr UINT BM_SETCHECK = WM_USER + 1;
constexpr UINT BM_GETSTATE = WM_USER + 2;
constexpr UINT BM_SETSTATE = WM_USER + 3;
constexpr UINT BM_SETSTYLE = WM_USER + 4;
// Menu choices also reach a window as WM_COMMAND with code 0, so the control's window in lParam is
// what marks a button click.
constexpr UINT BN_CLICKED = 0;
constexpr UINT BN_PAINT = 1;
constexpr UINT BN_HILITE = 2;
constexpr UINT BN_UNHILITE = 3;
constexpr UINT BN_DISABLE = 4;
constexpr UINT BN_DOUBLECLICKED = 5;
constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr UINT BST_INDETERMINATE = 2;
// These two bits lie above the check state (0 to 2), so one value can hold all three: checked,
// pushed and focused is 1 | 4 | 8 = 13, and 13 & 3 gives back 1.
constexpr UINT BST_PUSHED = 0x0004;
constexpr UINT BST_FOCUS = 0x0008;

// EDIT.
constexpr DWORD ES_LEFT = 0x0000;
// Alignment fills the low two bits and left is 0, so left alignment shows only as both bits being
// clear. The styles from ES_MULTILINE on are single bits.
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_OEMCONVERT = 0x0400;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;
// A selection from 3 to 7 comes back as 0x00070003. Each offset has only 16 bits in this form.
constexpr UINT EM_GETSEL = WM_USER + 0;   // start in the low word, end in the high word
// Start 0 with end -1 packs to 0xFFFF0000 and selects the whole text.
constexpr UINT EM_SETSEL = WM_USER + 1;   // lParam: start low word, end high word (-1: the end)
constexpr UINT EM_GETRECT = WM_USER + 2;
constexpr UINT EM_SETRECT = WM_USER + 3;
constexpr UINT EM_LINESCROLL = WM_USER + 6;
constexpr UINT EM_GETMODIFY = WM_USER + 8;
constexpr UINT EM_SETMODIFY = WM_USER + 9;
constexpr UINT EM_GETLINECOUNT = WM_USER + 10;
constexpr UINT EM_LINEINDEX = WM_USER + 11;
constexpr UINT EM_SETHANDLE = WM_USER + 12;  // wParam: a global block holding the text
constexpr UINT EM_GETHANDLE = WM_USER + 13;
constexpr UINT EM_LINELENGTH = WM_USER + 17;
constexpr UINT EM_REPLACESEL = WM_USER + 18;
constexpr UINT EM_GETLINE = WM_USER + 20;
constexpr UINT EM_LIMITTEXT = WM_USER + 21;  // 0: no limit beyond the control's own
constexpr UINT EM_CANUNDO = WM_USER + 22;
constexpr UINT EM_UNDO = WM_USER + 23;
constexpr UINT EM_LINEFROMCHAR = WM_USER + 25;
constexpr UINT EM_SETPASSWORDCHAR = WM_USER + 28;
constexpr UINT EM_EMPTYUNDOBUFFER = WM_USER + 29;
constexpr UINT EM_GETFIRSTVISIBLELINE = WM_USER + 30;
constexpr UINT EM_SETREADONLY = WM_USER + 31;
constexpr UINT EM_GETPASSWORDCHAR = WM_USER + 34;
constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;
// In Windows this comes before the altered text is drawn and EN_CHANGE after it, although its
// number is the higher one.
constexpr UINT EN_UPDATE = 0x0400;
constexpr UINT EN_ERRSPACE = 0x0500;
constexpr UINT EN_MAXTEXT = 0x0501;
constexpr UINT EN_HSCROLL = 0x0601;
constexpr UINT EN_VSCROLL = 0x0602;

// STATIC.
constexpr DWORD SS_LEFT = 0x00;
// As with buttons, the static kinds up to 0x0C are numbers to compare whole: SS_RIGHT | SS_CENTER
// would equal SS_ICON.
constexpr DWORD SS_CENTER = 0x01;
constexpr DWORD SS_RIGHT = 0x02;
constexpr DWORD SS_ICON = 0x03;
constexpr DWORD SS_BLACKRECT = 0x04;
constexpr DWORD SS_GRAYRECT = 0x05;
constexpr DWORD SS_WHITERECT = 0x06;
constexpr DWORD SS_BLACKFRAME = 0x07;
constexpr DWORD SS_GRAYFRAME = 0x08;
constexpr DWORD SS_WHITEFRAME = 0x09;
constexpr DWORD SS_SIMPLE = 0x0B;
constexpr DWORD SS_LEFTNOWORDWRAP = 0x0C;
// A flag outside the kind's bits; it makes an ampersand show as a character instead of underlining
// the next one.
constexpr DWORD SS_NOPREFIX = 0x80;
constexpr UINT STM_SETICON = WM_USER + 0;
constexpr UINT STM_GETICON = WM_USER + 1;

// LISTBOX. Texts travel in lParam as pointers; item data are full width.
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_NOREDRAW = 0x0004;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_USETABSTOPS = 0x0080;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_MULTICOLUMN = 0x0200;
constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x0400;
constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
constexpr DWORD LBS_DISABLENOSCROLL = 0x1000;
// Joins list box styles from the low word with window styles from the high word. WS_CHILD and
// WS_VISIBLE are not in it, so the creator adds them.
constexpr DWORD LBS_STANDARD = LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER;
constexpr UINT LB_ADDSTRING = WM_USER + 1;
constexpr UINT LB_INSERTSTRING = WM_USER + 2;
constexpr UINT LB_DELETESTRING = WM_USER + 3;
constexpr UINT LB_RESETCONTENT = WM_USER + 5;
constexpr UINT LB_SETSEL = WM_USER + 6;  // wParam select, lParam index (-1: all)
constexpr UINT LB_SETCURSEL = WM_USER + 7;
constexpr UINT LB_GETSEL = WM_USER + 8;
constexpr UINT LB_GETCURSEL = WM_USER + 9;
constexpr UINT LB_GETTEXT = WM_USER + 10;
constexpr UINT LB_GETTEXTLEN = WM_USER + 11;
constexpr UINT LB_GETCOUNT = WM_USER + 12;
constexpr UINT LB_SELECTSTRING = WM_USER + 13;
constexpr UINT LB_DIR = WM_USER + 14;
constexpr UINT LB_GETTOPINDEX = WM_USER + 15;
constexpr UINT LB_FINDSTRING = WM_USER + 16;
constexpr UINT LB_GETSELCOUNT = WM_USER + 17;
constexpr UINT LB_GETSELITEMS = WM_USER + 18;  // lParam: int16_t indexes, wParam their room
constexpr UINT LB_SETTABSTOPS = WM_USER + 19;
constexpr UINT LB_GETHORIZONTALEXTENT = WM_USER + 20;
constexpr UINT LB_SETHORIZONTALEXTENT = WM_USER + 21;
constexpr UINT LB_SETCOLUMNWIDTH = WM_USER + 22;
constexpr UINT LB_SETTOPINDEX = WM_USER + 24;
constexpr UINT LB_GETITEMRECT = WM_USER + 25;
constexpr UINT LB_GETITEMDATA = WM_USER + 26;
constexpr UINT LB_SETITEMDATA = WM_USER + 27;
constexpr UINT LB_SELITEMRANGE = WM_USER + 28;
constexpr UINT LB_SETCARETINDEX = WM_USER + 31;
constexpr UINT LB_GETCARETINDEX = WM_USER + 32;
constexpr UINT LB_SETITEMHEIGHT = WM_USER + 33;
constexpr UINT LB_GETITEMHEIGHT = WM_USER + 34;
constexpr UINT LB_FINDSTRINGEXACT = WM_USER + 35;
constexpr LRESULT LB_OKAY = 0;
// Indexes and counts are 0 or more, so a negative result marks failure and must be tested for
// before use. LB_OKAY equals the index of the first item, so success is not a matter of comparing
// with 0.
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT LB_ERRSPACE = -2;
// Notification codes are 16 bits wide, so -2 is cut to 0xFFFE. It does not compare equal to
// LB_ERRSPACE, which stays a negative LRESULT.
constexpr UINT LBN_ERRSPACE = static_cast<UINT>(-2) & 0xFFFF;
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;
constexpr UINT LBN_SELCANCEL = 3;
constexpr UINT LBN_SETFOCUS = 4;
constexpr UINT LBN_KILLFOCUS = 5;

// COMBOBOX: an edit child (id 1001) for the simple and drop-down kinds, and a list.
constexpr DWORD CBS_SIMPLE = 0x0001;
// The combo box kind is a number in the low two bits: CBS_DROPDOWNLIST (3) has the bits of both
// other kinds, so a test for CBS_DROPDOWN alone must compare (style & 3) with 2.
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD CBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_OEMCONVERT = 0x0080;
constexpr DWORD CBS_SORT = 0x0100;
// List box styles have other values for the same ideas: 0x0040 is LBS_HASSTRINGS for a list but
// CBS_AUTOHSCROLL here. A combo box's style bits must be translated, not copied, for its list.
constexpr DWORD CBS_HASSTRINGS = 0x0200;
constexpr DWORD CBS_NOINTEGRALHEIGHT = 0x0400;
constexpr UINT CB_GETEDITSEL = WM_USER + 0;
constexpr UINT CB_LIMITTEXT = WM_USER + 1;
constexpr UINT CB_SETEDITSEL = WM_USER + 2;
// The numbers differ from the list's, so a message needs translating before it is passed on:
// WM_USER + 3 adds a string here but is LB_DELETESTRING to a list box.
constexpr UINT CB_ADDSTRING = WM_USER + 3;
constexpr UINT CB_DELETESTRING = WM_USER + 4;
constexpr UINT CB_DIR = WM_USER + 5;
constexpr UINT CB_GETCOUNT = WM_USER + 6;
constexpr UINT CB_GETCURSEL = WM_USER + 7;
constexpr UINT CB_GETLBTEXT = WM_USER + 8;
constexpr UINT CB_GETLBTEXTLEN = WM_USER + 9;
constexpr UINT CB_INSERTSTRING = WM_USER + 10;
constexpr UINT CB_RESETCONTENT = WM_USER + 11;
constexpr UINT CB_FINDSTRING = WM_USER + 12;
constexpr UINT CB_SELECTSTRING = WM_USER + 13;
constexpr UINT CB_SETCURSEL = WM_USER + 14;
constexpr UINT CB_SHOWDROPDOWN = WM_USER + 15;
constexpr UINT CB_GETITEMDATA = WM_USER + 16;
constexpr UINT CB_SETITEMDATA = WM_USER + 17;
constexpr UINT CB_GETDROPPEDCONTROLRECT = WM_USER + 18;
constexpr UINT CB_SETITEMHEIGHT = WM_USER + 19;
constexpr UINT CB_GETITEMHEIGHT = WM_USER + 20;
constexpr UINT CB_GETDROPPEDSTATE = WM_USER + 23;
constexpr UINT CB_FINDSTRINGEXACT = WM_USER + 24;
constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;
// Cut to 16 bits this is 0xFFFF, while the list box's own code for the same event is 0xFFFE.
constexpr UINT CBN_ERRSPACE = static_cast<UINT>(-1) & 0xFFFF;
constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT CBN_DBLCLK = 2;
// From here the codes part from the list box's: 4 is LBN_SETFOCUS from a list but CBN_KILLFOCUS
// from a combo box. Only SELCHANGE and DBLCLK match.
constexpr UINT CBN_SETFOCUS = 3;
constexpr UINT CBN_KILLFOCUS = 4;
constexpr UINT CBN_EDITCHANGE = 5;
constexpr UINT CBN_EDITUPDATE = 6;
constexpr UINT CBN_DROPDOWN = 7;
constexpr UINT CBN_CLOSEUP = 8;
constexpr UINT CBN_SELENDOK = 9;
constexpr UINT CBN_SELENDCANCEL = 10;
// NotifyParent sends the control's id in wParam, so these two ids let a combo box tell its edit
// child's notifications from its list's.
constexpr int kComboEditId = 1001;
constexpr int kComboListId = 1000;

// SCROLLBAR, and the standard scroll bars of a window (WS_HSCROLL, WS_VSCROLL).
constexpr DWORD SBS_HORZ = 0x0000;
// SBS_HORZ is 0, so a horizontal bar is recognised by this bit being clear.
constexpr DWORD SBS_VERT = 0x0001;
constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
// Means that the window passed is itself a scroll bar control, rather than a window with bars on
// its edges.
constexpr int SB_CTL = 2;
// A value of its own, not a union of bits: SB_HORZ | SB_VERT is 1, which is just SB_VERT.
constexpr int SB_BOTH = 3;
constexpr UINT SB_LINEUP = 0;
// Left and up share a code, as do right and down; whether WM_HSCROLL or WM_VSCROLL arrives tells
// the direction.
constexpr UINT SB_LINELEFT = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_LINERIGHT = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGELEFT = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_PAGERIGHT = 3;
// In Windows the position in wParam has meaning only with this code and SB_THUMBTRACK; for the
// others the receiver works out the new position itself.
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_ENDSCROLL = 8;
constexpr UINT SBM_SETPOS = WM_USER + 0;
constexpr UINT SBM_GETPOS = WM_USER + 1;
constexpr UINT SBM_SETRANGE = WM_USER + 2;
constexpr UINT SBM_GETRANGE = WM_USER + 3;
// WM_HSCROLL and WM_VSCROLL carry the code in the low word of wParam, the position in its high
// word, and the scroll bar control (null for a window's own bar) in lParam.
inline WPARAM MAKE_WM_SCROLL_WPARAM(UINT code, int pos) { return MAKELONG(static_cast<WORD>(code), static_cast<WORD>(pos)); }
inline UINT GET_WM_SCROLL_CODE(WPARAM w) { return LOWORD(w); }
// The cast to int16_t restores the sign: -5 is packed as 0xFFFB and read back as -5. Positions
// therefore have to lie between -32768 and 32767; 40000 would come back as -25536.
inline int16_t GET_WM_SCROLL_POS(WPARAM w) { return static_cast<int16_t>(HIWORD(w)); }
int SetScrollPos(HWND window, int bar, int pos, BOOL redraw);  // the previous position
int GetScrollPos(HWND window, int bar);
void SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw);
void GetScrollRange(HWND window, int bar, int* minPos, int* maxPos);
void ShowScrollBar(HWND window, int bar, BOOL show);

}  // namespace win
