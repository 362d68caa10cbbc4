// Radio groups: the pButtons grammar, the layout of the buttons and the hit test on it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_radio_buttons.h"
#include "zblink/controls/ctl_radio_layout.h"

namespace ctl_radio_test {

struct GrammarCase {
  const char* text;
  int16_t buttons;                   // -1: no buttons
  uint16_t id;                       // parse result
  std::vector<std::string> labels;   // captions read back
  std::vector<std::string> firstValues;
};

TEST(RadioButtons, GrammarGivesButtonsCaptionsAndValues) {
  const GrammarCase cases[] = {
      {"Yes,Y;No,N", 2, 0, {"Yes", "No"}, {"Y", "N"}},
      {" Yes , Y ; No , N ;", 2, 0, {"Yes", "No"}, {"Y", "N"}},
      {"One,1;Two,2,3", 2, 0, {"One", "Two"}, {"1", "2"}},
      {"\"a, b\",'x;y';'It''s',z", 2, 0, {"a, b", "It's"}, {"x;y", "z"}},
      {"Alone,", 1, 0, {"Alone"}, {""}},
      {"", -1, 0, {}, {}},
      {";Yes,Y", -1, kMsgBadButtons, {}, {}},
      {"Yes,,Y", -1, kMsgBadButtons, {}, {}},
      {"Yes", -1, kMsgBadButtons, {}, {}},
      {"Yes;No,N", -1, kMsgBadButtons, {}, {}},
      {"Yes,Y;No,;Maybe,M", -1, kMsgBadButtons, {}, {}},
      {"'open,Y", -1, kMsgBadButtons, {}, {}},
  };
  for (const GrammarCase& c : cases) {
    SCOPED_TRACE(c.text);
    RadioButtons b;
    EXPECT_EQ(vbcParseButtonsText(c.text, &b), c.id);
    EXPECT_EQ(b.buttonCount, c.buttons);
    for (size_t i = 0; i < c.labels.size(); ++i) {
      std::string caption, value;
      EXPECT_EQ(vbcRadioButtonCaption(c.text, b, static_cast<int16_t>(i), &caption), 0);
      EXPECT_EQ(caption, c.labels[i]);
      const int16_t found = vbcRadioButtonValueText(c.text, b, static_cast<int16_t>(i), 0, &value);
      EXPECT_EQ(found, c.firstValues[i].empty() ? 1 : 0);
      EXPECT_EQ(value, c.firstValues[i]);
    }
    std::string none;
    EXPECT_EQ(vbcRadioButtonCaption(c.text, b, static_cast<int16_t>(c.labels.size()), &none), 1);
  }
}

TEST(RadioButtons, TokensPastTheTableOffsetsAreRefused) {
  const std::string text = std::string(17000, 'L') + ",1;B,2";
  RadioButtons b;
  EXPECT_EQ(vbcParseButtonsText(text.c_str(), &b), kMsgBadButtons);
  EXPECT_EQ(b.buttonCount, -1);
}

// Captions 30 pixels wide, characters 12 high (rows of 16), 96 dots per inch (margins of 9).
RadioMetrics metrics(int buttons, int width, int height, uint8_t style, bool caption = false) {
  RadioMetrics m;
  m.captionWidths.assign(static_cast<size_t>(buttons), 30);
  m.charHeight = 12;
  m.hasCaption = caption;
  m.clientWidth = width;
  m.clientHeight = height;
  m.style = style;
  return m;
}

struct Hit {
  int x, y;
  int16_t index;  // -1: a miss
};
struct LayoutCase {
  const char* name;
  RadioMetrics m;
  int perColumn, columns, top, spacing;
  std::vector<int> x;
  std::vector<Hit> hits;
};

TEST(RadioLayout, ButtonsFitTheWindowAndPointsFindThem) {
  const LayoutCase cases[] = {
      // 4 buttons in a 200 x 82 column window: 64 / 16 = 4 rows, one column.
      {"one column", metrics(4, 200, 82, 0), 4, 1, 9, 0, {9, 67},
       {{10, 9, 0}, {10, 24, 0}, {10, 25, 1}, {60, 60, 3}, {62, 60, -1}, {5, 30, -1}, {10, 5, -1}, {10, 80, -1}}},
      // 5 buttons, room for 4 rows: the top margin gives way so that all fit one column.
      {"one more row in the margins", metrics(5, 200, 82, 0), 5, 1, 1, 0, {9, 67}, {{20, 70, 4}}},
      // 5 buttons in 2 rows of a low window: three columns, spread over the width.
      {"columns", metrics(5, 300, 50, 0), 2, 3, 9, 0, {9, 125, 241, 357}, {{9, 9, 0}, {125, 25, 3}, {241, 9, 4}, {241, 25, -1}}},
      // Style 1: three buttons per row fit 200 pixels, two rows; spacing takes the spare height;
      // the sixth cell is empty.
      {"rows", metrics(5, 200, 100, 1), 2, 3, 9, 50, {9, 75, 141, 207},
       {{9, 9, 0}, {75, 9, 1}, {141, 75, -1}, {75, 75, 4}, {75, 30, -1}}},
      // A caption takes one character height at the top.
      {"caption", metrics(2, 200, 100, 0, true), 2, 1, 21, 38, {9, 67}, {{9, 21, 0}, {9, 75, 1}, {9, 15, -1}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    const RadioLayout l = vbcLayoutRadioButtons(c.m);
    EXPECT_EQ(l.perColumn, c.perColumn);
    EXPECT_EQ(l.columns, c.columns);
    EXPECT_EQ(l.top, c.top);
    EXPECT_EQ(l.rowHeight, 16);
    EXPECT_EQ(l.spacing, c.spacing);
    EXPECT_EQ(l.x, c.x);
    for (const Hit& h : c.hits) {
      SCOPED_TRACE(testing::Message() << h.x << "," << h.y);
      int16_t index = -1;
      const bool hit = vbcRadioHitTest(l, h.x, h.y, &index);
      EXPECT_EQ(hit, h.index >= 0);
      if (hit) {
        EXPECT_EQ(index, h.index);
      }
    }
  }
}

TEST(RadioLayout, NoButtonsNoLayout) {
  int16_t index = 7;
  const RadioLayout l = vbcLayoutRadioButtons(metrics(0, 100, 100, 0));
  EXPECT_EQ(l.columns, 0);
  EXPECT_FALSE(vbcRadioHitTest(l, 10, 10, &index));
}

}  // namespace ctl_radio_test
