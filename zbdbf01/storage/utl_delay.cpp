// The busy wait between lock attempts (see utl_delay.h).
#include "zbdbf01/storage/utl_delay.h"

#include "platform/kernel/task.h"

void utlDelay(uint16_t milliseconds) {
  const win::DWORD start = win::GetTickCount();
  for (;;) {
    const win::DWORD now = win::GetTickCount();
    if (now < start) return;
    if (now - start > milliseconds) return;
  }
}
