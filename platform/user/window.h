// USER windows: classes and window procedures, the window tree, window words and properties,
// geometry, visibility, enabling, focus, capture and activation, invalidation and painting, timers,
// caret and cursors. Windows live in one table shared by the libraries of the process; each belongs
// to the task that made it, whose queue receives its posted messages.
//
// Handles that name objects are pointer-sized, so every message parameter that may carry one is
// too: WPARAM and LPARAM are pointer-sized, and WM_COMMAND is packed with the control's id in the
// low word of wParam, the notification code in its high word and the control's window in lParam.
// Nothing here assumes there is no screen: a display backend may show the windows (display.h).
#pragma once

#include <cstdint>
#include <span>

#include "platform/gdi/gdi.h"
#include "platform/keyboard/keyboard.h"
#include "platform/kernel/types.h"
#include "platform/user/messages.h"

namespace win {

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using HMENU = struct MenuRec*;
using HICON = uint16_t;
using HCURSOR = uint16_t;
using ATOM = uint16_t;
using TIMERPROC = void (*)(HWND, UINT, UINT, DWORD);

constexpr WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
constexpr DWORD MAKELONG(WORD low, WORD high) { return DWORD{low} | (DWORD{high} << 16); }
// A point in a mouse message's lParam: x in the low word, y in the high word, both signed.
inline LPARAM MAKELPARAM_POINT(int x, int y) {
  return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
}
inline int16_t GET_X_LPARAM(LPARAM l) { return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(l))); }
inline int16_t GET_Y_LPARAM(LPARAM l) { return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(l))); }

// WM_COMMAND as this system packs it.
inline WPARAM MAKE_WM_COMMAND_WPARAM(UINT id, UINT code) { return MAKELONG(static_cast<WORD>(id), static_cast<WORD>(code)); }
inline UINT GET_WM_COMMAND_ID(WPARAM w) { return LOWORD(w); }
inline UINT GET_WM_COMMAND_CMD(WPARAM w) { return HIWORD(w); }
inline HWND GET_WM_COMMAND_HWND(LPARAM l) { return reinterpret_cast<HWND>(l); }

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
constexpr DWORD WS_EX_NOPARENTNOTIFY = 0x00000004;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;

constexpr int16_t CW_USEDEFAULT = static_cast<int16_t>(0x8000);

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_OWNDC = 0x0020;
constexpr UINT CS_PARENTDC = 0x0080;
constexpr UINT CS_GLOBALCLASS = 0x4000;

struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int16_t cbClsExtra;
  int16_t cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
};

struct CREATESTRUCT {
  void* lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int16_t cy, cx, y, x;
  LONG style;
  const char* lpszName;
  const char* lpszClass;
  DWORD dwExStyle;
};

// Classes are registered per instance, or for every instance with CS_GLOBALCLASS; the standard
// control classes and the dialog class "#32770" are always there. Answers 0 for a name in use.
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(const char* className, HINSTANCE instance);
BOOL GetClassInfo(HINSTANCE instance, const char* className, WNDCLASS* wc);
// Copies the class name (at most size - 1 characters); the length copied.
int GetClassName(HWND window, char* buffer, int size);

// For a child window menu is its id. Sends WM_NCCREATE, WM_CREATE (a result of -1 destroys the
// window and gives null) and, for a visible window, WM_SHOWWINDOW, WM_SIZE and WM_MOVE.
HWND CreateWindow(const char* className, const char* windowName, DWORD style, int x, int y,
                  int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style,
                    int x, int y, int width, int height, HWND parent, HMENU menu,
                    HINSTANCE instance, void* param);
// Destroys the window, its owned windows and its children (WM_DESTROY parent first, then
// WM_NCDESTROY children first); focus, capture and activation move away from them.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

// The tree.
HWND GetParent(HWND window);  // the parent of a child, the owner of a popup
HWND SetParent(HWND child, HWND newParent);
BOOL IsChild(HWND parent, HWND window);
constexpr UINT GW_HWNDFIRST = 0;
constexpr UINT GW_HWNDLAST = 1;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_HWNDPREV = 3;
constexpr UINT GW_OWNER = 4;
constexpr UINT GW_CHILD = 5;
HWND GetWindow(HWND window, UINT relation);
HWND GetTopWindow(HWND parent);  // first child in z-order; null parent: the first top-level window
HWND GetDesktopWindow();
using WNDENUMPROC = BOOL (*)(HWND, LPARAM);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM data);
BOOL EnumTaskWindows(HTASK task, WNDENUMPROC proc, LPARAM data);
// Destroys every top-level window of the current task (with its children and owned popups) and
// empties the task's queue, which also frees the destroyed windows for good: what a program or a
// test leaves behind before the process's statics go.
void DestroyTaskWindows();
HWND FindWindow(const char* className, const char* windowName);
HTASK GetWindowTask(HWND window);

// Window procedures.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CallWindowProc(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Window words: the class's extra bytes and these offsets. A long is stored whole (a pointer is
// kept at full width); its low 32 bits also sit in the extra bytes, for word reads of them.
constexpr int GWL_WNDPROC = -4;
constexpr int GWW_HINSTANCE = -6;
constexpr int GWW_HWNDPARENT = -8;
constexpr int GWW_ID = -12;
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;
constexpr int GWL_USERDATA = -21;  // a full-width slot of every window
constexpr int GCW_HBRBACKGROUND = -10;
constexpr int GCW_HCURSOR = -12;
constexpr int GCL_WNDPROC = -24;
WORD GetWindowWord(HWND window, int offset);
WORD SetWindowWord(HWND window, int offset, WORD value);
// GWL_WNDPROC subclasses: the answer is the procedure replaced, for CallWindowProc.
LONG_PTR GetWindowLong(HWND window, int offset);
LONG_PTR SetWindowLong(HWND window, int offset, LONG_PTR value);
WORD GetClassWord(HWND window, int offset);
LONG_PTR GetClassLong(HWND window, int offset);
LONG_PTR SetClassLong(HWND window, int offset, LONG_PTR value);
int GetDlgCtrlID(HWND window);

// Properties: named full-width values of a window, removed with it.
BOOL SetProp(HWND window, const char* name, LONG_PTR value);
LONG_PTR GetProp(HWND window, const char* name);
LONG_PTR RemoveProp(HWND window, const char* name);

// Text: WM_SETTEXT and WM_GETTEXT through the window procedure.
BOOL SetWindowText(HWND window, const char* text);
int GetWindowText(HWND window, char* buffer, int size);
int GetWindowTextLength(HWND window);

// Geometry. A top-level window's rectangle is in screen coordinates, a child's in its parent's
// client coordinates. The non-client frame is a border, a dialog frame and a caption bar as the
// style asks (metrics in GetSystemMetrics).
BOOL GetWindowRect(HWND window, RECT* rect);  // screen coordinates
BOOL GetClientRect(HWND window, RECT* rect);  // 0, 0, width, height of the client area
BOOL ClientToScreen(HWND window, POINT* point);
BOOL ScreenToClient(HWND window, POINT* point);
void MapWindowPoints(HWND from, HWND to, POINT* points, UINT count);
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
const HWND HWND_TOP = nullptr;
const HWND HWND_BOTTOM = reinterpret_cast<HWND>(uintptr_t{1});
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// The deepest visible, enabled-or-not window under a screen point (null: none).
HWND WindowFromPoint(POINT screenPoint);
HWND ChildWindowFromPoint(HWND parent, POINT clientPoint);
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);

constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
int GetSystemMetrics(int index);

// Visibility and state.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_NORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;
BOOL ShowWindow(HWND window, int command);  // the previous visibility
BOOL IsWindowVisible(HWND window);           // it and all its parents visible
BOOL IsIconic(HWND window);
BOOL IsZoomed(HWND window);
BOOL EnableWindow(HWND window, BOOL enable);  // non-zero when it was disabled before
BOOL IsWindowEnabled(HWND window);

// Focus, capture, activation. Focus moves with WM_KILLFOCUS to the old window and WM_SETFOCUS to
// the new one; activating a top-level window sends WM_ACTIVATE.
HWND SetFocus(HWND window);  // the window that had the focus
HWND GetFocus();
HWND SetCapture(HWND window);
void ReleaseCapture();
HWND GetCapture();
HWND SetActiveWindow(HWND window);
HWND GetActiveWindow();
BOOL BringWindowToTop(HWND window);
constexpr WPARAM WA_INACTIVE = 0;
constexpr WPARAM WA_ACTIVE = 1;
constexpr WPARAM WA_CLICKACTIVE = 2;

// Invalidation and painting. An invalid window gets WM_PAINT when its task's queue is otherwise
// empty; BeginPaint erases (WM_ERASEBKGND) when asked and validates the window.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[16];
};
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);  // null rect: the client area
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
void UpdateWindow(HWND window);  // sends WM_PAINT at once when the window is invalid
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
void EndPaint(HWND window, const PAINTSTRUCT* paint);
// A context on the window's client area (GetDC) or whole window (GetWindowDC), on the surface of
// its top-level window, at its origin and clipped to it.
HDC GetDC(HWND window);
HDC GetWindowDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
BOOL ScrollWindow(HWND window, int dx, int dy, const RECT* scroll, const RECT* clip);

// Timers: WM_TIMER when the queue is otherwise empty and the interval has passed (or the
// procedure is called instead); the clock is GetTickCount plus what tests add (script.h).
UINT SetTimer(HWND window, UINT id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND window, UINT id);

// Caret: one per task queue, shown in the window that made it.
BOOL CreateCaret(HWND window, HBITMAP bitmap, int width, int height);
void DestroyCaret();
void SetCaretPos(int x, int y);
void GetCaretPos(POINT* point);
void ShowCaret(HWND window);
void HideCaret(HWND window);
// The caret's blink time in milliseconds (the caret is drawn steady; the time is only kept).
UINT GetCaretBlinkTime();
void SetCaretBlinkTime(UINT milliseconds);

// Cursors: the standard ones by id; SetCursor is recorded (script.h).
inline const char* IDC_ARROW = MAKEINTRESOURCE(32512);
inline const char* IDC_IBEAM = MAKEINTRESOURCE(32513);
inline const char* IDC_WAIT = MAKEINTRESOURCE(32514);
inline const char* IDC_CROSS = MAKEINTRESOURCE(32515);
inline const char* IDC_SIZENS = MAKEINTRESOURCE(32645);
inline const char* IDC_SIZEWE = MAKEINTRESOURCE(32644);
inline const char* IDI_HAND = MAKEINTRESOURCE(32513);
inline const char* IDI_QUESTION = MAKEINTRESOURCE(32514);
inline const char* IDI_EXCLAMATION = MAKEINTRESOURCE(32515);
inline const char* IDI_ASTERISK = MAKEINTRESOURCE(32516);
// A standard cursor's handle is its id; an instance's own cursors are not kept (0).
HCURSOR LoadCursor(HINSTANCE instance, const char* name);
// A library's own icon: rows of pixels, one character each: '.' transparent (the background shows),
// 'X' black, 'W' white, 'G' dark grey, 'L' light grey.
struct IconResource {
  const char* name;
  int16_t width;
  int16_t height;
  const char* const* rows;
};
// Registers copies of a library's icons under its instance; LoadIcon finds them by name
// (case-blind). Registering a name again renews its pixels and keeps its handle.
void RegisterIcons(HINSTANCE instance, std::span<const IconResource> icons);
// A standard icon by id (instance null), or an icon the instance registered; 0 when none.
HICON LoadIcon(HINSTANCE instance, const char* name);
HCURSOR SetCursor(HCURSOR cursor);  // the cursor shown before
// Confines the pointer to a screen rectangle (null: the whole screen again); GetClipCursor reads it.
void ClipCursor(const RECT* rect);
void GetClipCursor(RECT* rect);
HCURSOR GetCursor();
int ShowCursor(BOOL show);
BOOL GetCursorPos(POINT* point);
void SetCursorPos(int x, int y);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// System colours (the Windows 3.x defaults of a display with a grey button face).
constexpr int COLOR_SCROLLBAR = 0;
constexpr int COLOR_BACKGROUND = 1;
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_INACTIVECAPTION = 3;
constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWFRAME = 6;
constexpr int COLOR_MENUTEXT = 7;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_ACTIVEBORDER = 10;
constexpr int COLOR_INACTIVEBORDER = 11;
constexpr int COLOR_APPWORKSPACE = 12;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
constexpr int COLOR_BTNHIGHLIGHT = 20;
COLORREF GetSysColor(int index);

// Procedure instances are the procedures themselves.
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE instance);
void FreeProcInstance(FARPROC proc);

// Help: WinHelp is recorded, not run (script.h reads the record).
constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_QUIT = 0x0002;
constexpr UINT HELP_INDEX = 0x0003;
constexpr UINT HELP_CONTENTS = 0x0003;
constexpr UINT HELP_HELPONHELP = 0x0004;
constexpr UINT HELP_KEY = 0x0101;
// The datum is a context number, or for HELP_KEY a pointer to the keyword.
BOOL WinHelp(HWND window, const char* helpFile, UINT command, uintptr_t data);

}  // namespace win
