// Index keys: the stored forms by key type and their comparison.
//
//   type  where        stored form
//   C     all          the text (OEM for an IBM PC use), blank-padded to the key length; NTX
//                      keys of a DESCEND( ) expression hold each byte negated (256 - c)
//   F     NDX          the 8-byte double (dates as julian day numbers)
//   D     MDX          the 8-byte double of the julian day
//   N     MDX          12 bytes: byte 0 = 52 + the digits before the point; byte 1 = 0x41 for a
//                      positive number, 0xC1 for a negative one (bit 0x80 is the sign); bytes 2-11
//                      the first 15 significant digits, two per byte, high nibble first, zero-filled
//   F, D  NTX          text: digits (a negative number stores each character c as 0x5C - c),
//                      dates as YYYYMMDD (DESCEND( ): the decimal text of 5231808 - julian day)
//
// A comparison is the sign of entry - key in the tag's order (inverted for a descending tag).
#pragma once

#include <cstdint>
#include <span>

#include "zbdbf01/index/idx_format.h"

namespace idx {

constexpr uint16_t kMdxNumberLength = 12;

// What a comparison needs of a tag.
struct KeyOrder {
  Kind kind;
  char keyType;         // C, F, N, D
  uint16_t keyLength;
  bool descending;
};

// -1, 0 or 1: entry against key, both in the stored form of the tag.
int compareKeys(const KeyOrder& order, std::span<const uint8_t> entry, std::span<const uint8_t> key);

// Keys whose order a byte comparison can give once they are put in a comparable form: character
// keys in plain byte order and the doubles of NDX and MDX keys (not the MDX numbers, NTX keys or
// the national string order). A descending tag's form is the complement of the ascending one.
bool keysByteComparable(const KeyOrder& order);

// The byte that orders after every other in character keys (0xFF in byte order; the highest
// letter of the national string order otherwise): a bound's text followed by it ends a range of
// keys beginning with that text. The zero byte ends a text and so orders it first in either order.
uint8_t highestTextByte();
void toComparable(const KeyOrder& order, std::span<const uint8_t> key, std::span<uint8_t> out);
void fromComparable(const KeyOrder& order, std::span<const uint8_t> comparable, std::span<uint8_t> key);

// The 12-byte MDX form of a double.
void doubleToMdxNumber(double value, std::span<uint8_t> out);
// And back (for checks and tests).
double mdxNumberToDouble(std::span<const uint8_t> key);

// The 8 bytes of a double, little-endian, and back.
void putDouble(std::span<uint8_t> out, double value);
double getDouble(std::span<const uint8_t> bytes);

}  // namespace idx
