// The message queue of each task. Posted messages wait in order; input that scripts or a display
// inject waits unresolved ("raw") until it is retrieved, and only then goes to the window that has
// the focus, the capture or the point, as a keyboard or mouse driver's input does: a click that sets
// the capture makes the release go to the capturing window. When nothing is posted, retrieval makes
// WM_PAINT for an invalid window and WM_TIMER for a timer that is due.
#include <atomic>

#include "platform/kernel/task.h"
#include "platform/user/display.h"
#include "platform/user/internal.h"

namespace win {
namespace {

bool InRange(UINT message, UINT first, UINT last) {
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool ForWindow(HWND target, HWND filter) {
  return !filter || target == filter || (target && IsChild(filter, target));
}

// The key of InterruptKeyDown, 0 for none: a lock-free word, the only thing a signal handler may
// touch here.
std::atomic<UINT> interruptKey{0};
static_assert(std::atomic<UINT>::is_always_lock_free);

// Takes the first message of the queue that passes the filter, resolving raw input on the way.
bool TakePosted(std::deque<MSG>& q, MSG* msg, HWND filter, UINT first, UINT last, bool remove) {
  for (auto it = q.begin(); it != q.end();) {
    if (IsRawInput(*it)) {
      if (!ResolveRawInput(*it)) {  // no window takes it
        it = q.erase(it);
        continue;
      }
    } else if (it->hwnd && !IsWindow(it->hwnd)) {
      it = q.erase(it);  // its window is gone
      continue;
    }
    if (ForWindow(it->hwnd, filter) && InRange(it->message, first, last)) {
      MSG found = *it;
      if (remove) q.erase(it);
      if (msg) *msg = found;
      return true;
    }
    ++it;
  }
  return false;
}

}  // namespace

DWORD Now() { return GetTickCount() + State().clockOffset; }

void PostTo(HTASK task, const MSG& msg) { State().queues[task].push_back(msg); }

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRec* w = Rec(window);
  if (!w || !w->proc) return 0;
  UserState& s = State();
  ++s.sendDepth;
  LRESULT result = w->proc(window, message, wParam, lParam);
  --s.sendDepth;
  BuryDestroyedWindows();
  return result;
}

BOOL InSendMessage() { return State().sendDepth > 0 ? TRUE : FALSE; }

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HTASK task = GetCurrentTask();
  if (window) {
    WindowRec* w = Rec(window);
    if (!w) return FALSE;
    task = w->task;
  }
  PostTo(task, MSG{window, message, wParam, lParam, Now(), 0, 0});
  return TRUE;
}

BOOL PostAppMessage(HTASK task, UINT message, WPARAM wParam, LPARAM lParam) {
  PostTo(task != 0 ? task : GetCurrentTask(), MSG{nullptr, message, wParam, lParam, Now(), 0, 0});
  return TRUE;
}

void PostQuitMessage(int exitCode) { State().quit[GetCurrentTask()] = exitCode + 1; }

void InterruptKeyDown(UINT virtualKey) { interruptKey.store(virtualKey, std::memory_order_relaxed); }

BOOL PeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT flags) {
  UserState& s = State();
  BuryDestroyedWindows();
  const HTASK task = GetCurrentTask();
  if (const UINT key = interruptKey.exchange(0, std::memory_order_relaxed); key != 0) {
    PostTo(task, MSG{nullptr, WM_KEYDOWN, key, 0, Now(), 0, 0});
  }
  const bool remove = (flags & PM_REMOVE) != 0;
  MSG found{};
  bool got = TakePosted(s.queues[task], &found, window, first, last, remove);
  if (!got) {
    auto quit = s.quit.find(task);
    if (quit != s.quit.end() && quit->second && InRange(WM_QUIT, first, last)) {
      found = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quit->second - 1), 0, Now(), 0, 0};
      if (remove) s.quit.erase(quit);
      got = true;
    }
  }
  if (!got && InRange(WM_PAINT, first, last)) got = TakePaint(task, window, &found);
  if (!got && InRange(WM_TIMER, first, last)) got = TakeTimer(task, window, &found, remove);
  if (!got) return FALSE;
  if (remove) {
    TrackInputMessage(found);
    s.lastMsg = found;
  }
  if (msg) *msg = found;
  return TRUE;
}

BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last) {
  for (;;) {
    MSG m{};
    if (PeekMessage(&m, window, first, last, PM_REMOVE)) {
      if (msg) *msg = m;
      return m.message == WM_QUIT ? FALSE : TRUE;
    }
    if (RunIdleStep(GetActiveWindow())) continue;
    ReportScriptFailure("GetMessage waits for input and no script step is left");
    if (msg) *msg = MSG{nullptr, WM_QUIT, 0, 0, Now(), 0, 0};
    return FALSE;
  }
}

void WaitMessage() {
  MSG m;
  if (!PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) RunIdleStep(GetActiveWindow());
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, static_cast<UINT>(msg->wParam), msg->time);
    return 0;
  }
  if (!msg->hwnd || !IsWindow(msg->hwnd)) return 0;
  LRESULT result = SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
  // A window procedure that ignores WM_PAINT would get it for ever; validate what it left.
  if (msg->message == WM_PAINT && IsWindow(msg->hwnd)) ValidateRect(msg->hwnd, nullptr);
  return result;
}

DWORD GetMessageTime() { return State().lastMsg.time; }

DWORD GetMessagePos() {
  const MSG& m = State().lastMsg;
  return MAKELONG(static_cast<WORD>(m.ptX), static_cast<WORD>(m.ptY));
}

}  // namespace win
