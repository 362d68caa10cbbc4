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

#include "zbdbf01/dbf_results.h"
#include "zbdbf01/sql/tests/sel_query_builder.h"
#include "zbdbf01/sql/tests/sel_test_support.h"
#include "zbdbf01/tests/dbf_test_support.h"

namespace {

using dbftest::newField;
using dbftest::raisedId;
using Row = std::vector<std::string>;

// A value as both sides are compared: numbers with two decimals, texts without trailing blanks.
std::string normal(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.empty()) return text;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != nullptr && *end == 0) {
    char out[40];
    std::snprintf(out, sizeof out, "%.2f", std::abs(v) < 0.005 ? 0.0 : v);
    return out;
  }
  return text;
}

std::string render(DrvStmtHandle h, uint16_t column) {
  char name[32];
  uint16_t nameLength = sizeof name, sqlType = 0, valueType = 0;
  int32_t precision = 0, display = 0;
  int16_t nullable = 0;
  DBDESCRIBECOL(h, column, name, &nameLength, &sqlType, &precision, &valueType, &display, &nullable);
  uint8_t b[600];
  int32_t length = sizeof b;
  EXPECT_EQ(DBGETDATA(h, column, b, &length), 0);
  if (length == -2) return "NULL";
  if (valueType == 3) {
    const int digits = precision & 0xFFFF, scale = (precision >> 16) & 0xFF;
    double v = 0;
    for (int k = 0; k < digits; ++k) {
      const int nibble = k + (digits % 2 == 0 ? 1 : 0);
      v = v * 10 + (nibble % 2 == 0 ? b[nibble / 2] >> 4 : b[nibble / 2] & 15);
    }
    if ((b[length - 1] & 15) == 0xD) v = -v;
    return normal(std::to_string(v / std::pow(10.0, scale)));
  }
  if (valueType == 7) {
    double v = 0;
    std::memcpy(&v, b, 8);
    return normal(std::to_string(v));
  }
  return normal(std::string(reinterpret_cast<char*>(b), static_cast<size_t>(length)));
}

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

class SelSqlite : public dbftest::DbfTest, protected seltest::TempFolder {
 protected:
  void SetUp() override {
    DbfTest::SetUp();
    if (std::system("sqlite3 -version > /dev/null 2>&1") != 0) {
      GTEST_FAIL() << "sqlite3 is missing (tools/install-deps.sh installs it)";
    }
    c_ = connect();
    db_ = (folder_ / "t" / "same.db").string();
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

  std::vector<Row> sqlite(const std::string& query) {
    const std::string command = "sqlite3 -separator '|' " + db_ + " \"" + query + "\"";
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<Row> rows;
    char line[4096];
    while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
      std::string text(line);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      Row row;
      size_t start = 0;
      for (size_t bar = text.find('|'); ; bar = text.find('|', start)) {
        // Texts here are never empty: an empty value is NULL.
        const std::string value = normal(text.substr(start, bar == std::string::npos ? bar : bar - start));
        row.push_back(value.empty() ? "NULL" : value);
        if (bar == std::string::npos) break;
        start = bar + 1;
      }
      rows.push_back(row);
    }
    if (pipe != nullptr) pclose(pipe);
    return rows;
  }

  std::vector<Row> driver(DbfStatement* s) {
    const auto h = reinterpret_cast<DrvStmtHandle>(s);
    std::vector<Row> rows;
    int32_t n = 0;
    int16_t r = 0;
    while ((r = DBFETCH(h, kFetchNext, 1, 0, &n)) == 0) {
      Row row;
      for (uint16_t c = 1; c <= s->columnCount; ++c) row.push_back(render(h, c));
      rows.push_back(row);
    }
    EXPECT_EQ(r, kDrvNoData);
    return rows;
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

  DbfConnection* c_ = nullptr;
  std::string db_;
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
}

}  // namespace
