// Compiling the national date and time patterns into the first section's text and flags.
#include <gtest/gtest.h>

#include <string>

#include "zmutl01/foundation/bcv_parse_form.h"
#include "zmutl01/foundation/bcv_parse_mask.h"

namespace {

// The three parts of a full date. Patterns written without separators, such as MMDDYY, add
// kSectAdjoin to it.
constexpr uint16_t kDate = kSectHasMonth | kSectHasDay | kSectHasYear;

TEST(BcvParseForm, CompilesDateAndTimeElements) {
  struct Case {
    const char* pattern;
    const char* text;  // null: does not compile
    uint16_t flags;
  };
  // Each element becomes a letter and its width. Names get a second digit for their letter case:
  // mmm gives M30, Dddd gives D41 and MMMM gives M42. For seconds the second digit counts the
  // fraction, so SS.SSS is S23, and seven fraction digits are refused. An M after an hour turns
  // into I, but in "H D M" the day between them keeps it a month.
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
      // Compiles as a mask, yet shows no date of its own.
      {"G", nullptr, 0},
      {"GD", nullptr, 0},
      {"0.00", nullptr, 0},
      {"J", nullptr, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pattern);
    char text[160];
    uint16_t flags = 0;
    const bool ok = bcvCompileForm(c.pattern, text, sizeof text, &flags);
    ASSERT_EQ(ok, c.text != nullptr);
    // A refused pattern has no text or flags to compare.
    if (!ok) continue;
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(flags, c.flags);
  }
  // "M2/D2/Y2" needs nine bytes with its zero. In five the call has to refuse, yet still leave the
  // buffer terminated.
  char small[5];
  uint16_t flags = 0;
  EXPECT_FALSE(bcvCompileForm("MM/DD/YY", small, sizeof small, &flags));
  EXPECT_EQ(small[4], '\0');
}

}  // namespace
