// Byte order of the row log and the row index, in one place: every number in their file is
// little-endian (least significant byte first), whatever the host. Callers hand in raw bytes of
// a record or node image whose size they know.
#pragma once

#include <cstdint>

namespace rowlog {

inline uint16_t readLe16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | (b[1] << 8)); }
inline uint32_t readLe32(const uint8_t* b) {
  return uint32_t{b[0]} | (uint32_t{b[1]} << 8) | (uint32_t{b[2]} << 16) | (uint32_t{b[3]} << 24);
}
inline void writeLe16(uint8_t* b, uint16_t v) {
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
}
inline void writeLe32(uint8_t* b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace rowlog
