// Reading arbitrary bytes: every mask kind and target type answers with a documented result and
// never writes past the size the target's type and precision allow.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "zmutl01/tests/intl_test_support.h"

namespace {

class BcvParseFuzz : public IntlTest {};

// Lists the accepted answers. Number 3508, the answer to a length of -1, is absent because the
// lengths passed here start at 0; -2 is present because a blank number gives it.
bool documented(int16_t result) {
  constexpr int16_t kResults[] = {0, -2, 3, 3510, 3511, 3512, 3513, 3514, 3515, 3516,
                                  3517, 3518, 3519, 3520, 3521, 3525, 3526};
  for (int16_t r : kResults) {
    if (r == result) return true;
  }
  return false;
}

TEST_F(BcvParseFuzz, ArbitraryTextGivesDocumentedResults) {
  constexpr const char* kMasks[] = {"#,##0.00;(#,##0.00)", "0.00%", "**##0 \"kg\"", "\\$0.0E+00", "GC",
                                    "MM/DD/YY", "MMDDYY", "\"on\" d mmmm yyyy", "H:MM AM/PM",
                                    "HH:II:SS.SSSSSS", "GD", "GLT"};
  constexpr uint16_t kTypes[] = {kValueChar, kValueDecimal, kValueLong, kValueShort,
                                 kValueSingle, kValueDouble, kValueDateTime};
  // The fixed seed makes the run repeatable, so the round number in a trace is enough to find the
  // same input again.
  const uint32_t seed = 1234567;
  std::mt19937 random(seed);
  constexpr char kAlphabet[] = "0123456789.,-+()%$eE/: aApPmMdecDEC'\"\\*kgon\xE4\xFF\t";
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 24);
    for (int i = 0; i < length; ++i) {
      // About a quarter of the characters are arbitrary bytes from 1 to 255, which keeps a zero
      // byte out of the text. The others come from characters that mean something to the masks, so
      // that more inputs get past the first character. The -1 leaves out the alphabet's own
      // terminating zero.
      text += (random() % 4 == 0) ? static_cast<char>(random() % 255 + 1)
                                  : kAlphabet[random() % (sizeof kAlphabet - 1)];
    }
    const char* maskText = kMasks[random() % std::size(kMasks)];
    const uint16_t type = kTypes[random() % std::size(kTypes)];
    // Precision is packed for decimals and a plain character count for character targets.
    const uint32_t precision = type == kValueDecimal ? bcvMakePrecision(7, 2) : type == kValueChar ? 12 : 25;
    SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round) + " mask " + maskText);
    const BcvMask mask = testMask(maskText, type, precision);
    uint8_t out[64];
    std::memset(out, 0xA5, sizeof out);
    int32_t outLength = 0;
    const int16_t result = BCVCHRTO(out, &outLength, text.c_str(), static_cast<int32_t>(text.size()), &mask);
    ASSERT_TRUE(documented(result)) << result;
    const int32_t room = BCVMAXLEN(type, precision, type == kValueChar ? 1 : 0);
    // The bytes beyond the room must keep the fill pattern whatever the result is, so a failed
    // conversion is held to the same bound as a successful one.
    for (size_t i = static_cast<size_t>(room); i < sizeof out; ++i) ASSERT_EQ(out[i], 0xA5) << "byte " << i;
    if (result == 0 && type == kValueChar) {
      ASSERT_LE(outLength, 12);
      ASSERT_EQ(std::strlen(reinterpret_cast<char*>(out)), static_cast<size_t>(outLength));
    }
  }
}

}  // namespace
