// Task identity and time. The process's own task id is derived from its process id once, and
// again in a child after fork (a child is another task). The DOS clock can be frozen for tests.
#include "platform/kernel/task.h"

#include <pthread.h>
#include <time.h>
#include <unistd.h>

namespace win {
namespace {

HTASK ownTask = 0;
HTASK testTask = 0;

void forgetOwnTask() { ownTask = 0; }

HTASK deriveOwnTask() {
  static const int registered = pthread_atfork(nullptr, nullptr, forgetOwnTask);
  (void)registered;
  // 16 bits, never 0.
  return static_cast<HTASK>(static_cast<unsigned>(getpid()) % 0xFFFFu + 1u);
}

}  // namespace

HTASK GetCurrentTask() {
  if (testTask != 0) return testTask;
  if (ownTask == 0) ownTask = deriveOwnTask();
  return ownTask;
}

void SetCurrentTaskForTesting(HTASK task) { testTask = task; }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

DWORD GetTickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<DWORD>(ms);  // a 32-bit count: wraps after 49.7 days
}

}  // namespace win

namespace dos {
namespace {

bool frozen = false;
Date frozenDate{};
Time frozenTime{};

// Day of the week (0 Sunday) of a Gregorian date.
uint8_t weekDay(int year, int month, int day) {
  static constexpr int kOffset[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) year -= 1;
  int days = year + year / 4 - year / 100 + year / 400 + kOffset[month - 1] + day;
  return static_cast<uint8_t>(days % 7);
}

void now(Date* date, Time* time) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  if (date) {
    *date = Date{static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint8_t>(local.tm_mon + 1),
                 static_cast<uint8_t>(local.tm_mday), static_cast<uint8_t>(local.tm_wday)};
  }
  if (time) {
    *time = Time{static_cast<uint8_t>(local.tm_hour), static_cast<uint8_t>(local.tm_min),
                 static_cast<uint8_t>(local.tm_sec), static_cast<uint8_t>(ts.tv_nsec / 10000000)};
  }
}

}  // namespace

Date GetDate() {
  if (frozen) return frozenDate;
  Date d{};
  now(&d, nullptr);
  return d;
}

Time GetTime() {
  if (frozen) return frozenTime;
  Time t{};
  now(nullptr, &t);
  return t;
}

void SetClockForTesting(const Date* date, const Time* time) {
  frozen = date != nullptr;
  if (!frozen) return;
  frozenDate = *date;
  if (frozenDate.month >= 1 && frozenDate.month <= 12) {
    frozenDate.dayOfWeek = weekDay(frozenDate.year, frozenDate.month, frozenDate.day);
  }
  frozenTime = time ? *time : Time{};
}

}  // namespace dos
