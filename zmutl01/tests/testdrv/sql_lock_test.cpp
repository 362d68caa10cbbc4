// Record locks and re-reads on the scriptable test driver: what the driver is asked for each kind
// of source (the journal), how its refusals turn into results, the comparison of the row the lock
// reads back with the cursor's copy, and a re-read by key. Locks between real holders are tested
// on the dBASE driver (zbdbf01/tests/cmg/sql_lock_dbf_test.cpp).
#include <cstring>
#include <string>
#include <vector>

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
  ini("ZBTST", "Info1", "Ingres");
  ini("ZBTST", "Result", "K:1:1:5,V:1:1:8");
  ini("ZBTST", "Rows", "a|one;b|two");
  ASSERT_NE(logon(), nullptr);
  SqlCursor* c = run("SELECT K, V FROM T WHERE V > 'a'", kSqlLogOn);
  SQLFETCH(c, 2);
  c->columns[0]->flags |= kSqlColKey;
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

}  // namespace
