// Memory pools: the layout's edge cases (first block, growth, own blocks, lazy merge), resizing in
// place and by moving, the two mended faults (own-block shrink, sizes beyond the header fields),
// out-of-memory paths, and a seeded random run checked against a model.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/kernel/memory.h"
#include "zmutl01/foundation/mem_pool.h"

namespace {

// The chunk header is pool bookkeeping, poisoned for the memory checker.
__attribute__((no_sanitize_address)) uint32_t chunkSizeOf(const void* p) {
  return *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(p) - kMemChunkHeader) & 0xFFFFFF;
}

class MemPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    blocksBefore_ = win::GlobalBlockCountForTesting();
    pool_ = MEMINIT(0);
    ASSERT_NE(pool_, nullptr);
  }
  void TearDown() override {
    win::SetGlobalFailureCountdownForTesting(-1);
    if (pool_) {
      EXPECT_STREQ(memCheckPoolForTesting(pool_), "");
      MEMTERM(pool_);
    }
    EXPECT_EQ(win::GlobalBlockCountForTesting(), blocksBefore_) << "global blocks leaked";
  }
  MemPool pool_ = nullptr;
  size_t blocksBefore_ = 0;
};

TEST_F(MemPoolTest, FirstBlockHoldsOneChunkOf472Bytes) {
  EXPECT_EQ(pool_->total, kMemBlockHeader + 472);
  EXPECT_EQ(pool_->flags, 0);
  // A request that needs exactly 472 bytes takes the whole chunk without growing.
  void* p = MEMALLOC(pool_, 468);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(chunkSizeOf(p), 472u);
  EXPECT_EQ(MEMSIZE(pool_, p), 468u);
  EXPECT_EQ(pool_->total, kMemBlockHeader + 472);
  EXPECT_EQ(pool_->rover, nullptr);
}

TEST_F(MemPoolTest, RequestBeyondFirstChunkGrowsBy2048) {
  void* p = MEMALLOC(pool_, 469);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(pool_->total, kMemBlockHeader + 472 + 2048);
  EXPECT_EQ(memBlockCountForTesting(pool_), 1);
  // The grown chunk is not merged with the free one in front of it at growth time.
  EXPECT_EQ(static_cast<uint8_t*>(p), reinterpret_cast<uint8_t*>(pool_) + kMemBlockHeader + 472 +
                                          kMemChunkHeader);
}

TEST_F(MemPoolTest, ZeroBytesGiveTheSmallestChunk) {
  void* p = MEMALLOC(pool_, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(MEMSIZE(pool_, p), 0u);
  EXPECT_EQ(chunkSizeOf(p), kMemMinChunk);
}

TEST_F(MemPoolTest, NeedRoundsToGranuleWithMinimum) {
  struct Case {
    uint32_t asked, need;
  } cases[] = {{0, 24}, {1, 24}, {20, 24}, {21, 32}, {468, 472}, {469, 480},
               {65476, 65480}, {65477, 65488}, {kMemMaxRequest, kMemMaxChunk},
               {kMemMaxRequest + 1, 0}, {0xFFFFFFFF, 0}};
  for (const Case& c : cases) EXPECT_EQ(memNeed(c.asked), c.need) << c.asked;
}

TEST_F(MemPoolTest, EveryAllocationIsEightByteAligned) {
  for (uint32_t n : {0u, 1u, 3u, 7u, 13u, 100u, 5000u, 70000u}) {
    void* p = MEMALLOC(pool_, n);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u) << n;
    void* q = MEMALLOC(nullptr, n);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 8, 0u) << n;
    MEMFREE(nullptr, q);
  }
}

TEST_F(MemPoolTest, LargestPoolRequestGetsAPoolBlockOneMoreGetsAnOwnBlock) {
  // Need 65480: no block can take it, so a new pool block of exactly that usable size.
  void* inPool = MEMALLOC(pool_, 65476);
  ASSERT_NE(inPool, nullptr);
  ASSERT_EQ(memBlockCountForTesting(pool_), 2);
  EXPECT_EQ(pool_->next->flags, 0);
  EXPECT_EQ(pool_->next->total, kMemBlockHeader + 65480);

  size_t globals = win::GlobalBlockCountForTesting();
  void* own = MEMALLOC(pool_, 65477);  // need 65488
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(memBlockCountForTesting(pool_), 3);
  EXPECT_EQ(pool_->next->next->flags, kMemFlagLarge);
  EXPECT_EQ(win::GlobalBlockCountForTesting(), globals + 1);
  MEMFREE(pool_, own);  // goes back to the system at once
  EXPECT_EQ(win::GlobalBlockCountForTesting(), globals);
  EXPECT_EQ(memBlockCountForTesting(pool_), 2);
}

TEST_F(MemPoolTest, FreedNeighboursMergeDuringSearch) {
  void* a = MEMALLOC(pool_, 100);  // chunk 104
  void* b = MEMALLOC(pool_, 100);  // chunk 104
  void* c = MEMALLOC(pool_, 200);  // keeps the rest of the block apart
  ASSERT_TRUE(a && b && c);
  uint32_t total = pool_->total;
  MEMFREE(pool_, a);
  MEMFREE(pool_, b);
  void* both = MEMALLOC(pool_, 204);  // need 208 = 104 + 104
  EXPECT_EQ(both, a);
  EXPECT_EQ(pool_->total, total);
}

TEST_F(MemPoolTest, FreeingANullPointerOrAForeignOneLeavesThePool) {
  MEMFREE(pool_, nullptr);
  MemPool other = MEMINIT(0);
  void* p = MEMALLOC(other, 10);
  MEMFREE(pool_, p);  // not this pool's: nothing happens
  EXPECT_EQ(MEMSIZE(other, p), 10u);
  EXPECT_STREQ(memCheckPoolForTesting(other), "");
  void* null = MEMALLOC(nullptr, 10);
  MEMFREE(pool_, null);
  EXPECT_EQ(MEMSIZE(nullptr, null), 10u);
  MEMFREE(nullptr, null);
  MEMTERM(other);
}

TEST_F(MemPoolTest, ResizeInPlaceAndByMoving) {
  char* a = static_cast<char*>(MEMALLOC(pool_, 100));  // chunk 104
  char* b = static_cast<char*>(MEMALLOC(pool_, 364));  // the rest of the first block, 368
  ASSERT_TRUE(a && b);
  std::memset(a, 'a', 100);

  // Smaller: same address, exact size, the tail split off as a free chunk.
  char* before = a;
  ASSERT_EQ(memResize(pool_, a, 10), 1);
  EXPECT_EQ(a, before);
  EXPECT_EQ(MEMSIZE(pool_, a), 10u);
  EXPECT_EQ(chunkSizeOf(a), 24u);

  // Larger into the free chunk behind it: same address.
  ASSERT_EQ(memResize(pool_, a, 100), 1);
  EXPECT_EQ(a, before);
  EXPECT_EQ(std::string(a, 10), std::string(10, 'a'));

  // b ends its block: growing it grows the block and keeps the address.
  char* bBefore = b;
  ASSERT_EQ(memResize(pool_, b, 3000), 1);
  EXPECT_EQ(b, bBefore);
  EXPECT_EQ(MEMSIZE(pool_, b), 3000u);
  EXPECT_EQ(memBlockCountForTesting(pool_), 1);

  // a is now boxed in by b: growing it moves it, contents kept.
  std::memset(a, 'x', 100);
  ASSERT_EQ(memResize(pool_, a, 500), 1);
  EXPECT_NE(a, before);
  EXPECT_EQ(std::string(a, 100), std::string(100, 'x'));
  EXPECT_EQ(MEMSIZE(pool_, a), 500u);

  // A surplus of no more than one smallest chunk is not split off: it stays as slack.
  char* d = static_cast<char*>(MEMALLOC(pool_, 40));  // 48
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(memResize(pool_, d, 4), 1);
  EXPECT_EQ(chunkSizeOf(d), 48u);
  EXPECT_EQ(MEMSIZE(pool_, d), 4u);
}

TEST_F(MemPoolTest, ResizeOfANullVariableFails) {
  void* p = nullptr;
  EXPECT_EQ(MEMRESIZE(pool_, &p, 10), 0);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(MEMRESIZE(pool_, nullptr, 10), 0);
}

TEST_F(MemPoolTest, NullPoolAllocationsOutliveAPool) {
  char* p = static_cast<char*>(MEMALLOC(nullptr, 10));
  ASSERT_NE(p, nullptr);
  std::memcpy(p, "123456789", 10);
  ASSERT_EQ(memResize(nullptr, p, 20000), 1);
  EXPECT_STREQ(p, "123456789");
  ASSERT_EQ(memResize(nullptr, p, 200000), 1);  // past what the block can grow to in place
  EXPECT_STREQ(p, "123456789");
  EXPECT_EQ(MEMSIZE(nullptr, p), 200000u);
  MemPool other = MEMINIT(0);
  MEMTERM(other);
  EXPECT_STREQ(p, "123456789");
  ASSERT_EQ(memResize(nullptr, p, 5), 1);
  EXPECT_EQ(MEMSIZE(nullptr, p), 5u);
  MEMFREE(nullptr, p);
}

TEST_F(MemPoolTest, AllocZeroClearsLargeAllocationsToo) {
  // Reuse dirty memory first, then a size beyond a pool block.
  void* dirty = MEMALLOC(pool_, 400);
  std::memset(dirty, 0xAB, 400);
  MEMFREE(pool_, dirty);
  auto* p = static_cast<uint8_t*>(MEMALLOCZ(pool_, 400));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 400; ++i) ASSERT_EQ(p[i], 0) << i;
  auto* big = static_cast<uint8_t*>(MEMALLOCZ(pool_, 100000));
  ASSERT_NE(big, nullptr);
  for (int i = 0; i < 100000; i += 997) ASSERT_EQ(big[i], 0) << i;
}

TEST_F(MemPoolTest, AllocStrCopiesWithinA16BitLength) {
  char* s = MEMALLOCSTR(pool_, "hello");
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "hello");
  EXPECT_EQ(MEMSIZE(pool_, s), 6u);
  std::string longest(65534, 'x');
  char* l = MEMALLOCSTR(pool_, longest.c_str());
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(std::strlen(l), 65534u);
  std::string tooLong(65535, 'x');  // with its terminator it does not fit 16 bits
  EXPECT_EQ(MEMALLOCSTR(pool_, tooLong.c_str()), nullptr);
  EXPECT_EQ(MEMALLOCSTR(pool_, nullptr), nullptr);
}

// Fault mended: sizes whose chunk does not fit the header's 24 bits are refused, never wrapped.
TEST_F(MemPoolTest, SizesBeyondTheChunkHeaderFailCleanly) {
  for (uint32_t n : {kMemMaxRequest + 1, 0x1000000u, 0xFFFFFFF0u, 0xFFFFFFFFu}) {
    EXPECT_EQ(MEMALLOC(pool_, n), nullptr) << n;
    EXPECT_EQ(MEMALLOC(nullptr, n), nullptr) << n;
    EXPECT_EQ(MEMALLOCZ(pool_, n), nullptr) << n;
  }
  void* p = MEMALLOC(pool_, 10);
  void* before = p;
  EXPECT_EQ(MEMRESIZE(pool_, &p, 0xFFFFFFFF), 0);
  EXPECT_EQ(p, before);
  EXPECT_EQ(MEMSIZE(pool_, p), 10u);
}

// Fault mended: shrinking an allocation of an own block leaves no free chunk in that block, which
// MEMALLOC could hand out and whose freeing would free the whole block under the first allocation.
TEST_F(MemPoolTest, ShrinkingAnOwnBlockAllocationSplitsNothingOff) {
  auto* big = static_cast<char*>(MEMALLOC(pool_, 100000));
  ASSERT_NE(big, nullptr);
  std::memset(big, 'b', 100);
  char* before = big;
  ASSERT_EQ(memResize(pool_, big, 100), 1);
  EXPECT_EQ(big, before);
  EXPECT_EQ(MEMSIZE(pool_, big), 100u);
  EXPECT_STREQ(memCheckPoolForTesting(pool_), "");
  win::HGLOBAL ownHandle = win::GlobalHandle(big);
  std::vector<void*> small;
  for (int i = 0; i < 300; ++i) {
    void* q = MEMALLOC(pool_, 64);
    ASSERT_NE(q, nullptr);
    EXPECT_NE(win::GlobalHandle(q), ownHandle) << "handed out from the own block";
    small.push_back(q);
  }
  for (void* q : small) MEMFREE(pool_, q);
  EXPECT_EQ(std::string(big, 100), std::string(100, 'b'));
  // Growing it again is exact too.
  ASSERT_EQ(memResize(pool_, big, 70000), 1);
  EXPECT_EQ(MEMSIZE(pool_, big), 70000u);
  EXPECT_STREQ(memCheckPoolForTesting(pool_), "");
  MEMFREE(pool_, big);

  // The same for the null pool.
  auto* n = static_cast<char*>(MEMALLOC(nullptr, 3000));
  ASSERT_EQ(memResize(nullptr, n, 10), 1);
  EXPECT_EQ(MEMSIZE(nullptr, n), 10u);
  EXPECT_EQ(chunkSizeOf(n), 24u);
  MEMFREE(nullptr, n);
}

TEST_F(MemPoolTest, OutOfMemoryGivesNullAndKeepsThePoolUsable) {
  win::SetGlobalFailureCountdownForTesting(0);
  EXPECT_EQ(MEMINIT(0), nullptr);
  EXPECT_EQ(MEMALLOC(nullptr, 10), nullptr);
  EXPECT_EQ(MEMALLOC(pool_, 469), nullptr);  // growth fails: no other block is tried
  EXPECT_EQ(memBlockCountForTesting(pool_), 1);
  void* small = MEMALLOC(pool_, 20);  // served without global memory
  ASSERT_NE(small, nullptr);
  void* before = small;
  EXPECT_EQ(MEMRESIZE(pool_, &small, 5000), 0);
  EXPECT_EQ(small, before);
  EXPECT_EQ(MEMSIZE(pool_, small), 20u);
  EXPECT_EQ(MEMALLOC(pool_, 100000), nullptr);
  EXPECT_STREQ(memCheckPoolForTesting(pool_), "");
  win::SetGlobalFailureCountdownForTesting(-1);
  EXPECT_NE(MEMALLOC(pool_, 469), nullptr);
}

TEST_F(MemPoolTest, ManyBlocksChainAndEndTogether) {
  for (int i = 0; i < 200; ++i) ASSERT_NE(MEMALLOC(pool_, 1000), nullptr);
  EXPECT_GE(memBlockCountForTesting(pool_), 4);
  for (MemBlock* b = pool_; b; b = b->next) EXPECT_LT(b->total, kMemBlockLimit);
}

// A seeded random run of allocate, resize and free over two pools and the null pool, checked
// against a model of every allocation's bytes and size, with full consistency walks.
TEST_F(MemPoolTest, RandomRunMatchesModel) {
  MemPool pools[3] = {pool_, MEMINIT(0), nullptr};
  ASSERT_NE(pools[1], nullptr);
  struct Live {
    int pool;
    std::vector<uint8_t> bytes;
  };
  std::map<void*, Live> live;
  std::mt19937 rng(20261217);
  auto randomSize = [&]() -> uint32_t {
    uint32_t r = rng() % 100;
    if (r < 60) return rng() % 64;
    if (r < 90) return rng() % 1500;
    if (r < 98) return rng() % 20000;
    return 65000 + rng() % 10000;  // around the own-block boundary
  };
  auto fill = [&](void* p, Live& l) {
    for (auto& b : l.bytes) b = static_cast<uint8_t>(rng());
    if (!l.bytes.empty()) std::memcpy(p, l.bytes.data(), l.bytes.size());
  };
  for (int step = 0; step < 6000; ++step) {
    uint32_t action = rng() % 10;
    if (action < 4 || live.empty()) {
      int which = static_cast<int>(rng() % 3);
      uint32_t n = randomSize();
      void* p = MEMALLOC(pools[which], n);
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
      ASSERT_EQ(live.count(p), 0u) << "address handed out twice";
      Live l{which, std::vector<uint8_t>(n)};
      fill(p, l);
      live.emplace(p, std::move(l));
    } else {
      auto it = live.begin();
      std::advance(it, rng() % live.size());
      void* p = it->first;
      Live l = it->second;
      ASSERT_EQ(MEMSIZE(pools[l.pool], p), l.bytes.size());
      ASSERT_TRUE(l.bytes.empty() || std::memcmp(p, l.bytes.data(), l.bytes.size()) == 0)
          << "contents changed";
      live.erase(it);
      if (action < 7) {
        uint32_t n = randomSize();
        ASSERT_EQ(MEMRESIZE(pools[l.pool], &p, n), 1);
        size_t kept = std::min<size_t>(n, l.bytes.size());
        ASSERT_TRUE(kept == 0 || std::memcmp(p, l.bytes.data(), kept) == 0) << "resize lost contents";
        ASSERT_EQ(MEMSIZE(pools[l.pool], p), n);
        l.bytes.resize(n);
        fill(p, l);
        ASSERT_EQ(live.count(p), 0u);
        live.emplace(p, std::move(l));
      } else {
        MEMFREE(pools[l.pool], p);
      }
    }
    if (step % 500 == 0) {
      ASSERT_STREQ(memCheckPoolForTesting(pools[0]), "") << step;
      ASSERT_STREQ(memCheckPoolForTesting(pools[1]), "") << step;
      // With the memory checker: each allocation's bytes open, the byte after them poisoned.
      for (auto& [q, l] : live) {
        if (!win::kMemoryChecked) break;
        const auto* bytes = static_cast<const uint8_t*>(q);
        ASSERT_EQ(win::FirstPoisonedByte(bytes, l.bytes.size()), nullptr) << step;
        ASSERT_EQ(win::FirstPoisonedByte(bytes + l.bytes.size(), 1), bytes + l.bytes.size()) << step;
      }
    }
  }
  for (auto& [p, l] : live) {
    ASSERT_EQ(MEMSIZE(pools[l.pool], p), l.bytes.size());
    ASSERT_TRUE(l.bytes.empty() || std::memcmp(p, l.bytes.data(), l.bytes.size()) == 0);
    if (l.pool == 2) MEMFREE(nullptr, p);
  }
  ASSERT_STREQ(memCheckPoolForTesting(pools[1]), "");
  MEMTERM(pools[1]);
}

// With the memory checker (the AddressSanitizer build) every byte of pool and global memory that
// no live allocation owns is poisoned, so small overruns inside a pool are reported as they would
// be past a malloc.
void overrun(void* p, ptrdiff_t at, size_t n) { std::memset(static_cast<char*>(p) + at, 0x5A, n); }
char readByte(const void* p) { return *static_cast<const volatile char*>(p); }

TEST(MemPoolCheckerDeathTest, BytesNoAllocationOwnsAreReported) {
  if (!win::kMemoryChecked) GTEST_SKIP() << "needs the AddressSanitizer build";
  MemPool pool = MEMINIT(0);
  void* a = MEMALLOC(pool, 16);
  void* b = MEMALLOC(pool, 16);  // a live neighbour right behind a
  ASSERT_NE(b, nullptr);
  EXPECT_DEATH(overrun(a, 16, 8), "use-after-poison");
  EXPECT_DEATH(overrun(b, 16, 8), "use-after-poison");  // into the block's free chunk
  EXPECT_DEATH(overrun(a, -4, 4), "use-after-poison");   // the chunk header in front
  void* freed = MEMALLOC(pool, 40);
  MEMFREE(pool, freed);
  EXPECT_DEATH(readByte(freed), "use-after-poison");
  void* own = MEMALLOC(nullptr, 16);
  EXPECT_DEATH(overrun(own, 16, 8), "use-after-poison");
  const win::HGLOBAL h = win::GlobalAlloc(win::GMEM_MOVEABLE, 100);
  auto* block = static_cast<char*>(win::GlobalLock(h));
  EXPECT_DEATH(overrun(block, 100, 1), "use-after-poison");
  win::GlobalUnlock(h);
  win::GlobalFree(h);
  EXPECT_DEATH(readByte(block), "use-after-poison");
  // Writing the allocations themselves is fine.
  overrun(a, 0, 16);
  overrun(b, 0, 16);
  overrun(own, 0, 16);
  MEMFREE(nullptr, own);
  MEMTERM(pool);
}

TEST(MemShareTest, AllocResizeFree) {
  size_t globals = win::GlobalBlockCountForTesting();
  win::HGLOBAL h = 0;
  auto* p = static_cast<char*>(MEMSHAREALLOCPTR(100, &h));
  ASSERT_NE(p, nullptr);
  ASSERT_NE(h, 0);
  EXPECT_TRUE(win::GlobalFlags(h) & win::GMEM_DDESHARE);
  EXPECT_EQ(win::GlobalFlags(h) & 0xFF, 1u);  // locked once
  std::memcpy(p, "shared", 7);
  void* v = p;
  win::HGLOBAL resized = MEMSHARERESIZEPTR(&v, 4000, &h);
  ASSERT_NE(resized, 0);
  EXPECT_EQ(h, resized);
  EXPECT_STREQ(static_cast<char*>(v), "shared");
  EXPECT_EQ(win::GlobalSize(h), 4000u);
  EXPECT_EQ(win::GlobalFlags(h) & 0xFF, 1u);
  MEMSHAREFREELOCKED(h);
  MEMSHAREFREELOCKED(0);
  EXPECT_EQ(win::GlobalBlockCountForTesting(), globals);

  win::SetGlobalFailureCountdownForTesting(0);
  EXPECT_EQ(MEMSHAREALLOCPTR(10, &h), nullptr);
  EXPECT_EQ(h, 0);
  win::SetGlobalFailureCountdownForTesting(-1);
}

}  // namespace
