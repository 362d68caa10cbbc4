// StrBuf: growth, the two empty strings, comparison, searching and the capacity limit.
#include "zbqry01/classes/str_buf.h"

#include <functional>
#include <string>

#include "zbqry01/tests/qry_test_support.h"

namespace str_buf_test {

using StrBufTest = qrytest::BuilderRun;

std::string textOf(const StrBuf& s) {
  return s.Data() ? std::string(s.Data(), static_cast<size_t>(s.Length())) : "<none>";
}

// One operation with the return value, text and capacity expected after it.
struct Case {
  const char* name;
  std::function<bool(StrBuf&)> op;  // starts from "abc" with capacity 4
  bool result;
  std::string text;
  // Counts the terminator, so "abc" needs 4.
  int32_t capacity;
};

TEST_F(StrBufTest, OperationsGrowExactlyAndKeepTheLimit) {
  // Most capacities are the new length plus one: "abc" with "defg" gives 3 + 4 + 1 = 8. AppendChar
  // allocates the old length plus 12, so 3 + 12 = 15, and At(n) needs n + 2, so At(5) gives 7. At
  // the limit, 3 + (max - 4) + 1 is exactly the maximum and is taken, while one character more is
  // refused.
  const Case cases[] = {
      {"assign shorter than capacity reuses the buffer", [](StrBuf& s) { return s.AssignText("xyz"); }, true, "xyz", 4},
      {"assign as long as capacity reallocates", [](StrBuf& s) { return s.AssignText("wxyz"); }, true, "wxyz", 5},
      {"assign null keeps an empty buffer", [](StrBuf& s) { return s.AssignText(nullptr); }, true, "", 4},
      {"append text grows exactly", [](StrBuf& s) { return s.AppendText("defg"); }, true, "abcdefg", 8},
      {"append its own text", [](StrBuf& s) { return s.AppendText(s.Data()); }, true, "abcabc", 7},
      {"append a character grows by 12", [](StrBuf& s) { return s.AppendChar('d'); }, true, "abcd", 15},
      {"at the length appends", [](StrBuf& s) { *s.At(3) = 'z'; return true; }, true, "abcz", 5},
      {"at past the length fills with spaces", [](StrBuf& s) { *s.At(5) = 'z'; return true; }, true, "abc  z", 7},
      {"fill cuts and writes", [](StrBuf& s) { return s.Fill('-', 2); }, true, "--", 4},
      {"fill extends", [](StrBuf& s) { return s.Fill('-', 6); }, true, "------", 7},
      {"repeat itself", [](StrBuf& s) { return s.Repeat(s, 3); }, true, "abcabcabc", 10},
      {"reserve keeps the text", [](StrBuf& s) { return s.Reserve(40); }, true, "abc", 40},
      {"reserve past the limit is refused", [](StrBuf& s) { return s.Reserve(kStrBufMaxCapacity + 1); }, false, "abc", 4},
      {"append past the limit is refused",
       [](StrBuf& s) { return s.AppendText(std::string(kStrBufMaxCapacity - 3, 'x').c_str()); }, false, "abc", 4},
      {"append up to the limit is taken",
       [](StrBuf& s) { return s.AppendText(std::string(kStrBufMaxCapacity - 4, 'x').c_str()); }, true,
       "abc" + std::string(kStrBufMaxCapacity - 4, 'x'), kStrBufMaxCapacity},
      {"at past the limit is refused", [](StrBuf& s) { return s.At(kStrBufMaxCapacity - 1) != nullptr; }, false, "abc", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh string, so none depends on the one before. A refused operation must
    // leave both text and capacity as they were.
    StrBuf s("abc");
    ASSERT_EQ(s.Capacity(), 4);
    EXPECT_EQ(c.op(s), c.result);
    EXPECT_EQ(textOf(s), c.text);
    EXPECT_EQ(s.Capacity(), c.capacity);
    // Stops here on a null buffer, as the next check reads through the pointer.
    ASSERT_NE(s.Data(), nullptr);
    EXPECT_EQ(s.Data()[s.Length()], '\0');
  }
}

TEST_F(StrBufTest, NoBufferDiffersFromAnEmptyBuffer) {
  StrBuf none;
  EXPECT_EQ(none.Data(), nullptr);
  StrBuf fromNull(nullptr);
  EXPECT_EQ(fromNull.Data(), nullptr);
  StrBuf empty;
  empty.AssignText("");
  ASSERT_NE(empty.Data(), nullptr);
  EXPECT_EQ(empty.Capacity(), 1);
  // Comparison ignores the difference: no buffer and an empty buffer are equal, though Data()
  // tells them apart.
  EXPECT_EQ(StrBuf::Compare(none, empty), 0);
  EXPECT_EQ(StrBuf::Compare(none, StrBuf()), 0);
  // A copy of a string without a buffer gets one byte.
  StrBuf copy(none);
  ASSERT_NE(copy.Data(), nullptr);
  EXPECT_EQ(copy.Capacity(), 1);
  // A character appended to no buffer allocates 12 bytes.
  StrBuf grown;
  ASSERT_TRUE(grown.AppendChar('q'));
  EXPECT_EQ(grown.Capacity(), 12);
  EXPECT_EQ(textOf(grown), "q");
  EXPECT_EQ(none.FindText("a"), -1);
  EXPECT_EQ(none.FindChar('a'), -1);
  // Changing case must not create a buffer.
  none.ToUpper();
  EXPECT_EQ(none.Data(), nullptr);
}

TEST_F(StrBufTest, SubstringsComparisonsAndSearches) {
  const StrBuf s("SELECT a, b FROM t");
  // A start past the end or a negative count gives a string without a buffer, not an empty one.
  EXPECT_EQ(s.Substring(99, 2).Data(), nullptr);
  EXPECT_EQ(s.Substring(2, -1).Data(), nullptr);
  // The text has 18 characters, so a count of 10 from offset 17 is cut to the one that is left.
  EXPECT_EQ(textOf(s.Substring(17, 10)), "t");
  EXPECT_EQ(textOf(s.Substring(7, 4)), "a, b");
  EXPECT_EQ(s.Substring(7, 4).Capacity(), 5);
  EXPECT_EQ(StrBuf::Compare(StrBuf("AB"), StrBuf("ABC")), -1);
  EXPECT_EQ(StrBuf::Compare(StrBuf("ABC"), StrBuf("AB")), 1);
  // As a signed char 0xE9 would be negative and sort before 'z'.
  EXPECT_EQ(StrBuf::Compare(StrBuf("\xE9"), StrBuf("z")), 1);  // bytes compare unsigned
  EXPECT_EQ(textOf(StrBuf::Concat(StrBuf("ab"), StrBuf())), "ab");
  EXPECT_EQ(s.FindFirstOf(",;"), 8);
  EXPECT_EQ(s.FindFirstOf(";"), -1);
  EXPECT_EQ(s.FindChar('b'), 10);
  EXPECT_EQ(s.FindLastChar('t'), 17);
  EXPECT_EQ(s.FindText("FROM"), 12);
  EXPECT_EQ(s.FindText("FROMX"), -1);
  // Case conversion reaches past ASCII: 0xC9 becomes 0xE9.
  StrBuf lower("Caf\xC9");
  lower.ToLower();
  EXPECT_EQ(textOf(lower), "caf\xE9");
}

}  // namespace
