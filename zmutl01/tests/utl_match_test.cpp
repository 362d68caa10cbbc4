// The wildcard matcher in its two uses (file-name style, case-blind; SQL LIKE, exact case) and
// the quote-aware search.
#include "zmutl01/foundation/utl_match.h"

#include <gtest/gtest.h>

namespace {

struct MatchCase {
  const char* text;
  const char* pattern;
  char many;
  char one;
  int16_t matches;
};

constexpr MatchCase kMatchCases[] = {
    {"ABC  ", "a*", '*', 0, 1},  // trailing blanks ignored, case-blind
    {"ABC  ", "a%", '%', '_', 0},  // exact case
    {"ABC", "A%", '%', '_', 1},
    {"ABC", "A_C", '%', '_', 1},
    {"ABC", "A?C", '%', '_', 0},  // "?" is no wildcard in LIKE
    {"abc", "A?C", '*', 0, 1},
    {"ABCBC", "*BC", '*', 0, 1},
    {"ABCBD", "*BC", '*', 0, 0},
    {"MISSISSIPPI", "M*SS*PI", '*', 0, 1},
    {"MISSISSIPPI", "M*SS*PX", '*', 0, 0},
    {"AXBXC", "A*B*C", '*', 0, 1},
    {"", "*", '*', 0, 1},
    {"", "", '*', 0, 1},
    {"   ", "**", '*', 0, 1},
    {"A", "", '*', 0, 0},
    {"", "?", '*', 0, 0},
    {"ABC", "*?", '*', 0, 1},
    {"A", "*??", '*', 0, 0},
    {"ABCD", "*?D", '*', 0, 1},
    {"ab", "%b%", '%', '_', 1},
    {"ABC", "ABCD", '*', 0, 0},
    {"ABCD", "ABC", '*', 0, 0},
    {"a*c", "a*c", '%', '_', 1},  // "*" is a plain character when "%" is the wildcard
    {"abc", "a*c", '%', '_', 0},
    {"EMP.DBF", "*.DBF", '*', 0, 1},
    {"EMP.DBX", "*.DBF", '*', 0, 0},
    {"\xe9t\xe9", "\xc9T\xc9", '*', 0, 1},  // ANSI letters compare case-blind too
};

TEST(UtlWildcardMatch, Cases) {
  for (const MatchCase& c : kMatchCases) {
    SCOPED_TRACE(std::string(c.text) + " ~ " + c.pattern);
    EXPECT_EQ(utlWildcardMatch(c.text, c.pattern, c.many, c.one), c.matches);
  }
}

TEST(UtlFindUnquoted, SkipsQuotedRuns) {
  const char* text = "a 'b,c' \"d,'e\" , f";
  EXPECT_EQ(utlFindUnquoted(text, ',', '\'', '"', '`'), text + 15);
  const char* quote = "x'y'";
  EXPECT_EQ(utlFindUnquoted(quote, '\'', '\'', '"', '`'), quote + 1);  // c before the quotes
  EXPECT_EQ(utlFindUnquoted("a 'open, b", ',', '\'', '"', '`'), nullptr);
  EXPECT_EQ(utlFindUnquoted("abc", ',', '\'', '"', '`'), nullptr);
  EXPECT_EQ(utlFindUnquoted("[a,b],c", ',', '[', 0, 0), nullptr);  // ends at the same character
  char writable[] = "`a;b`;c";
  EXPECT_EQ(utlFindUnquoted(writable, ';', '`', 0, 0), writable + 5);
}

}  // namespace
