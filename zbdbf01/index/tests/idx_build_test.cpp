// Bulk building a tag from a table equals building it key by key: the same walk, both passing
// the structure check; the sort spills to runs when its budget is small, and orders keys as a
// plain sort does.
#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "zbdbf01/index/idx_build.h"
#include "zbdbf01/index/idx_check.h"
#include "zbdbf01/index/idx_sort.h"
#include "zbdbf01/index/tests/index_test_support.h"

namespace {

using idx::Kind;
using idxtest::emptyIndex;
using idxtest::IndexTest;
using idxtest::raisedId;
using idxtest::TreeCase;

// Fills a table with random values, builds one index in bulk and another record by record, and
// expects both to pass the structure check and give the same walk. A second test drives the sorter
// alone and compares its output with std::sort, for budgets that hold the items and budgets that
// do not. The cases cover text, number and date keys, unique and descending tags, and a table
// without records.
constexpr TreeCase kBuilds[] = {
    {"ndx3 text", Kind::kNdx3, 'C', 12, 0, 3000},
    {"ndx2 text", Kind::kNdx2, 'C', 12, 0, 1500},
    {"ndx3 numbers", Kind::kNdx3, 'F', 8, 0, 3000},
    {"mdx text unique", Kind::kMdx, 'C', 12, idx::kKeyUnique, 3000},
    {"mdx numbers descending", Kind::kMdx, 'N', 12, idx::kKeyDescending, 3000},
    {"mdx dates", Kind::kMdx, 'D', 8, 0, 2000},
    {"ndx3 empty table", Kind::kNdx3, 'C', 12, 0, 0},
};

class IdxBuild : public IndexTest, public ::testing::WithParamInterface<TreeCase> {
 protected:
  // Setting the controlling tag starts the walk at the first entry, and clearing it afterwards
  // keeps one file's walk from affecting the next.
  std::vector<int32_t> walked(DbfTableUse* u, IdxFile* f) {
    std::vector<int32_t> records;
    idxSetControlling(u, f, 0);
    for (int32_t r = idxNextKey(u); r != 0; r = idxNextKey(u)) records.push_back(r);
    idxSetControlling(u, nullptr, 0);
    return records;
  }
};

TEST_P(IdxBuild, BulkBuildEqualsIncrementalBuild) {
  const TreeCase& c = GetParam();
  SCOPED_TRACE(c.name);
  DbfConnection* conn = connect("CHARSET=ANSI");
  const DbfNewField fields[] = {c.keyType == 'C'   ? dbftest::newField("K", 'C', 12)
                                : c.keyType == 'D' ? dbftest::newField("K", 'D', 8)
                                                   : dbftest::newField("K", 'N', 10, 2)};
  if (c.kind == Kind::kNdx2) conn->newFileFormat = 2;
  ASSERT_EQ(raisedId([&] { dbfCreateTable(conn->newFileFormat, dos("T.DBF").c_str(), false, fields); }), 0);
  const std::string ext = c.kind == Kind::kMdx ? ".MDX" : ".NDX";
  writeFile("BULK" + ext, emptyIndex(c, false));
  writeFile("STEP" + ext, emptyIndex(c, true));
  DbfTableUse* u = use(conn, "T.DBF");
  ASSERT_NE(u, nullptr);
  std::mt19937 rng(7);
  for (int i = 0; i < c.operations; ++i) {
    const int v = static_cast<int>(rng() % 700);
    // For v = 123, text is 1 to 6 letters D followed by 12 (123 % 37), a date is 1943-07-16 and a
    // number is -227.3. Months stay within 01 to 09 and days within 10 to 18, so each date is
    // valid. The small ranges make repeated keys common.
    std::string value = c.keyType == 'C'   ? std::string(1 + rng() % 6, static_cast<char>('A' + v % 5)) + std::to_string(v % 37)
                        : c.keyType == 'D' ? "19" + std::to_string(40 + v % 60) + "-0" + std::to_string(1 + v % 9) + "-1" + std::to_string(v % 9)
                                           : std::to_string(v - 350) + "." + std::to_string(v % 10);
    append(u, {value});
  }
  // The files are opened only after the appends, because an append inserts keys into the index
  // files the table has open, and both must still be empty here.
  IdxFile* bulk = nullptr;
  IdxFile* step = nullptr;
  ASSERT_EQ(raisedId([&] {
              bulk = idxOpen(nullptr, u, dos("BULK" + ext).c_str(), 0);
              step = idxOpen(nullptr, u, dos("STEP" + ext).c_str(), 0);
            }), 0) << dbftest::raisedText();
  // The 16384-byte budget is smaller than the 48000 bytes that 3000 items with a 12-byte key and a
  // 4-byte record number take.
  ASSERT_EQ(raisedId([&] { idxLoadTag(u, bulk, 0, 16 << 10); }), 0) << dbftest::raisedText();
  for (int r = 1; r <= c.operations; ++r) {
    // idxInsertKey takes the key from the current record, so the record has to be read first.
    // Going up from record 1 means a unique tag keeps the lowest record of each key, which the
    // bulk build must match.
    dbfReadRecord(u, r);
    ASSERT_EQ(raisedId([&] { idxInsertKey(u, step, 0); }), 0) << dbftest::raisedText();
  }
  for (IdxFile* f : {bulk, step}) {
    const IdxCheckResult check = idxCheckTag(u, f, 0);
    EXPECT_TRUE(check.ok()) << check.problem << " in " << f->fileName;
  }
  const std::vector<int32_t> built = walked(u, bulk);
  EXPECT_EQ(built, walked(u, step));
  // A unique tag drops repeated keys, so only the other cases must hold one entry for each record.
  if (!(c.flags & idx::kKeyUnique)) {
    EXPECT_EQ(built.size(), static_cast<size_t>(c.operations));
  }
}

// The sort hands keys back in byte order, equal keys by record, in memory and through runs:
// keys of lengths that are and are not multiples of eight, with long shared prefixes and many
// repeats (deep buckets) and few distinct bytes.
TEST(IdxKeySort, KeysComeBackInOrderInMemoryAndThroughRuns) {
  struct Case {
    uint16_t keyLength;
    size_t keys;
    size_t budget;
  };
  // Only the first case fits in memory: 5000 items of 17 bytes are 85000 bytes, below 1048576 but
  // well above the 8192 of the second case.
  for (const Case c : {Case{13, 5000, size_t{1} << 20}, Case{13, 5000, 8 << 10}, Case{20, 20000, 64 << 10},
                       Case{4, 3000, 4 << 10}, Case{100, 700, 16 << 10}}) {
    SCOPED_TRACE(std::to_string(c.keyLength) + " " + std::to_string(c.budget));
    std::mt19937 rng(c.keyLength);
    std::vector<std::pair<std::string, uint32_t>> expected;
    IdxKeySorter sorter({Kind::kNdx3, 'C', c.keyLength, false}, c.budget);
    for (uint32_t r = 1; r <= c.keys; ++r) {
      std::string key(c.keyLength, 'S');
      // The random part starts at a random position and leaves a prefix of S before it, so many
      // keys share long beginnings. The byte 0xFF must sort last, which a comparison of signed
      // characters would get wrong; std::string compares as unsigned and so gives the right
      // expectation.
      for (size_t i = rng() % c.keyLength; i < c.keyLength; ++i) key[i] = static_cast<char>("AB\xFF "[rng() % 4]);
      sorter.add({reinterpret_cast<const uint8_t*>(key.data()), key.size()}, r);
      expected.emplace_back(key, r);
    }
    // Pairs compare by key and then by record, the order the sorter promises for an ascending tag.
    std::sort(expected.begin(), expected.end());
    std::vector<std::pair<std::string, uint32_t>> got;
    sorter.finish([&](std::span<const uint8_t> k, uint32_t r) { got.emplace_back(std::string(k.begin(), k.end()), r); });
    EXPECT_EQ(got, expected);
    // Runs must appear exactly when the items, each a key and 4 bytes of record number, exceed the
    // budget. This shows that the cases really take the path they are meant for.
    EXPECT_EQ(sorter.runCount() > 0, c.budget < c.keys * (c.keyLength + 4u));
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, IdxBuild, ::testing::ValuesIn(kBuilds), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
});

}  // namespace
