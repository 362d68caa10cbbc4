// Memory and string routines: unsigned order, returned addresses, bounds and overlapping moves.
#include "zmutl01/foundation/utl_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel/task.h"
#include "zmutl01/foundation/utl_system.h"

namespace {

// Pins down the exact results of the string, memory and system routines. Comparisons must give 1,
// 0 or -1, not just a sign, and copies are checked by returned address as well as by content.
// Buffers are filled with junk beforehand where a missing terminator or a write past the limit
// would otherwise go unseen.
TEST(UtlString, ComparisonsTreatBytesAsUnsigned) {
  // As a signed char \x80 would be -128 and sort below "a"; unsigned it is 128 against 97.
  EXPECT_EQ(utlStrCmp("\x80", "a"), 1);
  EXPECT_EQ(utlStrCmp("ab", "abc"), -1);
  EXPECT_EQ(utlStrCmp("abc", "abc"), 0);
  EXPECT_EQ(utlMemCompare("a\xff", "a\x01", 2), 1);
  EXPECT_EQ(utlMemCompare("a\xff", "b\x01", 1), -1);
  EXPECT_EQ(utlMemCompare("xyz", "abc", 0), 0);
  EXPECT_EQ(utlStrCmpI("abc", "ABD"), -1);
  EXPECT_EQ(utlStrCmpI("\xe9t\xe9", "\xc9T\xc9"), 0);  // ANSI upper case
  EXPECT_EQ(utlStrCmpI("b", "A"), 1);
  EXPECT_EQ(utlCharNotEqualI('q', 'Q'), 0);
  EXPECT_EQ(utlCharNotEqualI('q', 'R'), 1);
}

TEST(UtlString, CopiesReturnTheTerminator) {
  char buffer[16] = "xxxxxxxxxxxxxxx";
  // The returned end lets a caller append without searching for it again.
  char* end = utlStrCpy(buffer, "abc");
  EXPECT_EQ(end, buffer + 3);
  EXPECT_EQ(*end, '\0');
  end = utlStrCat(buffer, "de");
  EXPECT_EQ(end, buffer + 5);
  EXPECT_STREQ(buffer, "abcde");
  EXPECT_EQ(utlStrLen(buffer), 5u);
}

TEST(UtlString, BoundedCopyAlwaysTerminates) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  // The limit counts the terminator: 4 allows three characters, and index 4 stays untouched.
  utlStrCopyN(buffer, "abcdefghij", 4);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(buffer[4], 'x');
  utlStrCopyN(buffer, "abcdefghij", 1);
  EXPECT_STREQ(buffer, "");
  utlStrCopyNHuge(buffer, "ab", 8);
  EXPECT_STREQ(buffer, "ab");
}

TEST(UtlString, SearchFindsTheTerminatorToo) {
  const char* text = "abcabc";
  EXPECT_EQ(utlStrChr(text, 'c'), text + 2);
  EXPECT_EQ(utlStrChr(text, '\0'), text + 6);
  EXPECT_EQ(utlStrChr(text, 'z'), nullptr);
  EXPECT_EQ(utlStrStr(text, "ca"), text + 2);
  EXPECT_EQ(utlStrStr(text, ""), text);
  EXPECT_EQ(utlStrStr(text, "abd"), nullptr);
  EXPECT_EQ(utlStrStr(text, "abcabcd"), nullptr);
}

TEST(UtlString, MovesUpwardOverlapSafely) {
  char buffer[] = "abcdef";
  // The target overlaps the source from above, so the copy must run from the last byte down; an
  // ascending one would give "ababab".
  utlMemMoveUp(buffer + 2, buffer, 4);
  EXPECT_STREQ(buffer, "ababcd");
  char forward[] = "abcdef";
  // Here the target lies below, and a descending copy would give "efefef".
  utlMemMove(forward, forward + 2, 4);
  EXPECT_STREQ(forward, "cdefef");
}

TEST(UtlSystem, TaskAndClock) {
  win::HTASK task = 0;
  EXPECT_EQ(utlGetCurrentTask(&task), win::GetCurrentTask());
  EXPECT_EQ(task, win::GetCurrentTask());
  const dos::Date date{2024, 2, 29, 4};
  const dos::Time time{23, 59, 58, 99};
  dos::SetClockForTesting(&date, &time);
  DateTimeParts parts{};
  utlGetDateTime(&parts);
  dos::SetClockForTesting(nullptr, nullptr);
  EXPECT_EQ(parts.day, 29);
  EXPECT_EQ(parts.month, 2);
  EXPECT_EQ(parts.year, 2024);
  EXPECT_EQ(parts.hour, 23);
  EXPECT_EQ(parts.minute, 59);
  EXPECT_EQ(parts.second, 58);
}

TEST(UtlSystem, LoadStringOfAnUnknownIdIsEmpty) {
  // The junk proves that a failed load empties the buffer.
  char text[kUtlStringBufferSize] = "junk";
  EXPECT_EQ(utlLoadString(text, 65535), 0);
  EXPECT_STREQ(text, "");
}

}  // namespace
