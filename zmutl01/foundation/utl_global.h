// Handle blocks: global blocks whose first 16-bit word holds their own global handle, handed
// around as a pointer just past that word, so that the receiver can free one without knowing
// its handle.
#pragma once

#include <cstdint>

// Null is ignored; otherwise unlocks the block once and frees it when no lock is left.
void utlFreeLockedGlobal(void* block);
// The global size of the block minus the handle word.
uint32_t utlLockedGlobalSize(const void* block);
