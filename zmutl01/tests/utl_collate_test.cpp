// Blank-padded comparison in byte and national order, and the collating compare's bound.
#include "zmutl01/foundation/utl_collate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/kernel/profile.h"
#include "zmutl01/tests/utl_test_folder.h"

namespace {

struct PaddedCase {
  const char* a;
  const char* b;
  int16_t result;
};

// The shorter text is compared as if it went on with blanks, and a trailing tab counts as equal to
// them. "AB " against "AB C" is decided at the fourth place, blank against C. Both orders run
// through this table, so a new row must give the same result in each.
constexpr PaddedCase kPaddedCases[] = {
    {"AB", "AB  ", 0},  {"AB  ", "AB", 0},  {"AB", "ABC", -1}, {"ABC", "AB", 1},
    {"AB\t", "AB", 0},  {"AA", "AB", -1},   {"", "   ", 0},    {"", "A", -1},
    {"AB ", "AB C", -1},
};

TEST(UtlCollate, BlankPaddedInByteOrder) {
  utlSetCollationForTesting(false);
  for (const PaddedCase& c : kPaddedCases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(utlStrCompareBlankPadded(c.a, c.b), c.result);
  }
  // As unsigned bytes E9 is 233 and f is 102; as signed characters E9 would be -23 and the result
  // would turn round.
  EXPECT_EQ(utlStrCompareBlankPadded("\xe9", "f"), 1);  // bytes are unsigned
}

TEST(UtlCollate, BlankPaddedInNationalOrder) {
  utlSetCollationForTesting(true);
  for (const PaddedCase& c : kPaddedCases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(utlStrCompareBlankPadded(c.a, c.b), c.result);
  }
  EXPECT_EQ(utlStrCompareBlankPadded("\xe9", "f"), -1);  // an accented e sorts with e
  // The order is shared by the whole process, so byte order is put back for the tests that follow.
  utlSetCollationForTesting(false);
}

TEST(UtlCollate, CollatingCompareStaysWithinItsBytes) {
  // Unterminated texts of exactly n bytes: the sanitizer build sees any read past them.
  auto a = std::make_unique<char[]>(3);
  auto b = std::make_unique<char[]>(3);
  std::memcpy(a.get(), "abc", 3);
  std::memcpy(b.get(), "abd", 3);
  EXPECT_EQ(utlMemCompareCollate(a.get(), b.get(), 3), -1);
  EXPECT_EQ(utlMemCompareCollate(b.get(), a.get(), 3), 1);
  // The texts differ only in their third byte, which a length of 2 leaves out.
  EXPECT_EQ(utlMemCompareCollate(a.get(), b.get(), 2), 0);
  std::memcpy(b.get(), "\xe9", 1);
  std::memcpy(a.get(), "f", 1);
  EXPECT_EQ(utlMemCompareCollate(b.get(), a.get(), 3), -1);
}

using UtlCollateSetting = UtlFolderTest;

TEST_F(UtlCollateSetting, LanguageOfWinIniChoosesTheOrderOncePerLoad) {
  utlResetCollationForTesting();
  utlInitCollation();  // no WIN.INI: "eng"
  EXPECT_FALSE(utlCollationIsNational());

  utlResetCollationForTesting();
  ASSERT_NE(win::WriteProfileString("Intl", "sLanguage", "deu"), 0);
  utlInitCollation();
  EXPECT_TRUE(utlCollationIsNational());
  // The changed language has no effect until the next reset: only the first utlInitCollation after
  // a reset reads it.
  ASSERT_NE(win::WriteProfileString("Intl", "sLanguage", "enu"), 0);
  utlInitCollation();  // later calls keep the setting
  EXPECT_TRUE(utlCollationIsNational());

  utlResetCollationForTesting();
  utlInitCollation();
  EXPECT_FALSE(utlCollationIsNational());
  utlSetCollationForTesting(false);
}

}  // namespace
