// A table's open indexes follow its appends and field changes; a change that an index cannot
// follow is refused or undone and reported, never left silently wrong.
#include <algorithm>
#include <random>

#include "zbdbf01/index/idx_check.h"
#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/index/tests/index_test_support.h"
#include "zbdbf01/sql/change/row_change.h"

namespace {

using idx::Kind;
using idxtest::emptyIndex;
using idxtest::IndexTest;
using idxtest::raisedId;
using idxtest::TreeCase;

constexpr TreeCase kNameNdx{"name", Kind::kNdx3, 'C', 20, 0, 0};
constexpr TreeCase kIdMdx{"id", Kind::kMdx, 'N', 12, 0, 0};

class IdxMaintain : public IndexTest {
 protected:
  // PEOPLE.DBF with NAME.NDX on NAME and PEOPLE.MDX (tag ID) on ID, both open for the use.
  DbfTableUse* peopleWithIndexes(DbfConnection* c) {
    createPeople(c);
    writeFile("NAME.NDX", emptyIndex(kNameNdx, true, "PEOPLE", "NAME"));
    writeFile("PEOPLE.MDX", emptyIndex(kIdMdx, true, "PEOPLE", "ID"));
    DbfTableUse* u = use(c, "PEOPLE.DBF");
    EXPECT_EQ(raisedId([&] {
                name_ = idxOpen(nullptr, u, dos("NAME.NDX").c_str(), 0);
                id_ = idxOpen(nullptr, u, dos("PEOPLE.MDX").c_str(), 0);
              }), 0) << dbftest::raisedText();
    return u;
  }

  // The records of a tag in key order, and as the table's contents order them.
  std::vector<int32_t> expectedOrder(DbfTableUse* u, uint16_t column, bool numeric) {
    std::vector<std::pair<std::string, int32_t>> rows;
    for (uint32_t r = 1; r <= dbfReadCount(u); ++r) {
      dbfReadRecord(u, static_cast<int32_t>(r));
      std::string v = field(u, column);
      if (numeric) {
        char sortable[32];
        std::snprintf(sortable, sizeof sortable, "%020.4f", std::stod(v) + 1e9);
        v = sortable;
      }
      rows.push_back({v, static_cast<int32_t>(r)});
    }
    std::sort(rows.begin(), rows.end());
    std::vector<int32_t> order;
    for (const auto& row : rows) order.push_back(row.second);
    return order;
  }

  void expectInStep(DbfTableUse* u) {
    for (auto [file, field, numeric] : {std::tuple{name_, uint16_t{1}, false}, std::tuple{id_, uint16_t{0}, true}}) {
      const IdxCheckResult check = idxCheckTag(u, file, 0);
      EXPECT_TRUE(check.ok()) << check.problem << " in " << file->fileName;
      EXPECT_EQ(walk(u, file, 0), expectedOrder(u, field, numeric)) << file->fileName;
    }
  }

  // Sets a field of the current record through the statement (the value in the column's transfer
  // form: text for C, a logical code for L) and writes the record.
  static void setText(DbfTableUse* u, uint16_t column, const std::string& value) {
    DbfStatement* s = dbftest::statementOf(u);
    s->currentRow = 1;
    dbfSetField(s, column, static_cast<int32_t>(value.size()), value.data(), false);
    dbfWriteRecord(u, 0);
  }

  IdxFile* name_ = nullptr;
  IdxFile* id_ = nullptr;
};

TEST_F(IdxMaintain, AppendsAndFieldChangesKeepEveryOpenTagInStep) {
  DbfConnection* c = connect("CHARSET=ANSI");
  DbfTableUse* u = peopleWithIndexes(c);
  std::mt19937 rng(11);
  for (int i = 0; i < 400; ++i) {
    append(u, {std::to_string(static_cast<int>(rng() % 500) - 100), "N" + std::to_string(rng() % 90), "", "", "", ""});
  }
  expectInStep(u);
  for (int i = 0; i < 150; ++i) {
    dbfReadRecord(u, static_cast<int32_t>(1 + rng() % 400));
    ASSERT_EQ(raisedId([&] { setText(u, 1, "M" + std::to_string(rng() % 60)); }), 0) << dbftest::raisedText();
  }
  expectInStep(u);
}

TEST_F(IdxMaintain, AFailedTagUndoesTheAppendAndKeepsTheTableFromFurtherChanges) {
  DbfConnection* c = connect("CHARSET=ANSI");
  DbfTableUse* u = peopleWithIndexes(c);
  append(u, {"1", "ADAMS", "", "", "", ""});
  // The MDX tag's root page now claims more keys than a page holds.
  std::string mdx = readFile("PEOPLE.MDX");
  mdx[6 * 512] = '\xFF';
  writeFile("PEOPLE.MDX", mdx);
  idxForgetPages(id_->tags[0]);
  const idxtest::Raised failure = idxtest::raised([&] { append(u, {"2", "BAKER", "", "", "", ""}); });
  EXPECT_EQ(failure.id, kMsgIdxProcessing);
  EXPECT_NE(failure.text.find("ID."), std::string::npos) << failure.text;
  EXPECT_EQ(dbfReadCount(u), 1u);
  EXPECT_EQ(walk(u, name_, 0), std::vector<int32_t>{1});
  EXPECT_TRUE(idxCheckTag(u, name_, 0).ok());
  EXPECT_EQ(raisedId([&] { append(u, {"3", "CLARK", "", "", "", ""}); }), kMsgIdxProcessing);
  EXPECT_EQ(dbfReadCount(u), 1u);
}

TEST_F(IdxMaintain, AFullDiskDuringASplitLeavesTheTreeAsItWas) {
  DbfConnection* c = connect("CHARSET=ANSI");
  DbfTableUse* u = peopleWithIndexes(c);
  const uint16_t perPage = name_->tags[0].maxKeys;
  for (uint16_t i = 0; i < perPage; ++i) append(u, {std::to_string(i), "K" + std::to_string(100 + i), "", "", "", ""});
  ASSERT_EQ(name_->nextFreePage, 2u);  // one full leaf
  dos::SetFailureForTesting(dos::FailPoint::kWrite, dos::kErrDiskFull);
  EXPECT_EQ(raisedId([&] { append(u, {"99", "K150", "", "", "", ""}); }), kMsgIdxProcessing);
  dos::ClearFailuresForTesting();
  dbfEndStatement(dbftest::statementOf(u));
  DbfTableUse* again = use(c, "PEOPLE.DBF");
  IdxFile* reopened = nullptr;
  ASSERT_EQ(raisedId([&] { reopened = idxOpen(nullptr, again, dos("NAME.NDX").c_str(), 0); }), 0);
  const IdxCheckResult check = idxCheckTag(again, reopened, 0);
  EXPECT_TRUE(check.ok()) << check.problem;
  EXPECT_EQ(check.keys, perPage);
  EXPECT_EQ(dbfReadCount(again), perPage);
}

TEST_F(IdxMaintain, AnOpenNtxRefusesTheChangesThatWouldMakeItStale) {
  const auto fixtures = idxtest::fixturesRoot() / "peer-generated" / "harbour";
  if (!std::filesystem::exists(fixtures)) GTEST_SKIP() << "no fixtures at " << fixtures;
  // Copies: the test writes to the table.
  std::filesystem::copy_file(fixtures / "NTXPEOPLE.dbf", onT("NTXP.DBF"));
  std::filesystem::copy_file(fixtures / "NTXPEOPLE.dbt", onT("NTXP.DBT"));
  std::filesystem::copy_file(fixtures / "NTXNAME.ntx", onT("NTXNAME.NTX"));
  for (const char* name : {"NTXP.DBF", "NTXP.DBT", "NTXNAME.NTX"}) {
    std::filesystem::permissions(onT(name), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  }
  DbfConnection* c = connect("CHARSET=ANSI");
  DbfTableUse* u = use(c, "NTXP.DBF");
  ASSERT_NE(u, nullptr);
  ASSERT_EQ(raisedId([&] { idxOpen(nullptr, u, dos("NTXNAME.NTX").c_str(), 0); }), 0) << dbftest::raisedText();
  EXPECT_EQ(raisedId([&] { append(u, {"301", "ZED", "", "", "", ""}); }), kMsgIdxClipperReadOnly);
  EXPECT_EQ(dbfReadCount(u), 300u);
  dbfReadRecord(u, 5);
  const std::string before = field(u, 1);
  EXPECT_EQ(raisedId([&] { setText(u, 1, "ZED"); }), kMsgIdxClipperReadOnly);
  EXPECT_EQ(field(u, 1), before);
  // A field the key does not use can change.
  EXPECT_EQ(raisedId([&] { setText(u, 4, std::string(1, '\x01')); }), 0);
}

}  // namespace
