// Reading dates and times through masks: fields, names, separators and literals, the clock
// halves, missing parts, range checks, the predefined national forms, and each target type.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel/resource.h"
#include "zmutl01/foundation/bcv_date.h"
#include "zmutl01/foundation/intl_names.h"
#include "zmutl01/foundation/intl_settings.h"
#include "zmutl01/foundation/lib_startup.h"
#include "zmutl01/tests/intl_test_support.h"

namespace {

// One row: a mask, the text read through it, and the answer of BCVCHRTO, which is 0 or a message
// number. The field expected is null in the failing rows, because check looks at it for result 0
// and nowhere else.
struct DateCase {
  const char* mask;
  const char* text;
  int16_t result;
  const char* expected;  // DateTimeText
};

class BcvParseDate : public IntlTest {
 protected:
  // Builds a date-time mask from the row and converts the text into a buffer one byte longer than
  // the 26 characters of a result. The checks are EXPECT, so a wrong row does not stop the rows
  // after it, and the trace names the mask and text that failed.
  void check(const DateCase& c) {
    SCOPED_TRACE(std::string(c.mask) + " <- " + c.text);
    const BcvMask mask = testMask(c.mask, kValueDateTime, bcvMakePrecision(25, 0));
    char out[27] = {};
    // The fill makes the last byte a guard: a terminating zero written after the 26 characters
    // would replace its '#' and show up in the check below.
    std::memset(out, '#', sizeof out);
    int32_t length = 0;
    EXPECT_EQ(BCVCHRTO(out, &length, c.text, static_cast<int32_t>(std::strlen(c.text)), &mask), c.result);
    // The length is expected before the result is looked at, so a failed conversion has to report
    // 26 as well.
    EXPECT_EQ(length, 26);
    if (c.result == 0) {
      // The count has to be given, since the conversion leaves no terminating zero in out.
      EXPECT_EQ(std::string(out, 26), c.expected);
      EXPECT_EQ(out[26], '#');  // the target holds the 26 characters only
    }
  }
};

// A mask sets the order of the fields but not their exact spelling: the same MM/DD/YY takes
// digits, month names, a weekday in front and blanks around separators. An empty field between two
// separators is refused, while fields missing at the end are filled in.
TEST_F(BcvParseDate, ReadsDatesByTheMask) {
  // Years of one or two digits count from 1900, so "1/1/1" is 1901, while "0001" with four digits
  // is the year 1. That is why "2/29/00" fails with 3517: 1900 had no 29 February, but 2000 did.
  // Missing parts come from 1 January 2024, so "12/31" becomes 2024-12-31. A quoted literal may be
  // left out of the text, as in "1 december 1999", yet another word in its place, such as "da" for
  // "de", gives 3526. With a time but no date, the date part is 0000-00-00.
  constexpr DateCase kCases[] = {
      {"MM/DD/YY", "12/31/99", 0, "1999-12-31 00:00:00.000000"},
      {"MM/DD/YY", "Dec 31 1999", 0, "1999-12-31 00:00:00.000000"},
      {"MM/DD/YY", "december 31, 1999", 0, "1999-12-31 00:00:00.000000"},
      {"MM/DD/YY", "Fri Dec 31 1999", 0, "1999-12-31 00:00:00.000000"},
      {"MM/DD/YY", "12/31", 0, "2024-12-31 00:00:00.000000"},
      {"MM/DD/YY", "2/29/00", 3517, nullptr},
      {"MM/DD/YY", "2/29/2000", 0, "2000-02-29 00:00:00.000000"},
      {"MM/DD/YY", "12//31/99", 3526, nullptr},
      {"MM/DD/YY", "", 0, "2024-01-01 00:00:00.000000"},
      {"MM/DD/YY", "  12 - 31 - 99 ", 0, "1999-12-31 00:00:00.000000"},
      {"MM/DD/YY", "13/1/99", 3516, nullptr},
      {"MM/DD/YY", "0/1/99", 3516, nullptr},
      {"MM/DD/YY", "1/0/99", 3517, nullptr},
      {"MM/DD/YY", "1/32/99", 3517, nullptr},
      {"MM/DD/YY", "4/31/99", 3517, nullptr},
      {"MM/DD/YY", "1/1/0", 0, "1900-01-01 00:00:00.000000"},
      {"MM/DD/YY", "1/1/0000", 3515, nullptr},
      {"MM/DD/YY", "1/1/10000", 3515, nullptr},
      {"MM/DD/YY", "1/1/1", 0, "1901-01-01 00:00:00.000000"},
      {"MM/DD/YY", "1/1/0001", 0, "0001-01-01 00:00:00.000000"},
      {"MM/DD/YY", "/12/31/99", 3526, nullptr},
      {"MM/DD/YY", "12/31/99 xyz", 3526, nullptr},
      {"MM/DD/YY", "Smarch 1 99", 3526, nullptr},
      {"MM/DD/YY", "12/31/99 0", 0, "1999-12-31 00:00:00.000000"},
      {"MM/DD/YY", "12/31/99 12 am", 0, "1999-12-31 00:00:00.000000"},
      {"MM/DD/YY", "12/31/99 5", 3518, nullptr},
      {"MM/DD/YY", "1 2 3 4 5 6 7 8 9", 3526, nullptr},
      {"MMDDYY", "123199", 0, "1999-12-31 00:00:00.000000"},
      {"MMDDYY", "1231", 0, "2024-12-31 00:00:00.000000"},
      {"YYYYMMDD", "19991231", 0, "1999-12-31 00:00:00.000000"},
      {"DD.MM.YYYY", "31.12.1999", 0, "1999-12-31 00:00:00.000000"},
      {"MMM D, YYYY", "Feb 3, 2001", 0, "2001-02-03 00:00:00.000000"},
      {"\"on\" MM/DD/YY", "on 12/31/99", 0, "1999-12-31 00:00:00.000000"},
      {"\"on\" MM/DD/YY", "/12/31/99", 0, "1999-12-31 00:00:00.000000"},
      {"MM/DD/YY \"at\" HH:II", "12/31/99 at 23:59", 0, "1999-12-31 23:59:00.000000"},
      {"MM/DD/YY \"at\" HH:II", "12/31/99 by 23:59", 3526, nullptr},
      {"D \"de\" MMMM \"de\" YYYY", "1 de december de 1999", 0, "1999-12-01 00:00:00.000000"},
      {"D \"de\" MMMM \"de\" YYYY", "1 december 1999", 0, "1999-12-01 00:00:00.000000"},
      {"D \"de\" MMMM \"de\" YYYY", "1 da december 1999", 3526, nullptr},
      {"H \"h.\" II", "7 h. 30", 0, "0000-00-00 07:30:00.000000"},
      {"H \"h.\" II", "7h30", 0, "0000-00-00 07:30:00.000000"},
      {"H\\hII", "7h30", 0, "0000-00-00 07:30:00.000000"},
  };
  for (const DateCase& c : kCases) check(c);
}

// Here MM stands after an hour letter and is read as minutes, whereas in the last mask MM comes
// first and is the month, so minutes are written II there.
TEST_F(BcvParseDate, ReadsTimesAndClockHalves) {
  // With a clock half the hour 12 counts as 0: "12:30 am" gives 00:30, "12:30 PM" stays 12:30, and
  // "1:45 pm" gives 13:45. An hour of 13 with pm, two halves, or a half without an hour end in
  // 3518. The fraction keeps six digits even under a mask with three, and is cut, not rounded:
  // .1234567 becomes .123456. In "235959" no separators exist, so the letters of HHMMSS divide the
  // digits in pairs.
  constexpr DateCase kCases[] = {
      {"H:MM AM/PM", "1:45 pm", 0, "0000-00-00 13:45:00.000000"},
      {"H:MM AM/PM", "12:30 am", 0, "0000-00-00 00:30:00.000000"},
      {"H:MM AM/PM", "12:30 PM", 0, "0000-00-00 12:30:00.000000"},
      {"H:MM AM/PM", "9 p", 0, "0000-00-00 21:00:00.000000"},
      {"H:MM AM/PM", "13:00 pm", 3518, nullptr},
      {"H:MM AM/PM", "1:00 am pm", 3518, nullptr},
      {"H:MM AM/PM", "pm", 3518, nullptr},
      {"H:MM AM/PM", "24:00", 3518, nullptr},
      {"H:MM AM/PM", "1:60", 3519, nullptr},
      {"HH:MM:SS.SSS", "12:30:45.1234567", 0, "0000-00-00 12:30:45.123456"},
      {"HH:MM:SS.SSS", "12:30:45.5", 0, "0000-00-00 12:30:45.500000"},
      {"HH:MM:SS.SSS", "12:30:60", 3520, nullptr},
      {"HHMMSS", "235959", 0, "0000-00-00 23:59:59.000000"},
      {"MM/DD/YY HH:II:SS", "12/31/99 23:59:58", 0, "1999-12-31 23:59:58.000000"},
  };
  for (const DateCase& c : kCases) check(c);
}

// The two kinds of failure differ in their text: 3526 has the input appended to its message, and
// 3517 is a fixed sentence. The stored error has to be read before the next conversion that fails,
// because that one replaces it.
TEST_F(BcvParseDate, FailureStoresItsMessage) {
  check({"MM/DD/YY", "12//31/99", 3526, nullptr});
  uint16_t id = 0;
  EXPECT_EQ(lastErrorText(&id), "Could not convert to a date value: 12//31/99");
  check({"MM/DD/YY", "2/30/99", 3517, nullptr});
  EXPECT_EQ(lastErrorText(&id), "The date contains an invalid day.");
  EXPECT_EQ(id, 3517);
}

// One mask and one text serve four targets; just the value type is changed between the calls, and
// the text has to hold 14 characters to agree with the length passed.
TEST_F(BcvParseDate, ConvertsIntoOtherTypes) {
  const char* text = "12/31/99 18:00";
  BcvMask mask = testMask("MM/DD/YY HH:II", kValueLong);
  int32_t length = 0;
  int32_t day = 0;
  ASSERT_EQ(BCVCHRTO(&day, &length, text, 14, &mask), 0);
  // The day number carries no time, so 18:00 neither shows up nor rounds the day up.
  EXPECT_EQ(day, bcvJulianDay(1999, 12, 31));
  mask.valueType = kValueDouble;
  double number = 0;
  ASSERT_EQ(BCVCHRTO(&number, &length, text, 14, &mask), 0);
  // 18:00 is 18/24 of a day, which adds 0.75 to the day number.
  EXPECT_DOUBLE_EQ(number, bcvJulianDay(1999, 12, 31) + 0.75);
  mask.valueType = kValueShort;
  int16_t small = 0;
  // The day number is 2451544, far above the 32767 that a short can hold.
  EXPECT_EQ(BCVCHRTO(&small, &length, text, 14, &mask), 3511);
  mask.valueType = kValueChar;
  mask.precision = 30;
  char out[31] = {};
  // A date mask has no character target. The buffer has 31 bytes for a precision of 30, so lack of
  // room is not what gives the 3.
  EXPECT_EQ(BCVCHRTO(out, &length, text, 14, &mask), 3);
  // Back from the day number to the text of the date.
  char back[27];
  // Unlike BCVCHRTO, this call must end its text with a zero byte, which is the 27th byte of the
  // buffer and what the string comparison relies on.
  bcvLongToDate(back, day, 0);
  EXPECT_STREQ(back, "1999-12-31 00:00:00.000000");
}

// The settings are changed before the first check, since check builds its mask for each row and GD
// takes its order of fields from them. Under the German order "12/24/2000" has 24 as its month and
// fails with 3516, while "24/12/2000" passes although its separator is not the national one. The
// [US] mark brings back month first, whether it stands before or after the form. Month names stay
// English because the string table is unchanged.
TEST_F(BcvParseDate, NationalFormsAndGermanSettings) {
  useIntl(germanIntl());
  constexpr DateCase kCases[] = {
      {"GD", "31.12.1999", 0, "1999-12-31 00:00:00.000000"},
      {"GD", "31.12.99", 0, "1999-12-31 00:00:00.000000"},
      {"GD", "24.12.", 0, "2024-12-24 00:00:00.000000"},
      {"GD", "12/24/2000", 3516, nullptr},
      {"GD", "24/12/2000", 0, "2000-12-24 00:00:00.000000"},
      {"GDT", "31.12.1999 23:05:06", 0, "1999-12-31 23:05:06.000000"},
      {"GT", "07:08:09", 0, "0000-00-00 07:08:09.000000"},
      {"GL", "31. December 1999", 0, "1999-12-31 00:00:00.000000"},
      {"GD[US]", "12/31/99", 0, "1999-12-31 00:00:00.000000"},
      {"[US]GD", "12/31/99", 0, "1999-12-31 00:00:00.000000"},
      {"[US]GT", "1:02:03 PM", 0, "0000-00-00 13:02:03.000000"},
  };
  for (const DateCase& c : kCases) check(c);
}

// No settings are loaded here, so the same forms read month first and a twelve-hour clock. In the
// long form the weekday can be missing together with its comma, but a comma left over at the start
// is refused.
TEST_F(BcvParseDate, USFormsStandWhenNoNationalOne) {
  constexpr DateCase kCases[] = {
      {"GD", "12/31/99", 0, "1999-12-31 00:00:00.000000"},
      {"GT", "1:02:03 PM", 0, "0000-00-00 13:02:03.000000"},
      {"GL", "Friday, December 31, 1999", 0, "1999-12-31 00:00:00.000000"},
      {"GL", ", December 31, 1999", 3526, nullptr},
      {"GL", "December 31, 1999", 0, "1999-12-31 00:00:00.000000"},
  };
  for (const DateCase& c : kCases) check(c);
}

// A translated string table brings its own names, alternative names and date letters.
class BcvParseTranslatedNames : public BcvParseDate {
 protected:
  // The base setup runs first and the translated strings are put in after it, so that the tests of
  // this class start with the German names in force.
  void SetUp() override {
    BcvParseDate::SetUp();
    // Full names are lists divided by commas, but the abbreviations are one run cut every three
    // bytes, so each needs exactly three; the umlaut is a single byte here. The table is static
    // and so outlives SetUp.
    static constexpr win::StringResource kGerman[] = {
        {kStrMonthNames, "januar,februar,m\xE4rz,april,mai,juni,juli,august,september,oktober,november,dezember"},
        {kStrAltMonthNames, "j\xE4nner,feber"},
        {kStrMonthAbbreviations, "janfebm\xE4raprmaijunjulaugsepoktnovdez"},
        {kStrWeekdayNames, "sonntag,montag,dienstag,mittwoch,donnerstag,freitag,samstag"},
        {kStrDateLetters, "jmtsms"},
    };
    useStrings(kGerman);
  }
};

// Letter case is ignored for umlauts too, as \xC4 matches \xE4. The translated names replace the
// English ones: "december" is refused, while "Dezember" is read.
TEST_F(BcvParseTranslatedNames, ReadsNationalNames) {
  constexpr DateCase kCases[] = {
      {"D MMMM YYYY", "1 M\xC4RZ 1999", 0, "1999-03-01 00:00:00.000000"},
      {"D MMMM YYYY", "1 m\xE4r 1999", 0, "1999-03-01 00:00:00.000000"},
      {"D MMMM YYYY", "Freitag 31 Dezember 1999", 0, "1999-12-31 00:00:00.000000"},
      {"D MMMM YYYY", "2 J\xE4nner 2000", 0, "2000-01-02 00:00:00.000000"},
      // Fewer alternative names than months: the last one stands for the rest.
      {"D MMMM YYYY", "2 feber 2000", 0, "2000-02-02 00:00:00.000000"},
      {"D MMMM YYYY", "2 december 2000", 3526, nullptr},
  };
  for (const DateCase& c : kCases) check(c);
  EXPECT_STREQ(intlDateLetters(), "jmtsms");
  // Index 11 is December, filled with the last alternative name. The entries from 1 to 11
  // therefore hold "feber", and the case above shows that the text still reads as February.
  EXPECT_STREQ(intlNationalSymbols().altMonthNames[11], "feber");
}

}  // namespace
