// The SELECT compiler on its own: the scan of a table to be packed, which needs the table to
// itself, and a table of another program whose Linux name is no DOS name, read in place.
#include "zbdbf01/sql/select/sel_compile.h"

#include <filesystem>
#include <optional>
#include <string>

#include "zbdbf01/sql/select/sel_compile_messages.h"
#include "zbdbf01/tests/dbf_test_support.h"
#include "zbdbf01/tests/dos_folder.h"

namespace {

class SelCompile : public dbftest::DbfTest {
 protected:
  void TearDown() override {
    DbfTest::TearDown();
    inFolder_.reset();
  }

  // A connection made on a folder (its drive current): its tables are the folder's.
  DbfConnection* connectOn(const char* folder) {
    EXPECT_EQ(inFolder_.emplace(folder).error(), 0);
    return connect();
  }

  static DbfStatement* compile(DbfConnection* c, const char* sql, uint16_t partFlags) {
    const char* position = sql;
    return selCompileSelect(c, &position, partFlags, nullptr);
  }

  std::optional<dbftest::InFolder> inFolder_;
};

TEST_F(SelCompile, APackScanNeedsTheTableToItself) {
  DbfConnection* c = connectOn("T:\\");
  createPeople(c);
  DbfStatement* open = nullptr;
  ASSERT_EQ(dbftest::raisedId([&] { open = compile(c, "SELECT * FROM PEOPLE", kPartWhole); }), 0);
  EXPECT_EQ(dbftest::raisedId([&] { compile(c, "SELECT * FROM PEOPLE", kPartPack); }), 3965);
  dbfEndStatement(open);

  DbfStatement* scan = nullptr;
  ASSERT_EQ(dbftest::raisedId([&] { scan = compile(c, "SELECT * FROM PEOPLE", kPartPack); }), 0);
  EXPECT_EQ(scan->tableUses->stateFlags & (kStateRecordLocking | kStateFileLocking),
            kStateFileLocking);
  EXPECT_NE(scan->tableUses->table->openFlags & kOpenExclusive, 0);
  dbfEndStatement(scan);
}

// The ORDER BY and GROUP BY lists are checked when the statement is prepared.
TEST_F(SelCompile, SortListsAreCheckedWhenPrepared) {
  DbfConnection* c = connectOn("T:\\");
  createPeople(c);
  std::string keys63 = "SELECT NAME FROM PEOPLE ORDER BY ID";
  for (int i = 1; i < 63; ++i) keys63 += ", ID";
  const std::string keys64 = keys63 + ", ID";
  const struct {
    std::string sql;
    uint16_t error;  // 0: prepared; 1: any compiler message
  } kCases[] = {
      {"SELECT NAME, COUNT(*) FROM PEOPLE GROUP BY NAME", 0},
      {"SELECT NAME, ID FROM PEOPLE GROUP BY NAME", kMsgGroupByMissingField},
      {"SELECT NAME, ID FROM PEOPLE GROUP BY ID, NAME", 0},
      {"SELECT DISTINCT NAME FROM PEOPLE ORDER BY NAME DESC", 0},
      {"SELECT DISTINCT NAME FROM PEOPLE ORDER BY ID", kMsgDistinctOrderBy},
      {"SELECT NAME FROM PEOPLE ORDER BY ID ASC, NAME", 0},
      {"SELECT NAME FROM PEOPLE ORDER BY NAME UP", kMsgOrderBySyntax},
      {"SELECT NAME FROM PEOPLE ORDER BY NAME,", 1},
      {keys63, 0},
      {keys64, kMsgTooManySortKeys},
      {"SELECT NAME FROM PEOPLE UNION SELECT NAME FROM PEOPLE ORDER BY 1", 0},
      {"SELECT NAME FROM PEOPLE UNION SELECT NAME FROM PEOPLE ORDER BY NAME", kMsgOrderByPosition},
  };
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.sql.substr(0, 80));
    DbfStatement* s = nullptr;
    const uint16_t id = dbftest::raisedId([&] { s = compile(c, k.sql.c_str(), kPartWhole); });
    if (k.error == 1) {
      EXPECT_NE(id, 0);
    } else {
      EXPECT_EQ(id, k.error);
    }
    if (s != nullptr) dbfEndStatement(s);
  }
}

// The folder and the table have long names; the memo file is found by the alias the table's
// name gives (the same number, the memo's extension).
TEST_F(SelCompile, ALongNamedTableOfAnotherProgramOpensWithItsMemo) {
  const std::filesystem::path folder =
      std::filesystem::path(ZB_FIXTURES_DIR) / "NDbfReaderEx" / "NDbfReaderEx_Test";
  if (!std::filesystem::exists(folder / "BDE_TEST_3_512.dbf")) {
    GTEST_SKIP() << "no fixtures at " << folder;
  }
  DbfConnection* c = connectOn(folder.c_str());
  c->flags |= kConnReadOnly;  // read in place, never written
  DbfStatement* s = nullptr;
  ASSERT_EQ(dbftest::raisedId([&] { s = compile(c, "SELECT B FROM BDE_TEST_3_512", kPartWhole); }),
            0)
      << dbftest::raisedText();
  DbfTableUse* use = s->tableUses;
  EXPECT_TRUE(std::string(use->table->fileName).ends_with("\\BDE_TE~1.DBF")) << use->table->fileName;
  EXPECT_STREQ(use->alias, "BDE_TEST_3_512");
  ASSERT_EQ(s->columnCount, 1);
  EXPECT_EQ(s->columns[0].typeLetter, 'M');
  dbfReadRecord(use, 1);
  std::string memo;
  ASSERT_TRUE(dbfReadWholeMemo(use, field(use, s->columns[0].fieldIndex).c_str(), &memo));
  EXPECT_EQ(memo.size(), 41u);
  EXPECT_TRUE(memo.starts_with(">aAaA")) << memo;
  dbfEndStatement(s);
}

}  // namespace
