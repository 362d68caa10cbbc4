// INSERT, UPDATE and DELETE against sqlite3 on the same rows. A random table with blank numbers
// and dates and a memo is made twice for the driver, A untagged and TA with tags in its MDX and a
// number in an NDX, and once in sqlite3; random sequences of changes run on all three, some
// inside a transaction that commits or rolls back (sqlite3's file is copied back for a rollback).
// After each statement the counts the driver reports equal sqlite3's changes(), and both tables
// hold sqlite3's rows (deleted records unseen; record numbers stay the IDs, as inserts append
// the next ID). After each sequence every tag passes its structure check and holds each record
// once, and filters through each tag see sqlite3's rows. Every third sequence runs under dBASE
// compatibility, where only TA is held against A; every second one locks records as it changes
// them. ZB_CHANGE_SEED and ZB_CHANGE_SEQUENCES
// sweep other or more sequences; ZB_CHANGE_TRACE lists their statements on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/dbf_results.h"
#include "zbdbf01/index/idx_check.h"
#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/sql/tests/sel_rows.h"
#include "zbdbf01/sql/tests/sel_sqlite_support.h"
#include "zbdbf01/tests/dbf_test_support.h"

namespace {

using dbftest::raisedId;
using seltest::Question;
using seltest::Row;
using seltest::TaggedQueries;

// The change statements of one step, in the driver's words with {T} for the table (with its alias
// A where the statement takes one) and in sqlite3's.
struct Change {
  std::string ours, theirs;
};

class ChangeStatements {
 public:
  explicit ChangeStatements(std::mt19937& random) : random_(random), queries_(random) {}

  // A statement of any kind; next is the ID (and record number) an insert gives.
  Change next(int nextId) {
    switch (pick(8)) {
      case 0: return insert(nextId);
      case 1:
      case 2: return remove();
      default: return update();
    }
  }

 private:
  unsigned pick(unsigned n) { return static_cast<unsigned>(random_() % n); }
  std::string text(unsigned most) {
    std::string t;
    for (unsigned l = 1 + pick(most); l > 0; --l) t += static_cast<char>('A' + pick(5));
    return t;
  }
  std::string number() {
    char v[16];
    std::snprintf(v, sizeof v, "%.2f", static_cast<double>(static_cast<int>(pick(400)) - 100) / 4);
    return v;
  }
  std::string day() {
    char d[16];
    std::snprintf(d, sizeof d, "%04u%02u%02u", 1994 + pick(8), 1 + pick(12), 1 + pick(28));
    return d;
  }
  static std::string dateLiteral(const std::string& d) {
    return "{" + d.substr(4, 2) + "/" + d.substr(6, 2) + "/" + d.substr(0, 4) + "}";
  }
  std::string memo() {
    std::string m;
    for (unsigned l = pick(60); l > 0; --l) m += static_cast<char>(pick(6) == 0 ? ' ' : 'a' + pick(26));
    return m.empty() || m.back() == ' ' ? m + "z" : m;
  }

  // A WHERE condition: a plain filter, or one with a subquery on B or on the table itself
  // (alias C; {T0} stands for the table without options).
  Question where() {
    const unsigned kind = pick(15);
    if (kind < 4) return queries_.filter("A");
    if (kind == 4 || kind >= 12) return plain(kind);
    const Question b = queries_.filter("B");
    const Question c = queries_.filter("C");
    if (b.theirs.empty() || c.theirs.empty()) return queries_.filter("A");
    static const char* kOps[] = {"<", "<=", ">", ">=", "=", "<>"};
    const std::string o = kOps[pick(6)];
    switch (kind) {
      case 5: {  // IN is false for a blank x, so NOT IN holds for it
        static const char* kColumns[] = {"K", "V", "S"};
        const std::string f = kColumns[pick(3)];
        const bool no = pick(4) == 0;
        const std::string sub = "(SELECT B." + f + " FROM B WHERE " + b.theirs + " AND B." + f + " IS NOT NULL)";
        return {"A." + f + (no ? " NOT" : "") + " IN (SELECT B." + f + " FROM B WHERE " + b.ours + ")",
                no ? "(A." + f + " IS NULL OR A." + f + " NOT IN " + sub + ")" : "A." + f + " IN " + sub};
      }
      case 6: {
        const std::string no = pick(3) == 0 ? "NOT " : "";
        return {no + "EXISTS (SELECT B.ID FROM B WHERE B.K = A.K AND " + b.ours + ")",
                no + "EXISTS (SELECT B.ID FROM B WHERE B.K = A.K AND " + b.theirs + ")"};
      }
      case 7: {  // the table being changed, correlated
        const std::string no = pick(3) == 0 ? "NOT " : "";
        return {no + "EXISTS (SELECT C.ID FROM {T0} C WHERE C.K = A.K AND C.ID <> A.ID AND " + c.ours + ")",
                no + "EXISTS (SELECT C.ID FROM A AS C WHERE C.K = A.K AND C.ID <> A.ID AND " + c.theirs + ")"};
      }
      case 8:  // the table being changed, not correlated
        return {"A.ID IN (SELECT C.ID FROM {T0} C WHERE " + c.ours + ")",
                "A.ID IN (SELECT C.ID FROM A AS C WHERE " + c.theirs + ")"};
      case 9: {  // a quantified comparison over non-blank values, through MIN and MAX there
        const bool all = pick(2) != 0;
        if (o == "=" || o == "<>") return queries_.filter("A");
        const bool largest = (o[0] == '>') == all;
        return {"A.V " + o + (all ? " ALL" : " ANY") + " (SELECT B.V FROM B WHERE " + b.ours + ")",
                "A.V " + o + " (SELECT " + (largest ? "MAX" : "MIN") + "(B.V) FROM B WHERE " + b.theirs + ")"};
      }
      case 10: {  // one row of the table itself
        const std::string id = std::to_string(1 + pick(20));
        return {"A.V " + o + " (SELECT C.V FROM {T0} C WHERE C.ID = " + id + ")",
                "A.V " + o + " (SELECT C.V FROM A AS C WHERE C.ID = " + id + ")"};
      }
      default:
        return {"A.V " + o + " (SELECT MAX(C.V) FROM {T0} C WHERE " + c.ours + ")",
                "A.V " + o + " (SELECT MAX(C.V) FROM A AS C WHERE " + c.theirs + ")"};
    }
  }

  // sqlite3 decides an UPDATE's rows one at a time, each after the changes before it (a
  // correlated subquery over the table itself sees them): there the rows are chosen first, by
  // their IDs, which are unique and never change.
  // Conditions the shared generator leaves out: IN lists, IS NULL, NOT over fields never blank,
  // memos.
  Question plain(unsigned kind) {
    switch (kind) {
      case 4: {
        const std::string no = pick(3) == 0 ? " NOT" : "";
        if (pick(2)) {
          const std::string list = "(" + std::to_string(1 + pick(25)) + ", " + std::to_string(1 + pick(25)) + ", " +
                                   std::to_string(1 + pick(25)) + ")";
          return {"A.ID" + no + " IN " + list, "A.ID" + no + " IN " + list};
        }
        static const char* kLists[] = {"('A', 'C')", "('AB')", "('B', 'D', 'AB')"};
        const std::string list = kLists[pick(3)];
        return {"A.K" + no + " IN " + list, "A.K" + no + " IN " + list};
      }
      case 12: {
        static const char* kFields[] = {"A.V", "A.D", "A.M"};
        const std::string f = kFields[pick(3)], no = pick(2) ? " NOT" : "";
        return {f + " IS" + no + " NULL", f + " IS" + no + " NULL"};
      }
      case 13: {
        const std::string k = std::string("'") + static_cast<char>('A' + pick(4)) + "'", t = "'" + text(2) + "%'";
        return {"NOT (A.K = " + k + " OR A.S LIKE " + t + ")", "NOT (A.K = " + k + " OR A.S LIKE " + t + ")"};
      }
      default: {  // sqlite3's LIKE ignores case, its GLOB does not
        const std::string t = std::string(pick(2) ? "note " : "") + text(1);
        return {"A.M LIKE '" + t + "%'", "A.M GLOB '" + t + "*'"};
      }
    }
  }

  Change withWhere(const std::string& ours, const std::string& theirs, bool update) {
    if (pick(25) == 0) return {ours, theirs};
    const Question w = where();
    if (w.theirs.empty()) return withWhere(ours, theirs, update);
    if (update) {
      return {ours + " WHERE " + w.ours, theirs + " WHERE A.ID IN (SELECT A.ID FROM A AS A WHERE " + w.theirs + ")"};
    }
    return {ours + " WHERE " + w.ours, theirs + " WHERE " + w.theirs};
  }

  Change remove() { return withWhere("DELETE FROM {T}", "DELETE FROM A AS A", false); }

  // One assignment to field f.
  Change assignment(unsigned f) {
    switch (f) {
      case 0: {
        static const char* kKeys[] = {"A", "B", "AB", "C", "D"};
        const std::string k = std::string("'") + kKeys[pick(5)] + "'";
        return {"K = " + k, "K = " + k};
      }
      case 1: {
        switch (pick(7)) {
          case 0: return {"V = NULL", "V = NULL"};
          case 1: return {"V = V + 1.25", "V = V + 1.25"};
          case 2: return {"V = -V", "V = -V"};
          case 3: return {"V = V - ID", "V = V - ID"};
          case 4: {  // a subquery, NULL for no row; over the table itself, as it was (O there)
            const bool itself = pick(2) == 0;
            const Question b = queries_.filter(itself ? "C" : "B");
            if (b.theirs.empty() || (itself && pick(2) == 0)) {
              return {"V = (SELECT COUNT(*) FROM {T0} C WHERE C.K = A.K)",
                      "V = (SELECT COUNT(*) FROM O AS C WHERE C.K = A.K)"};
            }
            if (itself) {
              return {"V = (SELECT MAX(C.V) FROM {T0} C WHERE " + b.ours + ")",
                      "V = (SELECT MAX(C.V) FROM O AS C WHERE " + b.theirs + ")"};
            }
            return {"V = (SELECT MAX(B.V) FROM B WHERE B.K = A.K AND " + b.ours + ")",
                    "V = (SELECT MAX(B.V) FROM B WHERE B.K = A.K AND " + b.theirs + ")"};
          }
          default: { const std::string n = number(); return {"V = " + n, "V = " + n}; }
        }
      }
      case 2: {
        if (pick(3) == 0) return {"S = K + 'Z'", "S = printf('%-2s', K) || 'Z'"};
        const std::string t = "'" + text(4) + "'";
        return {"S = " + t, "S = " + t};
      }
      case 3: {
        if (pick(4) == 0) return {"D = NULL", "D = NULL"};
        const std::string d = day();
        return {"D = " + dateLiteral(d), "D = '" + d + "'"};
      }
      default: {
        if (pick(4) == 0) return {"M = NULL", "M = NULL"};
        if (pick(4) == 0) return {"M = S", "M = S"};
        const std::string m = "'" + memo() + "'";
        return {"M = " + m, "M = " + m};
      }
    }
  }

  Change update() {
    std::vector<unsigned> fields = {0, 1, 2, 3, 4};
    std::shuffle(fields.begin(), fields.end(), random_);
    fields.resize(1 + pick(3));
    Change set{"UPDATE {T} SET ", "UPDATE A AS A SET "};
    for (size_t i = 0; i < fields.size(); ++i) {
      const Change a = assignment(fields[i]);
      set.ours += (i > 0 ? ", " : "") + a.ours;
      set.theirs += (i > 0 ? ", " : "") + a.theirs;
    }
    return withWhere(set.ours, set.theirs, true);
  }

  Change insert(int id) {
    static const char* kKeys[] = {"A", "B", "AB", "C", "D"};
    const std::string n = std::to_string(id), k = std::string("'") + kKeys[pick(5)] + "'", s = "'" + text(4) + "'";
    if (pick(3) == 0) {
      return {"INSERT INTO {T} (ID, S, K) VALUES (" + n + ", " + s + ", " + k + ")",
              "INSERT INTO A (ID, S, K) VALUES (" + n + ", " + s + ", " + k + ")"};
    }
    const std::string v = pick(5) == 0 ? "NULL" : number();
    const std::string d = day();
    const bool blankDate = pick(5) == 0;
    const std::string m = pick(4) == 0 ? "NULL" : "'" + memo() + "'";
    return {"INSERT INTO {T} VALUES (" + n + ", " + k + ", " + v + ", " + s + ", " +
                (blankDate ? "NULL" : dateLiteral(d)) + ", " + m + ")",
            "INSERT INTO A VALUES (" + n + ", " + k + ", " + v + ", " + s + ", " + (blankDate ? "NULL" : "'" + d + "'") +
                ", " + m + ")"};
  }

  std::mt19937& random_;
  seltest::TaggedQueries queries_;
};

class ChangeSqlite : public seltest::SqliteTest {
 protected:
  // The table specs a statement of one step runs with: A, then TA with its NDX maintained and
  // at times a tag or the NDX ordering the scan; options (as "COMPATIBILITY=DBASE, ") lead each.
  std::vector<std::string> targets(std::mt19937& random, bool insert, const std::string& options) const {
    std::string tagged = "TA (" + options + "TAV.NDX";
    const unsigned order = static_cast<unsigned>(random() % (std::size(kTags) + 2));
    if (!insert && order < std::size(kTags)) tagged += ", TA.MDX/" + std::string(kTags[order][0]);
    if (!insert && order == std::size(kTags)) tagged += "/USE";
    tagged += ")";
    const std::string plain = options.empty() ? "A" : "A (" + options.substr(0, options.size() - 2) + ")";
    if (insert) return {plain, tagged};
    return {plain + " A", tagged + " A"};
  }

  static std::string replaced(std::string sql, const std::string& target, const std::string& table) {
    for (size_t at; (at = sql.find("{T}")) != std::string::npos;) sql.replace(at, 3, target);
    for (size_t at; (at = sql.find("{T0}")) != std::string::npos;) sql.replace(at, 4, table);
    return sql;
  }

  // Runs one change on the driver: its rows-affected count, or -1 when it failed.
  int32_t change(const std::string& sql) {
    const DrvStmtHandle h = prepare(sql);
    if (h == 0) return -1;
    const int16_t executed = DBEXECUTE(h);
    const int32_t count = DBCOUNT(h);
    if (executed > 1) {
      ADD_FAILURE() << sql << ": DBEXECUTE gave " << executed << ": "
                    << seltest::lastError(reinterpret_cast<DrvConnHandle>(c_), h);
    }
    DBENDSTMT(h, kEndStmtDrop);
    return executed > 1 ? -1 : count;
  }

  // A change in sqlite3, where O holds table A as it was before the statement.
  int32_t sqliteChange(const std::string& sql) {
    const std::vector<Row> rows = sqlite("CREATE TEMP TABLE O AS SELECT * FROM A; " + sql + "; SELECT changes()");
    return rows.size() == 1 ? static_cast<int32_t>(std::stod(rows[0][0])) : -1;
  }

  // The visible rows of a driver table: record number, ID, K, V, S, date as YYYYMMDD, memo.
  std::vector<Row> table(const std::string& from) {
    std::vector<Row> rows = ours("SELECT A.ROWID, ID, K, V, S, D, M FROM " + from);
    for (Row& r : rows) {
      std::string& d = r[5];  // YYYY-MM-DD and a time, as the driver renders a date; a number there
      if (d.size() >= 10 && d[4] == '-') d = seltest::normal(d.substr(0, 4) + d.substr(5, 2) + d.substr(8, 2));
    }
    return rows;
  }

  std::vector<Row> sqliteTable() {
    std::vector<Row> rows = sqlite("SELECT ID, ID, K, V, S, D, M FROM A");
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // Every tag of TA: its structure, each record once, and filters through it as sqlite3 sees them
  // (alone: as the driver sees them on A).
  void checkTags(TaggedQueries& queries, uint32_t records, const std::string& when, bool alone = false) {
    DbfTableUse* u = use(c_, "TA.DBF");
    ASSERT_NE(u, nullptr);
    std::vector<int32_t> all(records);
    for (uint32_t r = 0; r < records; ++r) all[r] = static_cast<int32_t>(r + 1);
    for (const char* file : {"TA.MDX", "TAV.NDX"}) {
      IdxFile* index = nullptr;
      ASSERT_EQ(raisedId([&] { index = idxOpen(nullptr, u, dos(file).c_str(), 0); }), 0) << file << when;
      for (uint16_t t = 0; t < index->tagCount; ++t) {
        const IdxCheckResult structure = idxCheckTag(u, index, t);
        EXPECT_TRUE(structure.ok()) << structure.problem << " in " << file << " tag " << t << when;
        std::vector<int32_t> walked;
        idxSetControlling(u, index, t);
        for (int32_t r = idxNextKey(u); r != 0; r = idxNextKey(u)) walked.push_back(r);
        idxSetControlling(u, nullptr, 0);
        std::sort(walked.begin(), walked.end());
        EXPECT_EQ(walked, all) << file << " tag " << t << when;
      }
    }
    dbfEndStatement(dbftest::statementOf(u));
    std::vector<std::string> through = {"TA (TAV.NDX/USE) A"};
    for (const auto& tag : kTags) through.push_back("TA (TA.MDX/" + std::string(tag[0]) + ") A");
    for (int round = 0; round < 12; ++round) {
      const Question q = queries.filter("A");
      if (q.theirs.empty() && !alone) continue;
      std::vector<Row> theirs = alone ? ours("SELECT A.ID FROM A A WHERE " + q.ours)
                                      : sqlite("SELECT A.ID FROM A WHERE " + q.theirs);
      std::sort(theirs.begin(), theirs.end());
      for (const std::string& from : through) {
        EXPECT_EQ(ours("SELECT A.ID FROM " + from + " WHERE " + q.ours), theirs) << from << " " << q.ours << when;
      }
    }
  }

  // A fresh connection (of the connect string given) over fresh files (no table cached from the
  // last sequence): A and TA of the same random rows with memos, B beside them. Answers A's row
  // count.
  int freshTables(std::mt19937& random, const char* connectString) {
    const std::vector<seltest::TaggedRow> a = seltest::taggedRows(20, random), b = seltest::taggedRows(12, random);
    std::vector<std::string> memos;
    for (const seltest::TaggedRow& r : a) memos.push_back(random() % 3 == 0 ? "" : "note " + r.s);
    close(c_);
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / "t")) std::filesystem::remove(entry.path());
    c_ = connect(connectString);
    EXPECT_EQ(DBSETOPTION(reinterpret_cast<DrvConnHandle>(c_), 0, 0x4032, 1), 0);  // transactions on
    loadTagged("A", a, false, memos);
    loadTagged("TA", a, true, memos);
    loadTagged("B", b, false);
    return static_cast<int>(a.size());
  }

  static void trace(const std::string& text) {
    if (std::getenv("ZB_CHANGE_TRACE") != nullptr) std::fprintf(stderr, "%s\n", text.c_str());
  }

  // A transaction of the driver; on sqlite3's side its file is copied ahead and put back for a
  // rollback, and the record numbers its inserts took are free again.
  struct Transaction {
    bool open = false;
    int ends = 0, idBefore = 0;
  };
  void begin(Transaction& t, int step, int nextId, std::mt19937& random) {
    ASSERT_EQ(DBCONTEXT(reinterpret_cast<DrvConnHandle>(c_), nullptr, -1, 0, 1), 0);
    std::filesystem::copy_file(db_, saved(), std::filesystem::copy_options::overwrite_existing);
    trace("BEGIN");
    t = {true, step + 1 + static_cast<int>(random() % 5), nextId};
  }
  void end(Transaction& t, bool commit, int& nextId) {
    trace(commit ? "COMMIT" : "ROLLBACK");
    ASSERT_EQ(DBTRANSACT(reinterpret_cast<DrvConnHandle>(c_), commit ? 1 : 2), 0);
    t.open = false;
    if (commit) return;
    std::filesystem::copy_file(saved(), db_, std::filesystem::copy_options::overwrite_existing);
    nextId = t.idBefore;
  }
  std::filesystem::path saved() const { return folder_ / "t" / "saved.db"; }

  // One random sequence of changes from its seed. Under dBASE compatibility (blanks are values,
  // strings compare as prefixes) the driver answers otherwise than sqlite3: TA is then held
  // against A alone. With recordLocks the rows are locked as they change (LOCKING=RECORD).
  void sequence(unsigned seed, int steps, bool dbase, bool recordLocks) {
    std::mt19937 random(seed);
    int nextId = freshTables(random, recordLocks ? "LOCKING=RECORD" : "") + 1;
    ChangeStatements statements(random);
    TaggedQueries queries(random);
    Transaction transaction;
    for (int step = 0; step < steps; ++step) {
      if (!transaction.open && random() % 6 == 0) begin(transaction, step, nextId, random);
      const Change c = statements.next(nextId);
      const bool insert = c.ours.rfind("INSERT", 0) == 0;
      if (insert) ++nextId;
      const std::vector<std::string> specs = targets(random, insert, dbase ? "COMPATIBILITY=DBASE, " : "");
      SCOPED_TRACE(testing::Message() << "seed " << seed << (dbase ? " (DBASE)" : "")
                                      << (recordLocks ? " (RECORD)" : "") << " step " << step
                                      << (transaction.open ? " (transaction)" : "") << ": " << c.ours);
      trace(std::to_string(step) + " " + c.ours);
      const int32_t plain = change(replaced(c.ours, specs[0], "A"));
      EXPECT_EQ(change(replaced(c.ours, specs[1], "TA")), plain) << specs[1];
      if (!dbase) {
        EXPECT_EQ(plain, sqliteChange(c.theirs)) << specs[0];
      }
      if (transaction.open && step == transaction.ends) end(transaction, random() % 2 == 0, nextId);
      const std::vector<Row> theirs = dbase ? table("A A") : sqliteTable();
      if (!dbase) {
        EXPECT_EQ(table("A A"), theirs) << "A";
      }
      EXPECT_EQ(table("TA A"), theirs) << "TA";
      if (HasFailure()) return;
    }
    if (transaction.open) end(transaction, true, nextId);
    checkTags(queries, static_cast<uint32_t>(nextId - 1), " seed " + std::to_string(seed), dbase);
  }
};

// Each assignment of an UPDATE takes its value from the row as it was before the statement, whatever
// assignments come before it in the SET list, and a subquery of a value reads the table as it was
// before the statement, whatever rows it changed before; outside and inside a transaction.
TEST_F(ChangeSqlite, AssignmentsSeeTheRowAsItWas) {
  ASSERT_EQ(DBSETOPTION(reinterpret_cast<DrvConnHandle>(c_), 0, 0x4032, 1), 0);  // transactions on
  const std::vector<seltest::TaggedRow> rows = {{1, "A", "AB", "-5.00", "19960101"}, {2, "B", "C", "", ""},
                                                {3, "AB", "D", "7.50", "19990303"}};
  loadTagged("A", rows, false, {"one", "", "three"});
  loadTagged("TA", rows, true, {"one", "", "three"});
  struct Case {
    const char* ours;
    const char* theirs;
  };
  const Case cases[] = {
      {"SET K = 'C', S = K + 'Z'", "SET K = 'C', S = printf('%-2s', K) || 'Z'"},
      {"SET V = V + 1.25, V = V * 2", "SET V = V * 2"},  // the last assignment of a field holds
      {"SET V = ID, M = S, S = 'E'", "SET V = ID, M = S, S = 'E'"},
      {"SET S = K, K = 'D' WHERE A.K = 'AB'", "SET S = K, K = 'D' WHERE A.K = 'AB'"},
      {"SET V = (SELECT SUM(C.V) FROM {T0} C)", "SET V = (SELECT SUM(C.V) FROM O AS C)"},
      {"SET K = 'B', V = (SELECT COUNT(*) FROM {T0} C WHERE C.K = A.K)",
       "SET K = 'B', V = (SELECT COUNT(*) FROM O AS C WHERE C.K = A.K)"},
      {"SET V = 2 WHERE EXISTS (SELECT C.ID FROM {T0} C WHERE C.ID < A.ID AND C.V <> 2)",
       "SET V = 2 WHERE A.ID IN (SELECT A.ID FROM O AS A WHERE EXISTS "
       "(SELECT C.ID FROM O AS C WHERE C.ID < A.ID AND C.V <> 2))"},
  };
  for (const bool transaction : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << k.ours << (transaction ? " (transaction)" : ""));
      if (transaction) {
        ASSERT_EQ(DBCONTEXT(reinterpret_cast<DrvConnHandle>(c_), nullptr, -1, 0, 1), 0);
      }
      const int32_t expected = sqliteChange(std::string("UPDATE A AS A ") + k.theirs);
      EXPECT_EQ(change(replaced(std::string("UPDATE {T} ") + k.ours, "A A", "A")), expected);
      EXPECT_EQ(change(replaced(std::string("UPDATE {T} ") + k.ours, "TA (TAV.NDX) A", "TA")), expected);
      if (transaction) {
        ASSERT_EQ(DBTRANSACT(reinterpret_cast<DrvConnHandle>(c_), 1), 0);
      }
      const std::vector<Row> theirs = sqliteTable();
      EXPECT_EQ(table("A A"), theirs);
      EXPECT_EQ(table("TA A"), theirs);
    }
  }
  std::mt19937 random(3);
  TaggedQueries queries(random);
  checkTags(queries, 3, "");
}

TEST_F(ChangeSqlite, SeededRandomChanges) {
  const char* seedText = std::getenv("ZB_CHANGE_SEED");
  const char* countText = std::getenv("ZB_CHANGE_SEQUENCES");
  const unsigned first = seedText != nullptr ? static_cast<unsigned>(std::atoi(seedText)) : 20261218;
  const int sequences = countText != nullptr ? std::atoi(countText) : 3;
  for (int i = 0; i < sequences && !HasFailure(); ++i) {
    sequence(first + static_cast<unsigned>(i), 30, i % 3 == 2, i % 2 == 1);
  }
}

}  // namespace
