// The Esc poll.
#include "zmutl01/foundation/utl_escape.h"

#include "platform/keyboard/keyboard.h"

// Removes each key message before judging it, so the loop ends once the queue is empty; key-ups
// are dropped without a beep.
int16_t utlCheckEscape() {
  win::MSG msg{};
  while (win::PeekMessage(&msg, nullptr, win::WM_KEYDOWN, win::WM_KEYUP,
                          win::PM_REMOVE | win::PM_NOYIELD) != 0) {
    if (msg.message != win::WM_KEYDOWN) continue;
    if (msg.wParam == win::VK_ESCAPE) return 1;
    if (msg.wParam != win::VK_UP && msg.wParam != win::VK_DOWN) win::MessageBeep(0);
  }
  return 0;
}
