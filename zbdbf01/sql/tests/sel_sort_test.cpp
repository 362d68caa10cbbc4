// The executor's sort: key comparison, the quicksort on data that once overflowed its stack, and
// the external sort through run files and merge passes against the in-memory sort and a
// std::stable_sort model.
#include "zbdbf01/sql/select/sel_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <random>
#include <vector>

#include "platform/dos/file.h"
#include "zbdbf01/sql/select/sel_messages.h"
#include "zbdbf01/sql/tests/sel_test_support.h"
#include "zmutl01/foundation/utl_messages.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

using Record = std::vector<uint8_t>;

void putBe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// Keys: a 3-byte text (with ANSI NULLs: first byte 0), a 4-byte number, then the 4-byte tail, and
// a byte carried along. Ascending byte-order keys end to end take the radix sort.
struct Layout {
  uint16_t textFlags;
  uint16_t numberFlags;
};

SelKeyBlock keyBlock(const Layout& layout) {
  SelKeyBlock keys;
  keys.recordSize = 12;
  keys.add(layout.textFlags, 0, 3, utlMemCompare);
  keys.add(layout.numberFlags, 3, 4, utlMemCompare);
  keys.add(layout.textFlags & kSelKeyDescending, 7, 4, utlMemCompare);
  keys.seal();
  return keys;
}

// Rows numbered from 1, with few distinct values so that ties are common.
std::vector<Record> randomRows(uint32_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<Record> rows;
  for (uint32_t r = 1; r <= count; ++r) {
    Record row(12, 0);
    const uint32_t pick = random() % 7;
    if (pick != 0) {  // 0 leaves an ANSI NULL text
      row[0] = static_cast<uint8_t>('A' + random() % 3);
      row[1] = static_cast<uint8_t>('a' + random() % 2);
      row[2] = ' ';
    }
    putBe32(&row[3], random() % 5);
    putBe32(&row[7], r);
    row[11] = 0xEE;  // not a key: carried along
    rows.push_back(row);
  }
  return rows;
}

// The model: the order of the clause keys, ties in record order (reversed when the first key is
// descending, since the tail follows it), written without the code under test.
std::vector<Record> modelSort(std::vector<Record> rows, const Layout& layout) {
  auto keyOrder = [](const uint8_t* a, const uint8_t* b, size_t n, uint16_t flags) {
    int c = std::memcmp(a, b, n);
    c = c < 0 ? -1 : c > 0 ? 1 : 0;
    if (c == 0 || !(flags & kSelKeyDescending)) return c;
    if ((flags & kSelKeyAnsiNull) && (a[0] == 0 || b[0] == 0)) return c;
    return -c;
  };
  if (layout.textFlags & kSelKeyDescending) std::reverse(rows.begin(), rows.end());
  std::stable_sort(rows.begin(), rows.end(), [&](const Record& a, const Record& b) {
    int c = keyOrder(a.data(), b.data(), 3, layout.textFlags);
    if (c == 0) c = keyOrder(a.data() + 3, b.data() + 3, 4, layout.numberFlags);
    return c < 0;
  });
  return rows;
}

std::vector<Record> sortThrough(SelSorter& sorter, const std::vector<Record>& rows) {
  for (const Record& row : rows) std::memcpy(sorter.append(), row.data(), row.size());
  sorter.finish();
  std::vector<Record> out;
  for (const uint8_t* r = sorter.next(); r != nullptr; r = sorter.next()) {
    out.emplace_back(r, r + 12);
  }
  return out;
}

constexpr Layout kLayouts[] = {
    {0, 0},
    {kSelKeyDescending, 0},
    {kSelKeyAnsiNull, kSelKeyDescending},
    {kSelKeyDescending | kSelKeyAnsiNull, kSelKeyDescending},
};

}  // namespace

TEST(SelCompareKeys, DirectionAndAnsiNulls) {
  struct Case {
    const char* name;
    uint16_t flags;
    uint8_t a, b;
    int16_t expected;
  };
  constexpr Case kCases[] = {
      {"ascending", 0, 'A', 'B', -1},
      {"descending", kSelKeyDescending, 'A', 'B', 1},
      {"equal", kSelKeyDescending, 'A', 'A', 0},
      {"ansi null first ascending", kSelKeyAnsiNull, 0, 'B', -1},
      {"ansi null first descending", kSelKeyDescending | kSelKeyAnsiNull, 0, 'B', -1},
      {"ansi null not on either", kSelKeyDescending | kSelKeyAnsiNull, 'A', 'B', 1},
      {"zero byte without ansi", kSelKeyDescending, 0, 'B', 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SelKeyBlock keys;
    keys.recordSize = 1;
    keys.add(c.flags, 0, 1, utlMemCompare);
    EXPECT_EQ(selCompareKeys(&c.a, &c.b, keys, 0, 1), c.expected);
  }
}

TEST(SelCompareKeys, FirstKeyAndCountChooseTheKeys) {
  SelKeyBlock keys;
  keys.recordSize = 2;
  keys.add(0, 0, 1, utlMemCompare);
  keys.add(kSelKeyDescending, 1, 1, utlMemCompare);
  const uint8_t a[] = {'A', 'X'}, b[] = {'B', 'Y'};
  EXPECT_EQ(selCompareKeys(a, b, keys, 0, 2), -1);
  EXPECT_EQ(selCompareKeys(a, b, keys, 1, 2), 1);
  EXPECT_EQ(selCompareKeys(a, b, keys, 1, 1), 0);
}

// Orders that drove the old quicksort (the left part always pushed on a 200-entry stack) into
// "Sort Stack Overflow": every one must sort, in order, with no error.
TEST(SelQuickSort, SkewedDataNeverOverflowsTheStack) {
  struct Case {
    const char* name;
    uint32_t (*key)(uint32_t i, uint32_t n);
  };
  const Case kCases[] = {
      {"ascending", [](uint32_t i, uint32_t) { return i; }},
      {"descending", [](uint32_t i, uint32_t n) { return n - i; }},
      {"all equal", [](uint32_t, uint32_t) { return 7u; }},
      {"organ pipe", [](uint32_t i, uint32_t n) { return i < n / 2 ? i : n - i; }},
      {"sawtooth", [](uint32_t i, uint32_t) { return i % 64; }},
      {"two values", [](uint32_t i, uint32_t) { return i % 2; }},
      {"median killer", [](uint32_t i, uint32_t n) { return i % 2 == 0 ? i : n + i; }},
  };
  constexpr uint32_t kCount = 60000;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SelKeyBlock keys;
    keys.recordSize = 8;
    keys.add(0, 0, 4, utlMemCompare);
    keys.add(0, 4, 4, utlMemCompare);
    std::vector<uint8_t> buffer(kCount * 8);
    for (uint32_t i = 0; i < kCount; ++i) {
      putBe32(&buffer[i * 8], c.key(i, kCount));
      putBe32(&buffer[i * 8 + 4], i + 1);
    }
    ASSERT_EQ(seltest::raisedId([&] { selSortByKeys(buffer.data(), kCount, keys, 0); }), 0);
    for (uint32_t i = 1; i < kCount; ++i) {
      ASSERT_LT(std::memcmp(&buffer[(i - 1) * 8], &buffer[i * 8], 8), 0) << "at " << i;
    }
  }
}

// Long keys whose leading words tie across many records (a shared prefix, few distinct values
// after it): the order must come out of the later words, in both directions and with ANSI NULLs,
// and match a plain comparison sort.
TEST(SelQuickSort, LongKeysTiedOnTheirFirstWordsSortByTheRest) {
  constexpr uint16_t kText = 21, kSize = kText + 4;
  struct Case {
    const char* name;
    uint16_t flags;
    uint32_t count;
  };
  const Case kCases[] = {
      {"ascending, many", 0, 5000},
      {"descending, many", kSelKeyDescending, 5000},
      {"descending ANSI, many", kSelKeyDescending | kSelKeyAnsiNull, 5000},
      {"ascending, few", 0, 100},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SelKeyBlock keys;
    keys.recordSize = kSize;
    keys.add(c.flags, 0, kText, utlMemCompare);
    keys.add(c.flags & kSelKeyDescending, kText, 4, utlMemCompare);
    keys.seal();
    std::mt19937 random(11);
    std::vector<uint8_t> buffer(static_cast<size_t>(c.count) * kSize);
    for (uint32_t i = 0; i < c.count; ++i) {
      uint8_t* record = &buffer[static_cast<size_t>(i) * kSize];
      std::memset(record, 'P', kText);  // 9 shared bytes, then 3 of 4 letters, then spaces
      for (int b = 9; b < 12; ++b) record[b] = static_cast<uint8_t>('A' + random() % 4);
      std::memset(record + 12, ' ', kText - 12);
      if (random() % 9 == 0) record[0] = 0;  // a NULL
      if (random() % 5 == 0) record[kText - 1] = 'Z';  // differs only in the last byte
      putBe32(record + kText, i + 1);
    }
    std::vector<Record> expected;
    for (uint32_t i = 0; i < c.count; ++i) {
      expected.emplace_back(&buffer[static_cast<size_t>(i) * kSize], &buffer[static_cast<size_t>(i + 1) * kSize]);
    }
    std::sort(expected.begin(), expected.end(), [&](const Record& a, const Record& b) {
      return selCompareKeys(a.data(), b.data(), keys, 0, keys.keyCount) < 0;
    });
    selSortByKeys(buffer.data(), c.count, keys, 0);
    for (uint32_t i = 0; i < c.count; ++i) {
      ASSERT_EQ(Record(&buffer[static_cast<size_t>(i) * kSize], &buffer[static_cast<size_t>(i + 1) * kSize]),
                expected[i])
          << "at " << i;
    }
  }
}

TEST(SelSortByKeys, SortedPrefixSortsEachRunByTheRest) {
  SelKeyBlock keys;
  keys.recordSize = 2;
  keys.add(0, 0, 1, utlMemCompare);
  keys.add(0, 1, 1, utlMemCompare);
  // Ordered on the first byte, not on the second; and "B" before "A" stays (the prefix is taken
  // as given).
  uint8_t buffer[] = {'B', '3', 'B', '1', 'B', '2', 'A', '9', 'A', '4', 'C', '1'};
  selSortByKeys(buffer, 6, keys, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), sizeof buffer), "B1B2B3A4A9C1");
}

class SelSorterTest : public ::testing::Test, protected seltest::TempFolder {};

TEST_F(SelSorterTest, RunsAndMergePassesGiveTheInMemoryOrder) {
  for (const Layout& layout : kLayouts) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << "flags " << layout.textFlags << "/" << layout.numberFlags
                                      << " seed " << seed);
      const std::vector<Record> rows = randomRows(5000 + seed * 37, seed);
      const SelKeyBlock keys = keyBlock(layout);
      SelSorter inMemory(keys, static_cast<uint32_t>(rows.size()));
      const std::vector<Record> expected = sortThrough(inMemory, rows);
      EXPECT_EQ(inMemory.runsWritten(), 0u);
      EXPECT_EQ(keys.byteSpan != 0, layout.textFlags == 0 && layout.numberFlags == 0);
      // A buffer of 8 records and merge blocks of one record: hundreds of runs, fan-in 2.
      SelSorter tiny(keys, 0xFFFFFFFF, SelSortLimits{8 * 12, 12});
      EXPECT_EQ(sortThrough(tiny, rows), expected);
      EXPECT_EQ(tiny.capacity(), 8u);
      EXPECT_GT(tiny.runsWritten(), 600u);
      EXPECT_GE(tiny.mergePasses(), 3u);
      // A moderate buffer: a handful of runs, merged in one last merge.
      SelSorter some(keys, 100, SelSortLimits{1200, 240});
      EXPECT_EQ(sortThrough(some, rows), expected);
      EXPECT_GE(some.runsWritten(), 40u);
      EXPECT_EQ(modelSort(rows, layout), expected);
    }
  }
  EXPECT_EQ(tempFiles(), 0);
}

// A deferred sort hands out its first records from the records kept aside, writes no run until
// a record past them is asked for, and then gives the same order as the sort done at once.
TEST_F(SelSorterTest, DeferredSortingSortsOnlyWhenAskedPastTheFirstRecords) {
  const SelSortLimits limits{64 * 12, 24};  // an eighth of the buffer holds 8 records
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(testing::Message() << "flags " << layout.textFlags << "/" << layout.numberFlags);
    const SelKeyBlock keys = keyBlock(layout);
    const std::vector<Record> rows = randomRows(3000, 11);
    const std::vector<Record> expected = modelSort(rows, layout);
    SelSorter deferred(keys, 0xFFFFFFFF, limits);
    deferred.deferSorting(8);
    for (const Record& row : rows) std::memcpy(deferred.append(), row.data(), 12);
    deferred.finish();
    std::vector<Record> out;
    for (int k = 0; k < 8; ++k) {
      const uint8_t* r = deferred.next();
      ASSERT_NE(r, nullptr);
      out.emplace_back(r, r + 12);
    }
    EXPECT_EQ(deferred.runsWritten(), 0u);
    for (const uint8_t* r = deferred.next(); r != nullptr; r = deferred.next()) out.emplace_back(r, r + 12);
    EXPECT_GT(deferred.runsWritten(), 40u);
    EXPECT_EQ(out, expected);
  }
  const SelKeyBlock keys = keyBlock({0, 0});
  const std::vector<Record> rows = randomRows(500, 12);
  {  // more first records than an eighth of the buffer: sorted as usual
    SelSorter big(keys, 0xFFFFFFFF, limits);
    big.deferSorting(9);
    EXPECT_EQ(sortThrough(big, rows), modelSort(rows, {0, 0}));
  }
  {  // fewer records than the buffer holds: sorted in memory
    SelSorter few(keys, 0xFFFFFFFF, limits);
    few.deferSorting(8);
    const std::vector<Record> some(rows.begin(), rows.begin() + 50);
    EXPECT_EQ(sortThrough(few, some), modelSort(some, {0, 0}));
    EXPECT_EQ(few.runsWritten(), 0u);
  }
  {  // ended after the first records: the unsorted file (which has no name) is closed too
    const auto descriptors = [] {
      return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
    };
    const auto before = descriptors();
    {
      SelSorter early(keys, 0xFFFFFFFF, limits);
      early.deferSorting(8);
      for (const Record& row : rows) std::memcpy(early.append(), row.data(), 12);
      early.next();
      EXPECT_GT(descriptors(), before);
    }
    EXPECT_EQ(descriptors(), before);
  }
  EXPECT_EQ(tempFiles(), 0);
}

// A descending ANSI key of eight bytes (a number's key) orders its NULLs first and the rest
// descending, in the first records a deferred sort keeps aside as in the rest.
TEST_F(SelSorterTest, ADescendingAnsiNumberKeyKeepsItsNullsFirst) {
  SelKeyBlock keys;
  keys.recordSize = 12;
  keys.add(kSelKeyDescending | kSelKeyAnsiNull, 0, 8, utlMemCompare);
  keys.add(kSelKeyDescending, 8, 4, utlMemCompare);
  keys.seal();
  std::mt19937 random(5);
  std::vector<Record> rows;
  for (uint32_t r = 1; r <= 3000; ++r) {
    Record row(12, 0);
    if (random() % 5 != 0) {  // else an ANSI NULL: eight zero bytes
      for (int b = 0; b < 8; ++b) row[b] = static_cast<uint8_t>(b == 0 ? 1 + random() % 3 : random() % 4);
    }
    putBe32(&row[8], r);
    rows.push_back(row);
  }
  std::vector<Record> expected = rows;
  std::sort(expected.begin(), expected.end(), [](const Record& a, const Record& b) {
    const bool aNull = a[0] == 0, bNull = b[0] == 0;
    if (aNull != bNull) return aNull;
    const int c = std::memcmp(a.data(), b.data(), 12);
    return aNull ? std::memcmp(a.data() + 8, b.data() + 8, 4) > 0 : c > 0;
  });
  for (const uint32_t first : {8u, 0u}) {
    SCOPED_TRACE(first);
    SelSorter sorter(keys, 0xFFFFFFFF, {64 * 12, 24});
    sorter.deferSorting(first);
    EXPECT_EQ(sortThrough(sorter, rows), expected);
  }
}

TEST_F(SelSorterTest, EmptyAndSingleInputs) {
  const SelKeyBlock keys = keyBlock({0, 0});
  SelSorter none(keys, 0);
  EXPECT_EQ(none.next(), nullptr);
  SelSorter one(keys, 0xFFFFFFFF, SelSortLimits{8 * 12, 12});
  const std::vector<Record> rows = randomRows(9, 5);  // one more than the buffer: two runs
  EXPECT_EQ(sortThrough(one, rows), modelSort(rows, {0, 0}));
  EXPECT_EQ(one.runsWritten(), 2u);
}

TEST_F(SelSorterTest, TooSmallABufferRaises3907AndRecordSizeIsBounded) {
  const SelKeyBlock keys = keyBlock({0, 0});
  EXPECT_EQ(seltest::raisedId([&] { SelSorter s(keys, 100, SelSortLimits{7 * 12, 12}); }),
            kMsgNoMemoryToSort);
  SelKeyBlock big;
  big.recordSize = kSelMaxRecordSize + 1;
  EXPECT_EQ(seltest::raisedId([&] { SelSorter s(big, 100); }), kMsgSortStackOverflow);
  SelKeyBlock full;
  for (uint16_t k = 0; k < kSelMaxKeys; ++k) full.add(0, 0, 1, utlMemCompare);
  EXPECT_EQ(seltest::raisedId([&] { full.add(0, 0, 1, utlMemCompare); }), kMsgSortStackOverflow);
}

TEST_F(SelSorterTest, RunFilesGoOnEveryExit) {
  const SelKeyBlock keys = keyBlock({0, 0});
  const std::vector<Record> rows = randomRows(400, 9);
  {  // abandoned halfway, with runs on disk
    SelSorter s(keys, 0xFFFFFFFF, SelSortLimits{8 * 12, 12});
    for (size_t i = 0; i < 200; ++i) std::memcpy(s.append(), rows[i].data(), 12);
    EXPECT_GE(s.runsWritten(), 1u);
    EXPECT_EQ(tempFiles(), 0);  // run files have no name from their start
  }
  EXPECT_EQ(tempFiles(), 0);
  {  // abandoned during the output merge
    SelSorter s(keys, 0xFFFFFFFF, SelSortLimits{8 * 12, 12});
    for (const Record& row : rows) std::memcpy(s.append(), row.data(), 12);
    s.next();
    EXPECT_EQ(tempFiles(), 0);
  }
  EXPECT_EQ(tempFiles(), 0);
  // A write that fails in a merge pass raises the disk's message and leaves nothing behind.
  const uint16_t id = seltest::raisedId([&] {
    SelSorter s(keys, 0xFFFFFFFF, SelSortLimits{8 * 12, 12});
    for (const Record& row : rows) std::memcpy(s.append(), row.data(), 12);
    dos::SetFailureForTesting(dos::FailPoint::kWrite, dos::kErrDiskFull, 3);
    s.finish();
  });
  dos::ClearFailuresForTesting();
  EXPECT_EQ(id, kUtlMsgDiskFull);
  EXPECT_EQ(tempFiles(), 0);
}
