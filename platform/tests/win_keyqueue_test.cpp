/*
 * Checks in which order, and for which task, PeekMessage hands out posted keys and interrupt keys.
 * Both tests pick a task number of their own, empty its queue before posting, and go back to task
 * 0 at the end.
 */
#include <gtest/gtest.h>

#include "platform/keyboard/keyboard.h"
#include "platform/kernel/task.h"

namespace win {
namespace {

TEST(KeyQueue, EscIsFoundPerTaskAndRemovedOnRequest) {
  SetCurrentTaskForTesting(501);
  MSG msg{};
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
  }
  // Task 0 stands for the current task, here 501.
  EXPECT_TRUE(PostAppMessage(0, WM_KEYDOWN, 'A', 0));
  EXPECT_TRUE(PostAppMessage(0, WM_KEYDOWN, VK_ESCAPE, 0));
  EXPECT_TRUE(PostAppMessage(502, WM_KEYDOWN, VK_ESCAPE, 0));  // another task's key

  // PM_NOREMOVE leaves the key at the head, so the next call returns 'A' once more.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_KEYDOWN, WM_KEYUP, PM_NOREMOVE | PM_NOYIELD));
  EXPECT_EQ(msg.wParam, 'A');
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 'A');
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE));
  EXPECT_EQ(msg.wParam, VK_ESCAPE);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE));

  SetCurrentTaskForTesting(502);
  EXPECT_FALSE(PeekMessage(&msg, nullptr, WM_CHAR, WM_CHAR, PM_REMOVE));  // outside the range
  // A range of 0 to 0 means no filter, so the key the WM_CHAR filter passed over is found.
  ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, VK_ESCAPE);
  SetCurrentTaskForTesting(0);

  // The counter may already have moved, so only the difference is checked.
  unsigned beeps = BeepCountForTesting();
  MessageBeep(0);
  EXPECT_EQ(BeepCountForTesting(), beeps + 1);
}

TEST(KeyQueue, AnInterruptKeyReachesTheTaskThatLooksNext) {
  SetCurrentTaskForTesting(503);
  MSG msg{};
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
  }
  PostAppMessage(0, WM_KEYDOWN, 'A', 0);
  InterruptKeyDown('B');
  InterruptKeyDown(VK_ESCAPE);  // replaces B: one key waits at most
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 'A');  // behind what was queued before
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_KEYDOWN, WM_KEYUP, PM_REMOVE));
  EXPECT_EQ(msg.wParam, VK_ESCAPE);
  // No filter here, which also shows that B is gone and not merely late.
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));  // taken once
  SetCurrentTaskForTesting(0);
}

}  // namespace
}  // namespace win
