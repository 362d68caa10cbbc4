// Byte order of the driver's files, in one place. DBF, DBT and index integers are little-endian
// (least significant byte first); FPT integers are big-endian. Callers pass spans, and every
// accessor checks that the bytes it touches lie inside the span (an assert: the decoders check
// lengths before they read).
#pragma once

#include <cassert>
#include <cstdint>
#include <span>

namespace dbf {

inline uint16_t readLe16(std::span<const uint8_t> b, size_t at) {
  assert(at + 2 <= b.size());
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
inline uint32_t readLe32(std::span<const uint8_t> b, size_t at) {
  assert(at + 4 <= b.size());
  return uint32_t{b[at]} | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) |
         (uint32_t{b[at + 3]} << 24);
}
inline uint32_t readBe32(std::span<const uint8_t> b, size_t at) {
  assert(at + 4 <= b.size());
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
         uint32_t{b[at + 3]};
}
inline void writeLe16(std::span<uint8_t> b, size_t at, uint16_t v) {
  assert(at + 2 <= b.size());
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void writeLe32(std::span<uint8_t> b, size_t at, uint32_t v) {
  assert(at + 4 <= b.size());
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void writeBe32(std::span<uint8_t> b, size_t at, uint32_t v) {
  assert(at + 4 <= b.size());
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

}  // namespace dbf
