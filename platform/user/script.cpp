// Scripts for modal loops, the failure report of a loop with nothing to do, the message-box
// responder and the recorders of help calls, beeps and cursors.
#include <cstdio>
#include <deque>

#include "platform/user/display.h"
#include "platform/user/internal.h"
#include "platform/user/script.h"

namespace win {
namespace {

// Keeps the state behind headless runs in one process-wide object: queued steps, handlers,
// recordings and the display backend. Modal loops call RunIdleStep when their queue is empty; it
// waits on the display if one is set, otherwise it runs the oldest step, and false tells the loop
// to give up. Message boxes, help calls and beeps are appended to lists that tests read back.
// ResetScriptForTesting starts all of it afresh except the display.
struct ScriptState {
  std::deque<ModalStep> steps;
  ScriptFailureHandler onFailure;
  std::string lastFailure;
  MessageBoxResponder responder;
  std::vector<MessageBoxCall> messageBoxes;
  std::vector<WinHelpCall> help;
  std::vector<UINT> beeps;
  std::vector<HCURSOR> cursors;
  DisplayBackend* display = nullptr;
};

ScriptState& Script() {
  // Built on first call, so code running during static initialisation can already register
  // handlers.
  static ScriptState script;
  return script;
}

}  // namespace

void PushModalStep(ModalStep step) { Script().steps.push_back(std::move(step)); }
size_t PendingModalSteps() { return Script().steps.size(); }
void ClearModalSteps() { Script().steps.clear(); }

ModalStep StepKey(UINT virtualKey, unsigned modifiers) {
  return [=](HWND) { InjectKey(virtualKey, modifiers); };
}

ModalStep StepText(std::string_view text) {
  // The text is copied because the step runs later, when the caller's view may no longer be valid.
  return [t = std::string(text)](HWND) { InjectText(t); };
}

ModalStep StepClick(int controlId) {
  return [=](HWND modal) {
    HWND control = GetDlgItem(modal, controlId);
    if (!control) {
      ReportScriptFailure("the script clicks control " + std::to_string(controlId) + ", which is not there");
      // Ends the dialog as well as reporting, since without the click its loop might wait for an
      // answer that never comes.
      EndDialog(modal, -1);
      return;
    }
    InjectClick(control);
  };
}

ModalStep StepEnd(int result) {
  return [=](HWND modal) { EndDialog(modal, result); };
}

void PumpMessages() {
  // A bound, so a window that keeps posting to itself fails the test instead of hanging it.
  constexpr int kMaxMessages = 100000;
  MSG m{};
  for (int i = 0; i < kMaxMessages; ++i) {
    if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) return;
    if (m.message == WM_QUIT) {
      // Retrieval removed the quit request, so it is made again with the same exit code for the
      // message loop outside to find.
      PostQuitMessage(static_cast<int>(m.wParam));
      return;
    }
    WindowRec* w = Rec(m.hwnd);
    WindowRec* top = w ? TopLevelOf(w) : nullptr;
    // A message the dialog used for itself, such as keyboard navigation, must not be dispatched a
    // second time.
    if (top && detail::sameTextCaseBlind(top->cls->name, kDialogClass) && IsDialogMessage(top, &m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  ReportScriptFailure("PumpMessages: the queue never empties");
}

void SetScriptFailureHandler(ScriptFailureHandler handler) { Script().onFailure = std::move(handler); }
const std::string& LastScriptFailure() { return Script().lastFailure; }

void ReportScriptFailure(const std::string& text) {
  ScriptState& s = Script();
  // Stored before the handler runs, so LastScriptFailure is right even if the handler throws.
  s.lastFailure = text;
  if (s.onFailure) s.onFailure(text);
  else std::fprintf(stderr, "window script: %s\n", text.c_str());
}

bool RunIdleStep(HWND modal) {
  ScriptState& s = Script();
  // A display takes precedence: while one is set, queued steps are left untouched.
  if (s.display) return s.display->WaitForInput(100);
  if (s.steps.empty()) return false;
  // Taken off the queue before it runs, because a step may push more steps or open a nested modal
  // loop, which would otherwise run this same step again.
  ModalStep step = std::move(s.steps.front());
  s.steps.pop_front();
  step(modal);
  return true;
}

void SetMessageBoxResponder(MessageBoxResponder responder) { Script().responder = std::move(responder); }
// A reference to the live list: later message boxes extend it and a reset empties it, so copy what
// must outlast either.
const std::vector<MessageBoxCall>& RecordedMessageBoxes() { return Script().messageBoxes; }

// Asks the responder; 0 when there is none or it declines. The call is recorded either way.
int AnswerMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  ScriptState& s = Script();
  // Recorded with answer 0 first, so the responder gets the complete record and a declined call
  // still leaves a trace. A null caption is stored as Error, the title Windows gives such a box.
  s.messageBoxes.push_back(MessageBoxCall{owner, text ? text : "", caption ? caption : "Error", type, 0});
  int answer = s.responder ? s.responder(s.messageBoxes.back()) : 0;
  s.messageBoxes.back().answer = answer;
  return answer;
}

void NoteMessageBoxAnswer(int answer) {
  // Writes to the newest record, so it must be called before another box is recorded; with no
  // records it does nothing.
  if (!Script().messageBoxes.empty()) Script().messageBoxes.back().answer = answer;
}

const std::vector<WinHelpCall>& RecordedWinHelp() { return Script().help; }
const std::vector<UINT>& RecordedBeeps() { return Script().beeps; }
const std::vector<HCURSOR>& RecordedCursors() { return Script().cursors; }

void RecordWinHelp(HWND window, const char* file, UINT command, uintptr_t data) {
  Script().help.push_back(WinHelpCall{window, file ? file : "", command, data});
}
void RecordBeep(UINT type) { Script().beeps.push_back(type); }
void RecordCursor(HCURSOR cursor) { Script().cursors.push_back(cursor); }

BOOL WinHelp(HWND window, const char* helpFile, UINT command, uintptr_t data) {
  // No help viewer is started; the call is recorded and reported as successful.
  RecordWinHelp(window, helpFile, command, data);
  return TRUE;
}

BOOL MessageBeep(UINT type) {
  RecordBeep(type);
  return TRUE;
}

unsigned BeepCountForTesting() { return static_cast<unsigned>(Script().beeps.size()); }

void ResetScriptForTesting() {
  ScriptState& s = Script();
  // Saved across the assignment below, which would otherwise detach the backend.
  DisplayBackend* display = s.display;
  s = ScriptState{};
  s.display = display;
}

void SetDisplayBackend(DisplayBackend* backend) { Script().display = backend; }
DisplayBackend* GetDisplayBackend() { return Script().display; }

}  // namespace win
