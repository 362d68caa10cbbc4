// The wait between lock attempts (see utl_delay.h).
#include "zmutl01/foundation/utl_delay.h"

#include <chrono>
#include <thread>

#include "platform/kernel/task.h"

void utlDelay(uint16_t milliseconds) {
  const win::DWORD start = win::GetTickCount();
  for (;;) {
    const win::DWORD now = win::GetTickCount();
    if (now < start) return;
    const win::DWORD waited = now - start;
    if (waited > milliseconds) return;
    // Sleep rather than spin: the lock's holder is another process that needs the processor.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds - waited + 1));
  }
}
