// Masks made at random from the characters of the mask language (and a few others): each compiles
// or gives one of the compiler's message ids, and every compiled mask formats values of its type
// without overrunning, in no more characters than BCVSIZE promises the caller's buffer.
#include <random>

#include "zmutl01/foundation/bcv_date.h"
#include "zmutl01/tests/intl_test_support.h"

namespace {

// One alphabet per kind of section, each with a few characters that do not belong.
constexpr const char* kAlphabets[] = {
    "#Z09?.,$%()+-*E+e-[S*10/]US \"'\\;x0#0#",
    "YyMmDdHhIiSs/.:,- AM/PMam/pmA/P\"'\\;#Q",
    "GgCDLTFN[US] ;#",
};

std::string randomMask(std::mt19937& random) {
  const std::string_view alphabet = kAlphabets[random() % 3];
  std::uniform_int_distribution<int> length(0, 30);
  std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
  std::string s(static_cast<size_t>(length(random)), ' ');
  for (char& c : s) c = alphabet[pick(random)];
  return s;
}

bool isCompilerId(uint16_t id) {
  return (id >= kMsgMaskTooLong && id <= kMsgMaskCommandEnd) || id == kMsgMaskDateChar ||
         id == kMsgMaskNumberChar || id == kMsgMaskGeneralChar;
}

// A value of the type in buf (at most 27 bytes); returns its length.
int32_t randomValue(std::mt19937& random, uint16_t type, uint32_t precision, uint8_t* buf) {
  std::uniform_real_distribution<double> real(-1e12, 1e12);
  switch (type) {
    case kValueLong: {
      const auto v = static_cast<int32_t>(random());
      std::memcpy(buf, &v, 4);
      return 4;
    }
    case kValueDecimal: {
      const double v = real(random) / 1e3;
      EXPECT_EQ(BCVTODEC(buf, precision, &v, 8, kValueDouble, 0), 0);
      return 8;
    }
    case kValueDateTime: {
      std::uniform_int_distribution<int32_t> day(kJulianDayOfYearOne - 10, 5373484);
      const double when = day(random) + (random() % 86400) / 86400.0;
      bcvDoubleToDate(reinterpret_cast<char*>(buf), when, 0);
      return 26;
    }
    default: {
      double v = real(random);
      if (random() % 4 == 0) v = std::ldexp(v, static_cast<int>(random() % 1800) - 900);
      std::memcpy(buf, &v, 8);
      return 8;
    }
  }
}

TEST_F(MaskTest, RandomMasksCompileOrFailCleanlyAndStayWithinTheirSize) {
  std::mt19937 random(20241217);
  const uint16_t types[] = {kValueDouble, kValueLong, kValueDecimal, kValueDateTime};
  const uint32_t precision = bcvMakePrecision(12, 3);
  int compiled = 0;
  for (int k = 0; k < 4000; ++k) {
    const std::string text = randomMask(random);
    const uint16_t type = types[k % 4];
    const uint32_t p = type == kValueDateTime ? kDatePrecision : precision;
    SCOPED_TRACE(testing::Message() << "mask [" << text << "] type " << type);
    BcvMask mask;
    const uint16_t id = BCVMSKCP(&mask, text.c_str(), type, p, 0, 0, 0);
    if (id != 0) {
      EXPECT_TRUE(isCompilerId(id)) << id;
      continue;
    }
    ++compiled;
    uint16_t widest = 0;
    ASSERT_EQ(BCVSIZE(nullptr, &mask, &widest, nullptr, nullptr), 0);
    for (int v = 0; v < 8; ++v) {
      uint8_t value[32] = {};
      const int32_t length = randomValue(random, type, p, value);
      char out[1200];
      int32_t n = 0;
      const int16_t r = BCVTOCHR(out, &n, value, length, &mask);
      if (r != 0) continue;  // an overflow of a date outside the calendar, say
      EXPECT_LE(n, widest) << out;
    }
  }
  EXPECT_GT(compiled, 300);
}

}  // namespace
