// Every table of the shared fixtures, written by other programs, read in place: record counts,
// fields, deleted records and memo texts as the inventory and the expected-value files give
// them; malformed and foreign forms are refused with the format message, never misread.
#include <filesystem>

#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_format.h"
#include "zbdbf01/storage/dbf_memo.h"
#include "zbdbf01/tests/dbf_test_support.h"

namespace {

using dbftest::DbfTest;
using dbftest::statementOf;
using dbftest::useStatements;
using dbftest::raisedId;

struct FixtureCase {
  const char* path;        // below the fixtures folder
  uint16_t openId;         // 0: opens
  uint32_t records;
  uint16_t fields;
  int deleted;             // records marked deleted
  int memoRecord;          // a record whose memo is checked, or 0
  uint16_t memoField;
  size_t memoLength;
  const char* memoStart;
  const char* memoEnd;
};

constexpr FixtureCase kFixtures[] = {
    {"ruby-dbf/fixtures/dbase_02.dbf", 0, 9, 14, 0, 0, 0, 0, nullptr, nullptr},
    {"ruby-dbf/fixtures/dbase_03.dbf", 0, 14, 31, 0, 0, 0, 0, nullptr, nullptr},
    {"ruby-dbf/fixtures/dbase_83.dbf", 0, 67, 15, 0, 1, 11, 524, "Our Original assortment...", "Raspberry Blanc."},
    {"ruby-dbf/fixtures/dbase_8b.dbf", 0, 10, 6, 0, 1, 5, 12, "First memo\r\n", "memo\r\n"},
    {"ruby-dbf/fixtures/dbase_f5.dbf", 0, 975, 59, 0, 2, 0xFFFF, 2752, "El meu pare.\r\nGuerra: ", nullptr},
    {"NDbfReaderEx/NDbfReaderEx_Test/BDE_TEST_3_512.dbf", 0, 4, 7, 0, 1, 6, 41, ">aAaA", "aAaA>"},
    {"NDbfReaderEx/NDbfReaderEx_Test/BDE_TEST_3_512.dbf", 0, 4, 7, 0, 2, 6, 1180, nullptr, nullptr},
    {"NDbfReaderEx/NDbfReaderEx_Test/BDE_TEST_4_64.dbf", 0, 4, 7, 0, 1, 6, 41, ">aAaA", "aAaA>"},
    {"NDbfReaderEx/NDbfReaderEx_Test/test_ix.DBF", 0, 15, 1, 0, 0, 0, 0, nullptr, nullptr},
    {"XSharpPublic/src/Samples/BYOR/customer.dbf", 0, 20, 9, 0, 0, 0, 0, nullptr, nullptr},
    {"dbfread/examples/files/invalid_value.dbf", 0, 3, 2, 1, 0, 0, 0, nullptr, nullptr},
    {"dbase-rs/tests/data/contain_none_float.dbf", 0, 1, 5, 0, 0, 0, 0, nullptr, nullptr},
    {"dbase-rs/tests/data/contain_null_padded_numeric.dbf", 0, 1, 1, 0, 0, 0, 0, nullptr, nullptr},
    {"harbour/tests/test.dbf", 0, 500, 11, 0, 0, 0, 0, nullptr, nullptr},
    {"peer-generated/tdbf_l3/PEOPLE.DBF", 0, 200, 6, 25, 0, 0, 0, nullptr, nullptr},
    {"peer-generated/tdbf_l4/PEOPLE.DBF", 0, 200, 6, 25, 2, 5, 331, nullptr, nullptr},
    {"peer-generated/harbour/NTXPEOPLE.dbf", 0, 300, 6, 42, 5, 5, 190, nullptr, nullptr},
    {"ruby-dbf/fixtures/dbase_03_cyrillic.dbf", 0, 2, 2, 0, 0, 0, 0, nullptr, nullptr},
    {"ruby-dbf/fixtures/polygon.dbf", 0, 1, 0, 0, 0, 0, 0, nullptr, nullptr},
    // Record length without the deletion flag, header terminators other than 0x0D or none.
    {"dbase-rs/tests/data/stations_with_deleted.dbf", kMsgInvalidFormat, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"javadbf/src/test/resources/bug-77-no-header-record-terminator/continents-null-header-record-terminator.dbf",
     kMsgInvalidFormat, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"javadbf/src/test/resources/bug-77-no-header-record-terminator/continents_no_header_record_terminator.dbf",
     kMsgInvalidFormat, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"shapelib/tests/shape_eg_data/3dpoints.dbf", kMsgInvalidFormat, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    // Version 0x30 tables and level-7 forms, which this driver does not read.
    {"dbfread/tests/cases/memotest.dbf", kMsgInvalidFormat, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"dbfread/tests/cases/no_memofile.dbf", kMsgInvalidFormat, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"DBFFile/test/fixtures/vfp9_memo_bs1.dbf", kMsgInvalidFormat, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"ruby-dbf/fixtures/cp1251.dbf", kMsgInvalidFormat, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"ruby-dbf/fixtures/mazovia.dbf", kMsgInvalidFormat, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"php-xbase/tests/Resources/dBase/dBaseVII.dbf", kMsgInvalidFormat, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"php-xbase/tests/Resources/dBase/dBaseVII_double.dbf", kMsgInvalidFormat, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"php-xbase/tests/Resources/dBase/dBaseVII_int.dbf", kMsgInvalidFormat, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"php-xbase/tests/Resources/dBase/dBaseVII_ts.dbf", kMsgInvalidFormat, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
    {"javadbf/src/test/resources/test_delete.dbf", kMsgInvalidFormat, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
};

class DbfFixtures : public DbfTest {
 protected:
  void SetUp() override {
    DbfTest::SetUp();
    root_ = ZB_FIXTURES_DIR;
    if (!std::filesystem::exists(root_ / "INVENTORY.md")) GTEST_SKIP() << "no fixtures at " << root_;
  }
  void TearDown() override {
    DbfTest::TearDown();
    dos::SetDriveRoot('F', nullptr);
  }

  // Opens a fixture by a DOS path on drive F:, mapped to the fixture's own folder.
  DbfTableUse* openFixture(DbfConnection* c, const std::string& relative, uint16_t* id) {
    // Fixtures are read in place and never written: the connection is read-only, so not even
    // the test of a writable folder creates a file beside them.
    c->flags |= kConnReadOnly;
    const std::filesystem::path path = root_ / relative;
    dos::SetDriveRoot('F', path.parent_path().c_str());
    const std::string name = "F:\\" + path.filename().string();
    DbfStatement* s = dbfNewStatement(c, kStmtSelect);
    DbfTableUse* u = nullptr;
    *id = raisedId([&] { u = dbfAttachTableUse(s, dbfOpenTablePath(&c->tables, name.c_str(), {false, true})); });
    if (*id != 0) {
      dbfEndStatement(s);
      return nullptr;
    }
    useStatements()[u] = s;
    return u;
  }

  std::filesystem::path root_;
};

TEST_F(DbfFixtures, EveryTableReadsAsItsWriterMeantOrIsRefused) {
  // No file is kept open between cases: a failed open must leave no table behind.
  DbfConnection* c = connect("CHARSET=ANSI FILEOPENCACHE=0");
  for (const FixtureCase& k : kFixtures) {
    SCOPED_TRACE(k.path);
    uint16_t id = 0;
    DbfTableUse* u = openFixture(c, k.path, &id);
    EXPECT_EQ(id, k.openId);
    if (u == nullptr) {
      EXPECT_EQ(c->tables, nullptr);
      continue;
    }
    const DbfTable* t = u->table;
    EXPECT_EQ(t->recordCount, k.records);
    EXPECT_EQ(t->fieldCount, k.fields);
    int deleted = 0;
    const uint16_t readId = raisedId([&] { deleted = readEveryRecord(u); });
    EXPECT_EQ(readId, 0) << dbftest::raisedText();
    EXPECT_EQ(deleted, k.deleted);
    if (k.memoRecord != 0) {
      uint16_t memoField = k.memoField;
      for (uint16_t f = 0; memoField == 0xFFFF && f < t->fieldCount; ++f) {
        if (t->fields[f].type == 'M') memoField = f;
      }
      dbfReadRecord(u, k.memoRecord);
      std::string memo;
      ASSERT_TRUE(dbfReadWholeMemo(u, field(u, memoField).c_str(), &memo));
      EXPECT_EQ(memo.size(), k.memoLength);
      if (k.memoStart != nullptr) {
        EXPECT_EQ(memo.substr(0, std::strlen(k.memoStart)), k.memoStart);
      }
      if (k.memoEnd != nullptr) {
        EXPECT_EQ(memo.substr(memo.size() - std::strlen(k.memoEnd)), k.memoEnd);
      }
    }
    dbfEndStatement(statementOf(u));
  }
}

TEST_F(DbfFixtures, FieldsAndValuesMatchTheExpectedFiles) {
  DbfConnection* c = connect("CHARSET=ANSI");
  uint16_t id = 0;
  DbfTableUse* u = openFixture(c, "ruby-dbf/fixtures/dbase_02.dbf", &id);
  ASSERT_NE(u, nullptr);
  EXPECT_STREQ(u->table->fields[0].name, "EMP:NMBR");
  EXPECT_EQ(u->table->fields[12].decimals, 3);  // the descriptor says 3, whatever the summary says
  EXPECT_EQ(u->table->headerLength, 521);
  dbfEndStatement(statementOf(u));

  u = openFixture(c, "ruby-dbf/fixtures/dbase_83.dbf", &id);
  ASSERT_NE(u, nullptr);
  dbfReadRecord(u, 1);  // dbase_83_record_0.yml
  EXPECT_EQ(field(u, 0), std::string(17, ' ') + "87");
  EXPECT_EQ(field(u, 6).substr(0, 21), "Assorted Petits Fours");
  EXPECT_EQ(field(u, 12), "         5.51");
  EXPECT_EQ(field(u, 13), "T");
  dbfEndStatement(statementOf(u));

  // A date of letters is no date: its month never reaches a month table.
  u = openFixture(c, "dbfread/examples/files/invalid_value.dbf", &id);
  ASSERT_NE(u, nullptr);
  dbfReadRecord(u, 1);
  EXPECT_EQ(field(u, 1), "NotAYear");
  EXPECT_FALSE(dbf::decodeDateField(field(u, 1)).has_value());
  dbfEndStatement(statementOf(u));
}

TEST_F(DbfFixtures, MissingMemoFileIsAClearError) {
  DbfConnection* c = connect("CHARSET=ANSI");
  uint16_t id = 0;
  DbfTableUse* u = openFixture(c, "ruby-dbf/fixtures/dbase_83_missing_memo.dbf", &id);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->table->recordCount, 67u);
  dbfReadRecord(u, 1);
  std::string memo;
  EXPECT_EQ(raisedId([&] { dbfReadWholeMemo(u, field(u, 11).c_str(), &memo); }), kMsgCannotOpenFile);
  dbfEndStatement(statementOf(u));
}

TEST_F(DbfFixtures, ReadOnlyConnectionOpensTablesReadOnly) {
  DbfConnection* c = connect();
  uint16_t id = 0;
  DbfTableUse* u = openFixture(c, "harbour/tests/test.dbf", &id);
  ASSERT_NE(u, nullptr);
  EXPECT_TRUE(u->table->flags & kTableReadOnly);
  dbfEndStatement(statementOf(u));
}

}  // namespace
