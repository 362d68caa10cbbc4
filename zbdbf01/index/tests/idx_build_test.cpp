// Bulk building a tag from a table equals building it key by key: the same walk, both passing
// the structure check; the sort spills to runs when its budget is small.
#include <random>

#include "zbdbf01/index/idx_build.h"
#include "zbdbf01/index/idx_check.h"
#include "zbdbf01/index/tests/index_test_support.h"

namespace {

using idx::Kind;
using idxtest::emptyIndex;
using idxtest::IndexTest;
using idxtest::raisedId;
using idxtest::TreeCase;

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
    std::string value = c.keyType == 'C'   ? std::string(1 + rng() % 6, static_cast<char>('A' + v % 5)) + std::to_string(v % 37)
                        : c.keyType == 'D' ? "19" + std::to_string(40 + v % 60) + "-0" + std::to_string(1 + v % 9) + "-1" + std::to_string(v % 9)
                                           : std::to_string(v - 350) + "." + std::to_string(v % 10);
    append(u, {value});
  }
  IdxFile* bulk = nullptr;
  IdxFile* step = nullptr;
  ASSERT_EQ(raisedId([&] {
              bulk = idxOpen(nullptr, u, dos("BULK" + ext).c_str(), 0);
              step = idxOpen(nullptr, u, dos("STEP" + ext).c_str(), 0);
            }), 0) << dbftest::raisedText();
  ASSERT_EQ(raisedId([&] { idxLoadTag(u, bulk, 0, 16 << 10); }), 0) << dbftest::raisedText();
  for (int r = 1; r <= c.operations; ++r) {
    dbfReadRecord(u, r);
    ASSERT_EQ(raisedId([&] { idxInsertKey(u, step, 0); }), 0) << dbftest::raisedText();
  }
  for (IdxFile* f : {bulk, step}) {
    const IdxCheckResult check = idxCheckTag(u, f, 0);
    EXPECT_TRUE(check.ok()) << check.problem << " in " << f->fileName;
  }
  const std::vector<int32_t> built = walked(u, bulk);
  EXPECT_EQ(built, walked(u, step));
  if (!(c.flags & idx::kKeyUnique)) {
    EXPECT_EQ(built.size(), static_cast<size_t>(c.operations));
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, IdxBuild, ::testing::ValuesIn(kBuilds), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
});

}  // namespace
