// Translating mask texts between US and national notation, both ways.
#include <gtest/gtest.h>

#include <string>

#include "zmutl01/tests/intl_test_support.h"

namespace {

class BcvParseTranslate : public IntlTest {
 protected:
  // Translates a US mask into national notation. The buffer is fixed at 256 bytes, and a currency
  // or clock text can make the mask grow, so test masks have to stay well below that size. The
  // word argument is the W of the minute rule further down.
  static std::string toLocal(const char* mask, uint16_t type, uint16_t word = 0) {
    char out[256];
    EXPECT_EQ(BCVUSTOLOCAL(out, mask, type, word, 0), 0);
    return out;
  }
  // The way back, used to prove that a translated mask returns to its first form.
  static std::string toUs(const std::string& mask, uint16_t type) {
    char out[256];
    EXPECT_EQ(BCVLOCALTOUS(out, mask.c_str(), type, 0, 0), 0);
    return out;
  }
};

// A row is checked in both directions, so its US text has to be one that the way back restores
// exactly, letter case included.
struct TranslateCase {
  const char* us;
  uint16_t type;
  const char* local;
};

TEST_F(BcvParseTranslate, GermanNumberAndClockMasks) {
  IntlKeys keys = germanIntl();
  // Changes the clock texts in the list of German keys in place. A key that is not in the list
  // would not be added by this loop.
  for (auto& [key, value] : keys) {
    if (key == "s1159") value = "vorm";
    if (key == "s2359") value = "nachm";
  }
  useIntl(keys);
  // Quoted and escaped characters pass through unchanged, and so does a whole mask marked [US].
  // The clock texts follow the case of the letters they replace, and a/p takes just their first
  // letters, giving v/n.
  constexpr TranslateCase kCases[] = {
      {"#,##0.00", kValueDouble, "#.##0,00"},
      {"$#,##0.00;($#,##0.00)", kValueDecimal, "DM#.##0,00;(DM#.##0,00)"},
      {"#,##0.00 \"a,b.\"", kValueDouble, "#.##0,00 \"a,b.\""},
      {"#,##0 'it''s, ok'", kValueDouble, "#.##0 'it''s, ok'"},
      {"\\,#0", kValueLong, "\\,#0"},
      {"[US]#,##0.00", kValueDouble, "[US]#,##0.00"},
      {"HH:II AM/PM", kValueDateTime, "HH:II VORM/NACHM"},
      {"h:ii am/pm", kValueDateTime, "h:ii vorm/nachm"},
      {"h:ii a/p", kValueDateTime, "h:ii v/n"},
      {"MM/DD/YY", kValueDateTime, "MM/DD/YY"},
      {"$#,##0", kValueChar, "DM#.##0"},
  };
  for (const TranslateCase& c : kCases) {
    SCOPED_TRACE(c.us);
    const std::string local = toLocal(c.us, c.type);
    EXPECT_EQ(local, c.local);
    EXPECT_EQ(toUs(local, c.type), c.us);
  }
}

TEST_F(BcvParseTranslate, MinuteLetters) {
  // An M after an hour letter, or any M when W is above 9, is a minute letter.
  EXPECT_EQ(toLocal("H:MM", kValueDateTime), "H:II");
  // The first MM follows the hour and becomes II. The second comes after the seconds and remains a
  // month.
  EXPECT_EQ(toLocal("H:MM:SS MM", kValueDateTime), "H:II:SS MM");
  EXPECT_EQ(toLocal("MM", kValueDateTime, 10), "II");
  EXPECT_EQ(toLocal("MM", kValueDateTime, 9), "MM");
  // A date letter decides the mode of an undecided type: "." is then a date separator.
  EXPECT_EQ(toLocal("DD.MM", kValueChar), "DD.MM");
}

TEST_F(BcvParseTranslate, NationalDateLetters) {
  static constexpr win::StringResource kLetters[] = {{kStrDateLetters, "jmthis"}};
  useStrings(kLetters);
  useIntl(germanIntl());
  constexpr TranslateCase kCases[] = {
      {"DD.MM.YYYY", kValueDateTime, "TT.MM.JJJJ"},
      {"dddd, d. Mmmm yyyy", kValueDateTime, "tttt, t. Mmmm jjjj"},
      {"HH:II:SS", kValueDateTime, "HH:II:SS"},
      {"\"Day\" D", kValueDateTime, "\"Day\" T"},
  };
  for (const TranslateCase& c : kCases) {
    SCOPED_TRACE(c.us);
    const std::string local = toLocal(c.us, c.type);
    EXPECT_EQ(local, c.local);
    EXPECT_EQ(toUs(local, c.type), c.us);
  }
}

TEST_F(BcvParseTranslate, GrownTextFitsTheStatedRoom) {
  useIntl({{"sCurrency", "ABCDEFG"}, {"s1159", "morning"}, {"s2359", "evening"}});
  // One character becomes seven, so the two signs grow to fourteen characters.
  EXPECT_EQ(toLocal("$$", kValueDouble), "ABCDEFGABCDEFG");
  EXPECT_EQ(toLocal("AM/PM", kValueDateTime), "MORNING/EVENING");
  // Without national clock texts the clock element keeps only its slash.
  useIntl({{"s1159", ""}, {"s2359", ""}});
  EXPECT_EQ(toLocal("a/p", kValueDateTime), "/");
}

}  // namespace
