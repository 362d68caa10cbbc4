// Query by example: values typed into field controls translated into condition text, or refused.
#include "zblink/controls/ctl_qbe.h"

#include <gtest/gtest.h>

#include <string>

#include "zblink/controls/ctl_messages.h"
#include "zmutl01/tests/support/temp_windir.h"

namespace ctl_qbe_test {

// The tests hand typed text and a column, which is a type number with an optional date mask, to
// the translator and compare the SQL text exactly, blanks included. A condition consists of the
// expression, an operator and the value, while literal mode gives the value alone. The result goes
// into the caller's string, and the return value is 0 or the id of the refusal.
constexpr QbeColumn kName{1, nullptr};
constexpr QbeColumn kQty{4, nullptr};
constexpr QbeColumn kHired{8, "mm/dd/yyyy"};
constexpr QbeColumn kFlag{110, nullptr};
constexpr QbeColumn kBinary{101, nullptr};

// One typed value and its outcome. A null condition means refusal with the given id, where 0xFFFF
// accepts any id in the range of the date conversions.
struct Case {
  const char* name;
  const char* value;
  QbeColumn column;
  bool caseBlind;
  const char* condition;  // after "EXPR", or null when refused
  uint16_t id;
};

const std::string kLongOperator(79, '>');
const std::string kDigits300(300, '7');

class QbeTranslate : public ::testing::Test, protected zbtest::TempWindir {
 protected:
  QbeTranslate() : TempWindir("zbq") {}
};

TEST_F(QbeTranslate, ValuesBecomeConditionsOrMessageIds) {
  // The strings built here must outlive the table, which holds only pointers into them.
  const std::string longOp = kLongOperator + "01/02/1993";
  const std::string longOpResult = "EXPR " + kLongOperator + " [dt'1993-01-02 00:00:00.000000']";
  const std::string tooLongOp = std::string(80, '<') + "5";
  // The value is about -7.8e311, past the range of a double, so it can come through unchanged only
  // if it is handled as text.
  const std::string number = "-" + kDigits300 + ".5e+12";
  const std::string numberResult = "EXPR  =  " + number;
  // Text without an operator gets LIKE, with % added only if it has no % or _ of its own; numbers,
  // dates and logicals get =. A typed operator replaces the default, so <>5 gives <> 5. IN starts
  // a list only when a blank follows it, and from then on a malformed list is refused instead of
  // being taken as text.
  const Case cases[] = {
      {"plain text gets LIKE and %", "Smith", kName, false, "EXPR  LIKE  'Smith%'", 0},
      {"underscore keeps the pattern", "Sm_th", kName, false, "EXPR  LIKE  'Sm_th'", 0},
      {"percent keeps the pattern", "Sm%", kName, false, "EXPR  LIKE  'Sm%'", 0},
      {"operator on text", ">=M", kName, false, "EXPR >= 'M'", 0},
      {"number", "5", kQty, false, "EXPR  =  5", 0},
      {"operator on number", "<>5", kQty, false, "EXPR <> 5", 0},
      {"IN list of numbers", "IN (1,2)", kQty, false, "EXPR IN (  1,  2)", 0},
      {"NOT IN list of text", "NOT IN (a,b)", kName, false, "EXPR NOT IN (  'a',  'b')", 0},
      {"quoted IN items lose their quotes", "IN ('a,b', \"c\")", kName, false, "EXPR IN (  'a,b',  'c')", 0},
      {"empty items are skipped", "in (1,,2 )", kQty, false, "EXPR IN (  1,  2)", 0},
      {"IN without blank is a value", "IN(1,2)", kName, false, "EXPR  LIKE  'IN(1,2)%'", 0},
      {"NOT before a value is the value", "NOT me", kName, false, "EXPR  LIKE  'NOT me%'", 0},
      {"date through the mask", "01/02/1993", kHired, false, "EXPR  =  [dt'1993-01-02 00:00:00.000000']", 0},
      {"apostrophe doubled", "O'Brien", kName, false, "EXPR  LIKE  'O''Brien%'", 0},
      {"double quote kept single", "a\"b", kName, false, "EXPR  LIKE  'a\"b%'", 0},
      {"back quote kept single", "a`b", kName, false, "EXPR  LIKE  'a`b%'", 0},
      {"79-character operator with a date", longOp.c_str(), kHired, false, longOpResult.c_str(), 0},
      {"300-digit number", number.c_str(), kQty, false, numberResult.c_str(), 0},
      {"logical 1 is True", "1", kFlag, false, "EXPR  =  True", 0},
      {"logical word", "<>false", kFlag, false, "EXPR <> False", 0},
      {"case-blind text upper-cased", "smith", kName, true, "UPPER (EXPR)   LIKE  'SMITH%'", 0},
      {"BETWEEN refused", "between 1 and 2", kQty, false, nullptr, kMsgQbeBetween},
      {"text in a number column", "12abc", kQty, false, nullptr, kMsgInvalidQbeValue},
      {"two decimal points", "1.2.3", kQty, false, nullptr, kMsgInvalidQbeValue},
      {"empty number", "", kQty, false, nullptr, kMsgInvalidQbeValue},
      {"logical 10 is no literal", "10", kFlag, false, nullptr, kMsgInvalidQbeValue},
      {"IN list without its )", "IN (1,2", kQty, false, nullptr, kMsgInvalidQbeValue},
      {"empty IN list", "IN ()", kQty, false, nullptr, kMsgInvalidQbeValue},
      {"IN list with text after )", "IN (1) OR 1=1", kQty, false, nullptr, kMsgInvalidQbeValue},
      {"IN item not a number", "IN (1,x)", kQty, false, nullptr, kMsgInvalidQbeValue},
      {"IN not followed by (", "IN x", kName, false, nullptr, kMsgInvalidQbeValue},
      {"operator of 80 characters", tooLongOp.c_str(), kQty, false, nullptr, kMsgInvalidQbeValue},
      {"type without a rule", "abc", kBinary, false, nullptr, kMsgInvalidQbeValue},
      {"date that is no date", "13/45/1993", kHired, false, nullptr, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting with text in the string shows that a condition is appended to it and does not
    // replace it.
    std::string out = "keep";
    const uint16_t rc = vbcQbeFieldCondition(out, "EXPR", c.value, c.column, c.caseBlind);
    if (c.condition) {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(out, std::string("keep") + c.condition);
    } else {
      if (c.id == 0xFFFF) {
        EXPECT_TRUE(rc >= 3500 && rc <= 3526) << rc;
      } else {
        EXPECT_EQ(rc, c.id);
      }
      EXPECT_EQ(out, "keep");  // nothing of a refused condition is left behind
    }
  }
}

// Literal mode looks for no operator and adds no wildcard, so >5 on a text column becomes the
// quoted text '>5'. Apostrophes are still doubled, dates still go through the mask, and a null
// value counts as empty text.
TEST_F(QbeTranslate, LiteralModeGivesBareLiterals) {
  const struct {
    const char* value;
    QbeColumn column;
    const char* literal;
  } cases[] = {
      {"O'Brien", kName, "  'O''Brien'"},
      {"  42", kQty, "  42"},
      {">5", kName, "  '>5'"},
      {"01/02/1993", kHired, "  [dt'1993-01-02 00:00:00.000000']"},
      {nullptr, kName, "  ''"},
  };
  for (const auto& c : cases) {
    std::string out;
    EXPECT_EQ(vbcQbeTranslate(out, c.value, c.column, kQbeLiteral), 0);
    EXPECT_EQ(out, c.literal);
  }
}

// Each apostrophe is doubled on its own, so a pair that is already there becomes four. In the
// boolean text 0 takes the first word and 1 the second, and everything around the digits is
// copied.
TEST(QbeText, QuotingDoublesOnlyTheApostropheAndBooleansMapEveryDigit) {
  EXPECT_EQ(vbcQuoteSqlText("O'Brien \"x\" `y` ''"), "O''Brien \"x\" `y` ''''");
  EXPECT_EQ(vbcMapBooleanText("IN (0,1)", "False", "True"), "IN (False,True)");
}

}  // namespace ctl_qbe_test
