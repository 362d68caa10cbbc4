// The global blocks the driver hands to its callers: a HandleBlock holds its own handle in the word
// before the address handed out, so that the block can be grown and freed from that address.
#pragma once

#include <cstdint>

// A HandleBlock of size usable bytes; raises 30043 when memory runs out.
void* dbfGlobalAlloc(uint32_t size);
// Grows or shrinks such a block; on failure the old block stays valid and 30043 is raised.
void* dbfGlobalReAlloc(void* p, uint32_t size);
