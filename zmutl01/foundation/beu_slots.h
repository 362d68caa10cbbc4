// Error slots: the last conversion or formatting error of each client task, with its message text,
// in one table of the library shared by every task. Slots are never released, only taken over: a
// task that needs a slot takes the first one whose use count is 0 (pinned slots are kept), and a
// new slot is added at the end only when none can be taken over.
#pragma once

#include <cstdint>

#include "platform/kernel/types.h"

constexpr uint16_t kBeuSlotCountStart = 5;   // slots 1 to 4 exist from the start, empty
constexpr uint16_t kBeuSlotCountMax = 50;    // slots 1 to 49
constexpr uint16_t kBeuTextSize = 512;       // text block of a slot (511 characters)

struct ErrorSlot {
  uint16_t lastId;      // message id of the last error (0 none)
  win::HGLOBAL text;    // moveable 512-byte block with the text, made at the first error; 0 before
  int16_t useCount;     // pins by BEUDBLIB; 0: another task may take the slot over
  win::HTASK task;      // owner (0 in an empty slot)
};

// Stores an error for the calling task: the given text (at most 511 characters) or, when none, the
// id's text from this library's string table. 0, or -3 when no slot or no text block could be had
// (the id is stored all the same when the slot exists).
int16_t beuSetError(uint16_t id, const char* text);
// The calling task's slot number (1-49); with create, takes over or adds one. 0 when none.
uint16_t beuFindTaskSlot(bool create);

// Empties the table (count back to 5, text blocks freed), for tests.
void beuResetSlotsForTesting();
// A slot by number (0 is the spare of a full table), for tests.
const ErrorSlot& beuSlotForTesting(uint16_t number);
uint16_t beuSlotCountForTesting();
