/*
 * Tests the global memory functions: blocks keep their address while they grow, new bytes read as
 * zero, and dead or unknown handles are refused. The tests fill blocks with a known byte, resize
 * or free them, and look at what is left. Block count and failure countdown are shared by the
 * whole process, so counts are compared with an earlier reading and the countdown is switched off
 * again.
 */
#include "platform/kernel/memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace win {
namespace {

// Frees a block at the end of a test, also when an assertion stops it early.
struct BlockGuard {
  HGLOBAL h;
  // A failed allocation leaves the handle 0, and then there is nothing to free.
  ~BlockGuard() {
    if (h) GlobalFree(h);
  }
};

TEST(GlobalMemory, PoolLikeGrowthKeepsTheAddressAndZeroFillsNewBytes) {
  size_t before = GlobalBlockCountForTesting();
  BlockGuard g{GlobalAlloc(GHND, 472)};
  ASSERT_NE(g.h, 0);
  EXPECT_EQ(GlobalBlockCountForTesting(), before + 1);
  auto* base = static_cast<uint8_t*>(GlobalLock(g.h));
  ASSERT_NE(base, nullptr);
  for (DWORD i = 0; i < 472; ++i) ASSERT_EQ(base[i], 0) << i;
  std::memset(base, 0xAB, 472);
  // Grow in 2048-byte steps up to just under 64 KB, as a pool block does, then shrink and regrow.
  DWORD size = 472;
  // From 472 the size grows in 31 steps to 63960; one more would give 66008, past the limit.
  while (size + 2048 < 0xFFCF) {
    ASSERT_EQ(GlobalReAlloc(g.h, size + 2048, GMEM_MOVEABLE), g.h);
    ASSERT_EQ(GlobalLock(g.h), base);
    // Pairs with the lock just taken, so the first lock alone stays in force.
    GlobalUnlock(g.h);
    // The last old byte must survive and the first new one must be zero; the fill that follows
    // prepares the same check for the next step.
    EXPECT_EQ(base[size - 1], 0xAB);
    EXPECT_EQ(base[size], 0);
    std::memset(base + size, 0xAB, 2048);
    size += 2048;
  }
  EXPECT_EQ(GlobalSize(g.h), size);
  ASSERT_EQ(GlobalReAlloc(g.h, 100, GMEM_MOVEABLE), g.h);
  ASSERT_EQ(GlobalReAlloc(g.h, size, GMEM_MOVEABLE), g.h);
  EXPECT_EQ(base[99], 0xAB);
  // Bytes from 100 on held 0xAB before the shrink, so zeros show that the old contents do not
  // return.
  for (DWORD i = 100; i < size; ++i) ASSERT_EQ(base[i], 0) << i;
  EXPECT_EQ(GlobalLock(g.h), base);
}

TEST(GlobalMemory, LargeBlockGrowsInPlaceAndFailsBeyondItsReservation) {
  BlockGuard g{GlobalAlloc(GMEM_MOVEABLE, 70000)};
  ASSERT_NE(g.h, 0);
  auto* base = static_cast<uint8_t*>(GlobalLock(g.h));
  base[69999] = 7;
  ASSERT_EQ(GlobalReAlloc(g.h, 10u << 20, GMEM_MOVEABLE), g.h);
  EXPECT_EQ(GlobalLock(g.h), base);
  EXPECT_EQ(base[69999], 7);
  EXPECT_EQ(base[(10u << 20) - 1], 0);
  // Far past the reservation: refused, block unchanged.
  EXPECT_EQ(GlobalReAlloc(g.h, 0xFFFFFFF0u, GMEM_MOVEABLE), 0);
  EXPECT_EQ(GlobalSize(g.h), 10u << 20);
  // A small block cannot grow past 64 KB; one made just above a pool block's limit can.
  BlockGuard small{GlobalAlloc(GHND, 100)};
  EXPECT_EQ(GlobalReAlloc(small.h, 70000, GMEM_MOVEABLE), 0);
  EXPECT_EQ(GlobalSize(small.h), 100u);
  BlockGuard own{GlobalAlloc(GHND, 0xFFD0)};
  // 0xFFD0 is 65488, one more than the 0xFFCF used as the limit in the growth test.
  EXPECT_EQ(GlobalReAlloc(own.h, 70000, GMEM_MOVEABLE), own.h);
}

TEST(GlobalMemory, HandleOfInteriorPointerAndLockCount) {
  BlockGuard a{GlobalAlloc(GHND, 4000)};
  BlockGuard b{GlobalAlloc(GHND, 10)};
  auto* pa = static_cast<char*>(GlobalLock(a.h));
  auto* pb = static_cast<char*>(GlobalLock(b.h));
  EXPECT_EQ(GlobalHandle(pa), a.h);
  // Offset 3999 is the last byte of the 4000.
  EXPECT_EQ(GlobalHandle(pa + 3999), a.h);
  EXPECT_EQ(GlobalHandle(pa + 4000), 0);  // past the end of the block
  EXPECT_EQ(GlobalHandle(pb + 5), b.h);
  int local = 0;
  EXPECT_EQ(GlobalHandle(&local), 0);

  // The low byte of the flags is the lock count.
  EXPECT_EQ(GlobalFlags(a.h) & 0xFF, 1u);
  GlobalLock(a.h);
  EXPECT_EQ(GlobalFlags(a.h) & 0xFF, 2u);
  // Unlocking returns nonzero while a lock remains: the count goes from 2 to 1 here and to 0 on
  // the next call.
  EXPECT_NE(GlobalUnlock(a.h), 0);
  EXPECT_EQ(GlobalUnlock(a.h), 0);
  EXPECT_EQ(GlobalFlags(a.h) & 0xFF, 0u);

  BlockGuard shared{GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 16)};
  EXPECT_EQ(GlobalFlags(shared.h), GMEM_DDESHARE);
}

TEST(GlobalMemory, FreedHandleIsDeadAndBadHandlesAreRefused) {
  HGLOBAL h = GlobalAlloc(GHND, 10);
  ASSERT_NE(h, 0);
  void* p = GlobalLock(h);
  // GlobalFree returns 0 on success and the handle itself on failure, as the second call below
  // shows.
  EXPECT_EQ(GlobalFree(h), 0);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalHandle(p), 0);
  EXPECT_EQ(GlobalFree(h), h);
  EXPECT_EQ(GlobalReAlloc(h, 20, GMEM_MOVEABLE), 0);
  EXPECT_EQ(GlobalLock(0), nullptr);
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 0), 0);
}

TEST(GlobalMemory, MemoryOfFreedBlocksComesBackZeroed) {
  // Later rounds can get memory that an earlier one filled with 0xEE.
  for (int round = 0; round < 3; ++round) {
    HGLOBAL h = GlobalAlloc(GHND, 8000);
    ASSERT_NE(h, 0);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    for (int i = 0; i < 8000; ++i) ASSERT_EQ(p[i], 0) << round << " " << i;
    std::memset(p, 0xEE, 8000);
    GlobalReAlloc(h, 3000, GMEM_MOVEABLE);  // the shrink zeroes what it gives up
    EXPECT_EQ(GlobalFree(h), 0);
  }
}

TEST(GlobalMemory, FailureCountdownRefusesAllocationsUntilReset) {
  BlockGuard a{GlobalAlloc(GHND, 10)};
  // One more allocation succeeds, which b uses up; after that both GlobalAlloc and GlobalReAlloc
  // fail.
  SetGlobalFailureCountdownForTesting(1);
  BlockGuard b{GlobalAlloc(GHND, 10)};
  EXPECT_NE(b.h, 0);
  size_t count = GlobalBlockCountForTesting();
  EXPECT_EQ(GlobalAlloc(GHND, 10), 0);
  EXPECT_EQ(GlobalReAlloc(a.h, 20, GMEM_MOVEABLE), 0);
  EXPECT_EQ(GlobalSize(a.h), 10u);
  EXPECT_EQ(GlobalBlockCountForTesting(), count);
  // -1 ends the failures. The checks since the countdown began are EXPECTs, which do not leave the
  // test, so this line is reached and later tests can allocate.
  SetGlobalFailureCountdownForTesting(-1);
  EXPECT_EQ(GlobalReAlloc(a.h, 20, GMEM_MOVEABLE), a.h);
}

}  // namespace
}  // namespace win
