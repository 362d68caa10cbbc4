// Compiling date and time patterns into section texts, as the national forms need it when the
// library holds no full mask compiler.
#include <gtest/gtest.h>

#include <string>

#include "zmutl01/foundation/bcv_parse_form.h"
#include "zmutl01/foundation/bcv_parse_mask.h"

namespace {

constexpr uint16_t kDate = kSectHasMonth | kSectHasDay | kSectHasYear;

TEST(BcvParseForm, CompilesDateAndTimeElements) {
  struct Case {
    const char* pattern;
    const char* text;  // null: does not compile
    uint16_t flags;
  };
  constexpr Case kCases[] = {
      {"MM/DD/YY", "M2/D2/Y2", kDate},
      {"MMDDYY", "M2D2Y2", kDate | kSectAdjoin},
      {"H:MM AM/PM", "H1:I2 A2", kSectHasHour | kSectHasMinute | kSect12Hour | kSectDateForms},
      {"h:mm a/p", "H1:I2 A3", kSectHasHour | kSectHasMinute | kSect12Hour | kSectDateForms},
      {"Dddd, MMMM d", "D41, M42 D1", kSectHasDay | kSectHasMonth},
      {"mmm yyy", "M30 Y4", kSectHasMonth | kSectHasYear},
      {"HH:II:SS.SSS", "H2:I2:S23", kSectHasHour | kSectHasMinute | kSectHasSecond},
      {"H D M", "H1 D1 M1", kSectHasHour | kSectHasDay | kSectHasMonth},
      {"\"on\" \\. YYYY;#", "\"on\" \\. Y4", kSectHasYear},
      {"'it''s' Y", "'it''s' Y2", kSectHasYear},
      {"MM#", nullptr, 0},
      {"'open", nullptr, 0},
      {"SS.SSSSSSS", nullptr, 0},
      {"- / .", nullptr, 0},
      {"", nullptr, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pattern);
    char text[160];
    uint16_t flags = 0;
    const bool ok = bcvCompileDatePattern(c.pattern, text, sizeof text, &flags);
    ASSERT_EQ(ok, c.text != nullptr);
    if (!ok) continue;
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(flags, c.flags);
  }
  char small[5];
  uint16_t flags = 0;
  EXPECT_FALSE(bcvCompileDatePattern("MM/DD/YY", small, sizeof small, &flags));
  EXPECT_EQ(small[4], '\0');
}

}  // namespace

namespace {

// The forms compiled for the national settings read the same whichever compiler made them.
TEST(BcvParseForm, AgreesWithTheMaskCompiler) {
  constexpr const char* kPatterns[] = {"MM\\/DD\\/YY", "MM\\/DD\\/YY H:II:SS AM/PM", "Dddd, Mmmm d, yyyy",
                                       "H:II:SS AM/PM", "dd\\.MM\\.yyyy HH:II:SS", "Dddd, d. Mmmm yyyy",
                                       "yyyy\\-MM\\-dd", "HIISS"};
  for (const char* pattern : kPatterns) {
    SCOPED_TRACE(pattern);
    char viaLibrary[160], viaSubset[160];
    uint16_t libraryFlags = 0, subsetFlags = 0;
    ASSERT_TRUE(bcvCompileForm(pattern, viaLibrary, sizeof viaLibrary, &libraryFlags));
    ASSERT_TRUE(bcvCompileDatePattern(pattern, viaSubset, sizeof viaSubset, &subsetFlags));
    EXPECT_STREQ(viaLibrary, viaSubset);
    EXPECT_EQ(libraryFlags & ~kSectGroups, subsetFlags);
  }
}

}  // namespace
