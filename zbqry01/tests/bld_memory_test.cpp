// The builder's memory: the run's pool, the out-of-memory box that offers Cancel, and the
// refusal of a null pool.
#include "zbqry01/classes/bld_memory.h"

#include "platform/kernel/memory.h"
#include "zbqry01/tests/qry_test_support.h"

namespace {

using BldMemoryTest = qrytest::BuilderRun;

// Drives the pool allocator through refusal, failure and recovery. failingAlloc stands in for the
// real allocation: it returns null while gFailuresLeft counts down, then passes requests on to
// MEMALLOC. A test therefore enters a run, sets the counter and the message box answers, and
// installs the hook before it allocates.
int gFailuresLeft = 0;
void* failingAlloc(MemPool pool, uint32_t size) noexcept {
  if (gFailuresLeft > 0) {
    --gFailuresLeft;
    return nullptr;
  }
  return MEMALLOC(pool, size);
}

TEST_F(BldMemoryTest, ANullPoolIsRefusedAndAllocatesNothing) {
  EXPECT_FALSE(bldEnterRun(nullptr));
  EXPECT_EQ(bldCurrentPool(), nullptr);
  // Counted before the call, so an allocation made despite the refused pool would show as a
  // difference.
  const size_t blocks = win::GlobalBlockCountForTesting();
  EXPECT_EQ(bldAlloc(16), nullptr);
  EXPECT_EQ(win::GlobalBlockCountForTesting(), blocks);
  ASSERT_TRUE(bldEnterRun(pool_));
  EXPECT_EQ(bldCurrentPool(), pool_);
}

TEST_F(BldMemoryTest, OutOfMemoryOffersRetryAndCancel) {
  struct Case {
    const char* name;
    int failures;
    // One answer for each expected box, because the responder indexes this list without a bounds
    // check. Two failures with two retries use both answers, and the third attempt succeeds.
    std::vector<int> answers;
    bool allocated;
    size_t boxes;
  };
  const Case cases[] = {
      {"retry until it works", 2, {win::IDRETRY, win::IDRETRY}, true, 2},
      {"cancel gives up at once", 5, {win::IDCANCEL}, false, 1},
      {"a box that cannot be shown gives up", 5, {0}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new run clears the given-up state of the case before; otherwise a case after a cancel
    // would fail without showing its box.
    ASSERT_TRUE(bldEnterRun(pool_));
    win::ResetScriptForTesting();
    size_t asked = 0;
    win::SetMessageBoxResponder([&](const win::MessageBoxCall&) { return c.answers[asked++]; });
    gFailuresLeft = c.failures;
    bldSetPoolAllocForTesting(&failingAlloc);
    void* p = bldAlloc(32);
    EXPECT_EQ(p != nullptr, c.allocated);
    EXPECT_EQ(bldOutOfMemoryFailed(), !c.allocated);
    const auto& boxes = win::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), c.boxes);
    EXPECT_EQ(boxes[0].text, "Unable to complete operation -- out of memory!!");
    EXPECT_EQ(boxes[0].type, win::MB_TASKMODAL | win::MB_ICONEXCLAMATION | win::MB_RETRYCANCEL);
    // Once given up, the run's later failures ask no more.
    if (!c.allocated) {
      EXPECT_EQ(bldAlloc(32), nullptr);
      EXPECT_EQ(win::RecordedMessageBoxes().size(), c.boxes);
    }
    // p is null in the cases that gave up, so bldFree has to accept null.
    bldFree(p);
    // A cancelled case leaves failures unused, and they would spill into the allocations that
    // follow.
    gFailuresLeft = 0;
  }
  // A new run starts afresh.
  ASSERT_TRUE(bldEnterRun(pool_));
  EXPECT_FALSE(bldOutOfMemoryFailed());
  // A request for zero bytes still yields a pointer, so null can only mean failure.
  void* p = bldAlloc(0);
  EXPECT_NE(p, nullptr);
  bldFree(p);
}

TEST_F(BldMemoryTest, PoolObjectsComeFromThePoolOrAreNull) {
  struct Thing : BldPoolObject {
    int value = 7;
  };
  Thing* thing = new Thing;
  ASSERT_NE(thing, nullptr);
  EXPECT_NE(MEMSIZE(pool_, thing), 0u);
  delete thing;
  win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDCANCEL; });
  bldSetPoolAllocForTesting([](MemPool, uint32_t) noexcept -> void* { return nullptr; });
  // The expression can yield null only because the pool's operator new does not throw; the
  // constructor is then skipped, so value is not written through null.
  EXPECT_EQ(new Thing, nullptr);
  bldSetPoolAllocForTesting(nullptr);
}

}  // namespace
