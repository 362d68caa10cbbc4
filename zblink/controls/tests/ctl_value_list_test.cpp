// Check box and radio group values: what a database value shows, what a state puts, and the QBE
// texts these controls write and read back, with NULL, quoted, unquoted and absent items.
#include <gtest/gtest.h>

#include <string>

#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_qbe.h"
#include "zblink/controls/ctl_radio_buttons.h"
#include "zblink/controls/ctl_value_list.h"

namespace ctl_value_list_test {

struct CheckCase {
  const char* checkValues;  // null: absent
  const char* unCheck;
  const char* dbValue;      // null: NULL
  uint8_t shown;            // state the value shows
  const char* putChecked;   // what states 1 and 0 put
  const char* putUnchecked;
  const char* qbeChecked;   // QBE texts of states 1 and 0 ("" none)
  const char* qbeUnchecked;
};

TEST(CheckValues, ValuesShowPutAndQuery) {
  const CheckCase cases[] = {
      {"1,2", "0", "2", 1, "1", "0", "IN (1,2)", "NOT IN (1,2)"},
      {"1,2", "0", "3", 0, "1", "0", "IN (1,2)", "NOT IN (1,2)"},
      {"1,2", nullptr, nullptr, 2, "1", "", "IN (1,2)", "NOT IN (1,2)"},
      // Quoted items: Y goes into the column without its quotes, and y, Y and 'Y' all read checked.
      {"'Y','T'", "'N'", "y", 1, "Y", "N", "IN ('Y','T')", "NOT IN ('Y','T')"},
      {"'Y','T'", "'N'", "'Y'", 1, "Y", "N", "IN ('Y','T')", "NOT IN ('Y','T')"},
      {"\"a,b\",c", "", "A,B", 1, "a,b", "", "IN (\"a,b\",c)", "NOT IN (\"a,b\",c)"},
      {nullptr, "N", "Y", 0, "", "", "", ""},
      {"", "N", nullptr, 2, "", "", "", ""},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.checkValues ? c.checkValues : "(absent)") << " / "
                                    << (c.dbValue ? c.dbValue : "(NULL)"));
    EXPECT_EQ(vbcCheckStateOfValue(c.checkValues, c.dbValue), c.shown);
    EXPECT_EQ(vbcCheckBoxValueText(c.checkValues, c.unCheck, 1), c.putChecked);
    EXPECT_EQ(vbcCheckBoxValueText(c.checkValues, c.unCheck, 0), c.putUnchecked);
    EXPECT_EQ(vbcCheckBoxValueText(c.checkValues, c.unCheck, 2), c.putUnchecked);
    EXPECT_EQ(vbcCheckBoxQbeList(c.checkValues, 1), c.qbeChecked);
    EXPECT_EQ(vbcCheckBoxQbeList(c.checkValues, 0), c.qbeUnchecked);
    EXPECT_EQ(vbcCheckBoxQbeList(c.checkValues, 2), "");
    // What the box writes in QBE mode reads back as the state it came from.
    for (uint8_t state : {uint8_t{0}, uint8_t{1}}) {
      const std::string qbe = vbcCheckBoxQbeList(c.checkValues, state);
      if (qbe.empty()) continue;
      uint8_t back = 9;
      EXPECT_EQ(vbcCheckStateOfQbe(c.checkValues, qbe.c_str(), &back), 0);
      EXPECT_EQ(back, state) << qbe;
    }
  }
}

TEST(CheckValues, QbeTextsReadBackOrAreRefused) {
  const struct {
    const char* qbe;
    uint16_t id;
    uint8_t state;
  } cases[] = {
      {"IN (1,2)", 0, 1}, {"NOT IN (1,2)", 0, 0}, {"not in (2)", 0, 0}, {"1", 0, 1}, {"5", 0, 0},
      {"", 0, 2},         {"NOT 1", kMsgInvalidQbeValue, 9}, {"IN 1", kMsgInvalidQbeValue, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.qbe);
    uint8_t state = 9;
    EXPECT_EQ(vbcCheckStateOfQbe("1,2", c.qbe, &state), c.id);
    if (c.id == 0) {
      EXPECT_EQ(state, c.state);
    }
  }
}

TEST(CheckValues, QbeListTranslatesToTheCheckValues) {
  // The box's own QBE text becomes a condition on the check values themselves, quotes removed.
  std::string out;
  ASSERT_EQ(vbcQbeTranslate(out, vbcCheckBoxQbeList("'Y','T'", 0).c_str(), QbeColumn{1, nullptr}, kQbeCondition), 0);
  EXPECT_EQ(out, " NOT IN (  'Y',  'T')");
}

TEST(RadioValues, ValuesShowPutAndQuery) {
  const char* text = "One,1;Two,2,3;'Quoted','x,y';Empty,";
  RadioButtons b;
  ASSERT_EQ(vbcParseButtonsText(text, &b), 0);
  const struct {
    const char* dbValue;
    int16_t shown;
  } shows[] = {{"1", 0}, {"3", 1}, {"X,Y", 2}, {"'x,y'", 2}, {"4", -1}, {nullptr, -1}};
  for (const auto& s : shows) EXPECT_EQ(vbcFindRadioButtonByValue(text, b, s.dbValue), s.shown);

  const struct {
    int16_t selected;
    const char* put;
    const char* qbe;
  } states[] = {{0, "1", "IN (1)"}, {1, "2", "IN (2,3)"}, {2, "x,y", "IN ('x,y')"}, {3, "", ""}, {-1, "", ""}};
  for (const auto& s : states) {
    SCOPED_TRACE(s.selected);
    EXPECT_EQ(vbcRadioGroupValueText(text, b, s.selected), s.put);
    EXPECT_EQ(vbcRadioGroupQbeList(text, b, s.selected), s.qbe);
    int16_t back = 9;
    EXPECT_EQ(vbcRadioButtonOfQbe(text, b, s.qbe, &back), 0);
    EXPECT_EQ(back, s.qbe[0] ? s.selected : -1);
  }
  int16_t button = 9;
  EXPECT_EQ(vbcRadioButtonOfQbe(text, b, "NOT IN (1)", &button), kMsgInvalidQbeValue);
}

}  // namespace ctl_value_list_test
