// Hooks: one chain per kind and task, the newest first. The old interface's DefHookProc finds the
// next procedure through the pointer that SetWindowsHook answered, which this chain keeps current.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/kernel/task.h"
#include "platform/user/internal.h"

namespace win {

struct HookRec {
  int kind;
  HOOKPROC proc;
  HTASK task;
};

namespace {

std::vector<std::unique_ptr<HookRec>>& Hooks() {
  static std::vector<std::unique_ptr<HookRec>> hooks;  // newest first
  return hooks;
}

// The hook after the given one in its chain (the first of the chain for null).
HookRec* NextOf(int kind, HTASK task, const HookRec* after) {
  bool passed = after == nullptr;
  for (auto& h : Hooks()) {
    if (h->kind != kind || h->task != task) continue;
    if (passed) return h.get();
    if (h.get() == after) passed = true;
  }
  return nullptr;
}

HookRec* FindByProc(int kind, HTASK task, HOOKPROC proc) {
  for (auto& h : Hooks())
    if (h->kind == kind && h->task == task && h->proc == proc) return h.get();
  return nullptr;
}

}  // namespace

HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE, HTASK task) {
  if (!proc) return nullptr;
  auto hook = std::make_unique<HookRec>(HookRec{kind, proc, task ? task : GetCurrentTask()});
  HookRec* h = hook.get();
  Hooks().insert(Hooks().begin(), std::move(hook));
  return h;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  auto& hooks = Hooks();
  auto it = std::find_if(hooks.begin(), hooks.end(), [&](auto& h) { return h.get() == hook; });
  if (it == hooks.end()) return FALSE;
  hooks.erase(it);
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  if (!hook) return 0;
  HookRec* next = NextOf(hook->kind, hook->task, hook);
  return next ? next->proc(code, wParam, lParam) : 0;
}

HOOKPROC SetWindowsHook(int kind, HOOKPROC proc) {
  HTASK task = GetCurrentTask();
  HookRec* previous = NextOf(kind, task, nullptr);
  SetWindowsHookEx(kind, proc, nullptr, task);
  return previous ? previous->proc : nullptr;
}

BOOL UnhookWindowsHook(int kind, HOOKPROC proc) {
  HookRec* h = FindByProc(kind, GetCurrentTask(), proc);
  return h ? UnhookWindowsHookEx(h) : FALSE;
}

LRESULT DefHookProc(int code, WPARAM wParam, LPARAM lParam, HOOKPROC* next) {
  // The caller's pointer holds the procedure installed before it, which is the next in its chain.
  if (!next || !*next) return 0;
  return (*next)(code, wParam, lParam);
}

BOOL CallMsgFilter(MSG* msg, int code) {
  HookRec* first = NextOf(WH_MSGFILTER, GetCurrentTask(), nullptr);
  if (!first || !msg) return FALSE;
  return first->proc(code, 0, reinterpret_cast<LPARAM>(msg)) ? TRUE : FALSE;
}

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) { return proc; }
void FreeProcInstance(FARPROC) {}

}  // namespace win
