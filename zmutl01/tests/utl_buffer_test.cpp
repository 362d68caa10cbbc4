// Growable buffers in a real pool: the sizes they allocate, growth with moving, the 65487-byte
// limit (no wrap of the 16-bit capacity) and failing memory.
#include "zmutl01/foundation/utl_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/memory.h"
#include "zmutl01/foundation/utl_messages.h"

namespace {

class UtlBuffer : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = MEMINIT(0);
    ASSERT_NE(pool_, nullptr);
  }
  void TearDown() override {
    win::SetGlobalFailureCountdownForTesting(-1);
    MEMTERM(pool_);
  }
  MemPool pool_ = nullptr;
  char* start_ = nullptr;
  char* position_ = nullptr;
  uint16_t capacity_ = 0;
};

TEST_F(UtlBuffer, AppendAllocatesAnEighthMoreAndGrowsByNeed) {
  const std::string first(80, 'a');
  ASSERT_EQ(utlBufAppend(pool_, &start_, &position_, first.data(), 80), 0);
  EXPECT_EQ(MEMSIZE(pool_, start_), 90u);
  EXPECT_EQ(position_ - start_, 80);
  ASSERT_EQ(utlBufAppend(pool_, &start_, &position_, "0123456789", 9), 0);  // 90 >= 80 + 9 + 1
  EXPECT_EQ(MEMSIZE(pool_, start_), 90u);
  ASSERT_EQ(utlBufAppend(pool_, &start_, &position_, "XYZ", 3), 0);  // need 93: 93 + 11
  EXPECT_EQ(MEMSIZE(pool_, start_), 104u);
  EXPECT_EQ(std::string(start_, position_), first + "012345678XYZ");
}

TEST_F(UtlBuffer, AppendRefusesToPassTheLimit) {
  const std::string big(65000, 'b');
  ASSERT_EQ(utlBufAppend(pool_, &start_, &position_, big.data(), 65000), 0);
  EXPECT_EQ(MEMSIZE(pool_, start_), 65487u);  // an eighth more, held to the limit
  char* const start = start_;
  EXPECT_EQ(utlBufAppend(pool_, &start_, &position_, big.data(), 487), kUtlMsgNotEnoughMemory);
  EXPECT_EQ(start_, start);
  EXPECT_EQ(position_ - start_, 65000);
  EXPECT_EQ(utlBufAppend(pool_, &start_, &position_, big.data(), 486), 0);  // 65487 with the NUL

  char* other = nullptr;
  char* otherPosition = nullptr;
  EXPECT_EQ(utlBufAppend(pool_, &other, &otherPosition, big.data(), 70000),
            kUtlMsgNotEnoughMemory);
  EXPECT_EQ(other, nullptr);
}

TEST_F(UtlBuffer, ReserveGrowsBySteps) {
  ASSERT_EQ(utlBufReserve(pool_, &start_, &position_, &capacity_, 100), 1);
  EXPECT_EQ(capacity_, 512);
  EXPECT_EQ(MEMSIZE(pool_, start_), 512u);
  std::memset(position_, 'r', 500);
  position_ += 500;
  ASSERT_EQ(utlBufReserve(pool_, &start_, &position_, &capacity_, 12), 1);  // fits: no change
  EXPECT_EQ(capacity_, 512);
  ASSERT_EQ(utlBufReserve(pool_, &start_, &position_, &capacity_, 1100), 1);
  EXPECT_EQ(capacity_, 512 + 1024 + 512);
  EXPECT_EQ(MEMSIZE(pool_, start_), 2048u);
  EXPECT_EQ(position_ - start_, 500);
  EXPECT_EQ(std::string(start_, position_), std::string(500, 'r'));
}

TEST_F(UtlBuffer, ReserveCapacityNeverWraps) {
  // A first request that would round up to 65536 is refused, not taken as capacity 0.
  EXPECT_EQ(utlBufReserve(pool_, &start_, &position_, &capacity_, 65535), 0);
  EXPECT_EQ(start_, nullptr);

  ASSERT_EQ(utlBufReserve(pool_, &start_, &position_, &capacity_, 64000), 1);
  EXPECT_EQ(capacity_, 64512);
  position_ += 64000;
  // 64512 + 1024 would wrap to 0 in 16 bits; it stops at the limit, which still serves 900.
  ASSERT_EQ(utlBufReserve(pool_, &start_, &position_, &capacity_, 900), 1);
  EXPECT_EQ(capacity_, 65487);
  EXPECT_GE(MEMSIZE(pool_, start_), 65487u);
  EXPECT_EQ(position_ - start_, 64000);
  // More than the limit can give is refused with everything unchanged.
  char* const start = start_;
  EXPECT_EQ(utlBufReserve(pool_, &start_, &position_, &capacity_, 1488), 0);
  EXPECT_EQ(capacity_, 65487);
  EXPECT_EQ(start_, start);
}

TEST_F(UtlBuffer, FailingMemoryLeavesTheBuffer) {
  ASSERT_EQ(utlBufReserve(pool_, &start_, &position_, &capacity_, 10), 1);
  position_ += 500;
  win::SetGlobalFailureCountdownForTesting(0);
  EXPECT_EQ(utlBufReserve(pool_, &start_, &position_, &capacity_, 60000), 0);
  EXPECT_EQ(capacity_, 512);
  EXPECT_EQ(position_ - start_, 500);
  // In the null pool every allocation is a global block of its own.
  char* empty = nullptr;
  char* emptyPosition = nullptr;
  EXPECT_EQ(utlBufAppend(nullptr, &empty, &emptyPosition, "x", 1), kUtlMsgNotEnoughMemory);
  EXPECT_EQ(empty, nullptr);
  uint16_t capacity = 0;
  EXPECT_EQ(utlBufReserve(nullptr, &empty, &emptyPosition, &capacity, 10), 0);
  EXPECT_EQ(capacity, 0);
}

}  // namespace
