// Growable byte buffers in a memory pool. The caller owns the variables that describe a buffer
// (start, null until first use; write position; for utlBufReserve a 16-bit capacity) and passes
// them by address. A buffer never exceeds kUtlBufferMax bytes; the block may move as it grows,
// and start and position move with it.
#pragma once

#include <cstdint>

#include "zmutl01/include/zb_mem.h"

constexpr uint32_t kUtlBufferMax = 65487;

// Makes room for n more bytes at the position (the caller writes them and advances the position).
// 1, or 0 when memory is short or the buffer would pass kUtlBufferMax (callers raise 1503).
uint16_t utlBufReserve(MemPool pool, char** start, char** position, uint16_t* capacity,
                       uint16_t n);
// Appends n bytes at the position and advances it. 0, or 1503 when memory is short or the buffer
// would pass kUtlBufferMax (the buffer is then unchanged).
uint16_t utlBufAppend(MemPool pool, char** start, char** position, const void* data, uint32_t n);
