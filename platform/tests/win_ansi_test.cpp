#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/keyboard/keyboard.h"

namespace win {
namespace {

// Characters present in both sets, as cp1252 / OEM pairs (a sample per page).
struct Twin {
  uint8_t ansi, oem;
};

TEST(CodePage, EveryByteMapsAndTwinsRoundTrip) {
  for (uint16_t page : {437, 850}) {
    SCOPED_TRACE(page);
    SetOemCodePage(page);
    EXPECT_EQ(GetOemCodePage(), page);
    int twins = 0;
    for (int b = 0; b < 256; ++b) {
      char a = static_cast<char>(b), o = 0, back = 0;
      AnsiToOemBuff(&a, &o, 1);
      OemToAnsiBuff(&o, &back, 1);
      if (b < 0x80) {
        EXPECT_EQ(o, a) << b;
      }
      if (back == a) ++twins;
      // Whatever has no twin maps to a substitute that is itself a twin: one more step is stable.
      char o2 = 0, back2 = 0;
      AnsiToOemBuff(&back, &o2, 1);
      OemToAnsiBuff(&o2, &back2, 1);
      EXPECT_EQ(back2, back) << b;
    }
    EXPECT_EQ(twins, page == 437 ? 182 : 225);  // every character both sets hold
  }
  SetOemCodePage(437);
  constexpr Twin k437[] = {{0xC4, 0x8E}, {0xE9, 0x82}, {0xDF, 0xE1}, {0xA0, 0xFF}, {0x83, 0x9F}};
  for (const Twin& t : k437) {
    char a = static_cast<char>(t.ansi), o = 0;
    AnsiToOemBuff(&a, &o, 1);
    EXPECT_EQ(static_cast<uint8_t>(o), t.oem);
  }
  // No twin in 437: the letter without its accent; box drawing becomes '+', '-' or '|'.
  char text[] = "\xC0\xD5\xC3-\x80";
  AnsiToOem(text, text);
  EXPECT_STREQ(text, "AOA-E");
  char box[] = "\xC9\xCD\xBA\xB0";
  OemToAnsi(box, box);
  EXPECT_STREQ(box, "+-|_");
  SetOemCodePage(850);
  char accented[] = "\xC0\xD5";
  AnsiToOem(accented, accented);
  EXPECT_STREQ(accented, "\xB7\xE5");
  SetOemCodePage(437);
}

TEST(AnsiCase, UpperLowerAndClassesCoverAccentedLetters) {
  char text[] = "abc\xE9\xE0\xFC\xE6\xF8\x9A\x9C \xDF\xFF 1;";
  AnsiUpper(text);
  EXPECT_STREQ(text, "ABC\xC9\xC0\xDC\xC6\xD8\x8A\x8C \xDF\xFF 1;");  // ß and ÿ stay
  AnsiLower(text);
  EXPECT_STREQ(text, "abc\xE9\xE0\xFC\xE6\xF8\x9A\x9C \xDF\xFF 1;");
  EXPECT_EQ(AnsiUpperChar('\xF7'), '\xF7');  // division sign is no letter
  EXPECT_EQ(AnsiLowerChar('\xD7'), '\xD7');
  char buff[] = {'a', '\0', '\xE4'};
  EXPECT_EQ(AnsiUpperBuff(buff, 3), 3);
  EXPECT_EQ(buff[2], '\xC4');

  struct Case {
    char c;
    BOOL alpha, alnum, upper, lower;
  };
  constexpr Case kCases[] = {{'A', 1, 1, 1, 0}, {'z', 1, 1, 0, 1},       {'5', 0, 1, 0, 0},
                             {'_', 0, 0, 0, 0}, {'\xC9', 1, 1, 1, 0},    {'\xDF', 1, 1, 0, 1},
                             {'\xD7', 0, 0, 0, 0}, {'\xB5', 1, 1, 0, 1}, {'\xA0', 0, 0, 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<int>(static_cast<uint8_t>(c.c)));
    EXPECT_EQ(IsCharAlpha(c.c), c.alpha);
    EXPECT_EQ(IsCharAlphaNumeric(c.c), c.alnum);
    EXPECT_EQ(IsCharUpper(c.c), c.upper);
    EXPECT_EQ(IsCharLower(c.c), c.lower);
  }
}

TEST(AnsiCompare, NationalOrderByBaseLetterThenAccentThenCase) {
  struct Case {
    const char* a;
    const char* b;
    int cmp, cmpi;
  };
  constexpr Case kCases[] = {
      {"abc", "abc", 0, 0},
      {"\xE9t\xE9", "ete", 1, 1},           // été after ete: accents decide only at the end
      {"\xE9ta", "etb", -1, -1},            // base letters first: a < b wins over the accent
      {"\xC4pfel", "Apfel", 1, 1},          // Äpfel after Apfel, before Apfeln
      {"\xC4pfel", "Apfeln", -1, -1},
      {"a", "A", -1, 0},                    // lower case first, equal ignoring case
      {"ab", "Aa", 1, 1},                   // case decides last
      {"Stra\xDF" "e", "Strasse", 1, 1},    // ß counts as ss
      {"Strasse", "Strast", -1, -1},
      {"\xE6", "ae", 1, 1},
      {"Zoo", "\xC5se", 1, 1},              // Å sorts with A, not after Z as in byte order
      {"10", "9", -1, -1},
      {"-", "0", -1, -1},                   // symbols before digits before letters
      {"9", "a", -1, -1},
      {"", "a", -1, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    EXPECT_EQ(lstrcmp(c.a, c.b), c.cmp);
    EXPECT_EQ(lstrcmp(c.b, c.a), -c.cmp);
    EXPECT_EQ(lstrcmpi(c.a, c.b), c.cmpi);
    EXPECT_EQ(lstrcmpi(c.b, c.a), -c.cmpi);
  }
}

}  // namespace
}  // namespace win
