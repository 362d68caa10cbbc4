// Record locks and re-reads on the scriptable test driver: what the driver is asked for each kind
// of source (the journal), how its refusals turn into results, the comparison of the row the lock
// reads back with the cursor's copy, and a re-read by key. Locks between real holders are tested
// on the dBASE driver (zbdbf01/tests/cmg/sql_lock_dbf_test.cpp).
#include <cstring>
#include <string>
#include <vector>

#include "zmutl01/cursor/sql_batch.h"
#include "zmutl01/cursor/sql_change.h"
#include "zmutl01/tests/support/agg_value.h"
#include "zmutl01/tests/support/row_changes.h"
#include "zmutl01/tests/testdrv/sql_fixture.h"

namespace {

class SqlLock : public SqlDriverTest {
 protected:
  SqlCursor* fileCursor(bool scrolls = true) {
    ini("ZBTST", "Cap9.0", scrolls ? "0x3F" : "0x01");
    ini("ZBTST", "Info1", "DBASE");
    ini("ZBTST", "Extension", "DBF");
    ini("ZBTST", "Result", "K:1:1:5,V:1:1:8");
    ini("ZBTST", "Rows", "a|one;b|two;c|three");
    if (logon() == nullptr) return nullptr;
    SqlCursor* c = run("SELECT K, V FROM T", kSqlLogOn);
    SQLFETCH(c, 2);
    return c;
  }
  std::vector<std::string> options(size_t from) const { return calls("DBSETOPTION", from); }
  // A database source's cursor on row 2 of a, b, with K as its key.
  SqlCursor* databaseCursor(const char* select) {
    ini("ZBTST", "Info1", "Ingres");
    ini("ZBTST", "Result", "K:1:1:5,V:1:1:8");
    ini("ZBTST", "Rows", "a|one;b|two");
    if (logon() == nullptr) return nullptr;
    SqlCursor* c = run(select, kSqlLogOn);
    if (c == nullptr) return nullptr;
    SQLFETCH(c, 2);
    c->columns[0]->flags |= kSqlColKey;
    return c;
  }
};

TEST_F(SqlLock, WithoutALockCapabilityNothingIsCalledAndNothingClaimsALock) {
  ini("ZBTST", "Cap2.0", "0x0009");
  SqlCursor* c = fileCursor();
  ASSERT_NE(c, nullptr);
  const size_t from = journalLines();
  EXPECT_EQ(SQLLOCKRECORD(c, 1), kSqlLocked);
  EXPECT_EQ(journalLines(), from);
  EXPECT_EQ(c->state & kSqlStateRowLocked, 0);
  EXPECT_NE(ctx_->flags & kCtxWarning, 0);
  EXPECT_EQ(ctx_->errorId, 0);
}

TEST_F(SqlLock, AFileSourceIsToldTheRowThenLocksItAndComparesIt) {
  for (const bool scrolls : {true, false}) {
    SCOPED_TRACE(scrolls ? "scrolling" : "forward-only");
    SqlCursor* c = fileCursor(scrolls);
    ASSERT_NE(c, nullptr);
    const size_t from = journalLines();
    EXPECT_EQ(SQLLOCKRECORD(c, 1), kSqlLocked) << error(ctx_);
    EXPECT_NE(c->state & kSqlStateRowLocked, 0);
    const std::vector<std::string> asked = options(from);
    ASSERT_GE(asked.size(), 2u);
    EXPECT_NE(asked[0].find("0x4045 stmt=") , std::string::npos) << asked[0];
    EXPECT_NE(asked[0].find("value=2"), std::string::npos) << asked[0];
    EXPECT_NE(asked[1].find("0x4030"), std::string::npos) << asked[1];
    // The row read back is compared column by column, also by a scrolling driver.
    EXPECT_EQ(calls("DBGETDATA", from).size(), 2u);
    logoff();
  }
}

TEST_F(SqlLock, TheComparisonTellsAChangedValueFromTrailingZeroBytes) {
  SqlCursor* c = fileCursor();
  ASSERT_NE(c, nullptr);
  SqlColumn* v = c->columns[1];
  struct Case {
    const char* label;
    const char* held;  // the cursor's copy: bytes
    int32_t length;
    uint16_t result;
  };
  const Case cases[] = {
      {"as read", "two", 3, kSqlLocked},
      {"zero bytes behind", "two\0\0", 5, kSqlLocked},
      {"changed elsewhere", "twX", 3, kSqlLockChanged},
      {"shorter", "tw", 2, kSqlLockChanged},
      {"other bytes behind", "two!", 4, kSqlLockChanged},
      {"NULL", "", kSqlLengthNull, kSqlLockChanged},
  };
  for (const Case& k : cases) {
    SQLFETCH(c, 2);
    std::memset(v->data, 0, v->width);
    std::memcpy(v->data, k.held, k.length > 0 ? static_cast<size_t>(k.length) : 0);
    v->length = k.length;
    EXPECT_EQ(SQLLOCKRECORD(c, 1), k.result) << k.label;
    EXPECT_EQ(ctx_->errorId, 0) << k.label << ": " << error(ctx_);
  }
  // Without COMPAREAFTERLOCK a changed copy is locked all the same.
  conn_->rowOptions &= ~kRowOptCompareLock;
  std::memcpy(v->data, "twX", 3);
  EXPECT_EQ(SQLLOCKRECORD(c, 1), kSqlLocked);
}

TEST_F(SqlLock, AFileSourcesRefusalsBecomeResults) {
  struct Case {
    const char* native;
    uint16_t result;
    bool errorLeft;
  };
  for (const Case& k : {Case{"3959", kSqlLockGone, false}, Case{"3960", kSqlLockSeveral, false},
                        Case{"1234", kSqlLockChanged, true}}) {
    SqlCursor* c = fileCursor();
    ASSERT_NE(c, nullptr);
    ini("ZBTST", "FailSETOPTION", "3");
    ini("ZBTST", "ErrorNative", k.native);
    EXPECT_EQ(SQLLOCKRECORD(c, 1), k.result) << k.native;
    EXPECT_EQ(ctx_->errorId != 0, k.errorLeft) << k.native << ": " << error(ctx_);
    ini("ZBTST", "FailSETOPTION", nullptr);
    logoff();
  }
}

TEST_F(SqlLock, ADatabaseRowIsReadAgainByItsKey) {
  SqlCursor* c = databaseCursor("SELECT K, V FROM T WHERE V > 'a'");
  ASSERT_NE(c, nullptr);
  std::memcpy(c->columns[1]->data, "old", 4);
  const size_t from = journalLines();
  SQLLOCKCHANGE(c);
  EXPECT_EQ(ctx_->errorId, 0) << error(ctx_);
  const std::vector<std::string> prepared = calls("DBPREPARE", from);
  ASSERT_EQ(prepared.size(), 1u);
  EXPECT_EQ(prepared[0], "DBPREPARE SELECT K,V FROM T WHERE (V > 'a')AND K = ?");
  EXPECT_EQ(calls("DBSETPARAM", from).size(), 1u);
  // The test driver serves its first row to any statement: the copy takes it.
  EXPECT_EQ(value(c, 1), "one");
  // No row for the key: 4510, the copy as it was.
  ini("ZBTST", "FailFETCH", "-5");
  SQLLOCKCHANGE(c);
  EXPECT_EQ(ctx_->errorId, 4510);
  EXPECT_EQ(value(c, 1), "one");
  ini("ZBTST", "FailFETCH", nullptr);
}

// A row read again joins its group's totals: standing on the first row of a group whose later rows
// are totalled, the re-read must not start the group afresh from it.
TEST_F(SqlLock, ARowReadAgainKeepsTheTotalsOfItsGroup) {
  ini("ZBTST", "Info1", "Ingres");
  ini("ZBTST", "Result", "A:4:4:10,N:4:4:10");
  ini("ZBTST", "Rows", "1|5;1|7;2|1");  // the driver serves its first row to the re-read
  ASSERT_NE(logon(), nullptr);
  SqlCursor* c = run("SELECT A, N FROM T", kSqlLogOn);
  ASSERT_NE(c, nullptr);
  c->columns[0]->flags |= kSqlColKey;
  SQLBREAK(c);
  SQLBREAKFIELD(c, 0);
  SqlBreakLevel* level = c->breakChain;
  SQLAGGCREATE(c, level, 1, 0, 0);
  SQLAGGCREATE(c, nullptr, 1, 0, 0);
  SQLFETCH(c, 3);
  SQLFETCH(c, 1);
  SQLLOCKCHANGE(c);
  ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
  EXPECT_DOUBLE_EQ(zbtest::aggValue(c, level, 1, 0).number, 12.0);
  EXPECT_DOUBLE_EQ(zbtest::aggValue(c, nullptr, 1, 0).number, 13.0);
}

TEST_F(SqlLock, ARowInsertedWithinTheDeferredBatchIsLockedWithoutTheDriver) {
  ini("ZBTST", "Info1", "Ingres");
  ini("ZBTST", "Cap9.0", "0x01");
  ini("ZBTST", "Result", "K:1:2:20,V:1:2:20");
  ini("ZBTST", "Rows", "k1|a;k2|b");
  ASSERT_NE(logon(), nullptr);
  SqlCursor* c = run("SELECT K, V FROM T", kSqlLogOn);
  SQLFETCH(c, kSqlRowUnknown);
  c->columns[0]->flags |= kSqlColKey;
  CMGSTARTTRANSACTION(conn_, kTransDeferred);
  zbtest::insertRow(c, 1, 1, "k0", "z");
  ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
  SQLFETCH(c, 1);
  ASSERT_EQ(value(c, 0), "k0");
  const size_t from = journalLines();
  EXPECT_EQ(SQLLOCKRECORD(c, 1), kSqlLocked) << error(ctx_);
  EXPECT_NE(c->state & kSqlStateRowLocked, 0);
  EXPECT_EQ(journalLines(), from);
  // A row of the database is locked by its own key.
  SQLFETCH(c, 2);
  ini("ZBTST", "LockRows", "k1|a");
  const size_t before = journalLines();
  EXPECT_EQ(SQLLOCKRECORD(c, 1), kSqlLocked) << error(ctx_);
  const std::vector<std::string> locks = calls("DBLOCK", before);
  ASSERT_EQ(locks.size(), 1u);
  EXPECT_EQ(locks[0], "DBLOCK T (K,V) K = ?");
  EXPECT_NE(calls("DBSETPARAM", before).at(0).find("k1"), std::string::npos);
  CMGROLLBACK(conn_);
}

// While inserts wait in the deferred batch, a file source's driver is told its own number for a
// row, not the cursor's; and a row whose values wait in the batch is not read over by the
// driver's older copy.
TEST_F(SqlLock, AFileSourceIsToldItsOwnRowWhileTheBatchWaits) {
  SqlCursor* c = fileCursor();
  ASSERT_NE(c, nullptr);
  c->columns[0]->flags |= kSqlColKey;
  CMGSTARTTRANSACTION(conn_, kTransDeferred);
  zbtest::insertRow(c, 1, 1, "z", "zero");
  ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
  SQLFETCH(c, 3);
  ASSERT_EQ(value(c, 0), "b");
  size_t from = journalLines();
  EXPECT_EQ(SQLLOCKRECORD(c, 1), kSqlLocked) << error(ctx_);
  const std::vector<std::string> asked = options(from);
  ASSERT_GE(asked.size(), 2u);
  EXPECT_NE(asked[0].find("0x4045 stmt=yes value=2"), std::string::npos) << asked[0];
  EXPECT_NE(asked[1].find("value=2"), std::string::npos) << asked[1];
  SQLUPDATECOLUMN(c, 1, "TWO", 3);
  EXPECT_EQ(SQLUPDATERECORD(c), 1u) << error(ctx_);
  from = journalLines();
  SQLLOCKCHANGE(c);
  EXPECT_EQ(ctx_->errorId, 0) << error(ctx_);
  EXPECT_TRUE(calls("DBGETDATA", from).empty());
  EXPECT_EQ(value(c, 1).substr(0, 4), "TWO ");
  CMGROLLBACK(conn_);
}

// A database row is locked through the statement DBLOCK makes, executed and read: one row as the
// cursor has it is locked; none, two or a changed one are refused as such, and so is the driver's
// own refusal.
TEST_F(SqlLock, ADatabaseRowIsLockedThroughTheDriversLockStatement) {
  SqlCursor* c = databaseCursor("SELECT K, V FROM T");
  ASSERT_NE(c, nullptr);
  const struct {
    const char* lockRows;
    const char* failLock;
    const char* failFetch;
    uint16_t result;
    bool error;
  } cases[] = {
      {"b|two", "0", "0", kSqlLocked, false},        {"b|TWO", "0", "0", kSqlLockChanged, false},
      {"b|two;b|two", "0", "0", kSqlLockSeveral, false}, {"b|two", "0", "-5", kSqlLockGone, false},
      {"b|two", "3", "0", kSqlLockChanged, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.lockRows) + " fail " + k.failLock + " fetch " + k.failFetch);
    ini("ZBTST", "LockRows", k.lockRows);
    ini("ZBTST", "FailLOCK", k.failLock);
    ini("ZBTST", "FailFETCH", k.failFetch);
    c->state &= static_cast<uint16_t>(~kSqlStateRowLocked);
    const size_t from = journalLines();
    EXPECT_EQ(SQLLOCKRECORD(c, 1), k.result);
    EXPECT_EQ(ctx_->errorId != 0, k.error) << error(ctx_);
    EXPECT_EQ((c->state & kSqlStateRowLocked) != 0, !k.error && k.result != kSqlLockGone);
    // The lock statement is made for the row's key, then executed and read.
    std::vector<std::string> order;
    for (const std::string& l : calls("DB", from))
      if (l.rfind("DBLOCK", 0) == 0 || l.rfind("DBSETPARAM", 0) == 0 || l.rfind("DBEXECUTE", 0) == 0 ||
          l.rfind("DBFETCH", 0) == 0)
        order.push_back(l.substr(0, l.find(' ')));
    std::vector<std::string> expected = {"DBLOCK", "DBSETPARAM", "DBEXECUTE", "DBFETCH", "DBFETCH"};
    expected.resize(k.error ? 1 : k.result == kSqlLockGone ? 4 : 5);
    EXPECT_EQ(order, expected);
    const std::vector<std::string> locks = calls("DBLOCK", from);
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0], "DBLOCK T (K,V) K = ?");
    if (!k.error) {
      EXPECT_NE(calls("DBSETPARAM", from).at(0).find('b'), std::string::npos);
    }
  }
  ini("ZBTST", "FailFETCH", nullptr);
  ini("ZBTST", "FailLOCK", nullptr);
}

}  // namespace
