// The builder's allocator, its out-of-memory handler and the library's per-run reset.
#include "zbqry01/classes/bld_memory.h"

#include <string>

#include "platform/keyboard/keyboard.h"
#include "platform/user/user.h"
#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/classes/bld_messages.h"
#include "zbqry01/classes/linked_list.h"

namespace {

// Serves the builder's allocations from the one pool that bldEnterRun stores, and asks a
// replaceable handler what to do when the pool gives nothing. Pool, handler, allocator and failure
// mark live in one static state, so a free or resize goes to the pool current at that moment.
// Without a pool, bldAlloc answers null and bldFree does nothing.
void* memAllocEntry(MemPool pool, uint32_t size) noexcept { return MEMALLOC(pool, size); }

struct MemoryState {
  MemPool pool = nullptr;
  BldNewHandler newHandler = &bldOutOfMemoryHandler;
  BldPoolAlloc poolAlloc = &memAllocEntry;
  bool failed = false;
};

MemoryState& memoryState() {
  static MemoryState state;
  return state;
}

constexpr int kOutOfMemoryTextMax = 79;

void beepThrice() {
  for (int i = 0; i < 3; ++i) win::MessageBeep(0);
}

}  // namespace

void bldResetLibraryState() {
  // Only the state returns to its defaults; no block is freed and the pool is not ended.
  memoryState() = MemoryState{};
  linkedListResetErrorHook();
}

bool bldEnterRun(MemPool pool) {
  // Comes before the null check, so a refused entry also forgets the previous run's pool.
  bldResetLibraryState();
  if (!pool) return false;
  memoryState().pool = pool;
  return true;
}

MemPool bldCurrentPool() { return memoryState().pool; }
bool bldOutOfMemoryFailed() { return memoryState().failed; }

void* bldAlloc(uint32_t size) noexcept {
  MemoryState& s = memoryState();
  const MemPool pool = s.pool;
  // Outside a run there is no pool to give the block back to.
  if (!pool) return nullptr;
  // Answers of Retry, Retry, Cancel make three attempts, then null with the run marked failed.
  // Without a handler the first failure answers null and sets no mark.
  for (;;) {
    if (void* p = s.poolAlloc(pool, size)) return p;
    // Once the user gave up, later allocations of the run fail at once: one refusal ends the run.
    if (!s.newHandler || s.failed) break;
    if (s.newHandler() != win::IDRETRY) {
      s.failed = true;
      break;
    }
  }
  return nullptr;
}

void bldFree(void* p) noexcept {
  if (memoryState().pool) MEMFREE(memoryState().pool, p);
}

bool bldResize(void** block, uint32_t size) noexcept {
  return memoryState().pool && MEMRESIZE(memoryState().pool, block, size) != 0;
}

int bldOutOfMemoryHandler() {
  std::string text = bldLoadText(kMsgOutOfMemory, kOutOfMemoryTextMax);
  if (text.empty()) beepThrice();
  const int answer = win::MessageBox(nullptr, text.c_str(), nullptr,
                                     win::MB_TASKMODAL | win::MB_ICONEXCLAMATION | win::MB_RETRYCANCEL);
  // A 0 means the box could not be shown; as it is not IDRETRY, bldAlloc gives up.
  if (answer == 0) beepThrice();
  return answer;
}

BldNewHandler bldSetNewHandler(BldNewHandler handler) {
  BldNewHandler old = memoryState().newHandler;
  memoryState().newHandler = handler;
  return old;
}

BldPoolAlloc bldSetPoolAllocForTesting(BldPoolAlloc alloc) {
  BldPoolAlloc old = memoryState().poolAlloc;
  memoryState().poolAlloc = alloc ? alloc : &memAllocEntry;
  return old;
}

void bldRaiseErrorNoop(uint16_t, const char*) {}
void bldRaiseNoop(uint16_t) {}
