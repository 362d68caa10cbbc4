// Tasks and time. A task is the process by default; tests may act as several tasks in one process
// by switching the current task id. The DOS date and time can be frozen for tests.
#pragma once

#include "platform/kernel/types.h"

namespace win {

HTASK GetCurrentTask();
// Acts as another task from now on; 0 returns to the process's own task.
void SetCurrentTaskForTesting(HTASK task);
// The process's own id, whatever task a test acts as: what a process set up, a child it forks
// must not end for it.
DWORD GetCurrentProcessId();
// Milliseconds since the system started, as a 32-bit count that wraps after 49.7 days.
DWORD GetTickCount();

}  // namespace win

namespace dos {

struct Date {
  uint16_t year;   // 1980-2099
  uint8_t month;   // 1-12
  uint8_t day;     // 1-31
  uint8_t dayOfWeek;  // 0 Sunday
};
struct Time {
  uint8_t hour, minute, second, hundredths;
};

Date GetDate();
Time GetTime();
// Freezes the clock at the given local date and time; a null date returns to the real clock.
void SetClockForTesting(const Date* date, const Time* time);

}  // namespace dos
