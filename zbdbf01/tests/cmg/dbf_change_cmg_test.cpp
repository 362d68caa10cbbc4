// The changing statements through the connection manager: "LOGN=dBASEFile" on a fresh folder, a
// client creates a table, inserts, updates, deletes, packs and drops it, outside and inside a
// transaction, and peer readers agree with every step: python3-dbfread on the rows, the Perl
// XBase reader on the order of both tags of the two-tag production index (what a rebuild gives).
// This binary links only libzmutl01.so: the driver is loaded by name.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zbdbf01/tests/dbf_process_support.h"
#include "zbdbf01/tests/dos_folder.h"
#include "zmutl01/tests/testdrv/cmg_fixture.h"

namespace {

class DbfChangeCmg : public CmgDriverTest {
 protected:
  void SetUp() override {
    CmgDriverTest::SetUp();
    ini("SQLCONNECT", "dBASEFile", "ZBDBF");
    ini("ZBDBF", "CharSet", "ANSI");
    ini("ZBDBF", "Locking", "RECORD");
    std::filesystem::create_directories(data());
    ASSERT_EQ(inFolder_.emplace(data().c_str()).error(), 0);
    context();
    conn_ = CMGLOGON(ctx_, nullptr, "LOGN=dBASEFile", kLogonDialogs);
    ASSERT_NE(conn_, nullptr) << ctx_->errorId;
  }
  void TearDown() override {
    if (conn_ != nullptr) CMGLOGOFF(conn_);
    inFolder_.reset();
    CmgDriverTest::TearDown();
  }
  std::filesystem::path data() const { return folder_ / "data"; }

  // Runs one statement; answers its rows-affected count, or -1000 - the error's message id.
  int32_t run(const std::string& sql) {
    DrvStatement* s = nullptr;
    const int16_t prepared = DBPREPARE(conn_->driver, sql.c_str(), -1, &s);
    if (prepared > 1 || s == nullptr) return -1000 - firstError(nullptr);
    const int16_t executed = DBEXECUTE(s);
    const int32_t result = executed > 1 ? -1000 - firstError(s) : DBCOUNT(s);
    DBENDSTMT(s, 4);
    return result;
  }
  int32_t firstError(DrvStatement* s) {
    int16_t kind = 0;
    int32_t native = 0;
    char text[300];
    uint16_t length = sizeof text - 1;
    return DBERROR(conn_->driver, s, &kind, &native, text, &length) == 0 ? native : 0;
  }

  // The live rows of a table as python3-dbfread reads them, then the deleted ones; "gone" when
  // the file does not exist.
  std::string peerRows(const std::string& name) const {
    if (!std::filesystem::exists(data() / name)) return "gone";
    const std::string script =
        "import dbfread,sys\n"
        "t=dbfread.DBF(sys.argv[1],load=True)\n"
        "print(';'.join('|'.join(str(v) for v in r.values()) for r in t.records)+' / '+"
        "';'.join('|'.join(str(v) for v in r.values()) for r in t.deleted))\n";
    const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + (data() / name).string() + "' 2>&1";
    return dbftest::commandLine(command);
  }

  // The Perl index reader is a script of the shared fixtures, which may be absent.
  static bool havePeerIndexReader() {
    return std::filesystem::exists(std::string(ZB_FIXTURES_DIR) + "/peers/perl_index_dump.pl");
  }

  // The record numbers of an MDX tag in key order as the Perl reader walks it, space-separated.
  // The reader prints a numeric key's raw decimal bytes, NULs among them: lines are read whole.
  std::string peerTag(const std::string& mdx, const char* tag, const char* type) const {
    const std::string command = "perl '" + std::string(ZB_FIXTURES_DIR) + "/peers/perl_index_dump.pl' '" +
                                (data() / mdx).string() + "' " + tag + " " + type + " 2>&1";
    const std::string all = dbftest::commandOutput(command);
    std::string out;
    for (size_t start = 0, end; start < all.size(); start = end + 1) {
      end = std::min(all.find('\n', start), all.size());
      const size_t tab = all.rfind('\t', end);
      if (tab == std::string::npos || tab < start) continue;
      out += (out.empty() ? "" : " ") + std::to_string(std::atoi(all.c_str() + tab + 1));
    }
    return out;
  }

  CmgConnection* conn_ = nullptr;
  std::optional<dbftest::InFolder> inFolder_;
};

struct Step {
  const char* sql;
  int32_t count;
  const char* rows;    // what the peer reads after the step (after the commit inside a transaction)
  const char* byName;  // the records of tag BYNAME in key order; null: not checked yet
  const char* byId;    // the records of tag BYID, likewise
};

const Step kSteps[] = {
    {"CREATE TABLE EMP (ID NUMERIC(3), NAME CHAR(6), NOTE MEMO)", 0, " / ", nullptr, nullptr},
    {"CREATE INDEX /BYID ON EMP (ID)", 0, " / ", nullptr, ""},
    {"CREATE INDEX /BYNAME ON EMP (NAME)", 0, " / ", "", ""},
    {"INSERT INTO EMP VALUES (1, 'ANN', 'a memo')", 1, "1|ANN|a memo / ", "1", "1"},
    {"INSERT INTO EMP (ID, NAME) VALUES (2, 'BOB')", 1, "1|ANN|a memo;2|BOB|None / ", "1 2", "1 2"},
    {"UPDATE EMP SET ID = 30 - ID * 10, NOTE = 'new'", 2, "20|ANN|new;10|BOB|new / ", "1 2", "2 1"},
    {"UPDATE EMP SET NAME = 'AL' WHERE ID = 10", 1, "20|ANN|new;10|AL|new / ", "2 1", "2 1"},
    {"DELETE FROM EMP WHERE ID = 20", 1, "10|AL|new / 20|ANN|new", "2 1", "2 1"},
};

TEST_F(DbfChangeCmg, AClientChangesATableAndPeersAgreeWithEveryStep) {
  for (const bool transaction : {false, true}) {
    SCOPED_TRACE(transaction ? "inside a transaction" : "outside a transaction");
    if (transaction) {
      ASSERT_EQ(DBSETOPTION(conn_->driver, nullptr, 0x4032, 1), 0);
    }
    for (const Step& step : kSteps) {
      SCOPED_TRACE(step.sql);
      // CREATE is not part of a transaction's log: the table and its index exist before it begins.
      const bool logged = transaction && std::string(step.sql).rfind("CREATE", 0) != 0;
      if (logged) {
        ASSERT_EQ(DBCONTEXT(conn_->driver, nullptr, -1, 0, 1), 0);
      }
      EXPECT_EQ(run(step.sql), step.count);
      if (logged) {
        ASSERT_EQ(DBTRANSACT(conn_->driver, 1), 0);
      }
      EXPECT_EQ(peerRows("EMP.DBF"), step.rows);
      if (step.byName != nullptr && havePeerIndexReader()) {
        EXPECT_EQ(peerTag("EMP.MDX", "BYNAME", "char"), step.byName);
      }
      if (step.byId != nullptr && havePeerIndexReader()) {
        EXPECT_EQ(peerTag("EMP.MDX", "BYID", "num"), step.byId);
      }
    }
    EXPECT_EQ(run("PACK EMP"), 1);
    EXPECT_EQ(peerRows("EMP.DBF"), "10|AL|new / ");
    if (havePeerIndexReader()) {
      EXPECT_EQ(peerTag("EMP.MDX", "BYNAME", "char"), "1");
      EXPECT_EQ(peerTag("EMP.MDX", "BYID", "num"), "1");
    }
    EXPECT_EQ(run("DROP TABLE EMP"), 0);
    EXPECT_EQ(peerRows("EMP.DBF"), "gone");
    for (const char* gone : {"EMP.DBT", "EMP.MDX"}) EXPECT_FALSE(std::filesystem::exists(data() / gone)) << gone;
  }
}

// A rollback leaves the peer's view as it was; PACK of a table the transaction changed is refused.
TEST_F(DbfChangeCmg, ARollbackLeavesWhatPeersRead) {
  ASSERT_EQ(run("CREATE TABLE T (A CHAR(3))"), 0);
  ASSERT_EQ(run("INSERT INTO T VALUES ('x')"), 1);
  ASSERT_EQ(DBSETOPTION(conn_->driver, nullptr, 0x4032, 1), 0);
  ASSERT_EQ(DBCONTEXT(conn_->driver, nullptr, -1, 0, 1), 0);
  EXPECT_EQ(run("INSERT INTO T VALUES ('y')"), 1);
  // The transaction's statements see the row it inserted.
  EXPECT_EQ(run("UPDATE T SET A = 'z'"), 2);
  EXPECT_EQ(run("DELETE FROM T"), 2);
  // The transaction's log holds the table open, so PACK cannot have it to itself.
  EXPECT_EQ(run("PACK T"), -1000 - 3965);
  EXPECT_EQ(DBTRANSACT(conn_->driver, 2), 0);
  EXPECT_EQ(peerRows("T.DBF"), "x / ");
}

}  // namespace
