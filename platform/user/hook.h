// Hooks. The message filter (WH_MSGFILTER) sees each message that a dialog box's or a menu's own
// loop retrieves, with the code saying which (MSGF_DIALOGBOX, MSGF_MENU), before the loop handles
// it; a non-zero answer consumes the message. Hooks of a kind form a chain, the newest first.
#pragma once

#include "platform/user/window.h"

namespace win {

using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);
using HHOOK = struct HookRec*;

constexpr int WH_MSGFILTER = -1;
constexpr int WH_KEYBOARD = 2;
constexpr int WH_GETMESSAGE = 3;
constexpr int WH_CALLWNDPROC = 4;

constexpr int MSGF_DIALOGBOX = 0;
constexpr int MSGF_MENU = 2;
constexpr int MSGF_SCROLLBAR = 5;
constexpr int MSGF_NEXTWINDOW = 6;

constexpr int HC_ACTION = 0;

// The old interface: installing answers the hook procedure that was installed before (the one
// DefHookProc passes to, through the pointer that the caller keeps).
HOOKPROC SetWindowsHook(int kind, HOOKPROC proc);
BOOL UnhookWindowsHook(int kind, HOOKPROC proc);
LRESULT DefHookProc(int code, WPARAM wParam, LPARAM lParam, HOOKPROC* next);
// The newer interface: task 0 is the current one.
HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE instance, HTASK task);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
// Runs the message filters of the current task on a message the caller's loop retrieved
// (lParam of the hook is the MSG). TRUE: a filter consumed it.
BOOL CallMsgFilter(MSG* msg, int code);

}  // namespace win
