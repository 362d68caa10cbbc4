/*
 * Checks the task handle, the settable clock and the tick counter. The overrides are process-wide,
 * so each test that sets one also takes it back.
 */
#include "platform/kernel/task.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(Task, OwnTaskIsStableAndTestsCanActAsAnother) {
  win::HTASK own = win::GetCurrentTask();
  EXPECT_NE(own, 0);
  EXPECT_EQ(win::GetCurrentTask(), own);
  win::SetCurrentTaskForTesting(77);
  EXPECT_EQ(win::GetCurrentTask(), 77);
  // Zero ends the override, and the earlier handle must return unchanged.
  win::SetCurrentTaskForTesting(0);
  EXPECT_EQ(win::GetCurrentTask(), own);
}

TEST(Task, ChildProcessIsAnotherTask) {
  win::HTASK own = win::GetCurrentTask();
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The parent asked for its handle before the fork, so a remembered value would be inherited
    // here; the child must still get its own.
    win::HTASK mine = win::GetCurrentTask();
    // _exit skips the exit handlers and stream buffers copied from the parent.
    _exit(mine != 0 && mine != own ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Task, FrozenClockAnswersTheSetDateAndTime) {
  // The weekday is passed as 0 but comes back as 4, so it is worked out from the date.
  dos::Date date{2024, 2, 29, 0};
  dos::Time time{13, 45, 7, 50};
  dos::SetClockForTesting(&date, &time);
  dos::Date d = dos::GetDate();
  dos::Time t = dos::GetTime();
  dos::SetClockForTesting(nullptr, nullptr);
  EXPECT_EQ(d.year, 2024);
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 29);
  EXPECT_EQ(d.dayOfWeek, 4);  // a Thursday
  EXPECT_EQ(t.hour, 13);
  EXPECT_EQ(t.minute, 45);
  EXPECT_EQ(t.second, 7);
  EXPECT_EQ(t.hundredths, 50);
  dos::Date real = dos::GetDate();
  EXPECT_GE(real.year, 2024);
  EXPECT_GE(real.month, 1);
  EXPECT_LE(real.month, 12);
}

TEST(Task, TickCountMovesForward) {
  win::DWORD a = win::GetTickCount();
  usleep(2000);
  // Unsigned subtraction gives the right difference even if the counter wraps between the two
  // calls.
  EXPECT_GE(static_cast<win::DWORD>(win::GetTickCount() - a), 1u);
}

}  // namespace
