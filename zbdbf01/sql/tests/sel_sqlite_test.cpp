// SELECT results against sqlite3 on the same rows: a table of queries (filters, joins and outer
// joins, GROUP BY with every aggregate, DISTINCT, UNION and UNION ALL, ORDER BY with ties and
// DESC) and a seeded generator of random queries over random small tables. Both sides render
// numbers with two decimals; rows are compared as multisets, and the ORDER BY columns also in
// order. The driver's deliberate differences are tested apart, at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/dbf_results.h"
#include "zbdbf01/index/idx_create.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/sql/tests/sel_query_builder.h"
#include "zbdbf01/sql/tests/sel_rows.h"
#include "zbdbf01/sql/tests/sel_sqlite_support.h"
#include "zbdbf01/sql/tests/sel_test_support.h"
#include "zbdbf01/tests/dbf_test_support.h"

namespace {

using dbftest::newField;
using dbftest::raisedId;
using seltest::normal;
using seltest::Row;

// A random table: ID N(4) 1..n, K C(2) from a small alphabet, V N(7,2), S C(4) of 1 to 4 letters.
struct Table {
  std::string name;
  std::vector<Row> rows;  // as texts: ID, K, V, S
};

Table randomTable(const std::string& name, int n, std::mt19937& random) {
  Table t{name, {}};
  const char* keys[] = {"A", "B", "C", "D"};
  for (int i = 1; i <= n; ++i) {
    std::string s;
    for (unsigned l = 1 + random() % 4; l > 0; --l) s += static_cast<char>('A' + random() % 5);
    char v[16];
    std::snprintf(v, sizeof v, "%.2f", static_cast<double>(static_cast<int>(random() % 20000) - 5000) / 100);
    t.rows.push_back({std::to_string(i), keys[random() % 4], v, s});
  }
  return t;
}

class SelSqlite : public seltest::SqliteTest {
 protected:
  // The same SQL prepared by the driver and run by sqlite3.
  // sqliteSql: the same question in sqlite3's words, where its dialect lacks the driver's.
  void compareText(const std::string& sql, size_t ordered, const std::string& sqliteSql = "") {
    SCOPED_TRACE(sql);
    DrvStmtHandle h = 0;
    const int16_t prepared = DBPREPARE(reinterpret_cast<DrvConnHandle>(c_), sql.c_str(), -1, &h);
    if (prepared > 1 || h == 0) {
      FAIL() << "DBPREPARE gave " << prepared << ": "
             << seltest::lastError(reinterpret_cast<DrvConnHandle>(c_), 0);
    }
    auto* s = reinterpret_cast<DbfStatement*>(h);
    std::vector<Row> ours = driver(s);
    std::vector<Row> theirs = sqlite(sqliteSql.empty() ? sql : sqliteSql);
    DBENDSTMT(h, kEndStmtDrop);
    check(ours, theirs, ordered);
  }

  static void check(std::vector<Row> ours, std::vector<Row> theirs, size_t ordered) {
    auto prefix = [ordered](const std::vector<Row>& rows) {
      std::vector<Row> keys;
      for (const Row& r : rows) keys.emplace_back(r.begin(), r.begin() + std::min(ordered, r.size()));
      return keys;
    };
    EXPECT_EQ(prefix(ours), prefix(theirs));
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(ours, theirs);
  }

  void load(const Table& t) {
    const DbfNewField fields[] = {newField("ID", 'N', 4), newField("K", 'C', 2),
                                  newField("V", 'N', 7, 2), newField("S", 'C', 4)};
    ASSERT_EQ(raisedId([&] { dbfCreateTable(c_->newFileFormat, dos(t.name + ".DBF").c_str(), false, fields); }), 0);
    DbfTableUse* u = use(c_, t.name + ".DBF");
    std::ofstream sql(folder_ / "t" / "load.sql");
    sql << "CREATE TABLE " << t.name << " (ID INTEGER, K TEXT, V REAL, S TEXT);\nBEGIN;\n";
    for (const Row& r : t.rows) {
      append(u, r);
      sql << "INSERT INTO " << t.name << " VALUES (" << r[0] << ",'" << r[1] << "'," << r[2] << ",'"
          << r[3] << "');\n";
    }
    sql << "COMMIT;\n";
    sql.close();
    dbfEndStatement(dbftest::statementOf(u));
    const std::string command = "sqlite3 " + db_ + " < " + (folder_ / "t" / "load.sql").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // One query on both sides. ordered: how many leading columns the ORDER BY fixes in order.
  // Both sides run with ANSI compatibility (blank-padded string comparison, blank fields NULL).
  void compare(seltest::Query q, const std::string& sql, size_t ordered,
               std::vector<seltest::Query> unionParts = {}, bool unionAll = false) {
    SCOPED_TRACE(sql);
    q.ansi = true;
    for (seltest::Query& p : unionParts) p.ansi = true;
    DbfStatement* s = nullptr;
    ASSERT_EQ(raisedId([&] {
                s = seltest::build(c_, q);
                if (q.tables.size() > 1 && q.where.find("*=") != std::string::npos) {
                  s->tableUses->next->selectFlags |= kUseOuterOptional;
                }
                for (const seltest::Query& p : unionParts) seltest::unite(s, seltest::build(c_, p), unionAll);
              }),
              0);
    std::vector<Row> ours = driver(s);
    std::vector<Row> theirs = sqlite(sql);
    dbfEndStatement(s);
    check(ours, theirs, ordered);
  }

};

TEST_F(SelSqlite, ATableOfQueries) {
  std::mt19937 random(7);
  load(randomTable("A", 60, random));
  load(randomTable("B", 25, random));
  const std::string a = dos("A.DBF"), b = dos("B.DBF");
  struct Case {
    seltest::Query q;
    std::string sql;
    size_t ordered;
  };
  const Case cases[] = {
      {{.tables = {a}, .items = {"ID", "S"}, .where = "V > 10 AND (K = 'A' OR S < 'C')"},
       "SELECT ID, S FROM A WHERE V > 10 AND (K = 'A' OR S < 'C')", 0},
      {{.tables = {a}, .items = {"ID"}, .where = "NOT V BETWEEN -10 AND 30"},
       "SELECT ID FROM A WHERE NOT V BETWEEN -10 AND 30", 0},
      {{.tables = {a, b}, .items = {"A.ID", "B.ID"}, .where = "A.K = B.K AND B.V > 0"},
       "SELECT A.ID, B.ID FROM A, B WHERE A.K = B.K AND B.V > 0", 0},
      {{.tables = {a, b}, .items = {"A.ID", "B.ID"}, .where = "A.S *= B.S"},
       "SELECT A.ID, B.ID FROM A LEFT JOIN B ON A.S = B.S", 0},
      {{.tables = {a}, .items = {"K", "COUNT(*)", "SUM(V)", "AVG(V)", "MIN(S)", "MAX(V)"},
        .groupBy = "K"},
       "SELECT K, COUNT(*), SUM(V), AVG(V), MIN(S), MAX(V) FROM A GROUP BY K", 0},
      {{.tables = {a}, .items = {"K", "COUNT(DISTINCT S)", "MAX(S)"}, .groupBy = "K",
        .having = "COUNT(*) > 12"},
       "SELECT K, COUNT(DISTINCT S), MAX(S) FROM A GROUP BY K HAVING COUNT(*) > 12", 0},
      {{.tables = {a}, .items = {"K", "S"}, .distinct = true},
       "SELECT DISTINCT K, S FROM A", 0},
      {{.tables = {a}, .items = {"K", "V", "ID"}, .orderBy = "K DESC, V"},
       "SELECT K, V, ID FROM A ORDER BY K DESC, V", 2},
      {{.tables = {a}, .items = {"S", "ID"}, .where = "K <> 'B'", .orderBy = "S"},
       "SELECT S, ID FROM A WHERE K <> 'B' ORDER BY S", 1},
      {{.tables = {a}, .items = {"K", "COUNT(*)"}, .groupBy = "K", .orderBy = "2 DESC, 1"},
       "SELECT K, COUNT(*) FROM A GROUP BY K ORDER BY 2 DESC, 1", 2},
  };
  for (const Case& k : cases) compare(k.q, k.sql, k.ordered);
  const seltest::Query first{.tables = {a}, .items = {"K"}, .where = "V > 0"};
  const seltest::Query second{.tables = {b}, .items = {"K"}, .where = "V < 0"};
  compare(first, "SELECT K FROM A WHERE V > 0 UNION SELECT K FROM B WHERE V < 0", 0, {second});
  compare(first, "SELECT K FROM A WHERE V > 0 UNION ALL SELECT K FROM B WHERE V < 0", 0, {second},
          true);
}

// SQL text through DBPREPARE: subqueries with IN, EXISTS (correlated), ANY and ALL, UNION and
// UNION ALL, grouping and ordering as the compiler leaves them.
TEST_F(SelSqlite, PreparedQueriesWithSubqueries) {
  std::mt19937 random(11);
  load(randomTable("A", 50, random));
  load(randomTable("B", 20, random));
  struct Case {
    const char* sql;
    size_t ordered;
    const char* sqlite;  // sqlite3 has no ANY and ALL: the same question through MAX or NOT IN
  };
  const Case cases[] = {
      {"SELECT ID FROM A WHERE K IN (SELECT K FROM B WHERE V > 50)", 0, ""},
      {"SELECT ID FROM A WHERE S IN (SELECT S FROM B)", 0, ""},
      {"SELECT ID FROM A WHERE V IN (SELECT V FROM B WHERE V > 0)", 0, ""},
      {"SELECT ID FROM A WHERE EXISTS (SELECT ID FROM B WHERE B.K = A.K AND B.V > 90)", 0, ""},
      {"SELECT ID FROM A WHERE NOT EXISTS (SELECT ID FROM B WHERE B.S = A.S)", 0, ""},
      {"SELECT ID FROM A WHERE V > ALL (SELECT V FROM B WHERE K = 'A')", 0,
       "SELECT ID FROM A WHERE V > (SELECT MAX(V) FROM B WHERE K = 'A')"},
      {"SELECT ID FROM A WHERE V < ANY (SELECT V FROM B WHERE K = 'B')", 0,
       "SELECT ID FROM A WHERE V < (SELECT MAX(V) FROM B WHERE K = 'B')"},
      {"SELECT ID FROM A WHERE V >= ALL (SELECT V FROM B)", 0,
       "SELECT ID FROM A WHERE V >= (SELECT MAX(V) FROM B)"},
      {"SELECT ID FROM A WHERE S <> ALL (SELECT S FROM B)", 0,
       "SELECT ID FROM A WHERE S NOT IN (SELECT S FROM B)"},
      {"SELECT ID FROM A WHERE V = (SELECT MAX(V) FROM B)", 0, ""},
      {"SELECT K FROM A UNION SELECT K FROM B", 0, ""},
      {"SELECT K, S FROM A WHERE V > 0 UNION ALL SELECT K, S FROM B", 0, ""},
      {"SELECT K, COUNT(*), SUM(V), MIN(S), MAX(V) FROM A GROUP BY K", 0, ""},
      {"SELECT S, ID FROM A WHERE V > 0 ORDER BY S DESC, ID", 2, ""},
      {"SELECT DISTINCT K FROM A ORDER BY K DESC", 1, ""},
  };
  for (const Case& k : cases) compareText(k.sql, k.ordered, k.sqlite);
}

// Random queries over random tables: filters, a join, grouping with aggregates, DISTINCT, ORDER BY.
TEST_F(SelSqlite, SeededRandomQueries) {
  const unsigned seed = 20261217;
  std::mt19937 random(seed);
  load(randomTable("A", 80, random));
  load(randomTable("B", 30, random));
  const char* comparisons[] = {"<", "<=", ">", ">=", "=", "<>"};
  const char* aggregates[] = {"COUNT(*)", "SUM(A.V)", "MIN(A.S)", "MAX(A.V)", "COUNT(A.ID)"};
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round);
    seltest::Query q;
    q.tables = {dos("A.DBF")};
    std::string from = "A";
    std::string where;
    auto condition = [&] {
      const int pick = static_cast<int>(random() % 3);
      const std::string op = comparisons[random() % 6];
      if (pick == 0) return "A.V " + op + " " + std::to_string(static_cast<int>(random() % 100) - 30);
      if (pick == 1) return "A.S " + op + " '" + std::string(1, static_cast<char>('A' + random() % 5)) + "'";
      return "A.K " + op + " '" + std::string(1, static_cast<char>('A' + random() % 4)) + "'";
    };
    where = condition();
    if (random() % 2) where += (random() % 2 ? " AND " : " OR ") + condition();
    const bool join = random() % 3 == 0;
    if (join) {
      q.tables.push_back(dos("B.DBF"));
      from = "A, B";
      where = "A.K = B.K AND (" + where + ")";
    }
    q.where = where;
    const int shape = static_cast<int>(random() % 3);
    std::string select, tail;
    size_t ordered = 0;
    if (shape == 0) {  // grouped
      const std::string agg = aggregates[random() % 5];
      q.items = {"A.K", agg};
      q.groupBy = "A.K";
      select = "A.K, " + agg;
      tail = " GROUP BY A.K";
    } else if (shape == 1) {  // distinct
      q.items = {"A.K", "A.S"};
      q.distinct = true;
      select = "DISTINCT A.K, A.S";
    } else {  // ordered
      const bool descending = random() % 2;
      q.items = {"A.S", "A.ID"};
      q.orderBy = descending ? "A.S DESC" : "A.S";
      select = "A.S, A.ID";
      tail = descending ? " ORDER BY A.S DESC" : " ORDER BY A.S";
      ordered = 1;
    }
    if (join) q.items.push_back("B.ID");
    if (join && shape != 0) select += ", B.ID";
    if (join && shape == 0) {
      q.items.pop_back();
    }
    compare(q, "SELECT " + select + " FROM " + from + " WHERE " + where + tail, ordered);
  }
}

// ---- tags never change an answer ---------------------------------------------------------------
//
// Tables with blank numbers and dates (NULL on both sides) and tags on plain fields, on
// concatenations (K+S, DTOS(D)+K), on an expression (UPPER(S)) and descending, in an MDX, and a
// number in an NDX. Each random query runs over the untagged tables A and B, then once with
// every tag of TA, then of TB, named as the controlling one, and once with both free to choose:
// the rows never change. Under ANSI compatibility they must also be sqlite3's rows, where the
// generator knows sqlite3's words for the same question (K and S padded to their widths where
// they are concatenated). ZB_SQLITE_ROUNDS and ZB_SQLITE_SEED run more or other queries.

using seltest::Question;
using seltest::TaggedQueries;
using seltest::TaggedRow;
using seltest::taggedRows;

class SelSqliteTags : public SelSqlite {
 protected:
  static std::string replaced(std::string sql, const std::string& a, const std::string& b) {
    for (size_t at; (at = sql.find("{A}")) != std::string::npos;) sql.replace(at, 3, a);
    for (size_t at; (at = sql.find("{B}")) != std::string::npos;) sql.replace(at, 3, b);
    return sql;
  }

  // Every FROM pair a question runs with: the untagged tables first.
  static std::vector<std::pair<std::string, std::string>> sources(const std::string& options) {
    const std::string plain = options.empty() ? "" : " (" + options + ")";
    const std::string with = options.empty() ? "" : options + ", ";
    std::vector<std::pair<std::string, std::string>> all = {{"A" + plain + " A", "B" + plain + " B"},
                                                            {"TA" + plain + " A", "TB" + plain + " B"}};
    for (const auto& tag : kTags) {
      all.push_back({"TA (" + with + "TA.MDX/" + tag[0] + ") A", "B" + plain + " B"});
      all.push_back({"A" + plain + " A", "TB (" + with + "TB.MDX/" + tag[0] + ") B"});
    }
    all.push_back({"TA (" + with + "TAV.NDX/USE) A", "TB (" + with + "TBV.NDX/USE) B"});
    return all;
  }
};

TEST_F(SelSqliteTags, TagsNeverChangeRandomAnswers) {
  const char* seedText = std::getenv("ZB_SQLITE_SEED");
  const char* roundsText = std::getenv("ZB_SQLITE_ROUNDS");
  const unsigned seed = seedText != nullptr ? static_cast<unsigned>(std::atoi(seedText)) : 20261218;
  const int rounds = roundsText != nullptr ? std::atoi(roundsText) : 120;
  std::mt19937 random(seed);
  const std::vector<TaggedRow> a = taggedRows(60, random), b = taggedRows(30, random);
  loadTagged("A", a, false);
  loadTagged("B", b, false);
  loadTagged("TA", a, true);
  loadTagged("TB", b, true);
  TaggedQueries queries(random);
  for (int round = 0; round < rounds; ++round) {
    const Question q = queries.next();
    // One round in three without ANSI compatibility: blanks are then values, and only the tags
    // are checked.
    const bool ansi = round % 3 != 0;
    SCOPED_TRACE(testing::Message() << "seed " << seed << " round " << round << ": " << q.ours
                                    << (ansi ? "" : " (DBASE)"));
    const auto from = sources(ansi ? "" : "COMPATIBILITY=DBASE");
    const std::vector<Row> expected = ours(replaced(q.ours, from[0].first, from[0].second), q.ordered);
    for (size_t i = 1; i < from.size(); ++i) {
      EXPECT_EQ(ours(replaced(q.ours, from[i].first, from[i].second), q.ordered), expected)
          << "with " << from[i].first << ", " << from[i].second;
    }
    if (!ansi || q.theirs.empty()) continue;
    std::vector<Row> theirs = sqlite(q.theirs);
    if (!q.ordered) std::sort(theirs.begin(), theirs.end());
    const bool noRowsCounted = expected.empty() && theirs.size() == 1 && theirs[0][0] == "0.00";
    if (!noRowsCounted) {
      EXPECT_EQ(expected, theirs) << q.theirs;
    }
  }
}

// A blank number or date of a subquery is no value: quantified comparisons and a comparison
// with a one-row subquery are decided over the others, as MIN and MAX see them; a NULL x holds
// for none.
TEST_F(SelSqliteTags, QuantifiedComparisonsSkipBlankValues) {
  const std::vector<TaggedRow> rows = {{1, "A", "AB", "-5.00", "19960101"}, {2, "B", "C", "", ""},
                                       {3, "C", "D", "7.50", "19990303"},   {4, "D", "E", "0.00", "19970707"}};
  loadTagged("A", rows, false);
  loadTagged("B", {rows[1], rows[2], rows[3]}, false);
  struct Case {
    const char* ours;
    const char* theirs;
  };
  const Case cases[] = {
      {"V > ANY (SELECT B.V FROM B)", "V > (SELECT MIN(V) FROM B)"},
      {"V >= ANY (SELECT B.V FROM B)", "V >= (SELECT MIN(V) FROM B)"},
      {"V < ALL (SELECT B.V FROM B)", "V < (SELECT MIN(V) FROM B)"},
      {"V <= ALL (SELECT B.V FROM B)", "V <= (SELECT MIN(V) FROM B)"},
      {"V > ALL (SELECT B.V FROM B)", "V > (SELECT MAX(V) FROM B)"},
      {"D > ANY (SELECT B.D FROM B)", "D > (SELECT MIN(D) FROM B)"},
      {"D <= ALL (SELECT B.D FROM B)", "D <= (SELECT MIN(D) FROM B)"},
      {"V IN (SELECT B.V FROM B)", "V IN (SELECT V FROM B)"},
      {"V <> ALL (SELECT B.V FROM B)", "V NOT IN (SELECT V FROM B WHERE V IS NOT NULL)"},
      {"V > (SELECT B.V FROM B WHERE B.ID = 2)", "V > (SELECT V FROM B WHERE ID = 2)"},
      {"V < (SELECT B.V FROM B WHERE B.ID = 2)", "V < (SELECT V FROM B WHERE ID = 2)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ours);
    std::vector<Row> theirs = sqlite(std::string("SELECT ID FROM A WHERE ") + k.theirs);
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(ours(std::string("SELECT ID FROM A WHERE ") + k.ours), theirs);
  }
}

// Where the driver answers otherwise than sqlite3 on purpose, as its dBASE roots ask.
TEST_F(SelSqlite, ExpectedDifferences) {
  load(Table{"D", {{"1", "A", "1.00", "BA"}, {"2", "B", "2.00", "B"}, {"3", "C", "3.00", "CB"}}});
  const std::string d = dos("D.DBF");
  auto ours = [&](seltest::Query q) {
    DbfStatement* s = seltest::build(c_, q);
    std::vector<Row> rows = driver(s);
    dbfEndStatement(s);
    return rows;
  };
  // dBASE compatibility compares a string over the right operand's length: 'BA' = 'B'.
  EXPECT_EQ(ours({.tables = {d}, .items = {"ID"}, .where = "S = 'B'"}),
            (std::vector<Row>{{"1.00"}, {"2.00"}}));
  EXPECT_EQ(sqlite("SELECT ID FROM D WHERE S = 'B'"), (std::vector<Row>{{"2.00"}}));
  // COUNT(*) over no rows: no row here, one row holding 0 there.
  EXPECT_EQ(ours({.tables = {d}, .items = {"COUNT(*)"}, .where = "V > 9", .ansi = true}),
            std::vector<Row>{});
  EXPECT_EQ(sqlite("SELECT COUNT(*) FROM D WHERE V > 9"), (std::vector<Row>{{"0.00"}}));
  // x > ALL of an empty subquery does not hold here; in standard SQL it holds for every x.
  DrvStmtHandle h = 0;
  ASSERT_EQ(DBPREPARE(reinterpret_cast<DrvConnHandle>(c_),
                      "SELECT ID FROM D WHERE V > ALL (SELECT V FROM D WHERE V > 9)", -1, &h),
            0);
  EXPECT_EQ(driver(reinterpret_cast<DbfStatement*>(h)), std::vector<Row>{});
  DBENDSTMT(h, kEndStmtDrop);
  EXPECT_EQ(sqlite("SELECT ID FROM D WHERE NOT EXISTS (SELECT V FROM D AS E WHERE E.V > 9 AND "
                   "NOT D.V > E.V)").size(),
            3u);
}

}  // namespace
