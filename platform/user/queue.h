// Sent and posted messages. A sent message calls the window procedure at once (through the
// message-filter and call hooks); a posted one waits in the queue of the window's task. Retrieval
// takes posted messages in order, then, when none is left, WM_PAINT for an invalid window, then
// WM_TIMER for a timer that is due. Keyboard messages update the key state as they are retrieved,
// as GetKeyState reports it.
#pragma once

#include "platform/user/window.h"

namespace win {

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Null window: posted to the current task without a window. FALSE for a window that is gone.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// FALSE on WM_QUIT. With nothing to retrieve it waits on the display (display.h); headless, it
// runs the script (script.h) and, when there is none, answers WM_QUIT with the script failure.
BOOL GetMessage(MSG* msg, HWND window, UINT first, UINT last);
// PeekMessage is declared with the keyboard queue (keyboard.h); USER keeps that queue.
BOOL TranslateMessage(const MSG* msg);  // WM_KEYDOWN of a character key posts its WM_CHAR
LRESULT DispatchMessage(const MSG* msg);
void WaitMessage();
BOOL InSendMessage();
DWORD GetMessageTime();
DWORD GetMessagePos();  // screen point: x low word, y high word

}  // namespace win
