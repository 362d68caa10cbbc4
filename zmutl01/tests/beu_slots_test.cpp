// Error slots: per-task errors, take-over of unpinned slots by another task, pins, a full table,
// texts from the string table, and BEUERGET's cutting of a text to the caller's buffer.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resource.h"
#include "platform/kernel/task.h"
#include "zmutl01/foundation/beu_slots.h"
#include "zmutl01/include/zb_beu.h"

namespace {

constexpr uint16_t kTestMessage = 61234;
const win::StringResource kTestStrings[] = {{kTestMessage, "Invalid date value"}};

// Slots, current task and allocation failures are state shared by the whole process, so the
// fixture resets the slots on both sides of a test. The block count is taken after the first
// reset, which keeps leftovers of an earlier test out of it.
class BeuSlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    beuResetSlotsForTesting();
    blocksBefore_ = win::GlobalBlockCountForTesting();
  }
  // The failure countdown is switched off first, so that a test which stopped early cannot leave
  // later allocations failing. After the reset no more blocks may exist than at the start.
  void TearDown() override {
    win::SetGlobalFailureCountdownForTesting(-1);
    win::SetCurrentTaskForTesting(0);
    beuResetSlotsForTesting();
    EXPECT_LE(win::GlobalBlockCountForTesting(), blocksBefore_);
  }
  static void actAs(win::HTASK task) { win::SetCurrentTaskForTesting(task); }
  // Reads the current task's error. The buffer starts as "junk", so a call that writes no text is
  // noticed, and size must not exceed its 512 bytes.
  static std::string lastError(uint16_t* id, int16_t* result = nullptr, uint16_t size = 512) {
    char buffer[512] = "junk";
    int16_t r = BEUERGET(id, buffer, size);
    if (result) *result = r;
    return buffer;
  }
  size_t blocksBefore_ = 0;
};

// The start values 77 and 5 prove that the call really writes a zero id and returns 0. Asking for
// an error does not enlarge the table.
TEST_F(BeuSlotsTest, ATaskWithoutErrorsGetsIdZeroAndAnEmptyText) {
  actAs(101);
  uint16_t id = 77;
  int16_t result = 5;
  EXPECT_EQ(lastError(&id, &result), "");
  EXPECT_EQ(id, 0);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(beuSlotCountForTesting(), kBeuSlotCountStart);
}

TEST_F(BeuSlotsTest, StoredErrorIsReadBack) {
  actAs(101);
  EXPECT_EQ(beuSetError(2001, "Bad number"), 0);
  uint16_t id = 0;
  EXPECT_EQ(lastError(&id), "Bad number");
  EXPECT_EQ(id, 2001);
  EXPECT_EQ(beuFindTaskSlot(false), 1);
  // A longer text is kept to 511 characters.
  std::string longText(600, 'z');
  EXPECT_EQ(beuSetError(2002, longText.c_str()), 0);
  // With the terminating zero, 511 characters exactly fill the reader's 512 bytes.
  EXPECT_EQ(lastError(&id), std::string(511, 'z'));
}

TEST_F(BeuSlotsTest, WithoutTextTheIdsTextComesFromTheStringTable) {
  static int marker;
  // The address of a static variable identifies the module of this test, and the strings are
  // registered under that module.
  win::RegisterStrings(win::ModuleOfAddress(&marker), kTestStrings);
  actAs(101);
  EXPECT_EQ(beuSetError(kTestMessage, nullptr), 0);
  uint16_t id = 0;
  EXPECT_EQ(lastError(&id), "Invalid date value");
  EXPECT_EQ(beuSetError(61235, nullptr), 0);  // no such string: empty text
  EXPECT_EQ(lastError(&id), "");
  EXPECT_EQ(id, 61235);
}

TEST_F(BeuSlotsTest, AnotherTaskTakesOverAnUnpinnedSlot) {
  actAs(101);
  beuSetError(2001, "first");
  actAs(102);
  beuSetError(2002, "second");
  EXPECT_EQ(beuFindTaskSlot(false), 1);  // the first slot with use count 0
  actAs(101);
  uint16_t id = 99;
  // Task 101 loses its error when 102 takes slot 1. It must see an empty state and not the text of
  // the new owner.
  EXPECT_EQ(lastError(&id), "");
  EXPECT_EQ(id, 0);
  actAs(102);
  EXPECT_EQ(lastError(&id), "second");
  EXPECT_EQ(id, 2002);
}

// Pins are counted, so two calls with 1 need two calls with 0 before the slot can be taken. While
// task 101 holds it, the error of 102 goes to slot 2.
TEST_F(BeuSlotsTest, APinnedSlotIsKept) {
  actAs(101);
  EXPECT_EQ(BEUDBLIB(1), 0);  // count before
  EXPECT_EQ(BEUDBLIB(1), 1);
  beuSetError(2001, "mine");
  actAs(102);
  beuSetError(2002, "other");
  EXPECT_EQ(beuFindTaskSlot(false), 2);
  actAs(101);
  uint16_t id = 0;
  EXPECT_EQ(lastError(&id), "mine");
  EXPECT_EQ(BEUDBLIB(0), 1);  // count after
  EXPECT_EQ(BEUDBLIB(0), 0);
  actAs(103);
  beuSetError(2003, "third");
  EXPECT_EQ(beuFindTaskSlot(false), 1);  // unpinned again: taken over
}

// Each of the 49 tasks pins its slot, so no slot can be taken over and the table reaches its
// largest size. Slot 0 is then the answer for a task without a slot, and its errors are refused
// with -3.
TEST_F(BeuSlotsTest, AFullTableRefusesAndPinsCountOnTheSpare) {
  for (win::HTASK t = 1; t <= 49; ++t) {
    actAs(static_cast<win::HTASK>(200 + t));
    EXPECT_EQ(BEUDBLIB(1), 0);
  }
  EXPECT_EQ(beuSlotCountForTesting(), kBeuSlotCountMax);
  actAs(300);
  EXPECT_EQ(beuSetError(2001, "no room"), -3);
  EXPECT_EQ(beuFindTaskSlot(true), 0);
  EXPECT_EQ(BEUDBLIB(1), 0);
  actAs(301);
  // Task 301 gets 1 for its first pin because the pin of task 300 was counted on the same record.
  EXPECT_EQ(BEUDBLIB(1), 1);  // the one spare record that such tasks share
  uint16_t id = 5;
  EXPECT_EQ(lastError(&id), "");
  EXPECT_EQ(id, 0);
}

TEST_F(BeuSlotsTest, NoTextBlockGivesMinusThreeButKeepsTheId) {
  actAs(101);
  // A countdown of 0 makes the next global allocation fail, and -1 turns this off again. The id
  // does not depend on the text block, so the reader still gets 2001 with an empty text.
  win::SetGlobalFailureCountdownForTesting(0);
  EXPECT_EQ(beuSetError(2001, "text"), -3);
  win::SetGlobalFailureCountdownForTesting(-1);
  uint16_t id = 0;
  EXPECT_EQ(lastError(&id), "");
  EXPECT_EQ(id, 2001);
}

TEST_F(BeuSlotsTest, TextIsCutToTheBuffer) {
  actAs(101);
  beuSetError(2001, "0123456789");
  // Ten characters and the zero need 11 bytes, so 11 is the smallest size that returns 0. Size 10
  // leaves nine characters and -1, and size 1 leaves room for the zero alone. The id is delivered
  // in full whatever the size.
  struct Case {
    uint16_t size;
    const char* text;
    int16_t result;
  } cases[] = {{12, "0123456789", 0}, {11, "0123456789", 0}, {10, "012345678", -1},
               {2, "0", -1},          {1, "", -1}};
  for (const Case& c : cases) {
    uint16_t id = 0;
    int16_t result = 7;
    EXPECT_EQ(lastError(&id, &result, c.size), c.text) << c.size;
    EXPECT_EQ(result, c.result) << c.size;
    EXPECT_EQ(id, 2001);
  }
  // No buffer at all: nothing written, the cut is reported.
  uint16_t id = 0;
  char untouched = 'q';
  EXPECT_EQ(BEUERGET(&id, &untouched, 0), -1);
  EXPECT_EQ(untouched, 'q');
}

}  // namespace
