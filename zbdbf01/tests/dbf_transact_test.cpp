// Transactions over the table log: a script run inside a committed transaction leaves the same
// bytes as the script run directly, a rollback leaves the files as they were, reads inside the
// transaction see its own changes, and a commit that fails names every table and writes none.
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "dbf_process_support.h"
#include "dbf_test_support.h"
#include "zbdbf01/sql/txn/transact.h"
#include "zbdbf01/sql/statement/stmt_messages.h"
#include "zbdbf01/sql/txn/txn_log.h"
#include "zbdbf01/storage/dbf_messages.h"

namespace {

using dbftest::DbfTest;
using dbftest::raisedId;
using dbftest::statementOf;

class DbfTransact : public DbfTest {
 protected:
  // A connection with transaction mode on.
  DbfConnection* transactional() {
    DbfConnection* c = connect();
    EXPECT_EQ(DBSETOPTION(handle(c), 0, 0x4032, 1), 0);
    return c;
  }
  // A fresh table PEOPLE on such a connection, and a use of it.
  std::pair<DbfConnection*, DbfTableUse*> transactionalPeople() {
    DbfConnection* c = transactional();
    createPeople(c);
    return {c, use(c, "PEOPLE.DBF")};
  }
  // Fresh tables A and B on such a connection, a transaction begun and a use of each (B's first).
  std::tuple<DbfConnection*, DbfTableUse*, DbfTableUse*> twoTablesInTransaction() {
    DbfConnection* c = transactional();
    createPeople(c, "A.DBF");
    createPeople(c, "B.DBF");
    begin(c);
    DbfTableUse* b = use(c, "B.DBF");
    return {c, use(c, "A.DBF"), b};
  }
  static DrvConnHandle handle(DbfConnection* c) { return reinterpret_cast<DrvConnHandle>(c); }
  static void begin(DbfConnection* c) { EXPECT_EQ(DBCONTEXT(handle(c), nullptr, -1, 0, 1), 0); }
  static bool inTransaction(const DbfTableUse* u) {
    return statementOf(u)->connection->modeFlags & kModeInTransaction;
  }

  // Sets a field of record n as UPDATE does: directly, or logged inside a transaction.
  static void update(DbfTableUse* u, uint32_t n, uint16_t field, const std::vector<uint8_t>& value) {
    const bool logged = inTransaction(u);
    dbfReadRecord(u, static_cast<int32_t>(n));
    dbfSetField(statementOf(u), field, static_cast<int32_t>(value.size()), value.data(), logged);
    if (!logged) {
      dbfWriteRecord(u, 0);
      return;
    }
    const DbfField& f = u->table->fields[field];
    dbfLogWrite(u, n, field, f.width, u->recordBuffer + f.offset, kLogField);
  }
  static void updateText(DbfTableUse* u, uint32_t n, uint16_t field, const std::string& text) {
    update(u, n, field, std::vector<uint8_t>(text.begin(), text.end()));
  }
  static void remove(DbfTableUse* u, uint32_t n) {
    dbfReadRecord(u, static_cast<int32_t>(n));
    if (inTransaction(u)) {
      dbfLogWrite(u, n, 0, 0, nullptr, kLogDelete);
    } else {
      dbfWriteDeleteFlag(u, true);
    }
  }

  // The rows the script works on, written before it.
  static void seed(DbfTableUse* u) {
    append(u, {"1", "ANN", "1990-01-02", "10.50", "T", "first memo"});
    append(u, {"2", "BOB", "", "", "F", ""});
    append(u, {"3", "CY", "2001-12-31", "-3.25", "", std::string(700, 'm')});
  }
  // Updates (a number, a text, memos old and new), deletes and inserts (with memos).
  static void script(DbfTableUse* u) {
    update(u, 1, 3, dbftest::packed("11.75", 10, 2));
    updateText(u, 2, 1, "ROBERT");
    updateText(u, 2, 5, "a memo for a record that had none");
    updateText(u, 3, 5, "shorter");
    remove(u, 2);
    append(u, {"4", "DEE", "", "", "", "last"});
    append(u, {"5", "EVE", "2020-02-29", "1", "T", std::string(1500, 'e')});
  }

  // The texts of the connection's errors, in order.
  static std::vector<std::pair<int32_t, std::string>> errorsOf(DbfConnection* c) {
    std::vector<std::pair<int32_t, std::string>> errors;
    for (;;) {
      int16_t kind = 0;
      int32_t native = 0;
      char text[300];
      uint16_t length = sizeof text - 1;
      if (DBERROR(handle(c), 0, &kind, &native, text, &length) != 0) return errors;
      errors.emplace_back(native, std::string(text, length));
    }
  }
  std::string files(const std::string& base) const {
    return readFile(base + ".DBF") + "|" + readFile(base + ".DBT");
  }
  // The files of a seeded table the changes were made to outside any transaction.
  std::string directFiles(const std::function<void(DbfTableUse*)>& changes) {
    DbfConnection* direct = connect();
    createPeople(direct, "DIRECT.DBF");
    DbfTableUse* d = use(direct, "DIRECT.DBF");
    seed(d);
    changes(d);
    close(direct);
    return files("DIRECT");
  }
  // The same changes made in a transaction and committed: the files' bytes after the commit.
  std::string committedFiles(const std::function<void(DbfTableUse*)>& changes) {
    DbfConnection* c = transactional();
    createPeople(c, "LOGGED.DBF");
    DbfTableUse* u = use(c, "LOGGED.DBF");
    seed(u);
    begin(c);
    changes(u);
    dbfEndStatement(statementOf(u));
    EXPECT_EQ(DBTRANSACT(handle(c), kTransCommit), 0);
    EXPECT_EQ(c->tables, nullptr) << "the table only its log held is closed";
    close(c);
    return files("LOGGED");
  }
};

TEST_F(DbfTransact, CommittedScriptWritesTheSameBytesAsTheDirectOne) {
  const std::string committed = committedFiles([&](DbfTableUse* u) {
    script(u);
    // Nothing reached the file yet; the transaction sees its appended records after the file's.
    EXPECT_EQ(dbfFileCount(u), 3u);
    EXPECT_EQ(dbfReadCount(u), 5u);
  });
  EXPECT_EQ(committed, directFiles(script));
}

// Many inserts, the commit writing them in runs: runs longer than one write takes, broken by an
// update of a file record, by appended rows deleted again and by the run's end; some rows with memos.
TEST_F(DbfTransact, CommittedInsertRunsWriteTheSameBytesAsTheDirectOnes) {
  auto inserts = [](DbfTableUse* u) {
    for (int i = 4; i <= 2501; ++i) {
      const std::string id = std::to_string(i);
      append(u, {id, "N" + id, "", id, "T", i % 97 == 0 ? "memo " + id : ""});
      if (i == 1200) updateText(u, 1, 1, "CHANGED");
      if (i % 250 == 0) remove(u, static_cast<uint32_t>(i));
    }
  };
  EXPECT_EQ(committedFiles(inserts), directFiles(inserts));
}

// A begin that reports success is a transaction, also on a connection whose transaction mode
// was never turned on.
TEST_F(DbfTransact, RollbackLeavesTheFilesAsTheyWere) {
  for (const bool modeOption : {true, false}) {
    SCOPED_TRACE(modeOption ? "transaction mode on" : "transaction mode not set");
    const std::string base = modeOption ? "PEOPLE" : "PLAIN";
    DbfConnection* c = modeOption ? transactional() : connect();
    createPeople(c, (base + ".DBF").c_str());
    DbfTableUse* u = use(c, (base + ".DBF").c_str());
    seed(u);
    dbfEndStatement(statementOf(u));
    const std::string before = files(base);
    begin(c);
    u = use(c, (base + ".DBF").c_str());
    EXPECT_TRUE(inTransaction(u));
    script(u);
    dbfEndStatement(statementOf(u));
    EXPECT_EQ(DBTRANSACT(handle(c), kTransRollback), 0);
    EXPECT_EQ(c->tables, nullptr);
    close(c);
    EXPECT_EQ(files(base), before);
  }
}

TEST_F(DbfTransact, ReadsInsideTheTransactionSeeItsOwnChanges) {
  auto [c, u] = transactionalPeople();
  append(u, {"5", "ANN", "", "", "", ""});
  append(u, {"6", "BOB", "", "", "", ""});
  begin(c);
  // SET ID = ID + 1, twice: the second read must see the first change.
  for (int i = 0; i < 2; ++i) {
    dbfReadRecord(u, 1);
    const int id = std::stoi(field(u, 0));
    update(u, 1, 0, dbftest::packed(std::to_string(id + 1), 8, 0));
  }
  remove(u, 2);
  dbfReadRecord(u, 1);
  EXPECT_EQ(field(u, 0), "       7");
  dbfReadRecord(u, 2);
  EXPECT_TRUE(u->stateFlags & kStateDeleted);
  ASSERT_EQ(DBTRANSACT(handle(c), kTransCommit), 0);
  DbfConnection* reader = connect();
  DbfTableUse* r = use(reader, "PEOPLE.DBF");
  dbfReadRecord(r, 1);
  EXPECT_EQ(field(r, 0), "       7");
  dbfReadRecord(r, 2);
  EXPECT_TRUE(r->stateFlags & kStateDeleted);
}

// Deleting twice inside a transaction (or deleting a deleted record) leaves it deleted: the
// replay sets the flag, it never toggles it.
TEST_F(DbfTransact, ReplayedDeletionsSetTheFlag) {
  auto [c, u] = transactionalPeople();
  append(u, {"1", "", "", "", "", ""});
  append(u, {"2", "", "", "", "", ""});
  remove(u, 2);
  begin(c);
  remove(u, 1);
  remove(u, 1);
  remove(u, 2);
  ASSERT_EQ(DBTRANSACT(handle(c), kTransCommit), 0);
  for (int32_t n : {1, 2}) {
    dbfReadRecord(u, n);
    EXPECT_TRUE(u->stateFlags & kStateDeleted) << n;
  }
}

// A memo logged for one record (a row option logs only the memo) never lands in the record of
// the next entry; a field written many times keeps its last memo.
TEST_F(DbfTransact, MemoBlocksGoToTheRecordOfTheirEntry) {
  auto [c, u] = transactionalPeople();
  append(u, {"1", "", "", "", "", "one"});
  append(u, {"2", "", "", "", "", "two"});
  begin(c);
  const std::string text = "new memo of record 1";
  dbfReadRecord(u, 1);
  dbfLogWrite(u, 1, 5, static_cast<uint32_t>(text.size()), text.data(), kLogMemo);
  updateText(u, 2, 1, "SECOND");
  for (int i = 0; i < 50; ++i) updateText(u, 2, 5, "take " + std::to_string(i));
  ASSERT_EQ(DBTRANSACT(handle(c), kTransCommit), 0);
  const std::vector<std::string> expected{text, "take 49"};
  for (int32_t n : {1, 2}) {
    dbfReadRecord(u, n);
    std::string memo;
    ASSERT_TRUE(dbfReadWholeMemo(u, field(u, 5).c_str(), &memo));
    EXPECT_EQ(memo, expected[n - 1]) << n;
  }
  dbfReadRecord(u, 2);
  EXPECT_EQ(field(u, 1).substr(0, 6), "SECOND");
}

TEST_F(DbfTransact, EndingWithoutATransactionIsReportedOrIgnored) {
  DbfConnection* c = connect();
  // Transaction mode off: nothing to do, success.
  EXPECT_EQ(DBTRANSACT(handle(c), kTransRollback), 0);
  EXPECT_EQ(DBTRANSACT(0, kTransRollback), kDrvNullHandle);
  EXPECT_EQ(DBSETOPTION(handle(c), 0, 0x4032, 1), 0);
  // A rollback with no transaction begun says so.
  EXPECT_EQ(DBTRANSACT(handle(c), kTransRollback), kDrvWarning);
  int16_t kind = 0;
  int32_t native = 0;
  char text[200];
  uint16_t length = sizeof text - 1;
  ASSERT_EQ(DBERROR(handle(c), 0, &kind, &native, text, &length), 0);
  EXPECT_EQ(native, kMsgNoTransaction);
  begin(c);
  EXPECT_EQ(DBTRANSACT(handle(c), kTransRollback), 0);
}

// A disk that fills up midway through the commit: every table whose replay failed is named, and
// each opens whole afterwards (its count matches its records, its memos read).
TEST_F(DbfTransact, AFailedCommitNamesEachTableAndLeavesThemWhole) {
  auto [c, a, b] = twoTablesInTransaction();
  for (int i = 0; i < 3; ++i) append(a, {std::to_string(i), "A", "", "", "", "memo a"});
  append(b, {"1", "B", "", "", "", "memo b"});
  dos::SetFailureForTesting(dos::FailPoint::kWrite, dos::kErrDiskFull, 3);
  const int16_t result = DBTRANSACT(handle(c), kTransCommit);
  dos::ClearFailuresForTesting();
  EXPECT_EQ(result, kDrvError);
  std::string named;
  for (const auto& [id, text] : errorsOf(c)) {
    if (id == kMsgTableNotCommitted) named += text;
  }
  EXPECT_NE(named.find("A.DBF"), std::string::npos) << named;
  EXPECT_NE(named.find("B.DBF"), std::string::npos) << named;
  dbfEndStatement(statementOf(a));
  dbfEndStatement(statementOf(b));
  close(c);
  DbfConnection* reader = connect();
  for (const char* name : {"A.DBF", "B.DBF"}) {
    SCOPED_TRACE(name);
    DbfTableUse* r = use(reader, name);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(raisedId([&] { readEveryRecord(r); }), 0);
  }
}

// One table cannot be replayed at all: the commit writes neither table, and names both, the
// failed one first with its failure.
TEST_F(DbfTransact, AFailedTableKeepsEveryTableFromTheCommit) {
  auto [c, a, b] = twoTablesInTransaction();
  append(a, {"1", "A", "", "", "", ""});
  append(b, {"1", "B", "", "", "", "memo b"});
  // Every use bit of A is taken: its replay cannot have a use of its own.
  const uint16_t mask = a->table->useMask;
  a->table->useMask = 0xFFFF;
  EXPECT_EQ(DBTRANSACT(handle(c), kTransCommit), kDrvError);
  a->table->useMask = mask;
  const auto errors = errorsOf(c);
  ASSERT_EQ(errors.size(), 3u);
  EXPECT_EQ(errors[0].first, kMsgUseCountExceeded);
  EXPECT_EQ(errors[1].first, kMsgTableNotCommitted);
  EXPECT_NE(errors[1].second.find("A.DBF"), std::string::npos);
  EXPECT_EQ(errors[2].first, kMsgTableNotCommitted);
  EXPECT_NE(errors[2].second.find("B.DBF"), std::string::npos);
  EXPECT_EQ(dbfReadCount(a), 0u);
  EXPECT_EQ(dbfReadCount(b), 0u);
}

// The read locks statements took inside the transaction, on records of the logged table, hold
// another process off until the transaction ends, and then all go together, as do the locks the
// commit's replay took.
TEST_F(DbfTransact, ReadLocksOfTheTransactionGoTogetherAtItsEnd) {
  for (const uint16_t operation : {kTransCommit, kTransRollback}) {
    SCOPED_TRACE(operation == kTransCommit ? "commit" : "rollback");
    auto [c, u] = transactionalPeople();
    seed(u);
    begin(c);
    std::vector<DbfTableUse*> readers;
    for (int32_t record : {1, 2}) {
      DbfTableUse* r = use(c, "PEOPLE.DBF");
      r->stateFlags |= kStateRecordLocking;
      dbfReadRecord(r, record);
      lockRecord(r, kLockRead);
      readers.push_back(r);
    }
    u->stateFlags |= kStateRecordLocking;
    updateText(u, 3, 1, "CYRIL");
    // In another process: how many of the records cannot be locked for writing.
    auto lockedElsewhere = [&] {
      return dbftest::waitFor(dbftest::spawn([&] {
        DbfTableUse* other = use(connect(), "PEOPLE.DBF");
        int locked = 0;
        for (int32_t record = 1; record <= 3; ++record) {
          dbfReadRecord(other, record);
          if (raisedId([&] { lockRecord(other, kLockWrite); }) == kMsgRecordLocked) ++locked;
          lockReleaseStatement(other, kLockWrite);
        }
        return locked;
      }));
    };
    EXPECT_EQ(lockedElsewhere(), 2);
    EXPECT_EQ(DBTRANSACT(handle(c), operation), 0);
    EXPECT_EQ(lockedElsewhere(), 0);
    for (DbfTableUse* r : readers) dbfEndStatement(statementOf(r));
    dbfEndStatement(statementOf(u));
    close(c);
    std::filesystem::remove(onT("PEOPLE.DBF"));
    std::filesystem::remove(onT("PEOPLE.DBT"));
  }
}

}  // namespace

namespace {

// The commit writes records whose write locks statements of the same transaction still hold (as a
// row changed through the driver's row options keeps its lock to the statement's end), while a
// record another process holds still stops the replay with "record locked".
TEST_F(DbfTransact, TheCommitSharesItsOwnLocksAndHonoursOtherProcesses) {
  for (const bool otherHolds : {false, true}) {
    SCOPED_TRACE(otherHolds ? "record 3 held by another process" : "no other holder");
    auto [c, u] = transactionalPeople();
    seed(u);
    begin(c);
    u->stateFlags |= kStateRecordLocking;
    dbfReadRecord(u, 1);
    lockRecord(u, kLockRead);
    lockRecord(u, kLockWrite);
    updateText(u, 1, 1, "ANNA");
    updateText(u, 3, 1, "CYRIL");
    dbftest::Pipe ready;
    dbftest::Pipe done;
    pid_t holder = -1;
    if (otherHolds) {
      holder = dbftest::spawn([&] {
        DbfTableUse* other = use(connect(), "PEOPLE.DBF");
        dbfReadRecord(other, 3);
        lockRecord(other, kLockWrite);
        ready.send('l');
        done.receive();
        return 0;
      });
      ASSERT_EQ(ready.receive(), 'l');
    }
    EXPECT_EQ(DBTRANSACT(handle(c), kTransCommit), otherHolds ? kDrvError : 0);
    if (otherHolds) {
      done.send('d');
      EXPECT_EQ(dbftest::waitFor(holder), 0);
      const auto errors = errorsOf(c);
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(errors[0].first, kMsgRecordLocked);
    }
    dbfEndStatement(statementOf(u));
    close(c);
    // A refused entry undoes the entries replayed before it: the commit is whole or not at all.
    DbfTableUse* r = use(connect(), "PEOPLE.DBF");
    dbfReadRecord(r, 1);
    EXPECT_EQ(field(r, 1).substr(0, 4), otherHolds ? "ANN " : "ANNA");
    dbfReadRecord(r, 3);
    EXPECT_EQ(field(r, 1).substr(0, 5), otherHolds ? "CY   " : "CYRIL");
    dbfEndStatement(statementOf(r));
    std::filesystem::remove(onT("PEOPLE.DBF"));
    std::filesystem::remove(onT("PEOPLE.DBT"));
  }
}

}  // namespace
