// Decoding of memo file headers and block heads (layout in memo_format.h).
#include "zbdbf01/storage/memo_format.h"

#include "zbdbf01/storage/dbf_bytes.h"

namespace dbf {

// Turns the raw bytes of memo headers, block heads and memo fields into values, and writes an FPT
// head back. Each decoder checks the span's size before it reads, and answers nothing for bytes
// that don't fit its form.
std::optional<Dbt4Header> Dbt4Header::decode(std::span<const uint8_t> b) {
  if (b.size() < kDbt4HeaderSize || readLe16(b, 18) != kDbt4Signature) return std::nullopt;
  Dbt4Header h;
  h.nextFree = readLe32(b, 0);
  // Copies at most eight characters, so the ninth byte of baseName stays zero and ends the string.
  for (size_t i = 0; i < 8 && b[8 + i] != 0; ++i) h.baseName[i] = static_cast<char>(b[8 + i]);
  h.blockSize = readLe16(b, 20);
  return h;
}

std::optional<FptHeader> FptHeader::decode(std::span<const uint8_t> b) {
  if (b.size() < kSize) return std::nullopt;
  FptHeader h;
  h.nextFree = readBe32(b, 0);
  h.blockSize = static_cast<uint16_t>(readBe32(b, 4) & 0xFFFF);
  return h;
}

std::optional<uint32_t> dbt4TextLength(std::span<const uint8_t> b) {
  if (b.size() < kMemoHeadSize) return std::nullopt;
  for (size_t i = 0; i < 4; ++i) {
    if (b[i] != kDbt4BlockMark[i]) return std::nullopt;
  }
  uint32_t length = readLe32(b, 4);
  // A stored 13 means 5 text bytes and 8 an empty memo; a smaller value would wrap in the
  // subtraction.
  if (length < kMemoHeadSize) return std::nullopt;
  return length - kMemoHeadSize;
}

std::optional<FptBlockHead> FptBlockHead::decode(std::span<const uint8_t> b) {
  if (b.size() < kSize) return std::nullopt;
  return FptBlockHead{readBe32(b, 0), readBe32(b, 4)};
}

void FptBlockHead::encode(std::span<uint8_t> b) const {
  writeBe32(b, 0, type);
  writeBe32(b, 4, length);
}

uint32_t memoBlockOfField(std::span<const char> field) {
  uint64_t value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') continue;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so the 64-bit value cannot overflow however long the field:
    // 4294967295 passes, 4294967296 gives 0.
    if (value > 0xFFFFFFFFu) return 0;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace dbf
