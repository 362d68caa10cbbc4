// The SELECT compiler's scan of a table to be packed: the table may not be open in the connection
// already, and its use takes the file to itself.
#include "zbdbf01/sql/sel_compile.h"

#include "zbdbf01/tests/dbf_test_support.h"

namespace {

class SelCompile : public dbftest::DbfTest {
 protected:
  void SetUp() override {
    DbfTest::SetUp();
    savedDrive_ = dos::GetCurrentDrive();
    ASSERT_EQ(dos::SetCurrentDrive('T' - 'A'), 0);  // the connection is made on T:
  }
  void TearDown() override {
    DbfTest::TearDown();
    dos::SetCurrentDrive(savedDrive_);
  }

  static DbfStatement* compile(DbfConnection* c, const char* sql, uint16_t partFlags) {
    const char* position = sql;
    return selCompileSelect(c, &position, partFlags, nullptr);
  }

  uint8_t savedDrive_ = 2;
};

TEST_F(SelCompile, APackScanNeedsTheTableToItself) {
  DbfConnection* c = connect();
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

}  // namespace
