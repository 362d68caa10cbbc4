// Row changes through a cursor on the real dBASE driver, reached through the connection manager:
// updates, inserts and deletes by generated SQL and by the driver's row options, outside a
// transaction, in the driver's transaction and in the deferred batch, committed or rolled back;
// python3-dbfread then reads the table the changes left. This binary links only libzmutl01.so.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "zbdbf01/tests/dbf_process_support.h"
#include "zmutl01/cursor/sql_batch.h"
#include "zmutl01/cursor/sql_change.h"
#include "zbdbf01/tests/cmg/dbf_cmg_fixture.h"
#include "zbdbf01/tests/cmg/dbf_tables.h"
#include "zbdbf01/tests/dos_folder.h"
#include "zmutl01/tests/support/column_text.h"
#include "zmutl01/tests/support/row_changes.h"

namespace {

class SqlChangeDbf : public DbfCmgTest {
 protected:
  void SetUp() override {
    DbfCmgTest::SetUp();
    std::filesystem::create_directories(data());
    ASSERT_EQ(inFolder_.emplace(data().c_str()).error(), 0);
  }
  void TearDown() override {
    logoff();
    inFolder_.reset();
    DbfCmgTest::TearDown();
  }
  std::filesystem::path data() const { return folder_ / "data"; }

  void logon(bool fileSource, bool markers = false, bool modeOption = true) {
    ini("ZBDBF", "Extension", fileSource ? "DBF" : "");
    if (ctx_ == nullptr) context();
    conn_ = CMGLOGON(ctx_, nullptr, "LOGN=dBASEFile", kLogonDialogs);
    ASSERT_NE(conn_, nullptr) << ctx_->errorId;
    ASSERT_EQ((conn_->flags & kConnFileSource) != 0, fileSource);
    // Values go as literals unless the test is about markers.
    if (!markers) conn_->flags &= ~kConnParamMarkers;
    // As the C API does: the connection may run transactions.
    if (modeOption) {
      ASSERT_EQ(DBSETOPTION(conn_->driver, nullptr, kOptTransactionMode, 1), 0);
    }
  }
  void logoff() {
    if (conn_ == nullptr) return;
    while (conn_->cursors != nullptr) SQLCLOSE(conn_->cursors);
    CMGLOGOFF(conn_);
    conn_ = nullptr;
  }

  void run(const std::string& sql) {
    DrvStatement* s = nullptr;
    ASSERT_EQ(DBPREPARE(conn_->driver, sql.c_str(), -1, &s), 0) << sql;
    EXPECT_EQ(DBEXECUTE(s), 0) << sql;
    DBENDSTMT(s, 4);
  }

  // A fresh table T of three rows.
  void makeTable() {
    std::filesystem::remove(data() / "T.DBF");
    run("CREATE TABLE T (K CHAR(4), V CHAR(10))");
    run("INSERT INTO T VALUES ('k1', 'a')");
    run("INSERT INTO T VALUES ('k2', 'b')");
    run("INSERT INTO T VALUES ('k3', 'c')");
  }

  SqlCursor* open(uint16_t logMode) {
    SqlCursor* c = SQLOPEN(conn_, 0, "SELECT K, V FROM T", kSqlOpenParse, 24, 12);
    if (c == nullptr) return nullptr;
    SQLLOGOPTIONS(c, logMode);
    SQLEXECUTE(c);
    if (c->columnCount != 2) return nullptr;
    c->columns[0]->flags |= kSqlColKey;
    c->columns[0]->oldValue = old_;
    return c;
  }

  // Keeps the key's value as read, as the C API does for every row it fetches.
  void fetch(SqlCursor* c, uint32_t row) {
    SQLFETCH(c, row);
    ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
    const SqlColumn* k = c->columns[0];
    std::memcpy(old_, &k->length, 4);
    if (k->length > 0) std::memcpy(old_ + 4, k->data, static_cast<size_t>(k->length));
  }

  // Updates row 2, deletes row 3, inserts a row before row 1.
  void changeRows(SqlCursor* c) {
    fetch(c, 1);
    zbtest::changeThreeRows(c, "O'Brien", [this](SqlCursor* cursor, uint32_t row) { fetch(cursor, row); });
  }

  // Live rows as python3-dbfread reads them, in file order.
  std::string peerRows() const {
    const std::string script =
        "import dbfread,sys\n"
        "t=dbfread.DBF(sys.argv[1],load=True)\n"
        "print(';'.join(r['K']+'|'+r['V'] for r in t.records))\n";
    const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + (data() / "T.DBF").string() + "' 2>&1";
    return dbftest::commandLine(command);
  }

  CmgConnection* conn_ = nullptr;
  uint8_t old_[259] = {};
  std::optional<dbftest::InFolder> inFolder_;
};

constexpr const char* kChanged = "k1|a;k2|O'Brien;k0|z";
constexpr const char* kUnchanged = "k1|a;k2|b;k3|c";

TEST_F(SqlChangeDbf, RowChangesReachTheTableOnEveryRoadAndInEveryMode) {
  const struct {
    bool fileSource;
    uint16_t logMode;
    uint16_t mode;  // 0: no transaction
    bool commit;
  } cases[] = {
      {false, kSqlLogOn, 0, true},
      {false, kSqlLogOn, kTransAutomatic, true},
      {false, kSqlLogOn, kTransAutomatic, false},
      {false, kSqlLogOff, kTransDriver, true},
      {false, kSqlLogOn, kTransDriver, false},
      {true, kSqlLogOff, 0, true},
      // Rows read back from the log: the driver is told which row the change is for.
      {true, kSqlLogOn, 0, true},
      // The commit writes records whose locks the cursor's own statement still holds.
      {true, kSqlLogOff, kTransAutomatic, true},
      {true, kSqlLogOff, kTransAutomatic, false},
      {true, kSqlLogOff, kTransDriver, true},
      {true, kSqlLogOn, kTransDriver, true},
      {true, kSqlLogOff, kTransDriver, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.fileSource ? "file" : "sql") + " log " + std::to_string(k.logMode) + " mode " +
                 std::to_string(k.mode) + (k.commit ? " commit" : " rollback"));
    logon(k.fileSource);
    makeTable();
    SqlCursor* c = open(k.logMode);
    ASSERT_NE(c, nullptr) << error(ctx_);
    if (k.mode != 0) {
      CMGSTARTTRANSACTION(conn_, k.mode);
      ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
    }
    changeRows(c);
    if (k.mode != 0 && k.commit) CMGCOMMIT(conn_);
    if (k.mode != 0 && !k.commit) CMGROLLBACK(conn_);
    EXPECT_EQ(ctx_->errorId, 0) << error(ctx_);
    logoff();
    EXPECT_EQ(peerRows(), k.commit ? kChanged : kUnchanged);
  }
}

// The cursor's rows, read from the first: "K|V" with trailing blanks cut, separated by ";".
std::string cursorRows(SqlCursor* c) {
  auto trimmed = [](std::string text) { return text.erase(text.find_last_not_of(' ') + 1); };
  std::string rows;
  for (uint32_t r = 1;; ++r) {
    SQLFETCH(c, r);
    if (c->conn->manager->errorId != 0 || c->currentRow != r) break;
    rows += (rows.empty() ? "" : ";") + trimmed(zbtest::columnText(c, 0)) + "|" + trimmed(zbtest::columnText(c, 1));
  }
  return rows;
}

// A driver transaction begun through the manager is one, whether or not the connection's
// transaction mode was turned on before: an INSERT run on the connection and a cursor's insert,
// delete and two updates stay out of the file, and the rollback leaves the file and the cursor's
// rows as they were.
TEST_F(SqlChangeDbf, ADriverTransactionRollsBackStatementsAndCursorChanges) {
  for (const bool fileSource : {false, true}) {
    SCOPED_TRACE(fileSource ? "file" : "sql");
    logon(fileSource, false, false);
    makeTable();
    SqlCursor* c = open(kSqlLogOn);
    ASSERT_NE(c, nullptr) << error(ctx_);
    EXPECT_EQ(cursorRows(c), "k1|a;k2|b;k3|c");
    CMGSTARTTRANSACTION(conn_, kTransDriver);
    ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
    ASSERT_EQ(conn_->transactionMode, kTransDriver);
    run("INSERT INTO T VALUES ('k9', 'sql')");
    zbtest::insertRow(c, 1, 1, "k0", "z");
    ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
    EXPECT_EQ(c->currentRow, 1u);
    fetch(c, 4);
    EXPECT_EQ(SQLDELETERECORD(c), 1u) << error(ctx_);
    fetch(c, 2);
    for (const char* v : {"u1", "u2"}) {
      SQLUPDATECOLUMN(c, 1, v, 2);
      EXPECT_EQ(SQLUPDATERECORD(c), 1u) << error(ctx_);
      fetch(c, 2);
    }
    // A file source's driver numbers the rows itself: the rollback runs its result again instead.
    if (!fileSource) {
      EXPECT_EQ(c->undoCount, 4u);
    }
    EXPECT_EQ(cursorRows(c), "k0|z;k1|u2;k2|b");
    EXPECT_EQ(peerRows(), kUnchanged) << "nothing reaches the file before the commit";
    CMGROLLBACK(conn_);
    EXPECT_EQ(ctx_->errorId, 0) << error(ctx_);
    EXPECT_EQ(cursorRows(c), "k1|a;k2|b;k3|c") << error(ctx_);
    logoff();
    EXPECT_EQ(peerRows(), kUnchanged);
  }
}

// A memo put through a cursor is written whole when its road carries it, or refused with 4524
// before anything changes: an update of the row holding "old" and an insert, on the file source's
// row options (65,535 bytes at most) and on generated SQL (a literal of at most 32,767 bytes).
// python3-dbfread reads the memos back: "P<n>" is the pattern of n bytes, anything else its start.
TEST_F(SqlChangeDbf, LongMemosAreWrittenWholeOrRefused) {
  auto pattern = [](size_t n) {
    std::string text(n, ' ');
    for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>('A' + (i * 7 + i / 1000) % 26);
    return text;
  };
  const std::string script =
      "import dbfread,sys\n"
      "pat=lambda n:''.join(chr(65+(i*7+i//1000)%26) for i in range(n))\n"
      "v=lambda m:'P%d'%len(m) if m and m==pat(len(m)) else m[:20]\n"
      "print(';'.join(r['K']+'|'+v(r['V'] or '') for r in dbfread.DBF(sys.argv[1],encoding='latin-1')))\n";
  for (const bool fileSource : {false, true}) {
    for (const size_t size : {32767u, 32768u, 65535u, 65536u, 100000u}) {
      SCOPED_TRACE((fileSource ? "file, " : "sql, ") + std::to_string(size) + " bytes");
      logon(fileSource);
      for (const char* file : {"M.DBF", "M.DBT"}) std::filesystem::remove(data() / file);
      run("CREATE TABLE M (K CHAR(4), V MEMO)");
      run("INSERT INTO M VALUES ('k1', 'old')");
      SqlCursor* c = SQLOPEN(conn_, 0, "SELECT K, V FROM M", kSqlOpenParse, 24, 12);
      ASSERT_NE(c, nullptr) << error(ctx_);
      SQLLOGOPTIONS(c, kSqlLogOn);
      SQLEXECUTE(c);
      ASSERT_EQ(c->columnCount, 2u) << error(ctx_);
      c->columns[0]->flags |= kSqlColKey;
      c->columns[0]->oldValue = old_;
      const std::string value = pattern(size);
      const bool carried = size <= (fileSource ? 65535u : 32767u);
      fetch(c, 1);
      SQLUPDATECOLUMN(c, 1, value.data(), static_cast<int32_t>(size));
      uint16_t refused = ctx_->errorId;
      SQLUPDATERECORD(c);
      refused = refused != 0 ? refused : ctx_->errorId;
      EXPECT_EQ(refused, carried ? 0 : 4524) << error(ctx_);
      SQLOPENSLOT(c);
      SQLUPDATECOLUMN(c, 0, "k2", 2);
      SQLUPDATECOLUMN(c, 1, value.data(), static_cast<int32_t>(size));
      refused = ctx_->errorId;
      SQLINSERTRECORD(c, 1, 2);
      refused = refused != 0 ? refused : ctx_->errorId;
      EXPECT_EQ(refused, carried ? 0 : 4524) << error(ctx_);
      logoff();
      const std::string p = "P" + std::to_string(size);
      const std::string rows = dbftest::commandLine("/usr/bin/python3 -c \"" + script + "\" '" + (data() / "M.DBF").string() + "' 2>&1");
      // A value refused as it is put leaves the new row without it; one refused as its literal is
      // made refuses the whole row.
      const bool putRefused = size > 65535u;
      EXPECT_EQ(rows, carried ? "k1|" + p + ";k2|" + p : putRefused ? "k1|old;k2|" : "k1|old");
    }
  }
}

// A row inserted through a cursor takes its place among the result's rows, whether they were read
// before it or not: every row reads back in cursor order, and a change of a later row reaches
// that row's record; inside the driver's transaction as well, where the rows wait for the commit.
// A row placed past the rows read is the one read at its place, also when it is read first.
TEST_F(SqlChangeDbf, InsertedRowsTakeTheirPlaceAmongTheRowsReadAndTheRowsToCome) {
  const struct {
    const char* label;
    uint32_t fetched;    // rows read before the change
    uint32_t deleted;    // row deleted first, 0 none
    uint32_t at;         // row the insert is placed at
    uint16_t placement;  // 1 before it, 2 after it
    const char* rows;    // the cursor's rows afterwards
    uint32_t readFirst;  // the row read first after the insert, 0 none
  } cases[] = {
      {"before the first of two rows read", 2, 0, 1, 1, "k0 k1 k2 k3", 0},
      {"after the only row read", 1, 0, 1, 2, "k1 k0 k2 k3", 0},
      {"after the last row", 3, 0, 3, 2, "k1 k2 k3 k0", 0},
      {"where a deleted row was", 3, 2, 2, 1, "k1 k0 k3", 0},
      {"before a row not yet read", 1, 0, 3, 1, "k1 k2 k0 k3", 3},
      {"after a row not yet read", 1, 0, 2, 2, "k1 k2 k0 k3", 3},
      {"after the row read last", 1, 0, 1, 2, "k1 k0 k2 k3", 2},
  };
  auto key = [](const SqlCursor* c) {
    std::string k = zbtest::columnText(c, 0);
    return k.substr(0, k.find(' '));
  };
  for (const auto& [fileSource, inTransaction] : {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
    for (uint16_t logMode : {kSqlLogOn, kSqlLogOff}) {
      // Without a log a database source shows the new row where the table has it: last.
      if (!fileSource && logMode == kSqlLogOff) continue;
      for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.label) + (fileSource ? ", file" : ", sql") + " log " + std::to_string(logMode) +
                     (inTransaction ? ", in a transaction" : ""));
        logon(fileSource);
        makeTable();
        SqlCursor* c = open(logMode);
        ASSERT_NE(c, nullptr) << error(ctx_);
        if (inTransaction) CMGSTARTTRANSACTION(conn_, kTransDriver);
        for (uint32_t r = 1; r <= k.fetched; ++r) fetch(c, r);
        if (k.deleted != 0) {
          fetch(c, k.deleted);
          EXPECT_EQ(SQLDELETERECORD(c), 1u) << error(ctx_);
        }
        zbtest::insertRow(c, k.at, k.placement, "k0", "z");
        ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
        if (k.readFirst != 0) {
          SQLFETCH(c, k.readFirst);
          ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
          EXPECT_EQ(key(c), std::string(k.rows).substr(3 * (k.readFirst - 1), 2));
        }
        std::string rows;
        for (uint32_t r = 1; r <= 5; ++r) {
          SQLFETCH(c, r);
          ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
          if (c->currentRow != r) break;
          rows += (rows.empty() ? "" : " ") + key(c);
        }
        EXPECT_EQ(rows, k.rows);
        // The last row's record is the one changed.
        fetch(c, c->currentRow);
        const std::string last = key(c);
        SQLUPDATECOLUMN(c, 1, "LAST", 4);
        EXPECT_EQ(SQLUPDATERECORD(c), 1u) << error(ctx_);
        if (inTransaction) CMGCOMMIT(conn_);
        EXPECT_EQ(ctx_->errorId, 0) << error(ctx_);
        logoff();
        EXPECT_NE(peerRows().find(last + "|LAST"), std::string::npos) << peerRows();
      }
    }
  }
}

// With parameter markers, date values (and the keys beside them) reach the driver through
// DBSETPARAM as date-time texts: an update, an insert and a delete of rows with dates.
TEST_F(SqlChangeDbf, DateValuesTravelAsMarkers) {
  for (bool fileSource : {false, true}) {
    SCOPED_TRACE(fileSource ? "file" : "sql");
    logon(fileSource, true);
    ASSERT_NE(conn_->flags & kConnParamMarkers, 0u);
    std::filesystem::remove(data() / "TD.DBF");
    run("CREATE TABLE TD (K CHAR(4), D DATE)");
    run("INSERT INTO TD VALUES ('k1', {01/02/1990})");
    run("INSERT INTO TD VALUES ('k2', {03/04/2000})");
    SqlCursor* c = SQLOPEN(conn_, 0, "SELECT K, D FROM TD", kSqlOpenParse, 24, 12);
    ASSERT_NE(c, nullptr) << error(ctx_);
    SQLEXECUTE(c);
    ASSERT_EQ(c->columnCount, 2u);
    // Both columns are the key: the date's old value goes into the condition as a marker too.
    for (uint16_t i = 0; i < 2; ++i) c->columns[i]->flags |= kSqlColKey;
    uint8_t oldK[40] = {}, oldD[40] = {};
    c->columns[0]->oldValue = oldK;
    c->columns[1]->oldValue = oldD;
    auto fetchRow = [&](uint32_t row) {
      SQLFETCH(c, row);
      ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
      for (auto [col, old] : {std::pair{c->columns[0], oldK}, std::pair{c->columns[1], oldD}}) {
        std::memcpy(old, &col->length, 4);
        if (col->length > 0) std::memcpy(old + 4, col->data, static_cast<size_t>(col->length));
      }
    };
    const char* leap = "2024-02-29 00:00:00.000000";
    fetchRow(1);
    SQLUPDATECOLUMN(c, 1, leap, 26);
    EXPECT_EQ(SQLUPDATERECORD(c), 1u) << error(ctx_);
    fetchRow(2);
    EXPECT_EQ(SQLDELETERECORD(c), 1u) << error(ctx_);
    SQLOPENSLOT(c);
    SQLUPDATECOLUMN(c, 0, "k3", 2);
    SQLUPDATECOLUMN(c, 1, "1999-12-31 00:00:00.000000", 26);
    SQLINSERTRECORD(c, 1, 2);
    EXPECT_EQ(ctx_->errorId, 0) << error(ctx_);
    logoff();
    const std::string script =
        "import dbfread,sys\n"
        "t=dbfread.DBF(sys.argv[1],load=True)\n"
        "print(';'.join(r['K']+'|'+str(r['D']) for r in t.records))\n";
    EXPECT_EQ(dbftest::commandLine("/usr/bin/python3 -c \"" + script + "\" '" + (data() / "TD.DBF").string() + "' 2>&1"),
              "k1|2024-02-29;k3|1999-12-31");
  }
}

}  // namespace

namespace {

// A memo changed inside a transaction is the row's once the transaction is committed, also for
// the cursor's statement that still stands on the row: its next fetch of the row reads it again
// (a memo of 600 bytes takes new blocks of the memo file).
TEST_F(SqlChangeDbf, AMemoCommittedIsReadOnTheRowTheStatementStandsOn) {
  for (const uint16_t mode : {kTransAutomatic, kTransDriver}) {
    SCOPED_TRACE(mode);
    logon(true);
    dbftest::writeDbf(data() / "M.DBF", {{{"K", 'C', 4}, {"M", 'M', 10}}, {{"k1", ""}, {"k2", ""}}});
    SqlCursor* c = SQLOPEN(conn_, 0, "SELECT K, M FROM M", kSqlOpenParse, 24, 12);
    ASSERT_NE(c, nullptr) << error(ctx_);
    SQLEXECUTE(c);
    CMGSTARTTRANSACTION(conn_, mode);
    fetch(c, 2);
    const std::string memo(600, 'x');
    SQLUPDATECOLUMN(c, 1, memo.data(), static_cast<int32_t>(memo.size()));
    SQLUPDATERECORD(c);
    ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
    CMGCOMMIT(conn_);
    ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
    fetch(c, 2);
    char* block = nullptr;
    uint16_t length = 0;
    SQLGETMEMO(c, 2, &block, &length);
    ASSERT_NE(block, nullptr) << error(ctx_);
    EXPECT_EQ(std::string(block, length), memo);
    MEMFREE(nullptr, block);
    logoff();
  }
}

}  // namespace
