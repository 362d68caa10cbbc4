// What a transaction sees of its own changes: each sequence of statements run in one transaction
// gives, statement by statement and in the queries after it (rows, counts, aggregates, joins,
// conditions a tag could serve, memo texts), what the same sequence auto-committed gives; the
// commit leaves the rows the auto-committed run leaves (as the driver and python3-dbfread read
// them) with every tag equal to a rebuild; a rollback leaves the files as they were.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "dbf_process_support.h"
#include "dbf_sql_support.h"
#include "zbdbf01/index/idx_check.h"
#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/include/zb_driver.h"

namespace dbf_txn_view_test {

constexpr uint16_t kCommit = 1;
constexpr uint16_t kRollback = 2;

struct Sequence {
  const char* name;
  std::vector<std::string> statements;
};

const Sequence kSequences[] = {
    {"an insert", {"INSERT INTO V VALUES (10, 'NEW', 5, 'memo of ten')"}},
    {"an insert changed by later statements",
     {"INSERT INTO V VALUES (10, 'NEW', 5, 'memo of ten')", "UPDATE V SET N = N + 1, K = 'UPD' WHERE ID = 10",
      "UPDATE V SET M = 'a longer memo of ten, changed' WHERE K = 'UPD'", "UPDATE V SET N = N + 1 WHERE N = 6"}},
    {"inserts, one deleted",
     {"INSERT INTO V VALUES (10, 'NEW', 5, 'memo of ten')", "INSERT INTO V VALUES (11, 'NEW', 7, NULL)",
      "DELETE FROM V WHERE ID = 10", "UPDATE V SET N = 0 WHERE K = 'NEW'"}},
    {"old and new rows mixed",
     {"UPDATE V SET K = 'NEW' WHERE ID = 1", "INSERT INTO V VALUES (12, 'NEW', 9, 'memo twelve')",
      "DELETE FROM V WHERE ID = 2", "UPDATE V SET N = N * 2 WHERE K = 'NEW'",
      "UPDATE V SET M = NULL WHERE ID = 12", "INSERT INTO V VALUES (13, 'AAA', 1, 'last')",
      "UPDATE V SET M = 'old row, new memo' WHERE ID = 3"}},
    {"rows inserted into both sides of a join",
     {"INSERT INTO W VALUES (10, 'ten')", "INSERT INTO V VALUES (10, 'NEW', 5, 'memo of ten')",
      "UPDATE W SET X = 'TEN' WHERE ID = 10", "INSERT INTO W VALUES (1, 'one again')"}},
};

// Read after every sequence: every column, counts and aggregates, conditions on the tagged
// fields and the same conditions no tag serves (one that a scan decides on the records' bytes), a join, a grouping, an order and a memo search.
const char* const kQueries[] = {
    "SELECT ID, K, N, M FROM V",
    "SELECT COUNT(*), SUM(N), MAX(K), MIN(ID) FROM V",
    "SELECT ID FROM V WHERE K = 'NEW'",
    "SELECT ID FROM V WHERE K + '' = 'NEW'",
    "SELECT ID FROM V WHERE ID >= 3 AND ID <= 12",
    "SELECT ID FROM V WHERE ID + 0 >= 3 AND ID + 0 <= 12",
    "SELECT ID FROM V WHERE N > 40",
    "SELECT V.ID, W.X FROM V, W WHERE V.ID = W.ID",
    "SELECT K, COUNT(*), SUM(N) FROM V GROUP BY K",
    "SELECT ID, N FROM V ORDER BY N DESC, ID",
    "SELECT ID FROM V WHERE M LIKE '%ten%'",
};

class DbfTxnView : public dbftest::DbfSqlTest {
 protected:
  void SetUp() override {
    DbfSqlTest::SetUp();
    DbfConnection* c = connect();
    script(c, {{"CREATE TABLE V (ID NUMERIC(4), K CHAR(6), N NUMERIC(6), M MEMO)", 0},
               {"CREATE INDEX /ID ON V (ID)", 0},
               {"CREATE INDEX /K ON V (K)", 0},
               {"CREATE TABLE W (ID NUMERIC(4), X CHAR(10))", 0},
               {"CREATE INDEX /ID ON W (ID)", 0},
               {"INSERT INTO V VALUES (1, 'ONE', 10, 'memo one')", 1},
               {"INSERT INTO V VALUES (2, 'TWO', 20, NULL)", 1},
               {"INSERT INTO V VALUES (3, 'NEW', 30, 'memo three')", 1},
               {"INSERT INTO W VALUES (1, 'w one')", 1},
               {"INSERT INTO W VALUES (3, 'w three')", 1}});
    close(c);
    for (const char* name : kFiles) seed_.push_back(readFile(name));
  }
  static constexpr const char* kFiles[] = {"V.DBF", "V.DBT", "V.MDX", "W.DBF", "W.MDX"};

  void restoreSeed() {
    for (size_t i = 0; i < std::size(kFiles); ++i) writeFile(kFiles[i], seed_[i]);
  }
  // The files' bytes without the DBFs' last-update dates.
  std::vector<std::string> files() const {
    std::vector<std::string> bytes;
    for (const char* name : kFiles) {
      std::string b = readFile(name);
      if (std::string(name).ends_with(".DBF") && b.size() > 3) b.replace(1, 3, "---");
      bytes.push_back(b);
    }
    return bytes;
  }

  // Every row of a query, each value as its bytes; "error n" when it fails.
  static std::string rows(DbfConnection* c, const std::string& sql) {
    DrvStmtHandle s = 0;
    if (DBPREPARE(handle(c), sql.c_str(), -1, &s) != 0 || DBEXECUTE(s) != 0) {
      const int32_t error = firstError(c, s);
      if (s != 0) DBENDSTMT(s, 4);
      return "error " + std::to_string(error);
    }
    const int16_t columns = DBNUMCOLS(s);
    std::string out;
    int32_t fetched = 0;
    for (int16_t r = DBFETCH(s, kFetchNext, 1, 0, &fetched); r == 0; r = DBFETCH(s, kFetchNext, 1, 0, &fetched)) {
      for (int16_t col = 1; col <= columns; ++col) {
        // A long memo comes in pieces: -1 says more follows, -2 is NULL.
        for (int32_t length = -1; length == -1;) {
          char piece[512];
          length = sizeof piece;
          DBGETDATA(s, static_cast<uint16_t>(col), piece, &length);
          out += length == -2 ? std::string("NULL") : std::string(piece, length == -1 ? sizeof piece : static_cast<size_t>(length));
        }
        out += col < columns ? "|" : "\n";
      }
    }
    DBENDSTMT(s, 4);
    return out;
  }
  static std::vector<std::string> queries(DbfConnection* c) {
    std::vector<std::string> answers;
    for (const char* sql : kQueries) answers.push_back(std::string(sql) + "\n" + rows(c, sql));
    return answers;
  }

  // What a sequence gives: each statement's rows affected, the queries after it.
  struct Outcome {
    std::vector<int32_t> counts;
    std::vector<std::string> answers;
  };
  static Outcome runStatements(DbfConnection* c, const Sequence& q) {
    Outcome o;
    for (const std::string& sql : q.statements) {
      const Run r = run(c, sql);
      EXPECT_EQ(r.executed, 0) << sql << ": " << r.error;
      o.counts.push_back(r.count);
    }
    o.answers = queries(c);
    return o;
  }
  DbfConnection* transactional() {
    DbfConnection* c = connect();
    EXPECT_EQ(DBSETOPTION(handle(c), 0, 0x4032, 1), 0);
    EXPECT_EQ(DBCONTEXT(handle(c), nullptr, -1, 0, 1), 0);
    return c;
  }

  // Each tag of V.MDX walks every record in the order of its field (ties in record order).
  void expectTagsEqualARebuild() {
    DbfConnection* c = connect();
    DbfTableUse* u = use(c, "V.DBF");
    ASSERT_NE(u, nullptr);
    IdxFile* mdx = nullptr;
    ASSERT_EQ(dbftest::raisedId([&] { mdx = idxOpen(nullptr, u, dos("V.MDX").c_str(), 0); }), 0);
    const uint32_t count = dbfReadCount(u);
    std::vector<std::pair<double, std::string>> keys;  // ID, K of each record
    for (uint32_t r = 1; r <= count; ++r) {
      dbfReadRecord(u, static_cast<int32_t>(r));
      keys.emplace_back(std::stod(field(u, 0)), field(u, 1));
    }
    for (uint16_t t = 0; t < mdx->tagCount; ++t) {
      const std::string tag = mdx->tags[t].tagName;
      const IdxCheckResult structure = idxCheckTag(u, mdx, t);
      EXPECT_TRUE(structure.ok()) << structure.problem << " in " << tag;
      std::vector<int32_t> expected(count);
      for (uint32_t r = 0; r < count; ++r) expected[r] = static_cast<int32_t>(r + 1);
      std::stable_sort(expected.begin(), expected.end(), [&](int32_t a, int32_t b) {
        const auto& ka = keys[static_cast<size_t>(a - 1)];
        const auto& kb = keys[static_cast<size_t>(b - 1)];
        return tag == "ID" ? ka.first < kb.first : ka.second < kb.second;
      });
      std::vector<int32_t> walked;
      idxSetControlling(u, mdx, t);
      for (int32_t r = idxNextKey(u); r != 0; r = idxNextKey(u)) walked.push_back(r);
      idxSetControlling(u, nullptr, 0);
      EXPECT_EQ(walked, expected) << tag;
    }
    dbfEndStatement(dbftest::statementOf(u));
    close(c);
  }

  // V's rows and deleted count as python3-dbfread reads them.
  std::string peerRows() const {
    const std::string command =
        "/usr/bin/python3 -c \"import dbfread,sys\n"
        "t=dbfread.DBF(sys.argv[1],load=True,encoding='cp1252')\n"
        "print('|'.join(str(list(r.values())) for r in t.records)+'#'+str(len(t.deleted)))\" " +
        onT("V.DBF").string() + " 2>&1";
    return dbftest::commandOutput(command);
  }

  std::vector<std::string> seed_;
};

TEST_F(DbfTxnView, ATransactionSeesWhatTheSameStatementsAutoCommittedGive) {
  for (const Sequence& q : kSequences) {
    SCOPED_TRACE(q.name);
    restoreSeed();
    DbfConnection* direct = connect();
    const Outcome expected = runStatements(direct, q);
    close(direct);
    const std::string peerAfter = peerRows();

    restoreSeed();
    DbfConnection* c = transactional();
    const Outcome inside = runStatements(c, q);
    EXPECT_EQ(inside.counts, expected.counts);
    EXPECT_EQ(inside.answers, expected.answers);
    ASSERT_EQ(DBTRANSACT(handle(c), kCommit), 0);
    EXPECT_EQ(queries(c), expected.answers) << "after the commit";
    close(c);
    EXPECT_EQ(peerRows(), peerAfter);
    expectTagsEqualARebuild();
  }
}

TEST_F(DbfTxnView, ARollbackDropsTheInsertedRowsAndLeavesTheFilesAsTheyWere) {
  DbfConnection* reader = connect();
  const std::vector<std::string> before = queries(reader);
  close(reader);
  const std::vector<std::string> seedFiles = files();
  for (const Sequence& q : kSequences) {
    SCOPED_TRACE(q.name);
    DbfConnection* c = transactional();
    runStatements(c, q);
    ASSERT_EQ(DBTRANSACT(handle(c), kRollback), 0);
    EXPECT_EQ(queries(c), before);
    close(c);
    EXPECT_EQ(files(), seedFiles);
  }
}

// Another connection appends while the transaction holds rows it appended: the transaction's rows
// keep their numbers, so its later changes reach them and never the other rows, which it sees
// only once it commits (however many they are); the commit appends its rows after them.
TEST_F(DbfTxnView, ARowAppendedElsewhereMeanwhileNeverTakesATransactionsRowNumber) {
  DbfConnection* c = transactional();
  script(c, {{"INSERT INTO V VALUES (10, 'MINE', 1, 'mine')", 1}});
  DbfConnection* other = connect();
  script(other, {{"INSERT INTO V VALUES (11, 'THEIRS', 1, 'theirs')", 1}, {"INSERT INTO V VALUES (12, 'MORE', 1, '')", 1}});
  EXPECT_EQ(rows(c, "SELECT K FROM V WHERE ID >= 10"), "MINE  \n");
  script(c, {{"UPDATE V SET N = N + 1 WHERE ID >= 10", 1}, {"UPDATE V SET M = 'mine, changed' WHERE K = 'MINE'", 1}});
  ASSERT_EQ(DBTRANSACT(handle(c), kCommit), 0);
  EXPECT_EQ(rows(c, "SELECT K, M FROM V WHERE ID + 0 >= 10"), "THEIRS|theirs\nMORE  |NULL\nMINE  |mine, changed\n");
  close(other);
  close(c);
  EXPECT_EQ(peerRows(),
            "[1, 'ONE', 10, 'memo one']|[2, 'TWO', 20, None]|[3, 'NEW', 30, 'memo three']|"
            "[11, 'THEIRS', 1, 'theirs']|[12, 'MORE', 1, None]|[10, 'MINE', 2, 'mine, changed']#0\n");
  expectTagsEqualARebuild();
}

// A memo longer than one piece of a read, of a row the transaction inserted, reads back whole
// in pieces, and a second use of the table reads it as well.
TEST_F(DbfTxnView, AnInsertedRowsLongMemoReadsInPieces) {
  DbfConnection* c = transactional();
  std::string memo;
  for (int i = 0; memo.size() < 10000; ++i) memo += "piece " + std::to_string(i) + "; ";
  script(c, {{"INSERT INTO V VALUES (20, 'LONG', 1, '" + memo + "')", 1}});
  DrvStmtHandle s = 0;
  ASSERT_EQ(DBPREPARE(handle(c), "SELECT M FROM V WHERE ID = 20", -1, &s), 0);
  ASSERT_EQ(DBEXECUTE(s), 0);
  int32_t fetched = 0;
  ASSERT_EQ(DBFETCH(s, kFetchNext, 1, 0, &fetched), 0);
  std::string read;
  for (int pieces = 0; pieces < 100; ++pieces) {
    char piece[1000];
    int32_t length = sizeof piece;
    ASSERT_EQ(DBGETDATA(s, 1, piece, &length), 0);
    read.append(piece, length < 0 ? sizeof piece : static_cast<size_t>(length));
    if (length >= 0) break;
  }
  DBENDSTMT(s, 4);
  EXPECT_EQ(read, memo);
  // A join of the table with itself finds the row by its memo on both sides.
  EXPECT_EQ(rows(c, "SELECT COUNT(*) FROM V A, V B WHERE A.M = B.M AND A.ID = 20"), rows(c, "SELECT 1 FROM V WHERE ID = 1"));
  ASSERT_EQ(DBTRANSACT(handle(c), kCommit), 0);
  EXPECT_EQ(rows(c, "SELECT M FROM V WHERE ID = 20"), memo + "\n");
}

// Inside a transaction the tags find rows through the index of its pending changes: a condition a
// tag serves gives the rows a scan of the same condition gives, in the same order, after inserts,
// updates that move keys (of old rows and of inserted ones, twice) and deletes, and it reads a few
// records where the scan reads them all.
TEST_F(DbfTxnView, ATagFindsTheTransactionsRowsAsAScanDoes) {
  DbfConnection* setup = connect();
  for (int id = 4; id <= 60; ++id) {
    script(setup, {{"INSERT INTO V VALUES (" + std::to_string(id) + ", 'K" + std::to_string(id % 7) + "', " +
                        std::to_string(id) + ", NULL)",
                    1}});
  }
  close(setup);
  const std::vector<std::vector<std::string>> steps = {
      {"INSERT INTO V VALUES (70, 'K3', 1, NULL)", "INSERT INTO V VALUES (5, 'AAA', 2, 'five again')"},
      {"UPDATE V SET ID = 33 WHERE ID = 10", "UPDATE V SET K = 'ZZ' WHERE ID = 20"},
      {"UPDATE V SET ID = 6, K = 'K1' WHERE ID = 70", "DELETE FROM V WHERE ID = 30"},
      {"UPDATE V SET ID = 71 WHERE ID = 33", "UPDATE V SET ID = ID + 100 WHERE ID >= 50 AND ID <= 52"},
      {"DELETE FROM V WHERE K = 'K2'", "INSERT INTO V VALUES (6, 'K1', 3, NULL)", "UPDATE V SET K = 'K0' WHERE ID = 6"},
  };
  // Each condition a tag serves, and the same read by a scan.
  const std::pair<const char*, const char*> views[] = {
      {"SELECT ID, K FROM V WHERE ID = 6", "SELECT ID, K FROM V WHERE ID + 0 = 6"},
      {"SELECT ID, K FROM V WHERE ID = 33", "SELECT ID, K FROM V WHERE ID + 0 = 33"},
      {"SELECT ID, K FROM V WHERE ID >= 3 AND ID <= 40", "SELECT ID, K FROM V WHERE ID + 0 >= 3 AND ID + 0 <= 40"},
      {"SELECT ID, K FROM V WHERE ID > 45", "SELECT ID, K FROM V WHERE ID + 0 > 45"},
      {"SELECT ID, K FROM V WHERE K = 'K1'", "SELECT ID, K FROM V WHERE K + '' = 'K1'"},
      {"SELECT ID, K FROM V WHERE K >= 'K2'", "SELECT ID, K FROM V WHERE K + '' >= 'K2'"},
      {"SELECT ID, K FROM V WHERE K LIKE 'A%'", "SELECT ID, K FROM V WHERE K + '' LIKE 'A%'"},
  };
  DbfConnection* c = transactional();
  for (size_t step = 0; step < steps.size(); ++step) {
    for (const std::string& sql : steps[step]) EXPECT_EQ(run(c, sql).executed, 0) << sql;
    for (const auto& [tagged, scanned] : views) {
      SCOPED_TRACE(std::to_string(step) + ": " + tagged);
      EXPECT_EQ(rows(c, tagged), rows(c, scanned));
    }
  }
  const DbfTable* table = c->tables;
  while (table != nullptr && !std::string(table->fileName).ends_with("V.DBF")) table = table->next;
  ASSERT_NE(table, nullptr);
  const uint32_t before = table->recordReads;
  EXPECT_EQ(rows(c, "SELECT K FROM V WHERE ID = 6"), "K0    \nK0    \nK0    \n");
  EXPECT_LE(table->recordReads - before, 6u);
  ASSERT_EQ(DBTRANSACT(handle(c), kCommit), 0);
  close(c);
  expectTagsEqualARebuild();
}

// A table the transaction holds is found again without a look at its folder, but a name still
// leads where this process's own changes send it: after a change of the current directory, the
// same name is the table of the new folder.
TEST_F(DbfTxnView, ANameStillFollowsTheCurrentDirectoryWhileATransactionHoldsItsTable) {
  std::filesystem::create_directories(onT("SUB"));
  DbfConnection* c = transactional();
  script(c, {{"CREATE TABLE SUB\\V (K CHAR(6))", 0}, {"INSERT INTO SUB\\V VALUES ('SUBROW')", 1}});
  std::this_thread::sleep_for(std::chrono::milliseconds(60));  // the folders old enough to be trusted
  for (int i = 0; i < 3; ++i) {
    script(c, {{"INSERT INTO V VALUES (" + std::to_string(10 + i) + ", 'NEW', 1, NULL)", 1}});
  }
  const std::string mine = "NEW   \nNEW   \nNEW   \n";
  EXPECT_EQ(rows(c, "SELECT K FROM V WHERE ID >= 10"), mine);
  ASSERT_EQ(dos::ChangeDirectory("T:\\SUB"), 0);
  EXPECT_EQ(rows(c, "SELECT K FROM V"), "SUBROW\n");
  ASSERT_EQ(dos::ChangeDirectory("T:\\"), 0);
  EXPECT_EQ(rows(c, "SELECT K FROM V WHERE ID >= 10"), mine);
  ASSERT_EQ(DBTRANSACT(handle(c), kCommit), 0);
  close(c);
}

}  // namespace dbf_txn_view_test
