// The national settings from WIN.INI [Intl]: symbols, the date and time forms, the number and
// currency masks, the values outside the ranges Windows writes, and the names of the string table.
#include <gtest/gtest.h>

#include <string>

#include "zmutl01/tests/intl_test_support.h"

namespace {

// The tests put settings into [Intl] with useIntl and then read what the library made of them: the
// symbols, the date and time forms, and the number and currency masks. Each date form has a
// pattern, the readable mask, and a text, its compiled form. An empty text means the setting gave
// no usable date, and intlForm then answers with the US form instead. The two helpers read the
// national table directly, so they show the empty form that intlForm would cover up.
class IntlProfile : public IntlTest {
 protected:
  // Returns a copy as std::string, so EXPECT_EQ compares characters and not pointers.
  static std::string pattern(FormId id) { return intlForms().dates[static_cast<int>(id)].pattern; }
  static std::string compiled(FormId id) { return intlForms().dates[static_cast<int>(id)].text; }
};

TEST_F(IntlProfile, DefaultsWithoutWinIni) {
  const NationalSymbols& s = intlNationalSymbols();
  EXPECT_STREQ(s.currency, "$");
  EXPECT_EQ(s.decimalPoint, '.');
  EXPECT_EQ(s.thousandsSeparator, ',');
  EXPECT_EQ(s.exponentLetter, 'e');
  EXPECT_STREQ(s.morning, "am");
  EXPECT_STREQ(s.afternoon, "pm");
  // The separator gets a backslash, which makes it a literal character in the mask.
  EXPECT_EQ(pattern(FormId::kShortDate), "MM\\/DD\\/YY");
  EXPECT_NE(compiled(FormId::kShortDate), "");
  EXPECT_EQ(pattern(FormId::kShortDateTime), "MM\\/DD\\/YY H:II:SS AM/PM");
  EXPECT_EQ(pattern(FormId::kLongDate), "Dddd, Mmmm d, yyyy");
  EXPECT_NE(compiled(FormId::kLongDate), "");
  EXPECT_EQ(pattern(FormId::kLongDateTime), "Dddd, Mmmm d, yyyy H:II:SS AM/PM");
  EXPECT_EQ(pattern(FormId::kTime), "H:II:SS AM/PM");
  EXPECT_NE(compiled(FormId::kTime), "");
  // The AM/PM in the pattern is what the 12-hour flag stands for in the compiled form.
  EXPECT_NE(intlForms().dates[static_cast<int>(FormId::kTime)].flags & kSect12Hour, 0);
  EXPECT_STREQ(intlForms().numberMask, "0.00");
  EXPECT_STREQ(intlCurrencyPositiveMask(), "$#,##0.00");
  EXPECT_STREQ(intlCurrencyNegativeMask(), "($#,##0.00)");
  EXPECT_EQ(intlForms().iTime, 0);
}

TEST_F(IntlProfile, GermanSettings) {
  useIntl(germanIntl());
  const NationalSymbols& s = intlNationalSymbols();
  EXPECT_STREQ(s.currency, "DM");
  EXPECT_EQ(s.decimalPoint, ',');
  EXPECT_EQ(s.thousandsSeparator, '.');
  EXPECT_STREQ(s.morning, "");
  EXPECT_EQ(pattern(FormId::kShortDate), "dd\\.MM\\.yyyy");
  EXPECT_EQ(pattern(FormId::kShortDateTime), "dd\\.MM\\.yyyy HH:II:SS");
  EXPECT_EQ(pattern(FormId::kLongDate), "Dddd, d. Mmmm yyyy");
  EXPECT_EQ(pattern(FormId::kTime), "HH:II:SS");
  // Masks always use a point for the decimals and a comma for the thousands, although the German
  // symbols are the other way round.
  EXPECT_STREQ(intlForms().numberMask, "0.00");
  // The mask keeps $ as the place of the currency, although the symbol itself is now DM.
  EXPECT_STREQ(intlCurrencyPositiveMask(), "#,##0.00 $");
  EXPECT_STREQ(intlCurrencyNegativeMask(), "-#,##0.00 $");
  EXPECT_EQ(intlForms().iTime, 1);
  // The [US] choice keeps the US forms and symbols.
  EXPECT_STREQ(intlForm(FormId::kShortDate, true).pattern, "MM/DD/YY");
  EXPECT_STREQ(intlSymbols(true).currency, "$");
}

TEST_F(IntlProfile, TextsAreCutAndLowerCased) {
  // Each text is cut to 7 characters, and only the morning and afternoon texts are lowered. The
  // decimal setting gives its first character. An empty thousands separator falls back to a comma,
  // but an empty time separator stays empty, which gives HIISS.
  useIntl({{"s1159", "Vormittags"}, {"s2359", "NM"}, {"sCurrency", "LONGCURRENCY"}, {"sDecimal", ",;"},
           {"sThousand", ""}, {"sTime", ""}});
  const NationalSymbols& s = intlNationalSymbols();
  EXPECT_STREQ(s.morning, "vormitt");
  EXPECT_STREQ(s.afternoon, "nm");
  EXPECT_STREQ(s.currency, "LONGCUR");
  EXPECT_EQ(s.decimalPoint, ',');
  EXPECT_EQ(s.thousandsSeparator, ',');
  EXPECT_EQ(pattern(FormId::kTime), "HIISS AM/PM");
}

TEST_F(IntlProfile, ShortDateFromOrderAndSeparator) {
  struct Case {
    const char* iDate;
    const char* sDate;
    const char* sShortDate;
    const char* expected;  // empty: the form did not compile
  };
  // With an empty sShortDate the form is built from iDate (0 month first, 1 day first, 2 year
  // first, others as 0) and sDate, where empty means a slash. Otherwise sShortDate is used, and
  // each separator gets a backslash unless it is the last character: "dd//" gets one, not two. The
  // row that does not compile must stay last, because the check after the loop reads the state it
  // leaves.
  constexpr Case kCases[] = {
      {"0", "-", "", "MM\\-DD\\-YY"},      {"1", "/", "", "DD\\/MM\\/YY"},
      {"2", ".", "", "YY\\.MM\\.DD"},      {"7", "/", "", "MM\\/DD\\/YY"},
      {"0", "", "", "MM\\/DD\\/YY"},       {"0", "/", "MM//DD", "MM\\/\\/DD"},
      {"0", "/", "dd//", "dd\\//"},        {"0", "/", "MM/DD//", "MM\\/DD\\//"},
      {"0", "/", "yyyy/MM/dd", "yyyy\\/MM\\/dd"}, {"0", "/", "MM/DD/YY #", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.iDate) + " " + c.sDate + " " + c.sShortDate);
    useIntl({{"iDate", c.iDate}, {"sDate", c.sDate}, {"sShortDate", c.sShortDate}});
    EXPECT_EQ(pattern(FormId::kShortDate), c.expected);
  }
  // A form that does not compile leaves the US form in its place.
  EXPECT_STREQ(intlForm(FormId::kShortDate, false).pattern, "MM/DD/YY");
}

TEST_F(IntlProfile, CurrencyForms) {
  // The position in the list is the iNegCurr value. The last one, 11, is outside the known forms
  // and gives the positive mask.
  constexpr const char* kNegative[] = {
      "($#,##0.00)", "-$#,##0.00", "$-#,##0.00", "$#,##0.00-", "(#,##0.00$)", "-#,##0.00$",
      "#,##0.00-$",  "#,##0.00$-", "-#,##0.00 $", "-$ #,##0.00", "#,##0.00 $-", "$#,##0.00"};
  for (int i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    useIntl({{"iNegCurr", std::to_string(i)}});
    EXPECT_STREQ(intlCurrencyNegativeMask(), kNegative[i]);
  }
  constexpr const char* kPositive[] = {"$#,##0.00", "#,##0.00$", "$ #,##0.00", "#,##0.00 $", "$#,##0.00"};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    // 99 is no known negative form, so both masks must come out equal for every iCurrency. An
    // iCurrency of 4 is out of range too and is taken as 0.
    useIntl({{"iCurrency", std::to_string(i)}, {"iNegCurr", "99"}});
    EXPECT_STREQ(intlCurrencyPositiveMask(), kPositive[i]);
    EXPECT_STREQ(intlCurrencyNegativeMask(), kPositive[i]);
  }
}

TEST_F(IntlProfile, NumberMaskAndPlaces) {
  struct Case {
    const char* iLzero;
    const char* iDigits;
    const char* iCurrDigits;
    const char* number;
    const char* currency;
  };
  // iLzero 0 turns the digit before the point into #, in the currency mask too. iDigits sets the
  // places of the number mask only, with 9 as the most, so 12 gives nine zeros. 258 in 8 bits is
  // 2, hence "0.00".
  constexpr Case kCases[] = {
      {"1", "0", "0", "0", "$#,##0"},
      {"0", "3", "1", "#.000", "$#,###.0"},
      {"1", "12", "2", "0.000000000", "$#,##0.00"},
      {"1", "258", "2", "0.00", "$#,##0.00"},  // kept to 8 bits
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.number);
    useIntl({{"iLzero", c.iLzero}, {"iDigits", c.iDigits}, {"iCurrDigits", c.iCurrDigits}});
    EXPECT_STREQ(intlForms().numberMask, c.number);
    EXPECT_STREQ(intlCurrencyPositiveMask(), c.currency);
  }
}

TEST_F(IntlProfile, LongDateIsCutAndCapitalised) {
  useIntl({{"sLongDate", "ddd, MMMM d yyyy 'and a very long literal text'"}});
  // Cut to 39 characters, the quote loses its partner: the form stays empty.
  EXPECT_EQ(pattern(FormId::kLongDate), "");
  EXPECT_EQ(compiled(FormId::kLongDate), "");
  EXPECT_STREQ(intlForm(FormId::kLongDate, false).pattern, "Dddd, Mmmm D, YYYY");
  // The date and time form is built on the long date, so it fails along with it.
  EXPECT_EQ(compiled(FormId::kLongDateTime), "");
  // Of each run of letters only the first stays a capital, so MMM becomes Mmm. iTime 1 alone drops
  // AM/PM but leaves a single H.
  useIntl({{"sLongDate", "d MMM yy"}, {"iTime", "1"}});
  EXPECT_EQ(pattern(FormId::kLongDate), "d Mmm yy");
  EXPECT_EQ(pattern(FormId::kLongDateTime), "d Mmm yy H:II:SS");
}

// A pattern that compiles as a mask yet holds no date (empty, a G form, a number) leaves the US
// form in its place rather than showing itself where the date belongs.
TEST_F(IntlProfile, PatternsWithoutADateLeaveTheUsForm) {
  for (const char* longDate : {"", "GL", "0.00"}) {
    SCOPED_TRACE(longDate);
    // An empty sShortDate would be built from iDate and sDate and give a good date, so the empty
    // case uses "G" for the short form.
    useIntl({{"sLongDate", longDate}, {"sShortDate", longDate[0] == '\0' ? "G" : longDate}});
    EXPECT_EQ(compiled(FormId::kLongDate), "");
    EXPECT_EQ(compiled(FormId::kLongDateTime), "");
    EXPECT_EQ(compiled(FormId::kShortDate), "");
    EXPECT_EQ(compiled(FormId::kShortDateTime), "");
    // GL and GD ask for the national long and short date, so these lines show the US forms
    // standing in for them.
    EXPECT_EQ(formatDate("GL", "1999-12-31 23:05:07.000000"), "Friday, December 31, 1999");
    EXPECT_EQ(formatDate("GD", "1999-12-31 23:05:07.000000"), "12/31/99");
  }
}

TEST_F(IntlProfile, NamesAndDateLettersFromTheStringTable) {
  const NationalSymbols& s = intlNationalSymbols();
  // A null name would break the text comparisons below, so the test stops here if the names were
  // not loaded.
  ASSERT_NE(s.monthNames[0], nullptr);
  EXPECT_STREQ(s.monthNames[0], "january");
  EXPECT_STREQ(s.monthNames[11], "december");
  EXPECT_STREQ(s.weekdayNames[0], "sunday");
  EXPECT_STREQ(s.weekdayNames[6], "saturday");
  // Missing alternative names are null pointers, while the missing alternative abbreviations below
  // are an empty text.
  EXPECT_EQ(s.altMonthNames[0], nullptr);
  EXPECT_EQ(s.altWeekdayNames[0], nullptr);
  // The abbreviations form one run of three letters each without separators, so month n, counted
  // from 0, starts at 3 x n: "mar" is at 6.
  EXPECT_STREQ(s.monthAbbreviations, "janfebmaraprmayjunjulaugsepoctnovdec");
  EXPECT_STREQ(s.altMonthAbbreviations, "");
  EXPECT_STREQ(s.weekdayAbbreviations, "sunmontuewedthufrisat");
  EXPECT_STREQ(intlDateLetters(), "ymdhis");
  // Re-reading WIN.INI keeps the names.
  useIntl(germanIntl());
  EXPECT_STREQ(s.monthNames[2], "march");
}

TEST_F(IntlProfile, NameListsRepeatTheirLastPart) {
  // Two parts for seven days: "so" and "mo" fill the first two places and "mo" fills the other
  // five. An empty list gives null entries, not empty texts.
  static constexpr win::StringResource kShort[] = {{kStrWeekdayNames, "so,mo"}, {kStrAltWeekdayNames, ""}};
  useStrings(kShort);
  const NationalSymbols& s = intlNationalSymbols();
  EXPECT_STREQ(s.weekdayNames[0], "so");
  EXPECT_STREQ(s.weekdayNames[1], "mo");
  EXPECT_STREQ(s.weekdayNames[6], "mo");
  EXPECT_EQ(s.altWeekdayNames[3], nullptr);
}

}  // namespace
