// Support for the tests of masks, reading and the national settings: a fresh Windows directory
// whose WIN.INI [Intl] section a test writes (the settings are read again at once), masks compiled
// by the mask compiler, and short helpers that format a value through a mask.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/resource.h"
#include "platform/kernel/task.h"
#include "zmutl01/foundation/bcv_parse_mask.h"
#include "zmutl01/foundation/intl_names.h"
#include "zmutl01/resources/resources.h"
#include "zmutl01/foundation/intl_settings.h"
#include "zmutl01/foundation/lib_startup.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_bcv_parse.h"
#include "zmutl01/include/zb_beu.h"
#include "zmutl01/include/zb_msk.h"

using IntlKeys = std::vector<std::pair<std::string, std::string>>;

// A German-style [Intl] section.
inline IntlKeys germanIntl() {
  return {{"sDecimal", ","}, {"sThousand", "."}, {"iDate", "1"}, {"sDate", "."}, {"sCurrency", "DM"},
          {"iCurrency", "3"}, {"iNegCurr", "8"}, {"iTime", "1"}, {"iTLZero", "1"}, {"s1159", ""},
          {"s2359", ""}, {"sShortDate", "dd.MM.yyyy"}, {"sLongDate", "dddd, d. MMMM yyyy"}};
}

// Apostrophe thousands, a currency before the number with a space, year-first short dates built
// from iDate, and a 12-hour clock with national morning and afternoon texts.
inline IntlKeys swissIntl() {
  return {{"sDecimal", "."}, {"sThousand", "'"}, {"sCurrency", "Fr."}, {"iCurrency", "2"}, {"iNegCurr", "9"},
          {"iDate", "2"}, {"sDate", "-"}, {"iTime", "0"}, {"s1159", "vorm"}, {"s2359", "nachm"},
          {"iDigits", "3"}};
}

class IntlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    folder_ = std::filesystem::temp_directory_path() / ("zbi" + std::to_string(10000 + seed() % 90000));
    std::filesystem::create_directories(folder_);
    if (const char* old = std::getenv("ZB_WINDIR")) savedWindir_ = old;
    setenv("ZB_WINDIR", folder_.c_str(), 1);
    const dos::Date date{2024, 6, 15, 6};
    const dos::Time time{10, 0, 0, 0};
    dos::SetClockForTesting(&date, &time);
    BCVINIT();
  }

  void TearDown() override {
    // The shipped names again, without alternative lists.
    static constexpr win::StringResource kNoAlternatives[] = {
        {kStrAltMonthNames, ""}, {kStrAltMonthAbbreviations, ""}, {kStrAltWeekdayNames, ""},
        {kStrAltWeekdayAbbreviations, ""}};
    win::RegisterStrings(libInstance(), kNoAlternatives);
    win::RegisterStrings(libInstance(), intlStringTable());
    intlResetNamesForTesting();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    if (savedWindir_.empty()) {
      unsetenv("ZB_WINDIR");
    } else {
      setenv("ZB_WINDIR", savedWindir_.c_str(), 1);
    }
    BCVINIT();  // the settings of the surrounding Windows directory, the shipped names
    dos::SetClockForTesting(nullptr, nullptr);
  }

  // Writes WIN.INI with an [Intl] section of these keys and reads it.
  void useIntl(const IntlKeys& keys) {
    std::ofstream ini(folder_ / "WIN.INI", std::ios::binary | std::ios::trunc);
    ini << "[windows]\r\nload=\r\n[intl]\r\n";
    for (const auto& [key, value] : keys) ini << key << "=" << value << "\r\n";
    ini.close();
    BCVINIT();
  }

  // Replaces texts of the library's string table (as a translated library would carry them) and
  // loads the names again.
  static void useStrings(std::span<const win::StringResource> strings) {
    win::RegisterStrings(libInstance(), strings);
    intlResetNamesForTesting();
    BCVINIT();
  }

  static std::string lastErrorText(uint16_t* id) {
    char text[600] = {};
    BEUERGET(id, text, sizeof text);
    return text;
  }

  std::filesystem::path folder_;
  std::string savedWindir_;
};

// The mask tests use the same folder and settings.
class MaskTest : public IntlTest {};

constexpr uint32_t kDatePrecision = bcvMakePrecision(25, 0);

// A mask compiled by the mask compiler; it must compile.
inline BcvMask testMask(const char* text, uint16_t type, uint32_t precision = 0) {
  BcvMask mask{};
  EXPECT_EQ(BCVMSKCP(&mask, text, type, precision, 0, 0, 0), 0) << "mask " << text;
  return mask;
}

// Formats and checks the length agrees with the text; the result id goes to *result.
inline std::string testFormat(const BcvMask& mask, const void* value, int32_t length, int16_t* result = nullptr) {
  char out[1200];
  std::memset(out, 'x', sizeof out);
  int32_t n = -7;
  const int16_t r = BCVTOCHR(out, &n, value, length, &mask);
  if (result != nullptr) {
    *result = r;
  } else {
    EXPECT_EQ(r, 0);
  }
  if (r == 0) {
    EXPECT_EQ(static_cast<size_t>(n), std::strlen(out));
  }
  return out;
}

inline std::string formatDouble(const char* mask, double v) {
  return testFormat(testMask(mask, kValueDouble), &v, sizeof v);
}

inline std::string formatDate(const char* mask, const char* text) {
  return testFormat(testMask(mask, kValueDateTime, kDatePrecision), text, kDateTimeTextLength);
}
