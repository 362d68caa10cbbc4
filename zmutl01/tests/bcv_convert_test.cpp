// Conversions between the fixed-size value forms: packed decimals against exact integer
// arithmetic, the integer and floating ranges, overflow ids stored for the task, and the hex forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "zmutl01/foundation/bcv_digits.h"
#include "zmutl01/include/zb_beu.h"
#include "zmutl01/include/zb_bcv.h"

namespace {

using Int = __int128;

// Packed decimals written and read here from the layout alone, independent of the library.
struct Layout {
  int digits, fraction, integer;
};
// Derives the digit counts from precision and scale. 5,2 gives 5 digits with 2 after the point;
// 5,7 gives 7 digits, all of them fraction; 5,-2 gives 7 digits, all of them integer.
Layout layoutOf(int p, int s) {
  const int d = s < 0 ? p - s : (s > p ? s : p);
  const int f = s > 0 ? s : 0;
  return {d, f, d - f};
}
// With the flag set, a negative value needs one integer position to spare; see the integer test
// below.
uint32_t prec(int p, int s, bool flag = false) { return bcvMakePrecision(static_cast<uint16_t>(p), static_cast<int8_t>(s), flag); }

// A count of zero or less gives 1, which the callers rely on. The largest power that fits 128 bits
// is 10^38.
Int pow10(int n) {
  Int r = 1;
  while (n-- > 0) r *= 10;
  return r;
}

// The scaled integer (value x 10^F) as a packed decimal; the magnitude must fit in D digits.
std::vector<uint8_t> makePacked(Int scaled, int p, int s) {
  const Layout l = layoutOf(p, s);
  std::string nibbles(static_cast<size_t>(l.digits), '0');
  Int m = scaled < 0 ? -scaled : scaled;
  // Fills from the right, so short values keep their leading zeros. A digit beyond D would be
  // dropped silently, hence the limit on the magnitude.
  for (int i = l.digits - 1; i >= 0; --i, m /= 10) nibbles[static_cast<size_t>(i)] = static_cast<char>('0' + static_cast<int>(m % 10));
  // The sign takes the last nibble, so the digits must be odd in number to fill whole bytes. Four
  // digits become five plus the sign, which is 3 bytes, or 4 / 2 + 1.
  if (l.digits % 2 == 0) nibbles.insert(nibbles.begin(), '0');
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < nibbles.size(); i += 2) {
    const int hi = nibbles[i] - '0';
    // Past the last digit the low nibble is the sign: D for negative, C otherwise. -5 at 3,1 is
    // scaled to -50 and gives 05 0D.
    const int lo = i + 1 < nibbles.size() ? nibbles[i + 1] - '0' : (scaled < 0 ? 0xD : 0xC);
    bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
  }
  EXPECT_EQ(bytes.size(), static_cast<size_t>(l.digits / 2 + 1));
  return bytes;
}

// The sign is kept apart from the magnitude because a packed zero can be negative, which an Int
// cannot express.
struct Read {
  Int magnitude;
  bool negative;
};
Read readPacked(const std::vector<uint8_t>& bytes, int p, int s) {
  const Layout l = layoutOf(p, s);
  Int m = 0;
  // An even digit count has a padding nibble in front, which must be skipped to reach the first
  // digit.
  const int pad = l.digits % 2 == 0 ? 1 : 0;
  for (int k = 0; k < l.digits; ++k) {
    const int n = k + pad;
    const uint8_t b = bytes[static_cast<size_t>(n / 2)];
    m = m * 10 + (n % 2 == 0 ? b >> 4 : b & 0x0F);
  }
  return {m, (bytes.back() & 0x0F) == 0x0D};
}

// Draws the length first, so short values and zero come up as readily as long ones. The magnitude
// stays below 10^maxDigits, as makePacked requires.
Int randomInt(std::mt19937_64& rng, int maxDigits) {
  const int n = std::uniform_int_distribution<int>(0, maxDigits)(rng);
  Int v = 0;
  for (int i = 0; i < n; ++i) v = v * 10 + static_cast<int>(rng() % 10);
  return rng() % 2 ? -v : v;
}

// Zero counts as no digits, so it fits a layout without integer positions.
int digitCount(Int m) {
  int n = 0;
  for (; m != 0; m /= 10) ++n;
  return n;
}

// Fetches the id stored with the last error, to check that a failed conversion recorded the same
// id it returned.
uint16_t lastErrorId() {
  uint16_t id = 0;
  char text[512];
  BEUERGET(&id, text, sizeof text);
  return id;
}

TEST(BcvToDecimal, PackedToPackedMatchesExactArithmetic) {
  std::mt19937_64 rng(1103);
  for (int i = 0; i < 20000; ++i) {
    // Up to 18 digits each way, so that every product below fits 128 bits.
    const int p1 = std::uniform_int_distribution<int>(1, 16)(rng), p2 = std::uniform_int_distribution<int>(1, 16)(rng);
    // The widest source has 20 digits (p 16, s -4) and the output at most 18 fraction digits, so
    // the scaled product stays below 10^38.
    const int s1 = std::uniform_int_distribution<int>(-4, p1 + 2)(rng), s2 = std::uniform_int_distribution<int>(-4, p2 + 2)(rng);
    const Layout l1 = layoutOf(p1, s1), l2 = layoutOf(p2, s2);
    const Int scaled = randomInt(rng, l1.digits);
    const std::vector<uint8_t> src = makePacked(scaled, p1, s1);
    // The filler's nibbles are not decimal digits, so a digit byte left unwritten would spoil the
    // magnitude read back.
    std::vector<uint8_t> out(static_cast<size_t>(l2.digits / 2 + 1), 0xEE);
    const uint16_t rc = BCVTODEC(out.data(), prec(p2, s2), src.data(), 0, kValueDecimal, prec(p1, s1));
    // Truncate to the output's fraction digits; the integer part must fit its positions.
    const Int m = scaled < 0 ? -scaled : scaled;
    // 123.45 is 12345 with two fraction digits. For one fraction digit it becomes 12345 / 10 =
    // 1234, cut and not rounded; for four it becomes 1234500.
    const Int expected = l2.fraction >= l1.fraction ? m * pow10(l2.fraction - l1.fraction) : m / pow10(l1.fraction - l2.fraction);
    const bool fits = m / pow10(l1.fraction) < pow10(l2.integer);
    SCOPED_TRACE(testing::Message() << "p1 " << p1 << " s1 " << s1 << " p2 " << p2 << " s2 " << s2 << " case " << i);
    if (!fits) {
      ASSERT_EQ(rc, kMsgDecimalOverflow);
      continue;
    }
    ASSERT_EQ(rc, 0);
    const Read r = readPacked(out, p2, s2);
    ASSERT_TRUE(r.magnitude == expected);
    // The sign comes from the source, so a negative value cut down to zero is still expected to be
    // negative.
    ASSERT_EQ(r.negative, scaled < 0);
  }
}

TEST(BcvToDecimal, IntegersMatchExactArithmetic) {
  std::mt19937_64 rng(4);
  for (int i = 0; i < 20000; ++i) {
    const int p = std::uniform_int_distribution<int>(1, 20)(rng);
    const int s = std::uniform_int_distribution<int>(-3, p + 2)(rng);
    const bool flag = rng() % 2;
    const int32_t v = static_cast<int32_t>(rng());
    const Layout l = layoutOf(p, s);
    std::vector<uint8_t> out(static_cast<size_t>(l.digits / 2 + 1));
    const uint16_t rc = BCVTODEC(out.data(), prec(p, s, flag), &v, 4, kValueLong, 0);
    // Widened before negating, because the magnitude of INT32_MIN does not fit an int32_t.
    const int n = digitCount(Int{v} < 0 ? -Int{v} : Int{v});
    // With the flag, a negative value must leave an integer position free: -5 has one digit, so it
    // fails in 2,1, which has one integer position, and passes in 3,1, which has two.
    const bool fails = n > l.integer || (v < 0 && flag && n == l.integer);
    SCOPED_TRACE(testing::Message() << v << " p " << p << " s " << s << " flag " << flag);
    if (fails) {
      ASSERT_EQ(rc, kMsgDecimalOverflow);
      continue;
    }
    ASSERT_EQ(rc, 0);
    const Read r = readPacked(out, p, s);
    ASSERT_TRUE(r.magnitude == (Int{v} < 0 ? -Int{v} : Int{v}) * pow10(l.fraction));
    ASSERT_EQ(r.negative, v < 0);
  }
  // The one value without a positive counterpart in 32 bits. Its magnitude needs all 10 digits,
  // stored in 10 / 2 + 1 = 6 bytes.
  const int32_t minLong = INT32_MIN;
  std::vector<uint8_t> out(6);
  ASSERT_EQ(BCVTODEC(out.data(), prec(10, 0), &minLong, 4, kValueLong, 0), 0);
  EXPECT_TRUE(readPacked(out, 10, 0).magnitude == Int{2147483648LL});
}

// The exact decimal value of a finite double or single, by string arithmetic: digits x 10^exp10.
struct Exact {
  std::string digits;  // most significant first, no leading zeros ("" for zero)
  int exp10;
};
// Writes the value as an integer m times 2^e. For negative e, m x 2^e equals m x 5^-e x 10^e, so
// multiplying by 5 and moving the point gives exact digits. 2.5 has e = -51 and ends as 25
// followed by 50 zeros, with exp10 -51.
Exact exactDecimal(double v) {
  int e = 0;
  const double f = std::frexp(std::fabs(v), &e);
  // A double carries at most 53 significant bits, so this scaling yields a whole number and the
  // cast loses nothing.
  uint64_t m = static_cast<uint64_t>(std::ldexp(f, 53));
  e -= 53;
  std::vector<int> little;  // digits, least significant first
  for (; m != 0; m /= 10) little.push_back(static_cast<int>(m % 10));
  const int factor = e >= 0 ? 2 : 5;
  for (int i = 0; i < (e >= 0 ? e : -e); ++i) {
    int carry = 0;
    for (int& d : little) {
      const int x = d * factor + carry;
      d = x % 10;
      carry = x / 10;
    }
    if (carry) little.push_back(carry);
  }
  // The string first holds the raw values 0 to 9; the loop below turns them into characters.
  Exact x{std::string(little.rbegin(), little.rend()), e >= 0 ? 0 : e};
  for (char& c : x.digits) c = static_cast<char>('0' + c);
  return x;
}

// Keeps `keep` digits of a digit string with its point (value 0.ddd x 10^point), half up.
void roundHalfUp(std::string& digits, int& point, int keep) {
  if (keep >= static_cast<int>(digits.size())) return;
  // The whole value is then below a tenth of the last kept unit, so it rounds to zero whatever its
  // digits are.
  if (keep < 0) {
    digits.clear();
    return;
  }
  // The first dropped digit alone decides. With keep 0 that is the leading digit, and the result
  // is either nothing or a single 1.
  const bool up = digits[static_cast<size_t>(keep)] >= '5';
  digits.resize(static_cast<size_t>(keep));
  if (!up) return;
  int i = keep - 1;
  while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
  // The carry ran out of the front. 9996 kept to 3 digits turns 999 into 1000 and moves the point
  // from 4 to 5, so the string ends one digit longer than keep.
  if (i < 0) {
    digits.insert(digits.begin(), '1');
    ++point;
  } else {
    ++digits[static_cast<size_t>(i)];
  }
}

// The rule for floating sources: the leading digits of the exact value rounded half up to
// min(D, 16) (8 for a single), then rounded half up at the output's scale.
TEST(BcvToDecimal, FloatingValuesAgainstExactDecimals) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const bool single = i % 4 == 3;
    double v = std::ldexp(static_cast<double>(rng() >> 11), -53) * std::pow(10.0, std::uniform_int_distribution<int>(-12, 14)(rng));
    // Even cases use decimals of at most eight digits instead, which exercise short values and
    // halfway cases.
    if (i % 2 == 0) v = static_cast<double>(rng() % 100000000) / std::pow(10.0, std::uniform_int_distribution<int>(0, 8)(rng));
    if (rng() % 2) v = -v;
    // Narrowed before the expected digits are worked out, so they describe the value a single
    // really holds.
    if (single) v = static_cast<float>(v);
    const int p = std::uniform_int_distribution<int>(1, 30)(rng);
    const int s = std::uniform_int_distribution<int>(-2, p + 2)(rng);
    const Layout l = layoutOf(p, s);

    Exact x = exactDecimal(v);
    const size_t lead = x.digits.find_first_not_of('0');
    std::string digits = lead == std::string::npos ? "" : x.digits.substr(lead);
    // The point is counted from the front of the digits: 2.5 has 52 digits and exponent -51, so
    // its point is 1, meaning 0.25 x 10^1.
    int point = static_cast<int>(digits.size()) + x.exp10;
    const int limit = single ? 8 : 16;
    // The order of the two roundings matters, as the second works on the result of the first.
    // 99.996 in 4,2 is first cut to 4 digits and becomes 100.00, which then has three integer
    // digits where two fit.
    roundHalfUp(digits, point, std::max(1, std::min(l.digits, limit)));
    // Keeping point + F digits rounds at the output's scale. 0.005 in 3,2 has point -2, so it
    // keeps 0 digits; the leading 5 rounds up to 0.01.
    roundHalfUp(digits, point, point + l.fraction);
    Int expected = 0;
    for (char c : digits) expected = expected * 10 + (c - '0');
    const int shift = point + l.fraction - static_cast<int>(digits.size());
    // Zero has no digits but still carries a point, so it must be counted separately.
    const int integerDigits = digits.empty() ? 0 : std::max(point, 0);

    std::vector<uint8_t> out(static_cast<size_t>(l.digits / 2 + 1));
    const float asSingle = static_cast<float>(v);
    const uint16_t rc = single ? BCVTODEC(out.data(), prec(p, s), &asSingle, 4, kValueSingle, 0)
                               : BCVTODEC(out.data(), prec(p, s), &v, 8, kValueDouble, 0);
    SCOPED_TRACE(testing::Message() << std::hexfloat << v << " p " << p << " s " << s << " case " << i);
    if (integerDigits > l.integer) {
      ASSERT_EQ(rc, kMsgDecimalOverflow);
      continue;
    }
    ASSERT_EQ(rc, 0);
    // Scaled after the overflow check, because a large value with many fraction digits could
    // exceed 128 bits. Values that fit have at most 32 digits here. For zero the shift may be
    // negative, and pow10 then gives 1.
    expected *= pow10(shift);
    const Read r = readPacked(out, p, s);
    ASSERT_TRUE(r.magnitude == expected) << static_cast<long long>(r.magnitude) << " want " << static_cast<long long>(expected);
    ASSERT_EQ(r.negative, v < 0);
  }
}

TEST(BcvToDecimal, KnownCases) {
  struct Case {
    const char* name;
    uint16_t type;
    double number;  // the source when not packed
    Int scaled;     // packed source: value x 10^F of (sp, ss)
    int sp, ss;
    int p, s;
    bool flag;
    uint16_t rc;
    Int want;  // scaled result
    bool negative;
  };
  // The packed columns matter for decimal sources and the number column for the others. The wanted
  // value is scaled by the output's fraction digits, so 50 at 3,1 means 5.0.
  static const Case kCases[] = {
      {"123.45 to 4,1 truncates", kValueDecimal, 0, 12345, 5, 2, 4, 1, false, 0, 1234, false},
      {"123.45 to 2,0", kValueDecimal, 0, 12345, 5, 2, 2, 0, false, kMsgDecimalOverflow, 0, false},
      {"00123 to 3,0", kValueDecimal, 0, 123, 5, 0, 3, 0, false, 0, 123, false},
      {"-5 to 3,1", kValueLong, -5, 0, 0, 0, 3, 1, false, 0, 50, true},
      {"-5 to 2,1 with sign flag", kValueLong, -5, 0, 0, 0, 2, 1, true, kMsgDecimalOverflow, 0, false},
      {"5 to 2,1 with sign flag", kValueLong, 5, 0, 0, 0, 2, 1, true, 0, 50, false},
      {"0.005 to 3,2", kValueDouble, 0.005, 0, 0, 0, 3, 2, false, 0, 1, false},
      {"0.004 to 3,2", kValueDouble, 0.004, 0, 0, 0, 3, 2, false, 0, 0, false},
      {"99.996 to 4,2", kValueDouble, 99.996, 0, 0, 0, 4, 2, false, kMsgDecimalOverflow, 0, false},
      {"-0.001 rounds to a zero that keeps its sign", kValueDouble, -0.001, 0, 0, 0, 3, 2, true, 0, 0, true},
      {"1234.5 into 2,-2", kValueDouble, 1234.5, 0, 0, 0, 2, -2, false, 0, 1235, false},
      {"single 0.1 to 10,9", kValueSingle, 0.1, 0, 0, 0, 10, 9, false, 0, 100000000, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> src;
    int32_t asLong = static_cast<int32_t>(c.number);
    float asSingle = static_cast<float>(c.number);
    const void* value = &c.number;
    // The bytes are stored in src, which outlives the call; a pointer into a temporary would
    // dangle after this statement.
    if (c.type == kValueDecimal) value = (src = makePacked(c.scaled, c.sp, c.ss)).data();
    if (c.type == kValueLong) value = &asLong;
    if (c.type == kValueSingle) value = &asSingle;
    std::vector<uint8_t> out(static_cast<size_t>(layoutOf(c.p, c.s).digits / 2 + 1));
    // The length is 0 for these sources: the type, and for packed ones the precision, already
    // determine the size.
    ASSERT_EQ(BCVTODEC(out.data(), prec(c.p, c.s, c.flag), value, 0, c.type, prec(c.sp, c.ss)), c.rc);
    if (c.rc != 0) {
      EXPECT_EQ(lastErrorId(), c.rc);
      continue;
    }
    const Read r = readPacked(out, c.p, c.s);
    EXPECT_TRUE(r.magnitude == c.want) << static_cast<long long>(r.magnitude);
    EXPECT_EQ(r.negative, c.negative);
  }
  // -5 into 3,1 is the bytes 05 0D exactly.
  const int32_t minusFive = -5;
  uint8_t out[2];
  ASSERT_EQ(BCVTODEC(out, prec(3, 1), &minusFive, 4, kValueLong, 0), 0);
  EXPECT_EQ(out[0], 0x05);
  EXPECT_EQ(out[1], 0x0D);
}

TEST(BcvToDecimal, NotANumberOverflowsAndTextIsLeftToTheMasks) {
  for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
    uint8_t out[4];
    EXPECT_EQ(BCVTODEC(out, prec(5, 2), &v, 8, kValueDouble, 0), kMsgDecimalOverflow);
  }
  uint8_t out[4] = {1, 2, 3, 4};
  EXPECT_EQ(BCVTODEC(out, prec(5, 2), "12", 2, kValueChar, 0), 3);
  // A nonzero filler makes the zeroing visible. The check covers the 3 bytes of a 5,2 decimal,
  // sign nibble included.
  std::memset(out, 0x55, sizeof out);
  EXPECT_EQ(BCVTODEC(out, prec(5, 2), "12", 2, 9, 0), 0);
  EXPECT_EQ(out[0] | out[1] | out[2], 0) << "an unknown source type leaves the output zeroed";
}

TEST(BcvToLong, RangesAndTruncation) {
  struct Case {
    const char* name;
    double number;
    int32_t want;
    uint16_t rc32, rc16;
  };
  // The two widths treat a fraction at the upper end differently: 2147483647.5 overflows a long,
  // though cutting it would fit, while 32767.9 becomes the short 32767.
  static const Case kCases[] = {
      {"2147483647.0", 2147483647.0, 2147483647, 0, kMsgShortOverflow},
      {"2147483647.5", 2147483647.5, 0, kMsgLongOverflow, kMsgShortOverflow},
      {"-2147483648.0", -2147483648.0, INT32_MIN, 0, kMsgShortOverflow},
      {"-2147483648.5", -2147483648.5, 0, kMsgLongOverflow, kMsgShortOverflow},
      {"-2.7", -2.7, -2, 0, 0},
      {"32767.9", 32767.9, 32767, 0, 0},
      {"32768", 32768.0, 32768, 0, kMsgShortOverflow},
      {"-32768", -32768.0, -32768, 0, 0},
      {"nan", std::numeric_limits<double>::quiet_NaN(), 0, kMsgLongOverflow, kMsgShortOverflow},
      {"inf", std::numeric_limits<double>::infinity(), 0, kMsgLongOverflow, kMsgShortOverflow},
      {"-1e300", -1e300, 0, kMsgLongOverflow, kMsgShortOverflow},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The 7 must survive a failed conversion, as the check after the call expects.
    int32_t l = 7;
    ASSERT_EQ(BCVTOS32(&l, &c.number, 8, kValueDouble, 0), c.rc32);
    EXPECT_EQ(l, c.rc32 == 0 ? c.want : 7);
    if (c.rc32 != 0) {
      EXPECT_EQ(lastErrorId(), c.rc32);
    }
    int16_t s = 7;
    ASSERT_EQ(BCVTOS16(&s, &c.number, 8, kValueDouble, 0), c.rc16);
    EXPECT_EQ(s, c.rc16 == 0 ? static_cast<int16_t>(c.want) : 7);
    if (c.rc16 != 0) {
      EXPECT_EQ(lastErrorId(), c.rc16);
    }
  }
  // The float nearest 2^31 is 2^31 itself, one past the range.
  const float big = 2147483648.0f;
  int32_t l = 0;
  EXPECT_EQ(BCVTOS32(&l, &big, 4, kValueSingle, 0), kMsgLongOverflow);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(BCVTOS32(&l, &nan, 4, kValueSingle, 0), kMsgLongOverflow);
  const int16_t small = -12;
  ASSERT_EQ(BCVTOS32(&l, &small, 2, kValueShort, 0), 0);
  EXPECT_EQ(l, -12);
  EXPECT_EQ(BCVTOS32(&l, "1", 1, kValueChar2, 0), 3);
}

TEST(BcvToLong, PackedDecimalsTruncateTowardZero) {
  std::mt19937_64 rng(32);
  for (int i = 0; i < 20000; ++i) {
    const int p = std::uniform_int_distribution<int>(1, 14)(rng);
    const int s = std::uniform_int_distribution<int>(-2, p + 1)(rng);
    const Layout l = layoutOf(p, s);
    const Int scaled = randomInt(rng, l.digits);
    const std::vector<uint8_t> src = makePacked(scaled, p, s);
    const Int whole = scaled / pow10(l.fraction);  // truncates toward zero
    int32_t out = 0;
    const uint16_t rc = BCVTOS32(&out, src.data(), 0, kValueDecimal, prec(p, s));
    SCOPED_TRACE(testing::Message() << "p " << p << " s " << s << " case " << i);
    // Compared at 128 bits before narrowing, so the expected overflow is exact for sources of up
    // to 16 digits.
    if (whole > INT32_MAX || whole < INT32_MIN) {
      ASSERT_EQ(rc, kMsgLongOverflow);
    } else {
      ASSERT_EQ(rc, 0);
      ASSERT_EQ(out, static_cast<int32_t>(whole));
    }
  }
  int32_t out = 0;
  // The temporary vector lives until the end of the full expression, so its data is valid
  // throughout the call.
  EXPECT_EQ(BCVTOS32(&out, makePacked(2147483647, 10, 0).data(), 0, kValueDecimal, prec(10, 0)), 0);
  EXPECT_EQ(BCVTOS32(&out, makePacked(2147483648LL, 10, 0).data(), 0, kValueDecimal, prec(10, 0)), kMsgLongOverflow);
}

// The double of a packed decimal is within a few units in the last place of the exact value.
TEST(BcvToDouble, PackedDecimalsAgainstExactDecimals) {
  std::mt19937_64 rng(64);
  for (int i = 0; i < 20000; ++i) {
    const int p = std::uniform_int_distribution<int>(1, 30)(rng);
    const int s = std::uniform_int_distribution<int>(-3, p + 3)(rng);
    const Layout l = layoutOf(p, s);
    const Int scaled = randomInt(rng, l.digits);
    const std::vector<uint8_t> src = makePacked(scaled, p, s);
    const Int m = scaled < 0 ? -scaled : scaled;
    // Exact decimal text of the value: the digits, then e-F.
    std::string digits;
    for (Int t = m; t != 0; t /= 10) digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(t % 10)));
    // Zero yields no digits in the loop, and from_chars needs at least one to parse.
    if (digits.empty()) digits = "0";
    const std::string text = (scaled < 0 ? "-" : "") + digits + "e-" + std::to_string(l.fraction);
    double exact = 0;
    std::from_chars(text.data(), text.data() + text.size(), exact);
    double got = 1;
    ASSERT_EQ(BCVTOF64(&got, src.data(), 0, kValueDecimal, prec(p, s)), 0);
    // The tolerance is relative, about four and a half times the double's epsilon. For zero it is
    // 0, so the result must be exactly zero.
    ASSERT_NEAR(got, exact, std::fabs(exact) * 1e-15) << text;
  }
}

TEST(BcvToSingle, RangeOfASingle) {
  float f = 5;
  double v = 1e39;
  EXPECT_EQ(BCVTOF32(&f, &v, 8, kValueDouble, 0), kMsgSingleOverflow);
  EXPECT_EQ(lastErrorId(), kMsgSingleOverflow);
  // A nonzero value below the smallest normal single reports the same id as one that is too large;
  // zero itself is accepted.
  v = 1e-39;
  EXPECT_EQ(BCVTOF32(&f, &v, 8, kValueDouble, 0), kMsgSingleOverflow);
  v = 0;
  ASSERT_EQ(BCVTOF32(&f, &v, 8, kValueDouble, 0), 0);
  EXPECT_EQ(f, 0.0f);
  v = -3.402823466e38;
  ASSERT_EQ(BCVTOF32(&f, &v, 8, kValueDouble, 0), 0);
  EXPECT_TRUE(std::isfinite(f));
  // A single cannot hold this integer exactly. The literal in the check rounds to the same
  // neighbour, 123456792.
  const int32_t i = 123456789;
  ASSERT_EQ(BCVTOF32(&f, &i, 4, kValueLong, 0), 0);
  EXPECT_EQ(f, 123456789.0f);
}

// Packed lengths are D / 2 + 1 bytes, so 5,7 and 5,-2, with 7 digits each, both take 4. The last
// argument adds a terminator byte to the character and date-time lengths and leaves the others
// unchanged.
TEST(BcvMaxLen, StorageLengths) {
  EXPECT_EQ(BCVMAXLEN(kValueDecimal, prec(5, 7), 0), 4);
  EXPECT_EQ(BCVMAXLEN(kValueDecimal, prec(5, -2), 0), 4);
  EXPECT_EQ(BCVMAXLEN(kValueDecimal, prec(6, 2), 1), 4);
  EXPECT_EQ(BCVMAXLEN(kValueChar, prec(30, 0), 1), 31);
  EXPECT_EQ(BCVMAXLEN(kValueChar2, prec(65535, 0), 0), 65535);
  EXPECT_EQ(BCVMAXLEN(kValueLong, 0, 1), 4);
  EXPECT_EQ(BCVMAXLEN(kValueShort, 0, 1), 2);
  EXPECT_EQ(BCVMAXLEN(kValueSingle, 0, 1), 4);
  EXPECT_EQ(BCVMAXLEN(kValueDouble, 0, 1), 8);
  EXPECT_EQ(BCVMAXLEN(kValueDateTime, 0, 0), 26);
  EXPECT_EQ(BCVMAXLEN(kValueDateTime, 0, 1), 27);
}

TEST(BcvHex, BothWays) {
  const uint8_t bytes[] = {0x0A, 0xFF};
  char text[5] = "####";
  EXPECT_EQ(BCVHEXIFY(text, bytes, 2), 4);
  EXPECT_STREQ(text, "0AFF");
  // The third byte is a guard: four hex digits must fill two bytes and leave it alone.
  uint8_t back[3] = {0, 0, 0x77};
  EXPECT_EQ(BCVDEHEXIFY(back, "0aff", 4), 2);
  EXPECT_EQ(back[0], 0x0A);
  EXPECT_EQ(back[1], 0xFF);
  EXPECT_EQ(back[2], 0x77);
  // Three digits round up to two bytes. The last digit goes to the high nibble and the low one
  // becomes 0, although the byte held FF before.
  EXPECT_EQ(BCVDEHEXIFY(back, "123", 3), 2);
  EXPECT_EQ(back[1], 0x30) << "an odd count leaves the high nibble alone";
  std::mt19937 rng(5);
  std::vector<uint8_t> data(300);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  std::string hex(600, '?');
  ASSERT_EQ(BCVHEXIFY(hex.data(), data.data(), 300), 600);
  std::vector<uint8_t> again(300);
  ASSERT_EQ(BCVDEHEXIFY(again.data(), hex.c_str(), 600), 300);
  EXPECT_EQ(again, data);
}

}  // namespace

namespace {

// The number after the e is the position of the point, not a usual exponent: -12345e3 stands for
// -0.12345 x 10^3, or -123.45. Zero shows as e0.
std::string show(const DigitString& d) {
  return (d.negative ? "-" : "") + std::string(d.digits, static_cast<size_t>(d.count)) + "e" + std::to_string(d.point);
}

TEST(BcvDigits, DigitStringsOfEachSource) {
  DigitString d;
  bcvDigitsOfPacked(makePacked(-1234500, 9, 4).data(), prec(9, 4), &d);
  EXPECT_EQ(show(d), "-12345e3");  // -123.4500
  bcvDigitsOfPacked(makePacked(5, 5, 7).data(), prec(5, 7), &d);
  EXPECT_EQ(show(d), "5e-6");  // 0.0000005
  bcvDigitsOfPacked(makePacked(120, 3, -2).data(), prec(3, -2), &d);
  EXPECT_EQ(show(d), "12e3");  // stored with its trailing zeros: 120
  bcvDigitsOfPacked(makePacked(0, 4, 2).data(), prec(4, 2), &d);
  EXPECT_EQ(show(d), "e0");
  bcvDigitsOfLong(INT32_MIN, &d);
  EXPECT_EQ(show(d), "-2147483648e10");
  // The 17 digits are a 1 and 16 zeros, and the next digit of the stored double is a 5, so the
  // last one rounds up to 1.
  ASSERT_TRUE(bcvDigitsOfDouble(0.1, 17, &d));
  EXPECT_EQ(show(d), "10000000000000001e0");
  ASSERT_TRUE(bcvDigitsOfDouble(2.5, 1, &d));
  EXPECT_EQ(show(d), "3e1") << "a tail of exactly one half rounds up";
  // The magnitude is rounded and the sign kept, so -0.125 goes away from zero to -0.13.
  ASSERT_TRUE(bcvDigitsOfDouble(-0.125, 2, &d));
  EXPECT_EQ(show(d), "-13e0");
  EXPECT_FALSE(bcvDigitsOfDouble(std::numeric_limits<double>::quiet_NaN(), 16, &d));
}

// The second argument is the number of digits to keep. A carry leaves a single 1 with the point
// moved on, without trailing zeros: 9996 kept to 3 digits is 10000, shown as 1e5.
TEST(BcvDigits, RoundingCarriesOutOfTheFirstDigit) {
  DigitString d;
  bcvDigitsOfLong(9996, &d);
  bcvRoundDigitString(d, 3);
  EXPECT_EQ(show(d), "1e5");
  bcvDigitsOfLong(9996, &d);
  bcvRoundDigitString(d, 0);
  EXPECT_EQ(show(d), "1e5");
  bcvDigitsOfLong(4996, &d);
  // Keeping no digits leaves the leading digit to decide: 9 rounded up to 10000 above, while 4
  // gives zero with its point reset.
  bcvRoundDigitString(d, 0);
  EXPECT_EQ(show(d), "e0");
  bcvDigitsOfLong(1249, &d);
  bcvRoundDigitString(d, 2);
  EXPECT_EQ(show(d), "12e4");
  bcvDigitsOfLong(5, &d);
  // Below zero digits the result is zero even for a leading 5, unlike the case of keeping none.
  bcvRoundDigitString(d, -1);
  EXPECT_EQ(show(d), "e0");
}

}  // namespace
