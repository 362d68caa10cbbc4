// The mask compiler: malformed masks give their message ids (stored as the task's last error, the
// offending character after the three "cannot appear" texts), and the compiled record carries the
// section flags and digit counts that formatting and reading depend on.
#include "zmutl01/tests/intl_test_support.h"

namespace {

// One row feeds a mask to the compiler and names the id that must come back both as the return
// value and as the last error. Comparing only the tail of the message leaves its wording free, yet
// still pins the offending character where the message ends with one.
struct BadMask {
  const char* text;
  uint16_t type;
  uint16_t id;
  const char* textEnd;  // what the stored message ends with
};

// One character over the limit of 79. It must stay defined ahead of the table below, which takes
// its c_str() during initialisation and points into it from then on.
const std::string kEighty(80, '#');

// Neighbouring rows separate similar mistakes: "[S*100" lacks its bracket, "[S*20]" has a factor
// that is no power of ten, and "[S+10]" has the wrong operator. In "0.0E+0E+0" the first exponent
// is accepted and the second E is reported. The last row shows that the fourth section is checked
// like the first.
const BadMask kBadMasks[] = {
    {kEighty.c_str(), kValueDouble, kMsgMaskTooLong, "the limit is 79 characters."},
    {"0.0E0", kValueDouble, kMsgMaskExponentSign, "'0.00E+00'."},
    {"0.0E", kValueDouble, kMsgMaskExponentSign, "'0.00E+00'."},
    {"0.0E+", kValueDouble, kMsgMaskExponentDigits, "'0.00E+00'."},
    {"0.0E+0E+0", kValueDouble, kMsgMaskNumberChar, "string: E"},
    {"[S*100", kValueDouble, kMsgMaskCommandEnd, "'[S*1000]'."},
    {"[US", kValueDouble, kMsgMaskCommandEnd, "'[S*1000]'."},
    {"[S*20]0", kValueDouble, kMsgMaskScaleNumber, "'[S*1000]'."},
    {"[S*]0", kValueDouble, kMsgMaskScaleNumber, "'[S*1000]'."},
    {"[S+10]0", kValueDouble, kMsgMaskScaleOperator, "'[S*1000]'."},
    {"[S]0", kValueDouble, kMsgMaskScaleOperator, "'[S*1000]'."},
    {"\"abc", kValueDouble, kMsgMaskQuote, "second quotation mark."},
    {"0 'abc", kValueDouble, kMsgMaskQuote, "second quotation mark."},
    {"MM/DD/YY#", kValueDateTime, kMsgMaskDateChar, "date format string: #"},
    {"SS.000", kValueDateTime, kMsgMaskDateChar, "date format string: 0"},
    {"SS.SSSSSSS", kValueDateTime, kMsgMaskDateChar, "date format string: S"},
    {"mm/dd/yy Q", kValueDateTime, kMsgMaskDateChar, "date format string: Q"},
    {"hh AM", kValueDateTime, kMsgMaskDateChar, "date format string: A"},
    {"#,##0.00 %x", kValueDouble, kMsgMaskNumberChar, "number format string: x"},
    {"#M", kValueDouble, kMsgMaskNumberChar, "number format string: M"},
    {"0.00 G", kValueDouble, kMsgMaskNumberChar, "number format string: G"},
    {"0*", kValueDouble, kMsgMaskNumberChar, "number format string: *"},
    {"GDX", kValueDateTime, kMsgMaskGeneralChar, "general format string: X"},
    {"G#", kValueDouble, kMsgMaskGeneralChar, "general format string: #"},
    {"GC G", kValueDouble, kMsgMaskGeneralChar, "general format string: G"},
    {"0;0;0;0.0E1", kValueDouble, kMsgMaskExponentSign, "'0.00E+00'."},
};

TEST_F(MaskTest, MalformedMasksGiveTheirMessages) {
  for (const auto& c : kBadMasks) {
    SCOPED_TRACE(c.text);
    BcvMask mask;
    EXPECT_EQ(BCVMSKCP(&mask, c.text, c.type, 25, 0, 0, 0), c.id);
    // The id starts at 0, so the comparison below depends on what the last error call stores.
    uint16_t id = 0;
    const std::string text = lastErrorText(&id);
    EXPECT_EQ(id, c.id);
    EXPECT_TRUE(text.ends_with(c.textEnd)) << text;
  }
}

TEST_F(MaskTest, CompiledMasksThatAreFineAtTheirLimits) {
  BcvMask mask;
  const std::string longest(79, '#');
  EXPECT_EQ(BCVMSKCP(&mask, longest.c_str(), kValueDouble, 0, 0, 0, 0), 0);
  // Each # counts as an integer digit place, although it need not print a digit.
  EXPECT_EQ(mask.integerDigits[0], 79);
  // Only four sections are compiled; whatever follows the fourth semicolon cannot make the mask
  // fail.
  EXPECT_EQ(BCVMSKCP(&mask, "0;0;0;0;this part is ignored $%^&", kValueDouble, 0, 0, 0, 0), 0);
  EXPECT_EQ(BCVMSKCP(&mask, nullptr, kValueDouble, 0, 0, 0, 0), 0);
  EXPECT_EQ(BCVMSKCP(&mask, "[S*1]0[XYZ]", kValueDouble, 0, 0, 0, 0), 0);
  // A factor of 1 is ten to the power 0. The unknown bracket text [XYZ] after the digit is
  // accepted as well.
  EXPECT_EQ(mask.powerOfTen[0], 0);
}

// A compiled form longer than the record holds is refused as too long, never cut.
TEST_F(MaskTest, CompiledFormsThatOutgrowTheRecordAreTooLong) {
  BcvMask mask;
  // Ten characters are far below the source limit, so the refusal comes from the length of what
  // they compile to.
  EXPECT_EQ(BCVMSKCP(&mask, "JJJJJJJJJJ", kValueDateTime, 25, 0, 0, 0), kMsgMaskTooLong);
  const std::string seconds = "S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S:S";
  EXPECT_EQ(BCVMSKCP(&mask, seconds.c_str(), kValueDateTime, 25, 0, 0, 0), kMsgMaskTooLong);
}

TEST_F(MaskTest, SectionFlagsAndCounts) {
  BcvMask m = testMask("#,##0.00%;(0.0);\"none\";[US]MM/DD/YY", kValueDouble);
  EXPECT_EQ(m.sectionFlags[0], kSectNumber | kSectGroups);
  // The four digit places of #,##0 count, while the comma only sets kSectGroups.
  EXPECT_EQ(m.integerDigits[0], 4);
  // The place is 1 minus the number of decimals: two decimals give -1, and the single decimal of
  // the next section gives 0. The percent sign does not shift it; it goes into powerOfTen as 2, a
  // factor of 100.
  EXPECT_EQ(m.roundingPlace[0], -1);
  EXPECT_EQ(m.powerOfTen[0], 2);
  EXPECT_EQ(m.integerDigits[1], 1);
  EXPECT_EQ(m.roundingPlace[1], 0);
  // A section may hold a date even though the mask was compiled for a double. [US] becomes a flag
  // and leaves nothing in the section's text.
  EXPECT_EQ(m.sectionFlags[3], kSectUs | kSectHasMonth | kSectHasDay | kSectHasYear);
  EXPECT_STREQ(bcvSectionText(m, 2), "\"none\"");
  EXPECT_STREQ(bcvSectionText(m, 3), "M2/D2/Y2");

  m = testMask("mmddyy hh:mm:ss.sss AM/PM", kValueDateTime, kDatePrecision);
  // The mm after the hour compiles to I, minutes, while the leading mm stays M, month. In S23 the
  // 2 is the width of the seconds and the 3 the number of fraction digits.
  EXPECT_STREQ(bcvSectionText(m, 0), "M2D2Y2 H2:I2:S23 A2");
  // The date letters run together without separators, so kSectAdjoin is set and the month, day and
  // year flags are not.
  EXPECT_EQ(m.sectionFlags[0], kSectAdjoin | kSect12Hour | kSectDateForms | kSectHasHour | kSectHasMinute |
                                   kSectHasSecond);

  m = testMask("Dddd, MMMM d", kValueDateTime, kDatePrecision);
  // For a name, the digit after the width follows the letter case: Dddd gives 1 and MMMM gives 2.
  // A lone d carries only its width.
  EXPECT_STREQ(bcvSectionText(m, 0), "D41, M42 D1");

  m = testMask("0.00e-00", kValueDouble);
  EXPECT_STREQ(bcvSectionText(m, 0), "0.00E0-2");
  EXPECT_EQ(m.sectionFlags[0], kSectNumber | kSectExponent);

  // The type and precision are part of each case because a bare G takes its form from them: a
  // date-time of precision 25 gives G3, one of 9 gives G2. For decimals it becomes a digit mask:
  // precision 7 and scale 2 leave five integer places, and precision 5 with scale -2 needs seven.
  struct GCase {
    const char* mask;
    uint16_t type;
    uint32_t precision;
    const char* text;
    uint16_t flags;
  } const gCases[] = {
      {"G", kValueDateTime, bcvMakePrecision(25, 0), "G3", kSectGForm | kSectDateForms},
      {"g", kValueDateTime, bcvMakePrecision(9, 0), "G2", kSectGForm | kSectDateForms},
      {"G", kValueDateTime, bcvMakePrecision(18, 11), "G6", kSectGForm | kSectTimeForm},
      {" gc ", kValueDouble, 0, "G1", kSectGForm | kSectNumber | kSectKindCurrency},
      {"GL", kValueDouble, 0, "G4", kSectGForm | kSectDateForms},
      {"GLT", kValueDouble, 0, "G5", kSectGForm | kSectDateForms},
      {"GT", kValueDouble, 0, "G6", kSectGForm | kSectTimeForm},
      {"GF", kValueDouble, 0, "G7", kSectGForm | kSectNumber},
      {"G[US]", kValueLong, 0, "G0", kSectGForm | kSectNumber | kSectUs},
      {"GN", kValueDateTime, 25, "G8", kSectGForm | kSectNumber | kSectDayNumber},
      {"G", kValueDecimal, bcvMakePrecision(7, 2), "####0.00", kSectGForm | kSectNumber},
      {"GN", kValueDecimal, bcvMakePrecision(5, static_cast<int8_t>(-2)), "######0", kSectGForm | kSectNumber},
  };
  for (const auto& c : gCases) {
    SCOPED_TRACE(c.mask);
    m = testMask(c.mask, c.type, c.precision);
    EXPECT_STREQ(bcvSectionText(m, 0), c.text);
    EXPECT_EQ(m.sectionFlags[0], c.flags);
  }
}

// The record keeps the whole precision argument, so that reading into a packed decimal still sees
// the sign flag.
TEST_F(MaskTest, KeepsThePrecisionArgument) {
  // The third argument sets the sign flag, which would be lost if the record kept only precision
  // and scale.
  const uint32_t precision = bcvMakePrecision(7, 2, true);
  const BcvMask m = testMask("0.00", kValueDecimal, precision);
  EXPECT_EQ(m.valueType, kValueDecimal);
  EXPECT_EQ(bcvMaskPrecisionArg(m), precision);
}

}  // namespace
