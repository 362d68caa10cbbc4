// Memo files beside a DBF table: DBT (dBASE III and IV forms) and FPT. Block numbers count blocks
// of the file's block size from offset 0; block 0 is the header, so no memo starts there.
//
// DBT header, dBASE III form (little-endian): 0 4 next free block; block size is 512.
// DBT header, dBASE IV form (recognised when all 24 bytes are present):
//   0  4  next free block
//   8  10 base name of the memo file (NUL-terminated, up to 8 characters)
//   18 2  0x0102
//   20 2  block size in bytes
// DBT memo: dBASE III form is text ended by 0x1A (written as two); dBASE IV form starts with an
//   8-byte head FF FF 08 00 and a 32-bit length that counts the head and the text.
// FPT header (big-endian): 0 4 next free block; 4 4 block size (low 16 bits used).
// FPT memo: 8-byte head {32-bit type (1 text), 32-bit text length}, big-endian; text follows.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace dbf {

constexpr uint16_t kDbtBlockSize = 512;
constexpr size_t kDbt4HeaderSize = 24;
constexpr uint16_t kDbt4Signature = 0x0102;
constexpr size_t kMemoHeadSize = 8;
constexpr uint8_t kDbt4BlockMark[4] = {0xFF, 0xFF, 0x08, 0x00};
constexpr uint32_t kFptTypeText = 1;
// A memo field holds its first block number right-aligned in ten characters.
constexpr size_t kMemoFieldWidth = 10;

struct Dbt4Header {
  uint32_t nextFree = 0;
  char baseName[9] = {};
  uint16_t blockSize = 0;

  // Nothing unless the span holds 24 bytes with the signature at 18.
  static std::optional<Dbt4Header> decode(std::span<const uint8_t> bytes);
};

struct FptHeader {
  uint32_t nextFree = 0;
  uint16_t blockSize = 0;

  static constexpr size_t kSize = 8;
  static std::optional<FptHeader> decode(std::span<const uint8_t> bytes);
};

// The head of a dBASE IV DBT memo block: the text length (head excluded), or nothing when the
// block does not begin with the mark or its length is smaller than the head.
std::optional<uint32_t> dbt4TextLength(std::span<const uint8_t> block);

struct FptBlockHead {
  uint32_t type = kFptTypeText;
  uint32_t length = 0;

  static constexpr size_t kSize = kMemoHeadSize;
  static std::optional<FptBlockHead> decode(std::span<const uint8_t> bytes);
  void encode(std::span<uint8_t> bytes) const;
};

// The block number among the ten characters of a memo field: the value of its decimal digits,
// other characters skipped; 0 (no memo) also when the digits overflow 32 bits.
uint32_t memoBlockOfField(std::span<const char> field);

}  // namespace dbf
