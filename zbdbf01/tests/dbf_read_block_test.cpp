// Scans served from blocks of records read at once, and the sharing rules that keep them correct:
// this process's writes go into the blocks, a locked record comes from the file, and a new pass
// reads the file again. Another connection stands for another program: it has handles of its own.
#include "zbdbf01/storage/dbf_lock.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_write_back.h"
#include "zbdbf01/tests/dbf_test_support.h"

namespace {

using dbftest::DbfTest;
using dbftest::newField;
using dbftest::raisedId;

constexpr int32_t kRecords = 1000;  // 17 bytes each: one block holds them all

class DbfReadBlocks : public DbfTest {
 protected:
  void SetUp() override {
    DbfTest::SetUp();
    DbfConnection* c = connect("CHARSET=ANSI");
    const DbfNewField fields[] = {newField("ID", 'N', 6), newField("NAME", 'C', 10)};
    ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos("B.DBF").c_str(), false, fields); }), 0);
    DbfTableUse* u = use(c, "B.DBF");
    for (int32_t n = 1; n <= kRecords; ++n) append(u, {std::to_string(n), "old"});
    close(c);
  }

  static std::string nameOf(DbfTableUse* u, int32_t record) {
    dbfReadRecord(u, record);
    return field(u, 1).substr(0, 3);
  }

  // Writes record 50 whole with the name "new", then the name field of record 60 alone as "fld".
  static void writeTwoNames(DbfTableUse* w) {
    dbfReadRecord(w, 50);
    dbfPutFieldText(w, 1, std::string_view("new"));
    dbfWriteRecord(w, 0);
    dbfReadRecord(w, 60);
    dbfPutFieldText(w, 1, std::string_view("fld"));
    dbfWriteField(w, 1);
  }

  // Another program's change of a record's name, through a connection of its own.
  void changeElsewhere(int32_t record, const char* name) {
    DbfConnection* other = connect("CHARSET=ANSI");
    DbfTableUse* w = use(other, "B.DBF");
    dbfReadRecord(w, record);
    dbfPutFieldText(w, 1, std::string_view(name));
    dbfWriteRecord(w, 0);
    close(other);
  }
};

// A whole scan costs two reads of the file: the first record, then one block for the rest.
TEST_F(DbfReadBlocks, AScanReadsTheFileInBlocks) {
  DbfTableUse* u = use(connect("CHARSET=ANSI"), "B.DBF");
  dos::SetFailureForTesting(dos::FailPoint::kRead, dos::kErrAccessDenied, 2);
  dbf::setLockWaitLimitForTesting(50);
  for (int32_t r = 1; r <= kRecords; ++r) {
    ASSERT_EQ(raisedId([&] { dbfReadRecord(u, r); }), 0) << "record " << r;
    ASSERT_EQ(field(u, 0), std::string(6 - std::to_string(r).size(), ' ') + std::to_string(r));
  }
  // A record the block does not hold, out of sequence, is read from the file (which now fails).
  EXPECT_EQ(raisedId([&] { dbfReadRecord(u, 1); }), kMsgRecordLocked);
}

// Writes of any use of the table go into the blocks that hold the record.
TEST_F(DbfReadBlocks, WritesOfThisTableReachTheBlocks) {
  DbfConnection* c = connect("CHARSET=ANSI");
  DbfTableUse* u = use(c, "B.DBF");
  DbfTableUse* w = use(c, "B.DBF");
  EXPECT_EQ(nameOf(u, 1), "old");
  EXPECT_EQ(nameOf(u, 2), "old");  // the block now holds 2 to the end
  writeTwoNames(w);
  dbfReadRecord(w, 70);
  dbfWriteDeleteFlag(w, true);
  for (int32_t r = 3; r <= kRecords; ++r) {
    const std::string name = nameOf(u, r);
    EXPECT_EQ(name, r == 50 ? "new" : r == 60 ? "fld" : "old") << "record " << r;
    EXPECT_EQ((u->stateFlags & kStateDeleted) != 0, r == 70) << "record " << r;
  }
}

// Writes held until a change statement's end are seen by this table's reads (blocks filled
// after them, records read from the file) but not by another program until the flush; a record
// written in two pieces keeps its bytes between them. Dropped unwritten, they leave no trace.
TEST_F(DbfReadBlocks, HeldWritesAreReadBackAndReachTheFileAtTheFlush) {
  DbfConnection* c = connect("CHARSET=ANSI");
  DbfTableUse* u = use(c, "B.DBF");
  DbfTableUse* w = use(c, "B.DBF");
  auto nameElsewhere = [&](int32_t record) {
    DbfConnection* other = connect("CHARSET=ANSI");
    const std::string name = nameOf(use(other, "B.DBF"), record);
    close(other);
    return name;
  };
  {
    dbf::DeferredRecordWrites held(u->table);
    writeTwoNames(w);
    dbfWriteDeleteFlag(w, true);  // the ID between the two pieces stays as it was
    EXPECT_EQ(nameElsewhere(50), "old");
    for (int32_t r = 1; r <= kRecords; ++r) {
      ASSERT_EQ(nameOf(u, r), r == 50 ? "new" : r == 60 ? "fld" : "old") << "record " << r;
      EXPECT_EQ((u->stateFlags & kStateDeleted) != 0, r == 60) << "record " << r;
    }
    EXPECT_EQ(nameOf(u, 50), "new");  // out of sequence: from the file
    EXPECT_EQ(field(u, 0), "    50");
    dbf::flushHeldRecords(u->table);
    EXPECT_EQ(nameElsewhere(50), "new");
    EXPECT_EQ(nameElsewhere(60), "fld");
    dbfReadRecord(w, 70);
    dbfPutFieldText(w, 1, std::string_view("gone"));
    dbfWriteRecord(w, 0);
  }
  EXPECT_EQ(nameElsewhere(70), "old");
  EXPECT_EQ(nameOf(u, 70), "old");
  DbfConnection* other = connect("CHARSET=ANSI");
  DbfTableUse* o = use(other, "B.DBF");
  dbfReadRecord(o, 60);
  EXPECT_EQ(field(o, 0), "    60");
  EXPECT_NE(o->stateFlags & kStateDeleted, 0);
  close(other);
}

// Held records written out between records this open does not hold locked keep what another
// program wrote there meanwhile: only the held records' own bytes are written.
TEST_F(DbfReadBlocks, HeldWritesLeaveTheRecordsBetweenThemToOthers) {
  DbfConnection* c = connect("CHARSET=ANSI");
  DbfTableUse* u = use(c, "B.DBF");
  {
    dbf::DeferredRecordWrites held(u->table);
    for (int32_t r : {10, 20}) {
      dbfReadRecord(u, r);
      lockRecord(u, kLockRead);
      dbfPutFieldText(u, 1, std::string_view("new"));
      dbfWriteRecord(u, 0);
    }
    changeElsewhere(15, "chg");
    dbf::flushHeldRecords(u->table);
  }
  lockReleaseStatement(u, kLockRead);
  close(c);
  DbfTableUse* o = use(connect("CHARSET=ANSI"), "B.DBF");
  for (int32_t r = 9; r <= 21; ++r) EXPECT_EQ(nameOf(o, r), r == 10 || r == 20 ? "new" : r == 15 ? "chg" : "old") << r;
}

// Records locked ahead and read again in order (the rows of a change) come from a block read after
// their locks, not one at a time from the file; a block read before the locks serves none of them.
TEST_F(DbfReadBlocks, RecordsLockedAheadAreReadAgainInBlocks) {
  DbfTableUse* u = use(connect("CHARSET=ANSI"), "B.DBF");
  for (int32_t r = 1; r <= 20; ++r) EXPECT_EQ(nameOf(u, r), "old");  // a block read before the locks
  changeElsewhere(15, "chg");
  for (int32_t r = 5; r <= kRecords; r += 5) {
    dbfReadRecord(u, r);
    lockRecord(u, kLockRead);
  }
  // Record 5 from the file (out of sequence), then one block from record 10 for all the others.
  dos::SetFailureForTesting(dos::FailPoint::kRead, dos::kErrAccessDenied, 2);
  dbf::setLockWaitLimitForTesting(50);
  for (int32_t r = 5; r <= kRecords; r += 5) {
    ASSERT_EQ(raisedId([&] { dbfReadRecord(u, r); }), 0) << "record " << r;
    EXPECT_EQ(field(u, 1).substr(0, 3), r == 15 ? "chg" : "old") << "record " << r;
  }
  dos::ClearFailuresForTesting();
  lockReleaseStatement(u, kLockRead);
}

// What another program wrote is seen once the record is locked, and by the next pass.
TEST_F(DbfReadBlocks, LockedRecordsAndNewPassesReadTheFile) {
  DbfTableUse* u = use(connect("CHARSET=ANSI"), "B.DBF");
  EXPECT_EQ(nameOf(u, 1), "old");
  EXPECT_EQ(nameOf(u, 2), "old");
  changeElsewhere(5, "one");
  changeElsewhere(7, "two");
  EXPECT_EQ(nameOf(u, 3), "old");
  EXPECT_EQ(nameOf(u, 4), "old");
  EXPECT_EQ(nameOf(u, 5), "old");  // an unlocked read of the pass comes from its block
  lockRecord(u, kLockRead);
  EXPECT_EQ(nameOf(u, 5), "one");  // read to be changed after the lock: from the file
  lockReleaseStatement(u, kLockRead);
  for (int32_t r = 1; r <= 7; ++r) EXPECT_EQ(nameOf(u, r), r == 5 ? "one" : r == 7 ? "two" : "old");
}

}  // namespace
