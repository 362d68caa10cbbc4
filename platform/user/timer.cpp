// Timers. A due timer gives one WM_TIMER however many intervals passed, as Windows does, and only
// when the task's queue has nothing posted; its next interval starts when that message is removed.
#include <vector>

#include "platform/kernel/task.h"
#include "platform/user/internal.h"

namespace win {
namespace {

struct Timer {
  HTASK task;
  HWND window;
  UINT id;
  UINT elapse;
  TIMERPROC proc;
  DWORD due;
};

std::vector<Timer>& Timers() {
  static std::vector<Timer> timers;
  return timers;
}

bool Due(const Timer& t, DWORD now) { return static_cast<int32_t>(now - t.due) >= 0; }

}  // namespace

UINT SetTimer(HWND window, UINT id, UINT elapse, TIMERPROC proc) {
  if (window && !IsWindow(window)) return 0;
  auto& timers = Timers();
  if (!window) {  // a task timer gets an id of its own
    static UINT nextId = 1;
    id = nextId++;
  }
  for (Timer& t : timers) {
    if (t.window == window && t.id == id && window) {
      t.elapse = elapse;
      t.proc = proc;
      t.due = Now() + elapse;
      return id;
    }
  }
  timers.push_back(Timer{GetCurrentTask(), window, id, elapse, proc, Now() + elapse});
  return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND window, UINT id) {
  auto& timers = Timers();
  for (auto it = timers.begin(); it != timers.end(); ++it) {
    if (it->window == window && it->id == id) {
      timers.erase(it);
      return TRUE;
    }
  }
  return FALSE;
}

void KillTimersOf(HWND window) {
  auto& timers = Timers();
  std::erase_if(timers, [&](const Timer& t) { return t.window == window; });
}

bool TakeTimer(HTASK task, HWND filter, MSG* msg, bool remove) {
  const DWORD now = Now();
  for (Timer& t : Timers()) {
    if (t.task != task || !Due(t, now)) continue;
    if (filter && t.window != filter && !IsChild(filter, t.window)) continue;
    if (msg) *msg = MSG{t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), now, 0, 0};
    if (remove) t.due = now + t.elapse;
    return true;
  }
  return false;
}

void AdvanceClockForTesting(DWORD milliseconds) { State().clockOffset += milliseconds; }

}  // namespace win
