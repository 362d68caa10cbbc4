// Growable buffers. Capacities are worked out in 32 bits and held to kUtlBufferMax before they
// are stored in the caller's 16-bit variable, so a capacity never wraps round to a small value.
#include "zmutl01/foundation/utl_buffer.h"

#include <algorithm>
#include <cstring>

#include "zmutl01/foundation/utl_messages.h"

namespace {

// The growth step for a request of n bytes: n rounded down to a multiple of 512, plus 512.
uint32_t growthStep(uint32_t n) { return (n & ~uint32_t{511}) + 512; }

}  // namespace

uint16_t utlBufReserve(MemPool pool, char** start, char** position, uint16_t* capacity,
                       uint16_t n) {
  if (*start == nullptr) {
    const uint32_t size = std::min(growthStep(n), kUtlBufferMax);
    if (size < n) return 0;
    auto* block = static_cast<char*>(MEMALLOC(pool, size));
    if (block == nullptr) return 0;
    *start = *position = block;
    *capacity = static_cast<uint16_t>(size);
    return 1;
  }
  const auto used = static_cast<uint32_t>(*position - *start);
  if (*capacity >= used && *capacity - used >= n) return 1;
  const uint32_t size = std::min(uint32_t{*capacity} + growthStep(n), kUtlBufferMax);
  if (size < used + n) return 0;
  void* block = *start;
  if (MEMRESIZE(pool, &block, size) == 0) return 0;
  *start = static_cast<char*>(block);
  *position = *start + used;
  *capacity = static_cast<uint16_t>(size);
  return 1;
}

uint16_t utlBufAppend(MemPool pool, char** start, char** position, const void* data, uint32_t n) {
  if (*start == nullptr) {
    if (n > kUtlBufferMax) return kUtlMsgNotEnoughMemory;
    const uint32_t size = std::min(n + n / 8, kUtlBufferMax);
    auto* block = static_cast<char*>(MEMALLOC(pool, size));
    if (block == nullptr) return kUtlMsgNotEnoughMemory;
    if (n != 0) std::memcpy(block, data, n);
    *start = block;
    *position = block + n;
    return 0;
  }
  const auto used = static_cast<uint32_t>(*position - *start);
  const uint64_t need = uint64_t{used} + n + 1;
  if (need > kUtlBufferMax) return kUtlMsgNotEnoughMemory;
  if (MEMSIZE(pool, *start) < need) {
    const auto size = static_cast<uint32_t>(std::min<uint64_t>(need + need / 8, kUtlBufferMax));
    void* block = *start;
    if (MEMRESIZE(pool, &block, size) == 0) return kUtlMsgNotEnoughMemory;
    *start = static_cast<char*>(block);
    *position = *start + used;
  }
  if (n != 0) std::memcpy(*position, data, n);
  *position += n;
  return 0;
}
