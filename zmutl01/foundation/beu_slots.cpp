// Error slots of the client tasks (see beu_slots.h) and their exports BEUERGET and BEUDBLIB.
#include "zmutl01/foundation/beu_slots.h"

#include <cstring>

#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resource.h"
#include "platform/kernel/task.h"
#include "zmutl01/include/zb_beu.h"

namespace {

// Slot 0 is the one spare record that BEUDBLIB counts on when the table is full.
ErrorSlot gSlots[kBeuSlotCountMax] = {};
// Counts slot 0 as well, so the slots in use are 1 to gSlotCount - 1; at the start value of 5
// these are 1 to 4.
uint16_t gSlotCount = kBeuSlotCountStart;

// Length of a text, looking at no more than `limit` bytes.
size_t boundedLength(const char* text, size_t limit) {
  size_t n = 0;
  while (n < limit && text[n] != '\0') ++n;
  return n;
}

void clearSlot(ErrorSlot& slot) {
  slot.lastId = 0;
  slot.useCount = 0;
  if (slot.text) win::GlobalFree(slot.text);
  slot.text = 0;
  slot.task = 0;
}

}  // namespace

// The task's own slot is looked for first, pinned or not. The search starts at 1 because 0 is the
// answer for no slot.
uint16_t beuFindTaskSlot(bool create) {
  win::HTASK task = win::GetCurrentTask();
  for (uint16_t i = 1; i < gSlotCount; ++i) {
    if (gSlots[i].task == task) return i;
  }
  if (!create) return 0;
  uint16_t chosen = 0;
  for (uint16_t i = 1; i < gSlotCount && chosen == 0; ++i) {
    if (gSlots[i].useCount == 0) chosen = i;
  }
  if (chosen == 0) {
    if (gSlotCount >= kBeuSlotCountMax) return 0;  // table full
    chosen = gSlotCount++;
  }
  // Clearing must come before the owner is set, since it zeroes the task too. It also drops the
  // previous owner's id and text, so the new owner can't read them.
  clearSlot(gSlots[chosen]);
  gSlots[chosen].task = task;
  return chosen;
}

int16_t beuSetError(uint16_t id, const char* text) {
  uint16_t number = beuFindTaskSlot(true);
  if (number == 0) return -3;
  ErrorSlot& slot = gSlots[number];
  slot.lastId = id;
  if (slot.text == 0) {
    slot.text = win::GlobalAlloc(win::GMEM_MOVEABLE, kBeuTextSize);
    if (slot.text == 0) return -3;
  }
  auto* buffer = static_cast<char*>(win::GlobalLock(slot.text));
  if (!buffer) return -3;
  // Without a text, the address of gSlots, which lies in this library, picks the module whose
  // string table is read.
  if (text) {
    size_t length = boundedLength(text, kBeuTextSize - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
  } else if (win::LoadString(win::ModuleOfAddress(&gSlots), id, buffer, kBeuTextSize) <= 0) {
    buffer[0] = '\0';
  }
  win::GlobalUnlock(slot.text);
  return 0;
}

// Reading leaves the error stored, so a second call returns it again. The buffer is emptied first
// so that the early returns leave a valid empty text.
ZB_EXPORT int16_t BEUERGET(uint16_t* id, char* buffer, uint16_t size) noexcept {
  if (!buffer) size = 0;
  if (size > 0) buffer[0] = '\0';
  uint16_t number = beuFindTaskSlot(false);
  if (number == 0) {
    if (id) *id = 0;
    return 0;
  }
  const ErrorSlot& slot = gSlots[number];
  if (id) *id = slot.lastId;
  if (slot.text == 0) return 0;
  auto* text = static_cast<const char*>(win::GlobalLock(slot.text));
  if (!text) return 0;
  size_t length = boundedLength(text, kBeuTextSize - 1);
  int16_t result = 0;
  // A text of 10 characters needs 11 bytes: with size 8, 7 characters and the terminator are
  // copied and the result is -1. Size 0 gives -1 even for an empty text.
  if (length + 1 > size) {
    // Cut to fit; a buffer of no bytes receives nothing.
    if (size > 0) {
      std::memcpy(buffer, text, size - 1u);
      buffer[size - 1] = '\0';
    }
    result = -1;
  } else {
    std::memcpy(buffer, text, length + 1);
  }
  win::GlobalUnlock(slot.text);
  return result;
}

ZB_EXPORT int16_t BEUDBLIB(uint16_t flag) noexcept {
  ErrorSlot& slot = gSlots[beuFindTaskSlot(true)];
  // Pinning returns the count before the change, unpinning the count after it: from 0, a pin and
  // its unpin both return 0.
  if (flag) return slot.useCount++;
  return --slot.useCount;
}

void beuResetSlotsForTesting() {
  // Goes over the whole array, spare slot included, so that no text block outlives the reset
  // count.
  for (ErrorSlot& slot : gSlots) clearSlot(slot);
  gSlotCount = kBeuSlotCountStart;
}

const ErrorSlot& beuSlotForTesting(uint16_t number) { return gSlots[number]; }

uint16_t beuSlotCountForTesting() { return gSlotCount; }
