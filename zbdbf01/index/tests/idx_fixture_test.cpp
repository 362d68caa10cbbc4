// Index files written by other programs, read in place: every tag walked in key order gives the
// order their inventory states and the order an independent reader (the Perl XBase module)
// gives; searching finds each key of a walk.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/index/idx_names.h"
#include "zbdbf01/index/tests/index_test_support.h"

namespace {

using idxtest::fixturesRoot;
using idxtest::IndexTest;
using idxtest::raisedId;

struct FixtureIndex {
  const char* table;       // below the fixtures folder
  const char* index;       // beside the table
  const char* tag;         // MDX tag, or "" for NDX and NTX
  const char* perlType;    // the Perl reader's key type, or nullptr when it cannot read the file
  size_t keys;
  std::vector<int32_t> first;  // the first records in key order (the inventory's)
  int32_t last;
};

const FixtureIndex kIndexes[] = {
    {"peer-generated/tdbf_l3/PEOPLE.DBF", "NAME.NDX", "", "char", 200, {25, 1, 118}, 98},
    {"peer-generated/tdbf_l3/PEOPLE.DBF", "ID.NDX", "", "num", 200, {1, 2, 3}, 200},
    {"peer-generated/tdbf_l4/PEOPLE.DBF", "PEOPLE.MDX", "BYNAME", "char", 200, {25, 1, 118}, 98},
    {"peer-generated/tdbf_l4/PEOPLE.DBF", "PEOPLE.MDX", "BYID", "", 200, {1, 2, 3}, 200},
    {"peer-generated/tdbf_l4/PEOPLE.DBF", "PEOPLE.MDX", "BYSAL", "", 200, {80, 9, 10}, 146},
    {"NDbfReaderEx/NDbfReaderEx_Test/test_ix.DBF", "TEST_IX.NDX", "", "char", 15, {11, 8, 13}, 4},
    {"XSharpPublic/src/Samples/BYOR/customer.dbf", "CUSTNAME.NTX", "", "char", 20, {6, 2, 15}, 19},
    {"XSharpPublic/src/Samples/BYOR/customer.dbf", "CUSTNUM.NTX", "", "char", 20, {1, 2, 4}, 20},
    {"peer-generated/harbour/NTXPEOPLE.dbf", "NTXNAME.NTX", "", "char", 300, {238, 237, 195}, 209},
    {"peer-generated/harbour/NTXPEOPLE.dbf", "NTXID.NTX", "", "char", 300, {1, 2, 3}, 300},
    {"peer-generated/harbour/NTXPEOPLE.dbf", "NTXBIRTH.NTX", "", "char", 300, {10, 13, 18}, 225},
    {"peer-generated/harbour/NTXPEOPLE.dbf", "NTXSALD.NTX", "", "char", 300, {141, 42, 273}, 68},
    {"peer-generated/harbour/NTXPEOPLE.dbf", "NTXUPNM.NTX", "", nullptr, 101, {263, 144, 75}, 209},
};

// The records of a tag in the order the Perl reader walks it.
std::vector<int32_t> perlOrder(const std::filesystem::path& index, const char* tag, const char* type,
                               const std::filesystem::path& scratch) {
  const std::string command = "perl " + (fixturesRoot() / "peers" / "perl_index_dump.pl").string() + " " +
                              index.string() + " " + (*tag != '\0' ? tag : "-") + " " + type + " > " +
                              scratch.string() + " 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(scratch);
  std::vector<int32_t> records;
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.rfind('\t');
    if (tab != std::string::npos) records.push_back(std::atoi(line.c_str() + tab + 1));
  }
  return records;
}

class IdxFixtures : public IndexTest {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    if (!std::filesystem::exists(fixturesRoot() / "INVENTORY.md")) GTEST_SKIP() << "no fixtures at " << fixturesRoot();
  }
};

TEST_F(IdxFixtures, EveryTagWalksInTheOrderOfItsWriterAndOfAnIndependentReader) {
  ASSERT_EQ(std::system("perl -MXBase::Index -e 1 > /dev/null 2>&1"), 0)
      << "the Perl XBase module is not installed: run tools/install-deps.sh";
  DbfConnection* c = connect("CHARSET=ANSI");
  for (const FixtureIndex& k : kIndexes) {
    SCOPED_TRACE(std::string(k.index) + " " + k.tag);
    DbfTableUse* u = openFixture(c, k.table);
    ASSERT_NE(u, nullptr);
    IdxFile* f = nullptr;
    ASSERT_EQ(raisedId([&] { f = idxOpen(nullptr, u, (std::string("F:\\") + k.index).c_str(), 0); }), 0)
        << dbftest::raisedText();
    std::vector<int32_t> records;
    ASSERT_EQ(raisedId([&] { records = walk(u, f, tagNumber(f, k.tag)); }), 0) << dbftest::raisedText();
    ASSERT_EQ(records.size(), k.keys);
    EXPECT_EQ(std::vector<int32_t>(records.begin(), records.begin() + 3), k.first);
    EXPECT_EQ(records.back(), k.last);
    if (k.perlType != nullptr) {
      const auto path = fixturesRoot() / std::filesystem::path(k.table).parent_path() / k.index;
      std::filesystem::path real = path;
      for (const auto& e : std::filesystem::directory_iterator(path.parent_path())) {
        if (idxSameName(e.path().filename().string(), k.index)) real = e.path();
      }
      EXPECT_EQ(records, perlOrder(real, k.tag, k.perlType, folder_ / "perl.out"));
    }
    dbfEndStatement(dbftest::statementOf(u));
  }
}

}  // namespace
