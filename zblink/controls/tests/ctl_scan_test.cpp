// The controls' text scanners as tables: tokens by mode, with their status and where the scan
// stops; table-list entries; list items counted outside quotes and parentheses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_scan.h"

namespace {

// After a delimiter the position is the one behind it, ready for the next call. In " alpha , beta"
// the comma is at 7, so the first scan stops at 8, and the second starts there and ends at 13, the
// length of the text.
TEST(ControlScan, TokensByMode) {
  const struct {
    const char* name;
    const char* text;
    uint16_t start;
    uint8_t mode;
    // The longest token allowed, not counting the terminator. When a token is cut, the first
    // character that did not fit has already been consumed: "abcdefgh" with a maximum of 5 gives
    // "abcde" and position 6.
    uint16_t max;
    const char* token;
    uint16_t status;
    uint16_t position;
  } cases[] = {
      {"comma: first word, its blank cut", " alpha , beta", 0, ',', 20, "alpha", kScanDelimited, 8},
      {"comma: the second word at the end", " alpha , beta", 8, ',', 20, "beta", kScanEnd, 13},
      {"blank delimits", "one two", 0, kScanBlank, 20, "one", kScanDelimited, 4},
      {"tab delimits too", "one\ttwo", 0, kScanBlank, 20, "one", kScanDelimited, 4},
      {"semicolon or comma", "Yes,1;No,0", 0, kScanSemicolonOrComma, 20, "Yes", kScanDelimited, 4},
      {"semicolon or comma, second", "Yes,1;No,0", 4, kScanSemicolonOrComma, 20, "1", kScanDelimited, 6},
      {"comma or parenthesis", "a b)c", 0, kScanCommaOrParen, 20, "a b", kScanDelimited, 4},
      {"one character", "  xyz", 0, kScanOneChar, 20, "x", kScanDelimited, 3},
      {"quoted, its quotes removed", "'O''Brien' rest", 0, kScanQuoted, 20, "O'Brien", kScanDelimited, 10},
      {"quoted with double quotes", "\"a,b\"", 0, kScanQuoted, 20, "a,b", kScanDelimited, 5},
      {"quotes kept in other modes", "'a,b',c", 0, ',', 20, "'a,b'", kScanDelimited, 6},
      {"a doubled quote stands for one", "'it''s'", 0, ',', 20, "'it's'", kScanEnd, 7},
      {"cut to the maximum", "abcdefgh", 0, ',', 5, "abcde", kScanCut, 6},
      {"cut at a maximum of zero", "abc", 0, ',', 0, "", kScanCut, 1},
      {"an open quote", "'abc, d", 0, ',', 20, "'abc, d", kScanOpenQuote, 7},
      {"an open quote, quoted mode", "'abc", 0, kScanQuoted, 20, "abc", kScanOpenQuote, 4},
      {"empty text", "   ", 0, ',', 20, "", kScanEnd, 3},
      {"equals as delimiter", "KEY = value", 0, '=', 20, "KEY", kScanDelimited, 5},
      {"trailing blanks inside the token trimmed", "ab  ;", 0, ';', 20, "ab", kScanDelimited, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char out[32];
    // The filler makes a byte written behind the terminator visible.
    std::memset(out, 'X', sizeof out);
    uint16_t position = c.start, status = 99;
    uint16_t length = vbcScanToken(&position, c.text, out, c.mode, c.max, &status);
    EXPECT_STREQ(out, c.token);
    EXPECT_EQ(length, std::strlen(c.token));
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(position, c.position);
    // With a maximum of 5 the terminator may go to out[5], and out[6] must still be 'X'. As out
    // has 32 bytes, a new row must keep its maximum at 30 or less.
    EXPECT_EQ(out[c.max + 1], 'X') << "nothing written past maximum + 1";
  }
}

// An entry is a table, an optional alias and at most one group in parentheses, which may stand
// before or after the alias. The alias comes back in capitals, the table name as it was typed.
TEST(ControlScan, TableListEntries) {
  const struct {
    const char* text;
    uint16_t result;
    const char* table;
    const char* alias;
    // Where the next entry starts, directly behind the comma with its blank kept, or the end of
    // the text after the last entry. A null here means that the pointer is not compared.
    const char* next;
  } cases[] = {
      {"EMP e, DEPT", 0, "EMP", "E", " DEPT"},
      {"  DEPT", 0, "DEPT", "", ""},
      {"orders.dbf (x) o2", 0, "orders.dbf", "O2", ""},
      {"T a (opt) , U", 0, "T", "A", " U"},
      {"T (a) b (c)", kMsgBadTableList, "T", "B", nullptr},
      {"T (unclosed", kMsgBadTableList, "T", "", nullptr},
      {"T a (x", kMsgBadTableList, "T", "A", nullptr},
      {"T a b", kMsgBadTableList, "T", "A", nullptr},
      {"T a (x) y", kMsgBadTableList, "T", "A", nullptr},
      {"", kMsgNoMoreEntries, "", "", nullptr},
      {"   ", kMsgNoMoreEntries, "", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    char table[32] = "", alias[32] = "";
    const char* next = nullptr;
    EXPECT_EQ(vbcParseTableListEntry(c.text, table, sizeof table, alias, sizeof alias, &next), c.result);
    // When there is no entry, only the result code is checked.
    if (c.result == kMsgNoMoreEntries) continue;
    // Refused entries are compared too: what was read before the error stays in the buffers, so "T
    // a b" leaves table "T" and alias "A".
    EXPECT_STREQ(table, c.table);
    EXPECT_STREQ(alias, c.alias);
    if (c.next) {
      EXPECT_STREQ(next, c.next);
    }
  }
  const char* next = nullptr;
  char table[32], alias[32];
  // A null list reads like an empty one.
  EXPECT_EQ(vbcParseTableListEntry(nullptr, table, sizeof table, alias, sizeof alias, &next), kMsgNoMoreEntries);
}

// Each size includes the terminator: the table takes 8 characters and the alias 4. "ABCDEFGH" just
// fits, while "ABCDEFGHI" and the alias "abcde" are one character too long.
TEST(ControlScan, NamesLongerThanTheirBuffersAreRefused) {
  char table[9], alias[5];
  const char* next = nullptr;
  // With the buffer filled, the comparison with "ABCDEFGH" passes only if the call itself wrote
  // the terminator into the last byte.
  std::memset(table, 'X', sizeof table);
  EXPECT_EQ(vbcParseTableListEntry("ABCDEFGH x", table, sizeof table, alias, sizeof alias, &next), 0);
  EXPECT_STREQ(table, "ABCDEFGH");
  EXPECT_EQ(vbcParseTableListEntry("ABCDEFGHI x", table, sizeof table, alias, sizeof alias, &next), kMsgBadTableList);
  EXPECT_EQ(vbcParseTableListEntry("T abcde", table, sizeof table, alias, sizeof alias, &next), kMsgBadTableList);
  // 70000 characters are more than a 16-bit position can count, so a length that wrapped round
  // must not make the name look short.
  const std::string huge(70000, 'Z');
  EXPECT_EQ(vbcParseTableListEntry(huge.c_str(), table, sizeof table, alias, sizeof alias, &next), kMsgBadTableList);
}

// The count is one more than the commas that separate items, so an empty text still counts as 1
// and "a,b,,c" as 4, its empty item included.
TEST(ControlScan, ListItemsCountOutsideQuotesAndParentheses) {
  const struct {
    const char* text;
    uint16_t count;
  } cases[] = {
      {"NAME, SUBSTR(CITY, 1, 3), 'a, b'", 3},
      {"one", 1},
      {"", 1},
      {"a,b,,c", 4},
      {"'it''s, here', x", 2},
      {"\"a'b\", c", 2},
      {"f(')'), g", 1} /* parentheses count inside quotes too, as the lists were always read */,
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // In "'it''s, here', x" the doubled quote does not end the quoted part, so only the second
    // comma counts. In "f(')'), g" the quoted parenthesis upsets the balance, and the comma behind
    // it is not counted.
    EXPECT_EQ(vbcCountListItems(c.text), c.count);
  }
}

}  // namespace
