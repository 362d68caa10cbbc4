// The message queue of each task, as far as the system uses it: keys that long operations poll
// for Esc, and messages posted to a task. Tests queue keys with PostAppMessage.
#include <deque>
#include <map>

#include "platform/keyboard/keyboard.h"
#include "platform/kernel/task.h"

namespace win {
namespace {

std::map<HTASK, std::deque<MSG>>& queues() {
  static std::map<HTASK, std::deque<MSG>> q;
  return q;
}

unsigned beeps = 0;

}  // namespace

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags) {
  auto found = queues().find(GetCurrentTask());
  if (found == queues().end()) return FALSE;
  std::deque<MSG>& q = found->second;
  bool any = first == 0 && last == 0;
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (hwnd && it->hwnd != hwnd) continue;
    if (!any && (it->message < first || it->message > last)) continue;
    if (msg) *msg = *it;
    if (flags & PM_REMOVE) q.erase(it);
    return TRUE;
  }
  return FALSE;
}

BOOL PostAppMessage(HTASK task, UINT message, WPARAM wParam, LPARAM lParam) {
  HTASK target = task != 0 ? task : GetCurrentTask();
  queues()[target].push_back(MSG{nullptr, message, wParam, lParam, GetTickCount(), 0, 0});
  return TRUE;
}

BOOL MessageBeep(UINT) {
  ++beeps;
  return TRUE;
}

unsigned BeepCountForTesting() { return beeps; }

}  // namespace win
