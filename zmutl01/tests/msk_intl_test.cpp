// Formatting under several WIN.INI [Intl] settings (US defaults, German, Swiss-style) and round
// trips: a value formatted through a mask and read back through the same mask with BCVCHRTO gives
// the value again (numbers to the mask's places, dates to the fields the mask shows).
#include <cmath>
#include <random>

#include "zmutl01/foundation/bcv_date.h"
#include "zmutl01/tests/intl_test_support.h"

namespace {

constexpr const char* kWhen = "1999-12-31 23:05:07.000000";
// Month, day, hour, minute and second are all below ten and the hour is before noon, so this value
// shows whether a form keeps leading zeros and which half-day text it picks; kWhen covers the
// afternoon.
constexpr const char* kMorning = "2003-04-05 09:08:07.000000";

TEST_F(MaskTest, GermanSettings) {
  useIntl(germanIntl());
  EXPECT_EQ(formatDouble("#,##0.00", 1234567.5), "1.234.567,50");
  // The negative value takes the second section, whose parentheses stand in for the minus sign;
  // only the decimal point changes to the national comma.
  EXPECT_EQ(formatDouble("#,##0.00;(#,##0.00)", -0.5), "(0,50)");
  EXPECT_EQ(formatDouble("GC", 1234.5), "1.234,50 DM");
  EXPECT_EQ(formatDouble("GC", -1234.5), "-1.234,50 DM");
  // A $ typed in a mask comes out as the national currency symbol, and stays where the mask puts
  // it: before the number here, although GC puts DM behind it.
  EXPECT_EQ(formatDouble("$ 0", 3), "DM 3");
  EXPECT_EQ(formatDouble("GF", 1234.5), "1234,50");
  EXPECT_EQ(formatDouble("G", 0.25), "0,25");
  EXPECT_EQ(formatDouble("0.00E+00", 12345), "1,23E+04");
  EXPECT_EQ(formatDate("GD", kWhen), "31.12.1999");
  EXPECT_EQ(formatDate("GDT", kMorning), "05.04.2003 09:08:07");
  EXPECT_EQ(formatDate("GT", kMorning), "09:08:07");
  EXPECT_EQ(formatDate("GL", kWhen), "Friday, 31. December 1999");
  EXPECT_EQ(formatDate("GLT", kWhen), "Friday, 31. December 1999 23:05:07");
  // An empty morning text shows nothing.
  EXPECT_EQ(formatDate("hh:ii AM/PM", kMorning), "09:08 ");
}

// [US] sections keep the US symbols, names and forms whatever the national settings say.
TEST_F(MaskTest, UsSectionsIgnoreTheNationalSettings) {
  useIntl(germanIntl());
  EXPECT_EQ(formatDouble("[US]#,##0.00", 1234.5), "1,234.50");
  EXPECT_EQ(formatDouble("GC[US]", -1234.5), "($1,234.50)");
  EXPECT_EQ(formatDouble("G[US]", 0.25), "0.25");
  EXPECT_EQ(formatDate("G[US]", kWhen), "12/31/99 23:05:07");
  EXPECT_EQ(formatDate("GL [US]", kWhen), "Friday, December 31, 1999");
  EXPECT_EQ(formatDate("GT[US]", kWhen), "23:05:07");
}

TEST_F(MaskTest, SwissStyleSettings) {
  useIntl(swissIntl());
  EXPECT_EQ(formatDouble("#,##0.00", 1234567.5), "1'234'567.50");
  EXPECT_EQ(formatDouble("GC", 1234.5), "Fr. 1'234.50");
  EXPECT_EQ(formatDouble("GC", -1234.5), "-Fr. 1'234.50");
  // GF takes its number of places from the settings: three here, two under the German ones, while
  // GC above still shows two.
  EXPECT_EQ(formatDouble("GF", 2.5), "2.500");
  EXPECT_EQ(formatDate("GD", kWhen), "99-12-31");
  EXPECT_EQ(formatDate("GT", kWhen), "11:05:07 NACHM");
  EXPECT_EQ(formatDate("GT", kMorning), "9:08:07 VORM");
  // The settings give the half-day texts in capitals (NACHM), but the mask's own letter case
  // decides what is shown: am/pm gives nachm, a/p its first letter n, and A/P gives N.
  EXPECT_EQ(formatDate("h:ii am/pm a/p A/P", kWhen), "11:05 nachm n N");
}

struct Setting {
  const char* name;
  IntlKeys keys;
};

std::vector<Setting> settings() {
  return {{"us", {}}, {"german", germanIntl()}, {"swiss", swissIntl()}};
}

// The result starts as NaN, so if the read fails without storing a value, the caller's EXPECT_NEAR
// fails as well instead of comparing a leftover number.
double readDouble(const BcvMask& mask, const std::string& text) {
  double v = std::nan("");
  int32_t n = 0;
  EXPECT_EQ(BCVCHRTO(&v, &n, text.c_str(), static_cast<int32_t>(text.size()), &mask), 0) << text;
  return v;
}

TEST_F(MaskTest, NumbersRoundTripThroughEachSetting) {
  struct NumberMask {
    const char* text;
    // Decimal places of the value itself that survive the text, not those in the mask: 0.00% shows
    // hundredths of a percent, which are 4 places of the value, and three places after dividing by
    // 1000 leave whole units, so 0.
    int places;
  } const masks[] = {{"#,##0.00", 2}, {"#,##0.00;(#,##0.00)", 2}, {"0.000", 3}, {"GC", 2},
                     {"$#,##0.0 \"net\"", 1}, {"0.00%", 4}, {"[S/1000]#,##0.000", 0}, {"0", 0}};
  for (const auto& setting : settings()) {
    SCOPED_TRACE(setting.name);
    useIntl(setting.keys);
    // Seeding inside the loop gives every setting the same sequence of amounts.
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> amount(-1e6, 1e6);
    for (const auto& m : masks) {
      SCOPED_TRACE(m.text);
      const BcvMask mask = testMask(m.text, kValueDouble);
      for (int k = 0; k < 200; ++k) {
        const double v = std::round(amount(random) * 1e4) / 1e4;
        const std::string text = testFormat(mask, &v, 8);
        const double back = readDouble(mask, text);
        // Rounding may move the value by half a unit of the last place kept: with 2 places,
        // 1234.5678 reads back as 1234.57, off by 0.0022 where about 0.005 is allowed. The
        // slightly enlarged half and the relative term leave room for ties and binary
        // floating-point error.
        EXPECT_NEAR(back, v, 0.5000001 * std::pow(10.0, -m.places) + 1e-9 * std::fabs(v)) << text;
      }
    }
  }
}

TEST_F(MaskTest, DatesRoundTripThroughEachSetting) {
  struct DateMask {
    const char* text;
    bool hasDate;
    bool hasTime;
  } const masks[] = {{"GD", true, false},  {"GDT", true, true},  {"GL", true, false},
                     {"GLT", true, true},  {"GT", false, true},  {"Mmmm d, yyyy hh:ii:ss", true, true},
                     {"mmddyyyy", true, false}, {"dd.mm.yy", true, false}};
  for (const auto& setting : settings()) {
    SCOPED_TRACE(setting.name);
    useIntl(setting.keys);
    std::mt19937 random(7);
    for (const auto& m : masks) {
      SCOPED_TRACE(m.text);
      const BcvMask mask = testMask(m.text, kValueDateTime, kDatePrecision);
      // A two-digit year reads back as 19YY: such masks get years of that century only.
      const bool twoDigitYear = testFormat(mask, "0123-01-01 00:00:00.000000", 26).find("0123") == std::string::npos;
      // The range is chosen per setting as well as per mask: GD shows a two-digit year under the
      // US settings but four digits under the German ones.
      std::uniform_int_distribution<int> year(twoDigitYear ? 1900 : 1, twoDigitYear ? 1999 : 9999);
      for (int k = 0; k < 100; ++k) {
        char text[27];
        // Days stop at 28 so that each one exists in every month, and the fraction is 0 because no
        // mask here shows it. C++ leaves the order of evaluating arguments open, so the dates
        // drawn from the fixed seed may differ between compilers.
        bcvBuildDateText(text, year(random), 1 + static_cast<int>(random() % 12), 1 + static_cast<int>(random() % 28),
                         static_cast<int>(random() % 24), static_cast<int>(random() % 60),
                         static_cast<int>(random() % 60), 0);
        const std::string shown = testFormat(mask, text, 26);
        char back[27] = {};
        int32_t n = 0;
        // A failed read ends the whole test here, since back would hold nothing worth comparing.
        ASSERT_EQ(BCVCHRTO(back, &n, shown.c_str(), static_cast<int32_t>(shown.size()), &mask), 0) << shown;
        const std::string want(text, 26);
        const std::string got(back, 26);
        if (m.hasDate) {
          // Characters 0 to 9 are the date, yyyy-mm-dd; a mask without a date cannot give it back,
          // so it is not compared then.
          EXPECT_EQ(got.substr(0, 10), want.substr(0, 10)) << shown;
        }
        if (m.hasTime) {
          // Characters 11 to 18 are hh:mm:ss, after the space at 10; the fraction behind them is
          // left out.
          EXPECT_EQ(got.substr(11, 8), want.substr(11, 8)) << shown;
        }
      }
    }
  }
}

}  // namespace
