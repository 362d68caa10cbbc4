// Scripted interaction, for tests and headless programs: input injected as a user would give it,
// scripts that drive modal loops, a responder for message boxes, and recorders of what USER would
// show outside its windows (WinHelp, beeps, cursor shapes).
//
// Injected input goes into the queue of the task that owns the target window, as the keyboard and
// mouse driver would put it there: keys to the focus window (the active window when none has the
// focus), mouse messages to the capture window or the window under the point.
//
// A modal loop (DialogBox, MessageBox, TrackPopupMenu) that finds its queue empty runs the next
// script step, which usually injects input. When there is no step and no display to wait on, the
// loop cannot go on: it ends (DialogBox -1, MessageBox 0, TrackPopupMenu no choice) and reports the
// failure to the failure handler, so a test that forgot its script fails rather than hangs.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/user/dialog.h"

namespace win {

// Modifier keys held around an injected key.
constexpr unsigned kModShift = 1;
constexpr unsigned kModControl = 2;
constexpr unsigned kModAlt = 4;

// A key pressed and released with the modifiers held (WM_KEYDOWN/WM_KEYUP, WM_SYSKEYDOWN with
// Alt); TranslateMessage makes the character of a character key.
void InjectKey(UINT virtualKey, unsigned modifiers = 0);
void InjectKeyDown(UINT virtualKey);
void InjectKeyUp(UINT virtualKey);
// Each ANSI character typed with the key that makes it (Shift as needed).
void InjectText(std::string_view text);
// A mouse message at a screen point, to the capture window or the window under it.
void InjectMouse(UINT message, POINT screenPoint, WPARAM keys = 0);
// Button down and up at a point of the window's client area (the centre when point is null).
void InjectClick(HWND window, const POINT* clientPoint = nullptr);
void InjectDoubleClick(HWND window, const POINT* clientPoint = nullptr);
// Dispatches everything the current task has queued (through IsDialogMessage for the dialog the
// message belongs to), including paints and due timers, and returns when the queue is empty.
void PumpMessages();
// Adds to the clock that timers and message times read.
void AdvanceClockForTesting(DWORD milliseconds);

// A step of a modal script gets the window of the loop that waits (the dialog, the message box).
using ModalStep = std::function<void(HWND modal)>;
void PushModalStep(ModalStep step);
size_t PendingModalSteps();
void ClearModalSteps();
// Common steps.
ModalStep StepKey(UINT virtualKey, unsigned modifiers = 0);
ModalStep StepText(std::string_view text);
ModalStep StepClick(int controlId);  // a click on the modal window's control with that id
ModalStep StepEnd(int result);       // EndDialog on the modal window

// Receives the text of a headless failure (a modal loop with nothing left to do). By default the
// text goes to stderr; tests install a handler that fails the test.
using ScriptFailureHandler = std::function<void(const std::string&)>;
void SetScriptFailureHandler(ScriptFailureHandler handler);
const std::string& LastScriptFailure();

// Message boxes: every call is recorded; the responder (when set) answers without a window, and an
// answer of 0 lets the box run as a modal dialog with the script.
struct MessageBoxCall {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
  int answer;
};
using MessageBoxResponder = std::function<int(const MessageBoxCall&)>;
void SetMessageBoxResponder(MessageBoxResponder responder);
const std::vector<MessageBoxCall>& RecordedMessageBoxes();

struct WinHelpCall {
  HWND window;
  std::string file;
  UINT command;
  uintptr_t data;
};
const std::vector<WinHelpCall>& RecordedWinHelp();
const std::vector<UINT>& RecordedBeeps();
const std::vector<HCURSOR>& RecordedCursors();
// Clears the recordings, the script, the responder and the failure.
void ResetScriptForTesting();

// Paints the window, with its frame and children, into a memory surface and writes it as a PNG.
BOOL SaveWindowPng(HWND window, const char* path);
// Paints the window, frame and children, into the context with the window's top-left corner at
// the context's origin.
BOOL PrintWindow(HWND window, HDC dc);

}  // namespace win
