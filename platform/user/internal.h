// USER's own records: classes, windows and the per-task queues, shared by the files of this
// folder only. Windows are owned by one table; a handle is the record's address, valid while the
// table holds it (IsWindow), so code that sends a message checks it again afterwards.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/keyboard/ansi_internal.h"
#include "platform/user/clipboard.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/hook.h"
#include "platform/user/input.h"
#include "platform/user/menu.h"
#include "platform/user/queue.h"
#include "platform/user/window.h"

namespace win {

struct CaseBlindLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

struct ClassRec {
  std::string name;
  WNDCLASS wc{};
  std::vector<uint8_t> extra;
  LONG_PTR procFull = 0;  // the class procedure at full width
};

// Per-control state of the standard controls (each control kind derives its own).
struct ControlState {
  virtual ~ControlState() = default;
};

struct ScrollInfo {
  int minPos = 0, maxPos = 100, pos = 0;
  bool shown = false;
};

struct WindowRec {
  ClassRec* cls = nullptr;
  HINSTANCE instance = nullptr;
  HTASK task = 0;
  WindowRec* parent = nullptr;  // children only
  WindowRec* owner = nullptr;   // popups and top-level windows
  std::vector<WindowRec*> children;  // z-order, topmost first
  DWORD style = 0, exStyle = 0;
  uintptr_t id = 0;  // a child's id
  HMENU menu = nullptr;
  RECT rect{};  // parent's client coordinates (screen for top-level windows)
  std::string text;
  WNDPROC proc = nullptr;
  std::vector<uint8_t> extra;
  std::map<int, LONG_PTR> longs;  // full values of longs written into extra
  LONG_PTR userData = 0;
  std::map<std::string, LONG_PTR, CaseBlindLess> props;
  bool invalid = false, eraseNeeded = false;
  RECT update{};  // client coordinates
  HFONT font = 0;
  ScrollInfo hScroll, vScroll;
  std::unique_ptr<ControlState> control;
  std::shared_ptr<Surface> surface;  // top-level windows: what they and their children draw into
  bool frameDirty = false;  // the frame (border, caption, scroll bars) needs painting
  bool destroying = false;
};

struct UserState {
  std::map<std::string, std::unique_ptr<ClassRec>, CaseBlindLess> globalClasses;
  std::map<std::pair<HINSTANCE, std::string>, std::unique_ptr<ClassRec>> localClasses;
  std::map<WindowRec*, std::unique_ptr<WindowRec>> windows;
  // Destroyed windows whose procedures may still be running; freed when no message is being sent.
  std::vector<std::unique_ptr<WindowRec>> graveyard;
  std::vector<WindowRec*> topLevel;  // z-order, topmost first
  HWND focus = nullptr, capture = nullptr, active = nullptr;
  std::map<HTASK, std::deque<MSG>> queues;
  std::map<HTASK, int> quit;  // exit code + 1 when WM_QUIT is pending
  DWORD clockOffset = 0;
  int sendDepth = 0;
  MSG lastMsg{};
};
UserState& State();

WindowRec* Rec(HWND window);  // null when not a window
inline HWND Handle(WindowRec* w) { return w; }
bool IsTopLevel(const WindowRec* w);
WindowRec* TopLevelOf(WindowRec* w);
// Tells the display backend, if any, that the window's top-level window changed.
void TellDisplay(WindowRec* w);
// Standard classes, registered on first use of the class table.
void RegisterStandardClasses();
ClassRec* FindClass(HINSTANCE instance, const char* name);

// Geometry helpers.
RECT MakeRect(int left, int top, int right, int bottom);
POINT MakePoint(int x, int y);
int Width(const RECT& r);
int Height(const RECT& r);
// The client area inside the window rectangle, in the window's own coordinates (0,0 the corner).
RECT ClientInWindow(const WindowRec* w);
// The window's top-left corner in screen coordinates.
POINT WindowOrigin(const WindowRec* w);
// Offset of the client origin from the top-level window's corner.
POINT ClientOffsetInTopLevel(const WindowRec* w);

// Frees destroyed windows once no window procedure can still be using them.
void BuryDestroyedWindows();

// Queue internals.
DWORD Now();
void PostTo(HTASK task, const MSG& msg);
// Injected input waits in the queue unresolved, marked by this window, until it is retrieved.
bool IsRawInput(const MSG& msg);
// Gives raw input its window (focus, capture or the window under the point) and client
// coordinates; false when no window takes it.
bool ResolveRawInput(MSG& msg);
// Key and button state as the task retrieves input.
void TrackInputMessage(const MSG& msg);
// WM_PAINT for the first invalid window of the task (under the filter).
bool TakePaint(HTASK task, HWND filter, MSG* msg);
// WM_TIMER for the first due timer of the task; removing it starts the next interval.
bool TakeTimer(HTASK task, HWND filter, MSG* msg, bool remove);
// When a loop has nothing to do: waits on the display, or runs the next script step. False when
// there is neither.
bool RunIdleStep(HWND modal);
// The task's message filters and the dialog keyboard, for the loops of dialogs and menus.
enum class ModalEnd { kRunning, kEnded, kFailed };
// Runs a loop for the modal window until done() holds; ends with kFailed when headless with no
// script. filterCode is the message filter code of the loop.
ModalEnd RunModalLoop(HWND modal, int filterCode, const std::function<bool()>& done);
void ReportScriptFailure(const std::string& text);

void KillTimersOf(HWND window);

// Notifications to a control's parent.
void NotifyParent(HWND control, UINT code);

// Painting: a solid brush of a system colour (kept for the process), fonts of controls.
HBRUSH SysColorBrush(int index);
HFONT ControlFont(HWND window);
void RecordCursor(HCURSOR cursor);
void RecordWinHelp(HWND window, const char* file, UINT command, uintptr_t data);
void RecordBeep(UINT type);
// Records a message box and asks the responder: its answer, or 0 to run the box as a dialog.
int AnswerMessageBox(HWND owner, const char* text, const char* caption, UINT type);
void NoteMessageBoxAnswer(int answer);

// Paints the frame of a window (border, caption, menu bar, scroll bars) into its surface.
void PaintFrame(WindowRec* w);
// The scroll code of a point of a scroll bar (arrows, track either side of the thumb, thumb), and
// a click on a window's own bar (window coordinates), told to the window as a scroll message.
UINT ScrollBarCodeAt(const RECT& bar, bool vertical, const ScrollInfo& info, POINT p);
void ClickWindowScrollBar(HWND window, bool vertical, POINT windowPoint);
// A scroll bar (a window's own or a control) with its arrows and thumb.
void PaintScrollBar(HDC dc, const RECT& rect, bool vertical, const ScrollInfo& info, bool enabled);
// The menu bar: its item under a screen point or with a mnemonic (-1: none), and opening one.
int MenuBarItemAt(HWND window, POINT screen);
int MenuBarItemOf(HWND window, char letter);
void TrackMenuBarItem(HWND window, int index);
// A window's menu bar in its frame.
void PaintMenuBar(WindowRec* w, HDC dc, const RECT& rect);
// The surface of the window's top-level window, sized to it.
std::shared_ptr<Surface> SurfaceFor(WindowRec* w);
// A context on the window's surface: its client area (or whole window), clipped to its parents.
HDC WindowDC(WindowRec* w, bool client);

// Text of a control, through WM_GETTEXT.
std::string WindowTextOf(HWND window);
// WM_GETTEXT of a window's own text: at most size - 1 characters and a terminator.
LRESULT CopyWindowText(const std::string& text, WPARAM size, LPARAM buffer);
// The mnemonic letter of a text ("&Help" gives 'h'), 0 for none.
char MnemonicOf(std::string_view text);

// The standard control procedures.
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT DialogClassProc(HWND, UINT, WPARAM, LPARAM);
// A click on a button as the keyboard interface gives it (arrows, mnemonics).
void ClickButton(HWND button);

}  // namespace win
