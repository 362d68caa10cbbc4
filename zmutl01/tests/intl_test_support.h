// Support for the tests of reading and the national settings: a fresh Windows directory whose
// WIN.INI [Intl] section the test writes, and a small mask builder that compiles the masks the
// tests read with (number sections as written, date sections through the date-pattern compiler,
// G forms and [US]) into the compiled form that reading walks.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/win_resource.h"
#include "platform/win_task.h"
#include "zmutl01/foundation/bcv_parse_form.h"
#include "zmutl01/foundation/bcv_parse_mask.h"
#include "zmutl01/foundation/intl_names.h"
#include "zmutl01/foundation/intl_settings.h"
#include "zmutl01/foundation/lib_startup.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_bcv_parse.h"
#include "zmutl01/include/zb_beu.h"

using IntlKeys = std::vector<std::pair<std::string, std::string>>;

// A German-style [Intl] section.
inline IntlKeys germanIntl() {
  return {{"sDecimal", ","}, {"sThousand", "."}, {"iDate", "1"}, {"sDate", "."}, {"sCurrency", "DM"},
          {"iCurrency", "3"}, {"iNegCurr", "8"}, {"iTime", "1"}, {"iTLZero", "1"}, {"s1159", ""},
          {"s2359", ""}, {"sShortDate", "dd.MM.yyyy"}, {"sLongDate", "dddd, d. MMMM yyyy"}};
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
    intlRegisterStrings(libInstance());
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

namespace intltest {

inline bool holdsAny(const std::string& s, const char* letters) {
  char quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (quote != 0) {
      if (s[i] == quote) quote = 0;
    } else if (s[i] == '"' || s[i] == '\'') {
      quote = s[i];
    } else if (s[i] == '\\') {
      ++i;
    } else if (std::strchr(letters, s[i] & 0xDF) != nullptr && s[i] != ' ') {
      return true;
    }
  }
  return false;
}

// Sections of a mask text, split at ";" outside quotes and backslash pairs.
inline std::vector<std::string> splitSections(const std::string& text) {
  std::vector<std::string> out(1);
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote == 0 && c == ';') {
      out.emplace_back();
      continue;
    }
    if (quote != 0 && c == quote) quote = 0;
    else if (quote == 0 && (c == '"' || c == '\'')) quote = c;
    else if (quote == 0 && c == '\\' && i + 1 < text.size()) {
      out.back() += c;
      out.back() += text[++i];
      continue;
    }
    out.back() += c;
  }
  return out;
}

struct GCode {
  const char* name;
  char code;
  uint16_t flags;
};
constexpr GCode kGCodes[] = {
    {"GDT", kGFormShortDateTime, kSectGForm | kSectDateForms | kSectTimeForm},
    {"GLT", kGFormLongDateTime, kSectGForm | kSectDateForms | kSectTimeForm},
    {"GD", kGFormShortDate, kSectGForm | kSectDateForms},
    {"GL", kGFormLongDate, kSectGForm | kSectDateForms},
    {"GT", kGFormTime, kSectGForm | kSectTimeForm},
    {"GC", kGFormCurrency, kSectGForm | kSectKindCurrency},
    {"GF", kGFormNumber, kSectGForm | kSectNumber},
    {"G", kGFormGeneral, kSectGForm | kSectNumber},
};

// Compiles one section into text and flags, counting its number placeholders.
inline void compileSection(std::string s, BcvMask& mask, int n, std::string& text) {
  uint16_t flags = 0;
  if (const size_t us = s.find("[US]"); us != std::string::npos) {
    s.erase(us, 4);
    flags |= kSectUs;
  }
  if (!s.empty() && (s[0] == 'G' || s[0] == 'g')) {
    for (const GCode& g : kGCodes) {
      std::string upper = s;
      for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      if (upper == g.name) {
        text = std::string("G") + g.code;
        mask.sectionFlags[n] = flags | g.flags;
        return;
      }
    }
  }
  if (holdsAny(s, "YMDHIS") || s.find("AM/PM") != std::string::npos) {
    char compiled[160];
    uint16_t dateFlags = 0;
    EXPECT_TRUE(bcvCompileDatePattern(s.c_str(), compiled, sizeof compiled, &dateFlags)) << s;
    text = compiled;
    mask.sectionFlags[n] = flags | dateFlags;
    return;
  }
  flags |= kSectNumber;
  int integer = 0, fraction = 0, power = 0;
  bool point = false;
  for (char c : s) {
    if (c == ',') flags |= kSectGroups;
    if (c == '.') point = true;
    if (c == '%') power += 2;
    if (std::strchr("#Z09?", c) != nullptr) (point ? fraction : integer)++;
  }
  mask.integerDigits[n] = static_cast<int16_t>(integer);
  mask.roundingPlace[n] = static_cast<int16_t>(1 - fraction);
  mask.powerOfTen[n] = static_cast<int16_t>(power);
  mask.sectionFlags[n] = flags;
  text = s;
}

}  // namespace intltest

// A compiled mask for the tests.
inline BcvMask testMask(const std::string& source, uint16_t type, uint32_t precision = 0) {
  BcvMask mask{};
  mask.valueType = type;
  mask.precision = static_cast<uint16_t>(precision & 0xFFFF);
  mask.scale = static_cast<uint16_t>(precision >> 16);
  std::string texts;
  const std::vector<std::string> sections = intltest::splitSections(source);
  for (size_t i = 0; i < sections.size() && i < 4; ++i) {
    std::string text;
    intltest::compileSection(sections[i], mask, static_cast<int>(i), text);
    texts += text;
    texts += '\0';
  }
  EXPECT_LE(texts.size(), sizeof mask.sectionTexts);
  std::memcpy(mask.sectionTexts, texts.data(), std::min(texts.size(), sizeof mask.sectionTexts));
  std::strncpy(mask.sourceText, source.c_str(), sizeof mask.sourceText - 1);
  return mask;
}
