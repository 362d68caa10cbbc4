// Transactions of several processes on one table: the record locks a transaction takes are held
// until it ends, so increments are never lost, its commit writes under the table's locks, so the
// tags stay equal to a rebuild, and within a transaction reads see one consistent state.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "dbf_process_support.h"
#include "dbf_sql_support.h"
#include "zbdbf01/index/idx_check.h"
#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zmutl01/include/zb_driver.h"

namespace {

class DbfIsolation : public dbftest::DbfSqlTest {
 protected:
  static DrvConnHandle h(DbfConnection* c) { return handle(c); }
  static void begin(DbfConnection* c) { DBCONTEXT(h(c), nullptr, -1, 0, 1); }
  DbfConnection* transactional(const char* connectString = "") {
    DbfConnection* c = connect(connectString);
    EXPECT_EQ(DBSETOPTION(h(c), 0, 0x4032, 1), 0);
    return c;
  }

  // Numbers of each record's field, in record order.
  std::vector<double> numbers(DbfTableUse* u, uint16_t field) {
    std::vector<double> values;
    for (uint32_t r = 1; r <= dbfReadCount(u); ++r) {
      dbfReadRecord(u, static_cast<int32_t>(r));
      values.push_back(std::stod(this->field(u, field)));
    }
    return values;
  }

  // Every tag of the table's MDX passes its structure check and walks the records in the order a
  // rebuild gives: by the numeric field the tag is named after, equal keys in record order.
  void expectTagsEqualARebuild(DbfConnection* c, const std::string& table) {
    DbfTableUse* u = use(c, table + ".DBF");
    ASSERT_NE(u, nullptr);
    IdxFile* mdx = nullptr;
    ASSERT_EQ(dbftest::raisedId([&] { mdx = idxOpen(nullptr, u, dos(table + ".MDX").c_str(), 0); }), 0);
    for (uint16_t t = 0; t < mdx->tagCount; ++t) {
      const std::string tag = mdx->tags[t].tagName;
      SCOPED_TRACE(tag);
      const IdxCheckResult structure = idxCheckTag(u, mdx, t);
      EXPECT_TRUE(structure.ok()) << structure.problem;
      uint16_t field = 0;
      while (std::string(u->table->fields[field].name) != tag) ++field;
      const std::vector<double> keys = numbers(u, field);
      std::vector<int32_t> expected(keys.size());
      std::iota(expected.begin(), expected.end(), 1);
      std::stable_sort(expected.begin(), expected.end(),
                       [&](int32_t a, int32_t b) { return keys[a - 1] < keys[b - 1]; });
      std::vector<int32_t> walked;
      idxSetControlling(u, mdx, t);
      for (int32_t r = idxNextKey(u); r != 0; r = idxNextKey(u)) walked.push_back(r);
      idxSetControlling(u, nullptr, 0);
      EXPECT_EQ(walked, expected);
    }
    dbfEndStatement(dbftest::statementOf(u));
  }
};

// Each process runs transactions of an increment of a shared counter and an INSERT; a statement
// refused by another's record lock rolls its transaction back and runs it again.
TEST_F(DbfIsolation, ConcurrentTransactionsLoseNoIncrementAndKeepTheTags) {
  constexpr int kTransactions = 150;
  constexpr int kCounters = 3;
  for (const int processes : {2, 4, 8}) {
    SCOPED_TRACE(processes);
    const std::string table = "C" + std::to_string(processes);
    DbfConnection* c = connect();
    script(c, {{"CREATE TABLE " + table + " (ID NUMERIC(8), N NUMERIC(8))", 0},
               {"CREATE INDEX /ID ON " + table + " (ID)", 0},
               {"CREATE INDEX /N ON " + table + " (N)", 0}});
    for (int k = 1; k <= kCounters; ++k) {
      script(c, {{"INSERT INTO " + table + " VALUES (" + std::to_string(k) + ", 0)", 1}});
    }
    close(c);
    auto work = [&](int p) {
      DbfConnection* own = transactional("LOCKING=RECORD");
      int retries = 0;
      for (int i = 0; i < kTransactions;) {
        begin(own);
        const std::string counter = std::to_string(1 + (p + i) % kCounters);
        const Run r = run(own, "UPDATE " + table + " SET N = N + 1 WHERE ID = " + counter);
        if (r.executed != 0 || r.count != 1) {
          if (r.error != kMsgRecordLocked) return 1;
          if (DBTRANSACT(h(own), kTransRollback) != 0) return 2;
          // A lock never given back would keep this process waiting for ever.
          if (++retries > 20000) return 5;
          usleep(static_cast<useconds_t>(500 + (p * 7919 + retries * 104729) % 1500));  // let the holder finish
          continue;
        }
        const std::string id = std::to_string(1000 * (p + 1) + i);
        if (run(own, "INSERT INTO " + table + " VALUES (" + id + ", 0)").executed != 0) return 3;
        if (DBTRANSACT(h(own), kTransCommit) != 0) return 4;
        ++i;
      }
      return 0;
    };
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) children.push_back(dbftest::spawn([&, p] { return work(p); }));
    for (pid_t pid : children) EXPECT_EQ(dbftest::waitFor(pid), 0);

    c = connect();
    DbfTableUse* u = use(c, table + ".DBF");
    ASSERT_NE(u, nullptr);
    const std::vector<double> ids = numbers(u, 0);
    const std::vector<double> counts = numbers(u, 1);
    ASSERT_EQ(ids.size(), static_cast<size_t>(kCounters + processes * kTransactions));
    EXPECT_EQ(counts[0] + counts[1] + counts[2], processes * kTransactions);
    std::vector<double> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "an inserted row twice";
    dbfEndStatement(dbftest::statementOf(u));
    expectTagsEqualARebuild(c, table);
  }
}

// Without transactions, each UPDATE reads its row under the row's lock: processes incrementing
// two counters under RECORD locking lose no increment.
TEST_F(DbfIsolation, ConcurrentUpdatesUnderRecordLocksLoseNoIncrement) {
  constexpr int kProcesses = 4;
  constexpr int kUpdates = 300;
  DbfConnection* c = connect();
  script(c, {{"CREATE TABLE U (ID NUMERIC(8), N NUMERIC(8))", 0},
             {"INSERT INTO U VALUES (1, 0)", 1},
             {"INSERT INTO U VALUES (2, 0)", 1}});
  close(c);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    children.push_back(dbftest::spawn([this, p] {
      DbfConnection* own = connect("LOCKING=RECORD");
      int retries = 0;
      for (int i = 0; i < kUpdates;) {
        const Run r = run(own, "UPDATE U SET N = N + 1 WHERE ID = " + std::to_string(1 + (p + i) % 2));
        if (r.executed == 0 && r.count == 1) {
          ++i;
          continue;
        }
        if (r.error != kMsgRecordLocked || ++retries > 20000) return 1;
        usleep(static_cast<useconds_t>(200 + (p * 7919 + retries * 104729) % 800));
      }
      return 0;
    }));
  }
  for (pid_t pid : children) EXPECT_EQ(dbftest::waitFor(pid), 0);
  c = connect();
  DbfTableUse* u = use(c, "U.DBF");
  ASSERT_NE(u, nullptr);
  const std::vector<double> counts = numbers(u, 1);
  ASSERT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts[0] + counts[1], kProcesses * kUpdates);
  dbfEndStatement(dbftest::statementOf(u));
}

// The record locks of a transaction's statements stay after each statement ends, for other
// processes, until the transaction ends; then they are all given back.
TEST_F(DbfIsolation, RecordLocksOfEndedStatementsLastUntilTheTransactionEnds) {
  DbfConnection* c = transactional();
  script(c, {{"CREATE TABLE H (ID NUMERIC(4), N NUMERIC(6))", 0},
             {"INSERT INTO H VALUES (1, 0)", 1},
             {"INSERT INTO H VALUES (2, 0)", 1}});
  for (const char* statement : {"SELECT * FROM H WHERE ID = 1 FOR UPDATE OF N", "UPDATE H SET N = 5 WHERE ID = 1"}) {
    SCOPED_TRACE(statement);
    begin(c);
    EXPECT_EQ(run(c, statement).executed, 0);  // ended: its use is gone
    dbftest::Pipe toChild, toParent;
    const pid_t pid = dbftest::spawn([&] {
      DbfConnection* own = connect();
      const int32_t locked = run(own, "UPDATE H SET N = N + 1 WHERE ID = 1").error;
      const int16_t other = run(own, "UPDATE H SET N = N + 1 WHERE ID = 2").executed;
      toParent.send(locked == kMsgRecordLocked && other == 0 ? 'y' : 'n');
      toChild.receive();
      return run(own, "UPDATE H SET N = N + 1 WHERE ID = 1").executed;
    });
    EXPECT_EQ(toParent.receive(), 'y');
    EXPECT_EQ(DBTRANSACT(h(c), kTransCommit), 0);
    toChild.send('c');
    EXPECT_EQ(dbftest::waitFor(pid), 0);
  }
}

// Inside a transaction reads see its own pending UPDATEs and DELETEs, through a tag as by a scan:
// an indexed and a scanned condition select the same rows, and two increments both count.
TEST_F(DbfIsolation, ATransactionSeesItsOwnChangesThroughTagsAndScansAlike) {
  DbfConnection* c = transactional();
  script(c, {{"CREATE TABLE TV (ID NUMERIC(4), N NUMERIC(6))", 0},
             {"CREATE INDEX /N ON TV (N)", 0},
             {"INSERT INTO TV VALUES (1, 1)", 1},
             {"INSERT INTO TV VALUES (2, 2)", 1},
             {"INSERT INTO TV VALUES (3, 11)", 1}});
  begin(c);
  script(c, {{"UPDATE TV SET N = N + 10 WHERE ID = 1", 1}, {"DELETE FROM TV WHERE ID = 3", 1}});
  auto rows = [&](const std::string& where) {
    DrvStmtHandle s = 0;
    EXPECT_EQ(DBPREPARE(h(c), ("SELECT ID FROM TV WHERE " + where).c_str(), -1, &s), 0);
    std::string ids;
    int32_t fetched = 0;
    for (int16_t r = DBFETCH(s, kFetchFirst, 1, 0, &fetched); r == 0; r = DBFETCH(s, kFetchNext, 1, 0, &fetched)) {
      char text[8] = {};
      int32_t length = sizeof text - 1;
      DBGETDATA(s, 1, text, &length);
      ids += std::string(text, static_cast<size_t>(std::max(length, 0))) + ";";
    }
    DBENDSTMT(s, 4);
    return ids;
  };
  for (const auto& [indexed, scanned] : {std::pair{"N = 11", "N + 0 = 11"}, std::pair{"N = 1", "N + 0 = 1"},
                                         std::pair{"N >= 2", "N + 0 >= 2"}}) {
    SCOPED_TRACE(indexed);
    EXPECT_EQ(rows(indexed), rows(scanned));
  }
  const std::string first = rows("ID = 1");  // the value as the driver delivers it, and ";"
  ASSERT_NE(first, "");
  EXPECT_EQ(rows("N = 11"), first);
  script(c, {{"UPDATE TV SET N = N + 1 WHERE N = 11", 1}, {"UPDATE TV SET N = N + 1 WHERE N + 0 = 12", 1}});
  ASSERT_EQ(DBTRANSACT(h(c), kTransCommit), 0);
  EXPECT_EQ(rows("N = 13"), first);
  EXPECT_EQ(rows("ID = 3"), "");
  expectTagsEqualARebuild(c, "TV");
}

// DROP TABLE of a table that another connection has open, in this process or another (a cached
// open counts: its next INSERT would go into the deleted file), is refused and deletes nothing.
TEST_F(DbfIsolation, DropTableOfATableOpenElsewhereIsRefused) {
  DbfConnection* c = connect();
  script(c, {{"CREATE TABLE D (ID NUMERIC(4), M MEMO)", 0},
             {"CREATE INDEX /ID ON D (ID)", 0},
             {"INSERT INTO D VALUES (1, 'memo')", 1}});
  DbfConnection* other = connect();
  script(other, {{"SELECT * FROM D", 0}});  // ended; the table stays in the file-open cache
  EXPECT_EQ(run(c, "DROP TABLE D").error, kMsgIdxDeleteOpen);
  close(other);

  dbftest::Pipe toChild, toParent;
  const pid_t pid = dbftest::spawn([&] {
    DbfConnection* own = connect();
    const bool opened = run(own, "SELECT * FROM D").executed == 0;
    toParent.send(opened ? 'o' : 'x');
    toChild.receive();
    return run(own, "INSERT INTO D VALUES (2, 'second')").executed == 0 ? 0 : 1;
  });
  ASSERT_EQ(toParent.receive(), 'o');
  EXPECT_EQ(run(c, "DROP TABLE D").error, kMsgIdxDeleteOpen);
  for (const char* file : {"D.DBF", "D.DBT", "D.MDX"}) EXPECT_TRUE(std::filesystem::exists(onT(file))) << file;
  toChild.send('i');
  EXPECT_EQ(dbftest::waitFor(pid), 0);
  script(c, {{"UPDATE D SET ID = 3 WHERE ID = 2", 1}});
  script(c, {{"DROP TABLE D", 0}});
  EXPECT_FALSE(std::filesystem::exists(onT("D.DBF")));
}

}  // namespace
