// Record locks through cursors on the real dBASE driver, between two processes and between two
// connections of one process: a lock held by one refuses the other on that record only, a change
// or deletion by the other is seen at the next lock, and the holder's exit (or its cursor's close)
// frees the record. Each runs twice: as the driver reports itself (it scrolls: rows are fetched
// by position), and with the connection taken for a forward-only one, so that rows are read in
// sequence into the row log and read back from there while the driver's statement stands on a
// later row: locks and row options must still act on the cursor's row. This binary links only
// libzmutl01.so: the driver is loaded by name.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "zbdbf01/tests/cmg/dbf_cmg_fixture.h"
#include "zbdbf01/tests/cmg/dbf_tables.h"
#include "zbdbf01/tests/dbf_process_support.h"
#include "zbdbf01/tests/dos_folder.h"
#include "zmutl01/include/zb_sql.h"

namespace {

constexpr int32_t kRecordHeld = 3961;  // the driver's refusal of a record another holder locked


CmgConnection* connect(CmgContext* ctx) { return CMGLOGON(ctx, nullptr, "LOGN=dBASEFile", kLogonDialogs); }

// A logged cursor over the table with every row read once; forward-only, later rows come from
// the log.
SqlCursor* openCursor(CmgConnection* conn, bool forwardOnly) {
  if (forwardOnly) conn->flags &= ~kConnScrolls;
  SqlCursor* c = SQLOPEN(conn, 0, "SELECT ID, NAME FROM LOCKS", kSqlOpenParse, 0, 0);
  if (c == nullptr) return nullptr;
  SQLLOGOPTIONS(c, kSqlLogOn);
  SQLEXECUTE(c);
  SQLFETCH(c, 4);
  return c;
}

// Puts the driver's statement on another row than the cursor's (its bound buffers take that
// row's values).
void moveDriverAway(SqlCursor* c) {
  int32_t fetched = 0;
  DBFETCH(c->stmt, kFetchAbsolute, 1, c->currentRow == 4 ? 1 : 4, &fetched);
}

// Locks row n: the result, and the driver's number of a stored error (0 none; other stored
// errors negative).
struct LockResult {
  uint16_t result;
  int32_t error;
  bool operator==(const LockResult&) const = default;
};
std::ostream& operator<<(std::ostream& out, const LockResult& r) {
  return out << "{" << r.result << ", " << r.error << "}";
}
LockResult lockCurrentRow(SqlCursor* c) {
  const uint16_t result = SQLLOCKRECORD(c, 1);
  const CmgContext* ctx = c->conn->manager;
  return {result, ctx->errorId == 0 ? 0 : ctx->errorId == kCmgErrDatabase ? ctx->nativeError : -ctx->errorId};
}
LockResult lockRow(SqlCursor* c, uint32_t n) {
  SQLFETCH(c, n);
  return lockCurrentRow(c);
}

int16_t execute(CmgConnection* conn, const char* sql) {
  DrvStatement* s = nullptr;
  int16_t rc = DBPREPARE(conn->driver, sql, -1, &s);
  if (rc <= 1 && s != nullptr) rc = DBEXECUTE(s);
  if (s != nullptr) DBENDSTMT(s, 4);
  return rc;
}

// The other process: its own context, connection and cursor; it runs the orders the parent
// sends and answers each with one letter. Lock orders are the row's digit; the answer is the
// result's digit, or 'h' for a refusal because another holder has the record. 'q' leaves at
// once, locks held.
int otherProcess(const dbftest::Pipe& orders, const dbftest::Pipe& answers, bool forwardOnly) {
  CmgContext* ctx = CMGINIT2(8, nullptr, 0, nullptr, nullptr);
  CmgConnection* conn = connect(ctx);
  SqlCursor* c = conn != nullptr ? openCursor(conn, forwardOnly) : nullptr;
  answers.send(c != nullptr ? 'r' : 'e');
  for (char order = orders.receive(); order != '\0' && order != 'q'; order = orders.receive()) {
    char answer = 'k';
    if (order >= '1' && order <= '4') {
      const LockResult r = lockRow(c, static_cast<uint32_t>(order - '0'));
      answer = r.error == kRecordHeld ? 'h' : r.error != 0 ? 'e' : static_cast<char>('0' + r.result);
    } else if (order == 'u') {
      answer = execute(conn, "UPDATE LOCKS SET NAME = 'CHANGED' WHERE ID = 4") <= 1 ? 'k' : 'e';
    } else if (order == 'd') {
      answer = execute(conn, "DELETE FROM LOCKS WHERE ID = 3") <= 1 ? 'k' : 'e';
    } else if (order == 'c') {
      SQLCLOSE(c);
      c = openCursor(conn, forwardOnly);
    }
    answers.send(answer);
  }
  return 0;
}

class SqlLockDbf : public DbfCmgTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    DbfCmgTest::SetUp();
    ini("ZBDBF", "Extension", "DBF");  // a file source, as installed
    std::filesystem::create_directories(data());
    dbftest::writeDbf(data() / "LOCKS.DBF", {{{"ID", 'N', 4}, {"NAME", 'C', 10}},
                                             {{"1", "ONE"}, {"2", "TWO"}, {"3", "THREE"}, {"4", "FOUR"}}});
    ASSERT_EQ(inFolder_.emplace(data().c_str()).error(), 0);
  }
  void TearDown() override {
    other_ = ended(other_);
    conn_ = ended(conn_);
    inFolder_.reset();
    DbfCmgTest::TearDown();
  }
  static CmgConnection* ended(CmgConnection* conn) {
    if (conn == nullptr) return nullptr;
    while (conn->cursors != nullptr) SQLCLOSE(conn->cursors);
    CMGLOGOFF(conn);
    return nullptr;
  }
  std::filesystem::path data() const { return folder_ / "data"; }

  void logon() {
    context();
    conn_ = connect(ctx_);
    ASSERT_NE(conn_, nullptr) << ctx_->errorId;
  }

  // The live rows as python3-dbfread reads them: "id|name;...".
  std::string peerRows() const {
    const std::string script =
        "import dbfread,sys\n"
        "t=dbfread.DBF(sys.argv[1],load=True)\n"
        "print(';'.join(str(r['ID'])+'|'+r['NAME'] for r in t.records))\n";
    const std::string command =
        "/usr/bin/python3 -c \"" + script + "\" '" + (data() / "LOCKS.DBF").string() + "' 2>&1";
    return dbftest::commandLine(command);
  }

  CmgConnection* conn_ = nullptr;
  CmgConnection* other_ = nullptr;
  std::optional<dbftest::InFolder> inFolder_;
};

TEST_P(SqlLockDbf, AnotherProcessIsRefusedTheLockedRecordOnlyAndSeesItFreedWhenTheHolderExits) {
  // The other process starts before this one opens anything, so that it shares no open file.
  dbftest::Pipe orders, answers;
  const pid_t other = dbftest::spawn([&] { return otherProcess(orders, answers, GetParam()); });
  ASSERT_EQ(answers.receive(), 'r');
  logon();
  SqlCursor* c = openCursor(conn_, GetParam());
  ASSERT_NE(c, nullptr) << error(ctx_);
  auto ask = [&](char order) {
    orders.send(order);
    return answers.receive();
  };
  EXPECT_EQ(lockRow(c, 2), (LockResult{kSqlLocked, 0}));
  EXPECT_NE(c->state & kSqlStateRowLocked, 0);
  // Refused on row 2 only: row 4, where the statement had read last, is free.
  EXPECT_EQ(ask('2'), 'h');
  EXPECT_EQ(ask('4'), '1');
  // The other's change of row 4 and deletion of row 3 after this cursor read them are seen at the
  // lock, with no error.
  EXPECT_EQ(ask('c'), 'k');
  SQLFETCH(c, 4);
  EXPECT_EQ(ask('u'), 'k');
  EXPECT_EQ(lockCurrentRow(c), (LockResult{kSqlLockChanged, 0}));
  SQLFETCH(c, 3);
  EXPECT_EQ(ask('d'), 'k');
  EXPECT_EQ(lockCurrentRow(c), (LockResult{kSqlLockGone, 0}));
  // The other holds row 1 and leaves without letting go: its exit frees the record.
  EXPECT_EQ(ask('1'), '1');
  EXPECT_EQ(lockRow(c, 1), (LockResult{kSqlLockChanged, kRecordHeld}));
  orders.send('q');
  EXPECT_EQ(dbftest::waitFor(other), 0);
  EXPECT_EQ(lockRow(c, 1), (LockResult{kSqlLocked, 0}));
  EXPECT_EQ(peerRows(), "1|ONE;2|TWO;4|CHANGED");
}

TEST_P(SqlLockDbf, TwoConnectionsOfOneProcessLockAsTwoHolders) {
  logon();
  other_ = connect(ctx_);
  ASSERT_NE(other_, nullptr);
  SqlCursor* mine = openCursor(conn_, GetParam());
  SqlCursor* theirs = openCursor(other_, GetParam());
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  EXPECT_EQ(lockRow(mine, 2), (LockResult{kSqlLocked, 0}));
  EXPECT_EQ(lockRow(theirs, 2), (LockResult{kSqlLockChanged, kRecordHeld}));
  EXPECT_EQ(lockRow(theirs, 1), (LockResult{kSqlLocked, 0}));
  // Closing the holder's cursor ends its statement and its locks.
  SQLCLOSE(mine);
  EXPECT_EQ(lockRow(theirs, 2), (LockResult{kSqlLocked, 0}));
}

TEST_P(SqlLockDbf, ReadingTheRowAgainTakesWhatAnotherConnectionWrote) {
  logon();
  other_ = connect(ctx_);
  SqlCursor* c = openCursor(conn_, GetParam());
  ASSERT_LE(execute(other_, "UPDATE LOCKS SET NAME = 'NEW' WHERE ID = 2"), 1);
  SQLFETCH(c, 2);
  ASSERT_EQ(std::string(c->columns[1]->data, 3), "TWO");
  SQLLOCKCHANGE(c);
  EXPECT_EQ(ctx_->errorId, 0) << error(ctx_);
  EXPECT_EQ(std::string(c->columns[1]->data, 3), "NEW");
  // The row log holds the new values too.
  SQLFETCH(c, 1);
  SQLFETCH(c, 2);
  EXPECT_EQ(std::string(c->columns[1]->data, 3), "NEW");
}

// A memo longer than a column's buffer is compared whole when the row log holds it, and as far
// as the cursor holds it when a scrolling driver's row left the rest unread.
TEST_P(SqlLockDbf, ALongValueIsComparedAsFarAsTheCursorHoldsIt) {
  dbftest::writeDbf(data() / "NOTES.DBF", {{{"ID", 'N', 4}, {"NOTE", 'M', 10}}, {{"1", ""}}});
  logon();
  const std::string note(700, 'n');
  ASSERT_LE(execute(conn_, ("UPDATE NOTES SET NOTE = '" + note + "'").c_str()), 1) << error(ctx_);
  if (GetParam()) conn_->flags &= ~kConnScrolls;
  SqlCursor* c = SQLOPEN(conn_, 0, "SELECT ID, NOTE FROM NOTES", kSqlOpenParse, 0, 0);
  SQLLOGOPTIONS(c, kSqlLogOn);
  SQLEXECUTE(c);
  SQLFETCH(c, 1);
  EXPECT_EQ(SQLLOCKRECORD(c, 1), kSqlLocked) << error(ctx_);
  if (!GetParam()) return;
  // A logged copy one byte longer than the driver's value differs.
  c->columns[1]->length += 1;
  EXPECT_EQ(SQLLOCKRECORD(c, 1), kSqlLockChanged) << error(ctx_);
}

INSTANTIATE_TEST_SUITE_P(Roads, SqlLockDbf, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "RowsFromTheLog" : "Scrolling";
                         });

// The row options of a positioned update act on the row the caller names, wherever the
// statement last stood, and a row the result does not hold is refused.
using SqlCurrentRowDbf = SqlLockDbf;
TEST_F(SqlCurrentRowDbf, TheDriverTakesTheRowItIsToldAsItsCurrentRow) {
  logon();
  SqlCursor* c = openCursor(conn_, false);
  SQLFETCH(c, 2);
  moveDriverAway(c);
  DrvHandle* driver = conn_->driver;
  ASSERT_EQ(DBSETOPTION(driver, c->stmt, kOptCurrentRow, 2), 0);
  const DrvColumnValueRecord name{2, 3, "TOO"};
  EXPECT_EQ(DBSETOPTION(driver, c->stmt, kOptSetColumn, reinterpret_cast<DrvOptionValue>(&name)), 0);
  EXPECT_EQ(DBSETOPTION(driver, c->stmt, kOptWriteRow, 2), 0);
  EXPECT_EQ(peerRows(), "1|ONE;2|TOO;3|THREE;4|FOUR");
  for (const DrvOptionValue row : {DrvOptionValue{0}, DrvOptionValue{5}})
    EXPECT_NE(DBSETOPTION(driver, c->stmt, kOptCurrentRow, row), 0) << "row " << row;
}

}  // namespace
