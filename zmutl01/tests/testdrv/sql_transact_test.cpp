// Transactions through libzmutl01.so on the scriptable test driver: the modes CMGSTARTTRANSACTION
// chooses, the deferred batch that reaches the driver only at commit, failures part way through
// the replay, and roll-backs that count every queued insert and delete back once.
#include <cstring>
#include <string>
#include <vector>

#include "zmutl01/cursor/sql_batch.h"
#include "zmutl01/cursor/sql_change.h"
#include "zmutl01/tests/support/row_changes.h"
#include "zmutl01/tests/testdrv/sql_fixture.h"

namespace {

class SqlTransact : public SqlDriverTest {
 protected:
  // "SELECT K, V FROM T" over rows k1..k3 with K as the key, the log on or off, and read to the
  // end so that the row count is known.
  SqlCursor* open(const char* dialect, uint16_t logMode = kSqlLogOn, const char* orientations = "0x01",
                  const char* result = "K:1:2:20,V:1:2:20") {
    ini("ZBTST", "Info1", dialect);
    ini("ZBTST", "Cap2.0", "0x8001");
    ini("ZBTST", "Cap9.0", orientations);
    ini("ZBTST", "ChangeCount", "1");
    ini("ZBTST", "Result", result);
    ini("ZBTST", "Rows", "k1|a;k2|b;k3|c");
    if (logon() == nullptr) return nullptr;
    SqlCursor* c = run("SELECT K, V FROM T", logMode);
    if (c == nullptr || c->columnCount != 2) return nullptr;
    c->columns[0]->flags |= kSqlColKey;
    c->columns[0]->oldValue = old_;
    // Without a log the rows can only be read once: the count stands as a driver's estimate.
    if (logMode == kSqlLogOn) SQLFETCH(c, kSqlRowUnknown);
    else c->rowCount = 3;
    return c;
  }

  // Updates V of row 2, deletes row 3 and inserts a row before row 1, as a client would.
  void changeRows(SqlCursor* c) {
    zbtest::changeThreeRows(c, "B2", [](SqlCursor* cursor, uint32_t row) { SQLFETCH(cursor, row); });
  }

  // A second cursor on T with K as its key, and the driver's transaction begun beside the deferred
  // batch, as the C API runs one.
  SqlCursor* secondCursorInATransaction() {
    SqlCursor* b = run("SELECT K, V FROM T", kSqlLogOn);
    if (b == nullptr) return nullptr;
    b->columns[0]->flags |= kSqlColKey;
    b->columns[0]->oldValue = oldB_;
    CMGSTARTTRANSACTION(conn_, kTransDriver);
    if (ctx_->errorId != 0) return nullptr;
    conn_->transactionMode = kTransDeferred;
    return b;
  }

  std::vector<std::string> driverCalls(size_t from) const {
    std::vector<std::string> out;
    for (const std::string& l : calls("DB", from))
      if (l.rfind("DBPREPARE", 0) == 0 || l.rfind("DBTRANSACT", 0) == 0 || l.rfind("DBCONTEXT op=1", 0) == 0)
        out.push_back(l);
    return out;
  }

  uint8_t old_[259] = {};
  uint8_t oldB_[259] = {};
};

const std::vector<std::string> kReplayed = {
    "DBCONTEXT op=1 text=(null)", "DBPREPARE UPDATE T SET V = 'B2' WHERE K = 'k2'",
    "DBPREPARE DELETE FROM T WHERE K = 'k3'", "DBPREPARE INSERT INTO T(K,V)VALUES('k0','z')"};

TEST_F(SqlTransact, StartChoosesTheModeAndBeginsDriverTransactions) {
  const struct {
    const char* dialect;
    uint16_t asked;
    const char* failContext;
    uint16_t mode;
    size_t begins;
    int16_t error;
  } cases[] = {
      {"DBASE", kTransAutomatic, "0", kTransDeferred, 0, 0},
      {"Ingres", kTransAutomatic, "0", kTransDriver, 1, 0},
      {"Ingres", kTransDeferred, "0", kTransDeferred, 0, 0},
      {"Ingres", kTransAutomatic, "-101", kTransNone, 1, kSqlMsgNoTransactions},
      {"Ingres", kTransDriver, "3", kTransNone, 1, 9000},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.dialect) + " " + std::to_string(k.asked) + " " + k.failContext);
    ini("ZBTST", "Info1", k.dialect);
    ini("ZBTST", "FailCONTEXT", k.failContext);
    ASSERT_NE(logon(), nullptr);
    const size_t from = journalLines();
    CMGSTARTTRANSACTION(conn_, k.asked);
    EXPECT_EQ(conn_->transactionMode, k.mode);
    EXPECT_EQ(calls("DBCONTEXT op=1", from).size(), k.begins);
    EXPECT_EQ(ctx_->errorId, k.error);
    logoff();
  }
}

TEST_F(SqlTransact, TheBatchReachesTheDriverOnlyAtCommit) {
  for (uint16_t logMode : {kSqlLogOn, kSqlLogOff}) {
    SCOPED_TRACE(logMode);
    SqlCursor* c = open("Ingres", logMode);
    ASSERT_NE(c, nullptr) << error(ctx_);
    ASSERT_EQ(c->rowCount, 3u);
    CMGSTARTTRANSACTION(conn_, kTransDeferred);
    const size_t from = journalLines();
    changeRows(c);
    EXPECT_TRUE(driverCalls(from).empty());
    EXPECT_EQ(conn_->batchCount, 3u);
    EXPECT_EQ(c->rowCount, 3u);
    uint32_t count = 10;
    CMGMAPNUMRECS(c, 0, &count);
    EXPECT_EQ(count, 10u);  // one insert, one delete
    CMGCOMMIT(conn_);
    EXPECT_EQ(ctx_->errorId, 0) << error(ctx_);
    std::vector<std::string> expected = kReplayed;
    expected.push_back("DBTRANSACT op=1");
    EXPECT_EQ(driverCalls(from), expected);
    EXPECT_EQ(conn_->transactionMode, kTransNone);
    EXPECT_EQ(conn_->batchCount, 0u);
    EXPECT_EQ(c->rowCount, 3u);
    logoff();
  }
}

// A scrolling driver without a log reads each row afresh: the row the driver has is merged with
// what waits in the batch, a row inserted within the batch is not asked of the driver, and the
// value readers see the same values.
TEST_F(SqlTransact, FetchedRowsShowTheBatchsWaitingValues) {
  SqlCursor* c = open("Ingres", kSqlLogOff, "0x3F");
  ASSERT_NE(c, nullptr) << error(ctx_);
  CMGSTARTTRANSACTION(conn_, kTransDeferred);
  changeRows(c);
  ASSERT_EQ(c->rowCount, 3u);
  const struct {
    uint32_t row;
    const char* key;
    const char* v;
    const char* driverFetch;  // the last fetch the driver sees; "" none at all
  } cases[] = {{3, "k2", "B2", "DBFETCH o=5 row=2"}, {1, "k0", "z", ""}, {2, "k1", "a", "DBFETCH o=5 row=1"},
               {9, "k2", "B2", "DBFETCH o=5 row=2"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.row);
    const size_t from = journalLines();
    SQLFETCH(c, k.row);
    EXPECT_EQ(ctx_->errorId, 0) << error(ctx_);
    EXPECT_EQ(value(c, 0), k.key);
    EXPECT_EQ(value(c, 1), k.v);
    const std::vector<std::string> fetches = calls("DBFETCH", from);
    for (const std::string& f : fetches) EXPECT_NE(f, "DBFETCH o=5 row=3");  // deleted in the batch
    if (k.driverFetch[0] == '\0') {
      EXPECT_TRUE(fetches.empty());
    } else {
      ASSERT_FALSE(fetches.empty());
      EXPECT_EQ(fetches.back(), k.driverFetch);
    }
    char piece[16] = {};
    uint16_t length = sizeof piece;
    EXPECT_EQ(SQLGETSOMEMEMO(c, 2, piece, &length, 0), kSqlMemoEnd) << error(ctx_);
    EXPECT_EQ(std::string(piece, length), k.v);
    char* whole = nullptr;
    SQLGETMEMO(c, 2, &whole, &length);
    ASSERT_NE(whole, nullptr) << error(ctx_);
    EXPECT_EQ(std::string(whole, length), k.v);
    MEMFREE(nullptr, whole);
  }
  // A count above the driver's (an estimate) ends on the last row, the batch's changes counted in.
  c->rowCount = 5;
  const size_t from = journalLines();
  SQLFETCH(c, 5);
  EXPECT_EQ(ctx_->errorId, 0) << error(ctx_);
  EXPECT_EQ(calls("DBFETCH", from), (std::vector<std::string>{"DBFETCH o=5 row=5", "DBFETCH o=5 row=2"}));
  EXPECT_EQ(c->currentRow, 3u);
  EXPECT_EQ(c->rowCount, 3u);
  EXPECT_EQ(value(c, 0) + value(c, 1), "k2B2");
  CMGROLLBACK(conn_);
}

// A log switched on after rows were read holds none of them: rows are still asked of the driver
// by their own numbers and show what waits in the batch.
TEST_F(SqlTransact, ALogSwitchedOnLateLeavesTheBatchInView) {
  SqlCursor* c = open("Ingres", kSqlLogOff, "0x3F");
  ASSERT_NE(c, nullptr) << error(ctx_);
  SQLFETCH(c, 1);
  SQLFETCH(c, 2);
  SQLLOGOPTIONS(c, kSqlLogOn);
  CMGSTARTTRANSACTION(conn_, kTransDeferred);
  SQLUPDATECOLUMN(c, 1, "B2", 2);
  EXPECT_EQ(SQLUPDATERECORD(c), 1u) << error(ctx_);
  const char* const expected[] = {"k1|a", "k2|B2", "k3|c"};
  for (uint32_t row : {1u, 2u, 3u, 2u}) {
    SCOPED_TRACE(row);
    SQLFETCH(c, row);
    EXPECT_EQ(c->currentRow, row);
    EXPECT_EQ(value(c, 0) + "|" + value(c, 1), expected[row - 1]);
  }
  CMGROLLBACK(conn_);
}

// A waiting value longer than a column buffer is kept whole: the buffer holds its first 255
// bytes, the readers and the replayed UPDATE the rest.
TEST_F(SqlTransact, WaitingValuesLongerThanABufferAreReadWhole) {
  std::string longValue;
  for (int i = 0; longValue.size() < 300; ++i) longValue += std::to_string(i) + ",";
  longValue.resize(300);
  for (uint16_t logMode : {kSqlLogOff, kSqlLogOn}) {
    SCOPED_TRACE(logMode);
    SqlCursor* c = open("Ingres", logMode, "0x3F", "K:1:2:20,V:1:2:300");
    ASSERT_NE(c, nullptr) << error(ctx_);
    CMGSTARTTRANSACTION(conn_, kTransDeferred);
    SQLFETCH(c, 2);
    std::memcpy(old_ + 4, "k2", 2);
    const int32_t keyLength = 2;
    std::memcpy(old_, &keyLength, 4);
    SQLUPDATECOLUMN(c, 1, longValue.data(), 300);
    EXPECT_EQ(SQLUPDATERECORD(c), 1u) << error(ctx_);
    SQLFETCH(c, 1);
    SQLFETCH(c, 2);
    ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
    const SqlColumn* v = c->columns[1];
    EXPECT_EQ(v->length, 300);
    EXPECT_EQ(std::string(v->data, 255), longValue.substr(0, 255));
    char* whole = nullptr;
    uint16_t length = 0;
    SQLGETMEMO(c, 2, &whole, &length);
    ASSERT_NE(whole, nullptr) << error(ctx_);
    EXPECT_EQ(std::string(whole, length), longValue);
    MEMFREE(nullptr, whole);
    std::string pieces;
    for (uint32_t offset = 0;; offset += 128) {
      char piece[256] = {};
      length = 128;
      const int16_t more = SQLGETSOMEMEMO(c, 2, piece, &length, offset);
      pieces.append(piece, length);
      if (more != kSqlMemoMore) break;
    }
    EXPECT_EQ(pieces, longValue);
    const size_t from = journalLines();
    CMGCOMMIT(conn_);
    EXPECT_EQ(ctx_->errorId, 0) << error(ctx_);
    const std::vector<std::string> updates = calls("DBPREPARE UPDATE", from);
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_NE(updates[0].find(longValue), std::string::npos) << updates[0];
    logoff();
  }
}

// A failure part way through the replay, or of the driver's commit, rolls everything back and
// is reported; nothing of the batch is left to be committed later.
TEST_F(SqlTransact, FailedCommitsRollBackAndReport) {
  const struct {
    const char* failPrepareOf;
    const char* failTransact;
    size_t replayed;  // leading lines of kReplayed that reached the driver
  } cases[] = {{"DELETE", "0", 3}, {"INSERT", "0", 4}, {"", "3", 4}};
  for (const auto& k : cases) {
    for (uint16_t logMode : {kSqlLogOn, kSqlLogOff}) {
      SCOPED_TRACE(std::string(k.failPrepareOf) + k.failTransact + " log " + std::to_string(logMode));
      SqlCursor* c = open("Ingres", logMode);
      ASSERT_NE(c, nullptr) << error(ctx_);
      CMGSTARTTRANSACTION(conn_, kTransDeferred);
      changeRows(c);
      ini("ZBTST", "FailPrepareOf", k.failPrepareOf);
      ini("ZBTST", "FailTRANSACT", k.failTransact);
      const size_t from = journalLines();
      CMGCOMMIT(conn_);
      EXPECT_NE(ctx_->errorId, 0);
      std::vector<std::string> expected(kReplayed.begin(), kReplayed.begin() + static_cast<long>(k.replayed));
      if (k.failPrepareOf[0] == '\0') expected.push_back("DBTRANSACT op=1");
      expected.push_back("DBTRANSACT op=2");
      EXPECT_EQ(driverCalls(from), expected);
      EXPECT_EQ(conn_->transactionMode, kTransNone);
      EXPECT_EQ(conn_->batchCount, 0u);
      EXPECT_EQ(c->rowCount, 3u);
      if (logMode == kSqlLogOn) {
        SQLFETCH(c, 2);
        EXPECT_EQ(value(c, 0) + value(c, 1), "k2b");
        SQLFETCH(c, 3);
        EXPECT_EQ(value(c, 0), "k3");
      }
      ini("ZBTST", "FailPrepareOf", "");
      ini("ZBTST", "FailTRANSACT", "0");
      const size_t after = journalLines();
      CMGCOMMIT(conn_);
      EXPECT_EQ(driverCalls(after), std::vector<std::string>{"DBTRANSACT op=1"});
      logoff();
    }
  }
}

// Each queued insert and delete is counted back once, whether the log undoes it or not.
TEST_F(SqlTransact, RollbackCountsEachChangeBackOnce) {
  for (uint16_t mode : {kTransDeferred, kTransDriver}) {
    for (uint16_t logMode : {kSqlLogOn, kSqlLogOff}) {
      SCOPED_TRACE(std::to_string(mode) + " log " + std::to_string(logMode));
      SqlCursor* c = open("Ingres", logMode);
      ASSERT_NE(c, nullptr) << error(ctx_);
      CMGSTARTTRANSACTION(conn_, mode);
      SQLOPENSLOT(c);
      SQLUPDATECOLUMN(c, 0, "n1", 2);
      SQLINSERTRECORD(c, 1, 1);
      SQLUPDATECOLUMN(c, 0, "n2", 2);
      SQLINSERTRECORD(c, 1, 1);
      EXPECT_EQ(c->rowCount, 5u);
      CMGROLLBACK(conn_);
      EXPECT_EQ(ctx_->errorId, 0) << error(ctx_);
      EXPECT_EQ(c->rowCount, 3u);
      EXPECT_EQ(c->currentRow, 0u);
      EXPECT_EQ(calls("DBTRANSACT").back(), "DBTRANSACT op=2");
      if (logMode == kSqlLogOn) {
        SQLFETCH(c, 1);
        EXPECT_EQ(value(c, 0), "k1");
      }
      logoff();
    }
  }
}

TEST_F(SqlTransact, CloseWaitsForTheEndOfADeferredTransaction) {
  SqlCursor* c = open("Ingres");
  ASSERT_NE(c, nullptr);
  CMGSTARTTRANSACTION(conn_, kTransDeferred);
  SQLFETCH(c, 1);
  SQLUPDATECOLUMN(c, 1, "A1", 2);
  SQLUPDATERECORD(c);
  SQLCLOSE(c);
  SQLCLOSE(c);
  ASSERT_EQ(conn_->cursors, c);
  EXPECT_NE(c->state & kSqlStateClosePending, 0);
  const size_t from = journalLines();
  CMGCOMMIT(conn_);
  EXPECT_EQ(ctx_->errorId, 0) << error(ctx_);
  EXPECT_EQ(calls("DBPREPARE UPDATE", from).size(), 1u);
  EXPECT_EQ(conn_->cursors, nullptr);
}

// Inside a driver transaction (as the C API runs one beside the batch) a closed cursor's changes
// go to the driver at its close, with every change queued before them, those of a cursor still
// open included, and the cursor closes for good, so that it holds no driver statement until the
// commit. The queue's order is kept; a failure leaves its change queued for the commit, which
// meets it again.
TEST_F(SqlTransact, ClosedCursorsChangesGoIntoTheDriverTransactionInQueueOrder) {
  const std::vector<std::string> replayed = {"DBPREPARE UPDATE T SET V = 'A2' WHERE K = 'k2'",
                                             "DBPREPARE UPDATE T SET V = 'B1' WHERE K = 'k1'"};
  const struct {
    const char* failPrepareOf;  // until the commit
    bool commit;
    std::vector<std::string> atClose;  // what reaches the driver when b, opened second, closes
    uint32_t waiting;                  // entries still queued after that close
    std::vector<std::string> atOpenClose;  // when a, still open then, closes
    std::vector<std::string> atEnd;        // what the commit or the rollback sends
  } cases[] = {
      {"", true, replayed, 0, {}, {"DBTRANSACT op=1"}},
      {"", false, replayed, 0, {}, {"DBTRANSACT op=2"}},
      // The second change fails at the close and again at the commit: all is rolled back.
      {"'B1'", true, replayed, 1, {}, {"DBCONTEXT op=1 text=(null)", replayed[1], "DBTRANSACT op=2"}},
      // The first fails at each close: both wait, and the commit sends them in their order.
      {"'A2'", true, {replayed[0]}, 2, {replayed[0]}, {"DBCONTEXT op=1 text=(null)", replayed[0], replayed[1], "DBTRANSACT op=1"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.failPrepareOf) + (k.commit ? " commit" : " rollback"));
    SqlCursor* a = open("Ingres");
    ASSERT_NE(a, nullptr) << error(ctx_);
    SqlCursor* b = secondCursorInATransaction();
    ASSERT_NE(b, nullptr) << error(ctx_);
    SQLFETCH(a, 2);
    SQLUPDATECOLUMN(a, 1, "A2", 2);
    EXPECT_EQ(SQLUPDATERECORD(a), 1u);
    SQLFETCH(b, 1);
    SQLUPDATECOLUMN(b, 1, "B1", 2);
    EXPECT_EQ(SQLUPDATERECORD(b), 1u);
    // a, still open, stands on row 3 with a value put but not written: the close keeps both.
    SQLFETCH(a, 3);
    SQLUPDATECOLUMN(a, 1, "A3", 2);
    ini("ZBTST", "FailPrepareOf", k.failPrepareOf);
    size_t from = journalLines();
    SQLCLOSE(b);
    EXPECT_EQ(ctx_->errorId, 0) << "a close reports nothing";
    EXPECT_EQ(driverCalls(from), k.atClose);
    EXPECT_EQ(conn_->batchCount, k.waiting);
    // b is closed for good unless its change waits (a closed cursor is gone from the list).
    bool bListed = false;
    for (SqlCursor* c = conn_->cursors; c != nullptr; c = c->nextCursor) bListed = bListed || c == b;
    EXPECT_EQ(bListed, k.waiting != 0);
    EXPECT_EQ(a->currentRow, 3u);
    EXPECT_EQ(value(a, 0), "k3");
    EXPECT_EQ(value(a, 1), "A3");
    EXPECT_NE(a->columns[1]->flags & kSqlColChanged, 0);
    SQLOPENSLOT(a);  // the value is dropped unwritten
    from = journalLines();
    SQLCLOSE(a);
    EXPECT_EQ(driverCalls(from), k.atOpenClose);
    EXPECT_EQ(conn_->cursors == nullptr, k.waiting == 0);
    ini("ZBTST", "FailPrepareOf", k.failPrepareOf == std::string("'A2'") ? "" : k.failPrepareOf);
    from = journalLines();
    k.commit ? CMGCOMMIT(conn_) : CMGROLLBACK(conn_);
    EXPECT_EQ(ctx_->errorId != 0, k.failPrepareOf == std::string("'B1'")) << error(ctx_);
    EXPECT_EQ(driverCalls(from), k.atEnd);
    EXPECT_EQ(conn_->transactionMode, kTransNone);
    EXPECT_EQ(conn_->batchCount, 0u);
    EXPECT_EQ(conn_->cursors, nullptr);
    ini("ZBTST", "FailPrepareOf", "");
    logoff();
  }
}

// Inserts and deletes of a cursor still open that another's close sent to the driver are counted
// back by the rollback as those still queued are.
TEST_F(SqlTransact, RollbackCountsChangesSentAtAnotherCursorsClose) {
  for (uint16_t logMode : {kSqlLogOn, kSqlLogOff}) {
    SCOPED_TRACE("log " + std::to_string(logMode));
    SqlCursor* a = open("Ingres", logMode);
    ASSERT_NE(a, nullptr) << error(ctx_);
    SqlCursor* b = secondCursorInATransaction();
    ASSERT_NE(b, nullptr) << error(ctx_);
    for (const char* key : {"n1", "n2"}) {
      SQLOPENSLOT(a);
      SQLUPDATECOLUMN(a, 0, key, 2);
      SQLINSERTRECORD(a, 1, 1);
    }
    SQLFETCH(b, 1);
    SQLUPDATECOLUMN(b, 1, "B1", 2);
    SQLUPDATERECORD(b);
    SQLCLOSE(b);
    ASSERT_EQ(conn_->batchCount, 0u) << error(ctx_);
    SQLOPENSLOT(a);
    SQLUPDATECOLUMN(a, 0, "n3", 2);
    SQLINSERTRECORD(a, 1, 1);  // still queued
    EXPECT_EQ(a->rowCount, 6u);
    CMGROLLBACK(conn_);
    EXPECT_EQ(ctx_->errorId, 0) << error(ctx_);
    EXPECT_EQ(a->rowCount, 3u);
    logoff();
  }
}

TEST_F(SqlTransact, BatchChunksGrowPastFourThousandEntries) {
  SqlCursor* c = open("Ingres");
  ASSERT_NE(c, nullptr);
  CMGSTARTTRANSACTION(conn_, kTransDeferred);
  for (uint32_t n = 0; n < 4001; ++n) CMGADDBATCHENTRY(conn_, c, n % 2 == 0 ? kBatchInsert : kBatchDelete, 1);
  EXPECT_EQ(conn_->batchCount, 4001u);
  uint32_t count = 7;
  CMGMAPNUMRECS(c, 1, &count);
  EXPECT_EQ(count, 6u);
  auto** chunks = static_cast<CmgBatchEntry**>(conn_->batchChunks);
  EXPECT_EQ(chunks[1][0].kind, kBatchInsert);
  EXPECT_EQ(chunks[0][3999].kind, kBatchDelete);
  CMGROLLBACK(conn_);
  EXPECT_EQ(conn_->batchCount, 0u);
  EXPECT_EQ(conn_->batchChunks, nullptr);
}

}  // namespace
