// Stored key forms and their comparison (see idx_key.h).
#include "zbdbf01/index/idx_key.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "zbdbf01/storage/dbf_bytes.h"
#include "zmutl01/foundation/utl_collate.h"

namespace idx {

namespace {

// Orders index keys and converts numbers to and from their stored forms. compareKeys sends both
// keys through compareAscending, which picks text, packed decimal, NTX text number or double by
// key type and kind, and then inverts the result for a descending tag. Where keysByteComparable
// says yes, toComparable gives bytes that plain byte comparison orders the same way, and
// fromComparable reverses it; for other keys that form has no meaning. Text order depends on the
// collation setting, which is asked at each comparison.
constexpr int kMdxExponentBias = 52;
constexpr uint8_t kMdxPositive = 0x41;
constexpr uint8_t kMdxNegative = 0xC1;
constexpr uint8_t kMdxSignBit = 0x80;
constexpr size_t kMdxDigitBytes = 10;
constexpr int kMdxDigits = 15;
constexpr uint8_t kNtxNegativeBase = 0x5C;
constexpr double kNtxDescendingDateBase = 5231808.0;

int sign(double d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }
int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// -1 negative, 0 zero, 1 positive: a number without digits is zero whatever its exponent byte
// (writers do not agree on the exponent of 0).
int mdxClass(std::span<const uint8_t> k) {
  // The digits sit in bytes 2-11, so a key needs at least 12 bytes.
  const bool any = std::any_of(k.begin() + 2, k.begin() + 2 + kMdxDigitBytes, [](uint8_t b) { return b != 0; });
  if (!any) return 0;
  return (k[1] & kMdxSignBit) ? -1 : 1;
}

int compareMdxNumbers(std::span<const uint8_t> a, std::span<const uint8_t> b) {
  const int ca = mdxClass(a), cb = mdxClass(b);
  // Different signs settle the order at once, and two zeros are equal even when their exponent
  // bytes differ.
  if (ca != cb || ca == 0) return sign(ca - cb);
  // With a non-zero first digit the larger exponent is the larger magnitude: 15 has 54 in byte 0
  // and 2.5 has 53. Only equal exponents go on to the digits.
  int r = sign(int{a[0]} - int{b[0]});
  if (r == 0) r = sign(std::memcmp(a.data() + 2, b.data() + 2, kMdxDigitBytes));
  // Only magnitudes were compared, so for two negative numbers the larger one comes first.
  return ca < 0 ? -r : r;
}

// A number from text: blanks skipped, digits with one decimal point, nothing else read.
double parseNumber(const char* p, const char* end) {
  while (p < end && *p == ' ') ++p;
  const char* last = end;
  while (last > p && last[-1] == ' ') --last;
  // from_chars leaves v alone when it finds no number or one out of range, so a blank text counts
  // as 0.
  double v = 0;
  std::from_chars(p, last, v);
  return std::isfinite(v) ? v : 0;
}

double ntxNumber(std::span<const uint8_t> k, bool descending) {
  char text[kNtxMaxKeyLength + 1] = {};
  size_t n = std::min(k.size(), sizeof text - 1);
  size_t i = 0;
  while (i < n && k[i] == '.') ++i;
  // Complemented digits run from 0x23 (for 9) to 0x2C (for 0), below the point at 0x2E, while
  // plain digits start at 0x30.
  const bool negative = i < n && k[i] < '.';
  size_t length = 0;
  for (; i < n; ++i) {
    // 0x5C - 0x23 gives 0x39, the digit 9, and the point 0x2E maps to itself.
    text[length++] = static_cast<char>(negative ? kNtxNegativeBase - k[i] : k[i]);
  }
  double v = parseNumber(text, text + length);
  if (negative) v = -v;
  return descending ? -v : v;
}

// An order-preserving number for an NTX date key: YYYYMMDD as a number (a blank date 0), or for
// DESCEND( ) keys the date the stored number stands for.
double ntxDate(std::span<const uint8_t> k, bool descending) {
  const char* p = reinterpret_cast<const char*>(k.data());
  const double v = parseNumber(p, p + k.size());
  return descending ? kNtxDescendingDateBase - v : v;
}

// The connection's language decides: plain byte order for English, the Windows string order
// otherwise.
int collate(const uint8_t* a, const uint8_t* b, uint16_t n) {
  if (!utlCollationIsNational()) return sign(std::memcmp(a, b, n));
  return sign(int{utlMemCompareCollate(a, b, n)});
}

int compareText(const KeyOrder& order, std::span<const uint8_t> a, std::span<const uint8_t> b) {
  if (order.kind == Kind::kNtx && order.descending) {
    // Large enough because checkKeyHeader limits an NTX key to 250 bytes.
    uint8_t na[kNtxMaxKeyLength], nb[kNtxMaxKeyLength];
    for (size_t i = 0; i < order.keyLength; ++i) {
      // Brings back the real characters, which the national order needs: 0xBF becomes 0x41 (A),
      // and 0 stays 0 after the cast.
      na[i] = static_cast<uint8_t>(256 - a[i]);
      nb[i] = static_cast<uint8_t>(256 - b[i]);
    }
    return collate(na, nb, order.keyLength);
  }
  return collate(a.data(), b.data(), order.keyLength);
}

int compareAscending(const KeyOrder& order, std::span<const uint8_t> a, std::span<const uint8_t> b) {
  switch (order.keyType) {
    case 'C': return compareText(order, a, b);
    case 'N': return compareMdxNumbers(a, b);
    default: break;
  }
  // F and D keys are text in an NTX but doubles elsewhere, so the kind must be tested before
  // getDouble reads them.
  if (order.kind == Kind::kNtx) {
    if (order.keyType == 'D') return sign(ntxDate(a, order.descending) - ntxDate(b, order.descending));
    return sign(ntxNumber(a, order.descending) - ntxNumber(b, order.descending));
  }
  const double x = getDouble(a), y = getDouble(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

int compareKeys(const KeyOrder& order, std::span<const uint8_t> entry, std::span<const uint8_t> key) {
  const int r = compareAscending(order, entry, key);
  // Descending NTX keys arrive here with their stored negation undone: stored -5 and -3 compare as
  // 5 and 3, giving 1, and the inversion puts 5 first.
  return order.descending ? -r : r;
}

uint8_t highestTextByte() {
  if (!utlCollationIsNational()) return 0xFF;
  static const uint8_t highest = [] {
    uint8_t best = 0xFF;
    // Byte 0 is left out because it ends a text. A byte replaces the best so far only when
    // strictly higher.
    for (unsigned b = 1; b < 0x100; ++b) {
      const auto c = static_cast<uint8_t>(b);
      if (utlMemCompareCollate(&c, &best, 1) > 0) best = c;
    }
    return best;
  }();
  return highest;
}

bool keysByteComparable(const KeyOrder& order) {
  // Must come before the type tests, as NTX keys share the letters F and D but hold text.
  if (order.kind == Kind::kNtx) return false;
  if (order.keyType == 'C') return !utlCollationIsNational();
  return order.keyType == 'F' || order.keyType == 'D';
}

// Doubles as unsigned big-endian numbers in their order: the sign bit set for positive numbers,
// every bit inverted for negative ones (-0 counts as 0, as comparing them does).
void toComparable(const KeyOrder& order, std::span<const uint8_t> key, std::span<uint8_t> out) {
  if (order.keyType == 'C') {
    std::copy_n(key.begin(), order.keyLength, out.begin());
  } else {
    double v = getDouble(key);
    // Replaces -0 by +0, whose bits differ, so both give the same bytes.
    if (v == 0) v = 0;
    uint64_t bits = std::bit_cast<uint64_t>(v);
    // 1.0 (0x3FF0...) becomes 0xBFF0... and -1.0 (0xBFF0...) becomes 0x400F..., which orders
    // lower. Inverting also puts larger negative magnitudes first.
    bits = (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
    for (int i = 0; i < 8; ++i) out[static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  }
  if (order.descending) {
    // Covers keyLength bytes, so a double key needs a length of 8 to be complemented whole.
    for (uint16_t i = 0; i < order.keyLength; ++i) out[i] = static_cast<uint8_t>(~out[i]);
  }
}

void fromComparable(const KeyOrder& order, std::span<const uint8_t> comparable, std::span<uint8_t> key) {
  // Working on a copy lets key and comparable share storage.
  uint8_t bytes[kNtxMaxKeyLength];
  for (uint16_t i = 0; i < order.keyLength; ++i) {
    bytes[i] = order.descending ? static_cast<uint8_t>(~comparable[i]) : comparable[i];
  }
  if (order.keyType == 'C') {
    std::copy_n(bytes, order.keyLength, key.begin());
    return;
  }
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | bytes[i];
  // A set top bit marks a number that was not negative. The descending complement must already be
  // undone, or the test would pick the wrong branch.
  bits = (bits >> 63) ? bits & ~(uint64_t{1} << 63) : ~bits;
  putDouble(key, std::bit_cast<double>(bits));
}

void putDouble(std::span<uint8_t> out, double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  dbf::writeLe32(out, 0, static_cast<uint32_t>(bits));
  dbf::writeLe32(out, 4, static_cast<uint32_t>(bits >> 32));
}

double getDouble(std::span<const uint8_t> bytes) {
  const uint64_t bits = uint64_t{dbf::readLe32(bytes, 0)} | (uint64_t{dbf::readLe32(bytes, 4)} << 32);
  return std::bit_cast<double>(bits);
}

void doubleToMdxNumber(double value, std::span<uint8_t> out) {
  std::fill_n(out.begin(), kMdxNumberLength, 0);
  out[0] = kMdxExponentBias;
  out[1] = kMdxPositive;
  // Zero and non-finite values leave with no digits set, which mdxClass reads as zero.
  if (!std::isfinite(value) || value == 0) return;
  // d.dddddddddddddde±x: the 15 significant digits and the decimal exponent.
  char text[40];
  const auto result = std::to_chars(text, text + sizeof text, std::fabs(value),
                                    std::chars_format::scientific, kMdxDigits - 1);
  const char* e = std::find(text, result.ptr, 'e');
  int exponent = 0;
  // from_chars does not accept a leading plus, so it is skipped; a minus is left for it to read.
  std::from_chars(e + 1 + (e[1] == '+'), result.ptr, exponent);
  // -12.5 prints as 1.25...e+01, so byte 0 is 52 + 1 + 1 = 54, byte 1 is 0xC1 and the digits start
  // 0x12 0x50. Exponents beyond the byte are clamped.
  out[0] = static_cast<uint8_t>(std::clamp(kMdxExponentBias + exponent + 1, 0, 255));
  out[1] = value < 0 ? kMdxNegative : kMdxPositive;
  int digit = 0;
  for (const char* p = text; p < e; ++p) {
    if (*p == '.') continue;
    const auto d = static_cast<uint8_t>(*p - '0');
    out[2 + digit / 2] |= static_cast<uint8_t>(digit % 2 == 0 ? d << 4 : d);
    ++digit;
  }
}

double mdxNumberToDouble(std::span<const uint8_t> key) {
  double v = 0;
  for (size_t i = 0; i < kMdxDigitBytes * 2; ++i) {
    const uint8_t b = key[2 + i / 2];
    v = v * 10 + ((i % 2 == 0) ? b >> 4 : b & 0x0F);
  }
  // The digits read stand for 0.d1d2... × 10^(exponent), with 20 digits read.
  v *= std::pow(10.0, static_cast<int>(key[0]) - kMdxExponentBias - 20);
  return (key[1] & kMdxSignBit) ? -v : v;
}

}  // namespace idx
