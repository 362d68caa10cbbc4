// Inserting an item into a separated list at a caret position: separators only where the
// neighbouring text lacks one, the caret behind the insertion, and nothing written past the buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zblink/controls/design/design_list_item.h"

namespace design_list_item_test {

struct Case {
  const char* name;
  const char* text;
  uint16_t position;
  const char* item;
  const char* result;
  int32_t caret;
};
constexpr Case kCases[] = {
    {"into an empty text", "", 0, "0.00", "0.00", 4},
    {"behind the last item", "a, b", 4, "0.00", "a, b, 0.00", 10},
    {"behind a separator and blank", "a, ", 3, "0.00", "a, 0.00", 7},
    {"between two items at the separator", "a, b", 1, "x", "a, x, b", 4},
    {"before an item that follows a separator", "a, b", 3, "x", "a, x, b", 6},
    {"an empty item always gets one separator", "a", 1, "", "a, ", 3},
    {"an empty item into an empty text", "", 0, "", ", ", 2},
    {"at the start, the first character counts", "b", 0, "x", ", x, b", 5},
    {"blanks before the position are skipped", "a  ", 3, "x", "a  , x", 6},
    {"semicolon lists", "c:\\a\\", 5, "d:\\b\\", "c:\\a\\; d:\\b\\", 12},
};

TEST(DesignListItem, SeparatorsGoWhereTheTextLacksThem) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    char buffer[64];
    std::strcpy(buffer, c.text);
    const char separator = std::strchr(c.item, ':') != nullptr ? ';' : ',';
    EXPECT_EQ(vbcInsertListItemText(buffer, sizeof buffer, c.position, c.item, separator), c.caret);
    EXPECT_STREQ(buffer, c.result);
  }
}

TEST(DesignListItem, AnInsertionThatWouldNotFitChangesNothing) {
  char buffer[8] = "abc";
  EXPECT_EQ(vbcInsertListItemText(buffer, 8, 3, "def", ','), -1);  // "abc, def" needs 9 bytes
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(vbcInsertListItemText(buffer, 8, 4, "d", ','), -1);   // past the text
  EXPECT_EQ(vbcInsertListItemText(buffer, 8, 3, "d", ','), 6);
  EXPECT_STREQ(buffer, "abc, d");
}

}  // namespace design_list_item_test
