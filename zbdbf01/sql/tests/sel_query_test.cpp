// SELECT results that need the first fetch's work: WHERE filters, ORDER BY with ties and DESC,
// DISTINCT, GROUP BY with every aggregate (DISTINCT ones in passes of their own), aggregates
// without GROUP BY, UNION and UNION ALL, and sorts forced through run files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "zbdbf01/dbf_results.h"
#include "zbdbf01/sql/select/sel_materialize.h"
#include "zbdbf01/sql/select/sel_rowmap.h"
#include "zbdbf01/sql/select/sel_sort.h"
#include "zbdbf01/sql/tests/sel_query_builder.h"
#include "zbdbf01/sql/tests/sel_rows.h"
#include "zbdbf01/sql/tests/sel_test_support.h"
#include "zbdbf01/tests/dbf_test_support.h"

namespace {

using dbftest::newField;
using dbftest::raisedId;
using seltest::Row;

struct Emp {
  int id;
  const char* name;
  const char* dept;
  double pay;
  const char* city;
};
// Ids equal record numbers, so they show record order in the results. Ties are built in: records 1
// and 3 share department and pay, as do 2 and 6, and 5 and 8; ADA and BOB occur twice. Pays are
// multiples of a quarter, which doubles hold exactly, so the models' sums carry no rounding error.
constexpr Emp kEmps[] = {
    {1, "ADA", "R&D", 300.5, "OSLO"},   {2, "BOB", "OPS", 120, "RIGA"},
    {3, "CY", "R&D", 300.5, "RIGA"},    {4, "DAN", "OPS", 80.25, "OSLO"},
    {5, "EVE", "ADM", 99, "BERN"},      {6, "ADA", "OPS", 120, "OSLO"},
    {7, "GUS", "R&D", 150, "OSLO"},     {8, "HAL", "ADM", 99, "BERN"},
    {9, "BOB", "R&D", 10, "BERN"},      {10, "IVY", "OPS", 200, "RIGA"},
};

std::vector<Row> allRows(DbfStatement* s) {
  return seltest::allRows(reinterpret_cast<DrvConnHandle>(s->connection),
                          reinterpret_cast<DrvStmtHandle>(s), s->columnCount);
}

// Gives numbers the two decimals that fetched numbers show, so counts in the models pass through
// it too: 4 becomes "4.00". It also writes the PAY texts for the table.
std::string money(double v) {
  char out[32];
  std::snprintf(out, sizeof out, "%.2f", v);
  return out;
}

class SelQuery : public dbftest::DbfTest, protected seltest::TempFolder {
 protected:
  void SetUp() override {
    DbfTest::SetUp();
    c_ = connect();
    const DbfNewField fields[] = {newField("ID", 'N', 4), newField("NAME", 'C', 10),
                                  newField("DEPT", 'C', 3), newField("PAY", 'N', 8, 2),
                                  newField("CITY", 'C', 8)};
    ASSERT_EQ(raisedId([&] { dbfCreateTable(c_->newFileFormat, dos("EMP.DBF").c_str(), false, fields); }), 0);
    ASSERT_EQ(raisedId([&] { dbfCreateTable(c_->newFileFormat, dos("NONE.DBF").c_str(), false, fields); }), 0);
    DbfTableUse* u = use(c_, "EMP.DBF");
    for (const Emp& e : kEmps) append(u, {std::to_string(e.id), e.name, e.dept, money(e.pay), e.city});
    dbfEndStatement(dbftest::statementOf(u));
  }
  void TearDown() override {
    // Tests that lower the sort limits don't put them back themselves; doing it here covers a test
    // that stops early as well.
    selSetSortLimitsForTesting(nullptr);
    DbfTest::TearDown();
  }

  // Runs a query from build to end and returns its rows, on EMP.DBF when no table is named. The
  // statement is ended before returning, so a test that looks at the statement itself must build
  // its own.
  std::vector<Row> run(seltest::Query q) {
    if (q.tables.empty()) q.tables = {dos("EMP.DBF")};
    DbfStatement* s = nullptr;
    // When build raises, the assignment doesn't happen and s stays null. The failed check on id
    // marks the test, so the empty result can't pass for a query that found no rows.
    const uint16_t id = raisedId([&] { s = seltest::build(c_, q); });
    EXPECT_EQ(id, 0);
    if (s == nullptr) return {};
    std::vector<Row> rows = allRows(s);
    dbfEndStatement(s);
    return rows;
  }

  DbfConnection* c_ = nullptr;
};

TEST_F(SelQuery, WhereFiltersTheScan) {
  seltest::Query q{.items = {"ID"}, .where = "PAY > 100 AND CITY = 'OSLO'"};
  // DAN is in OSLO too, but his 80.25 fails the first condition.
  EXPECT_EQ(run(q), (std::vector<Row>{{"1.00"}, {"6.00"}, {"7.00"}}));
}

TEST_F(SelQuery, OrderByWithTiesAndDescending) {
  // Ties of the first key keep record order, reversed when the first key is descending.
  std::vector<const Emp*> model;
  for (const Emp& e : kEmps) model.push_back(&e);
  // The stable sort keeps record order where both keys tie. The ids come out as 5, 8, 10, 2, 6, 4,
  // 1, 3, 7, 9: record 2 stays before 6 although PAY is descending, because the first key is
  // ascending.
  std::stable_sort(model.begin(), model.end(), [](const Emp* a, const Emp* b) {
    const int d = std::strcmp(a->dept, b->dept);
    return d != 0 ? d < 0 : a->pay > b->pay;
  });
  std::vector<Row> expected;
  for (const Emp* e : model) expected.push_back({std::to_string(e->id) + ".00"});
  EXPECT_EQ(run({.items = {"ID"}, .orderBy = "DEPT, PAY DESC"}), expected);
  std::vector<const Emp*> byName;
  for (const Emp& e : kEmps) byName.push_back(&e);
  // Reversing before the stable sort puts tied names in reverse record order: BOB gives 9 then 2,
  // ADA gives 6 then 1.
  std::reverse(byName.begin(), byName.end());
  std::stable_sort(byName.begin(), byName.end(),
                   [](const Emp* a, const Emp* b) { return std::strcmp(a->name, b->name) > 0; });
  expected.clear();
  for (const Emp* e : byName) expected.push_back({std::to_string(e->id) + ".00"});
  EXPECT_EQ(run({.items = {"ID"}, .orderBy = "NAME DESC"}), expected);
}

TEST_F(SelQuery, ASortThroughRunFilesGivesTheSameRows) {
  // Records 1 and 6 are both ADA in OSLO and tie on both keys. ID is selected so that a change of
  // their order on the way through run files would show.
  const seltest::Query q{.items = {"ID", "NAME"}, .orderBy = "CITY DESC, NAME"};
  // This run must come before the limits are lowered, as it supplies the rows the second run is
  // held against.
  const std::vector<Row> inMemory = run(q);
  const SelSortLimits tiny{8 * 32, 32};
  selSetSortLimitsForTesting(&tiny);
  EXPECT_EQ(run(q), inMemory);
  EXPECT_EQ(tempFiles(), 0);  // run files and the row map's work file have no names
}

TEST_F(SelQuery, DistinctKeepsEachRowOnce) {
  // No ORDER BY is given, yet the rows are expected in ascending order of the selected columns,
  // not in the order the departments first appear.
  EXPECT_EQ(run({.items = {"DEPT"}, .distinct = true}),
            (std::vector<Row>{{"ADM"}, {"OPS"}, {"R&D"}}));
  // Rows count as equal only if all their columns are: ADA and BOB each stay twice, once per
  // department.
  EXPECT_EQ(run({.items = {"NAME", "DEPT"}, .where = "NAME < 'C'", .distinct = true}),
            (std::vector<Row>{{"ADA", "OPS"}, {"ADA", "R&D"}, {"BOB", "OPS"}, {"BOB", "R&D"}}));
}

TEST_F(SelQuery, GroupByWithEveryAggregate) {
  // The map walks departments in ascending order, ADM, OPS, R&D, which is the order expected of
  // the groups.
  std::map<std::string, std::vector<const Emp*>> groups;
  for (const Emp& e : kEmps) groups[e.dept].push_back(&e);
  std::vector<Row> expected;
  for (const auto& [dept, emps] : groups) {
    // The starting values lose to any real one: every pay is above -1e9, and "~" sorts after the
    // capital letters of the names.
    double sum = 0, max = -1e9;
    std::string min = "~";
    for (const Emp* e : emps) {
      sum += e->pay;
      max = std::max(max, e->pay);
      min = std::min(min, std::string(e->name));
    }
    // The average is rounded only when printed: OPS sums to 520.25 over 4 rows, 130.0625, and
    // shows as "130.06".
    expected.push_back({dept, money(static_cast<double>(emps.size())), money(sum),
                        money(sum / static_cast<double>(emps.size())), min, money(max)});
  }
  EXPECT_EQ(run({.items = {"DEPT", "COUNT(*)", "SUM(PAY)", "AVG(PAY)", "MIN(NAME)", "MAX(PAY)"},
                 .groupBy = "DEPT"}),
            expected);
  // HAVING keeps the groups it passes.
  EXPECT_EQ(run({.items = {"DEPT", "COUNT(*)"}, .groupBy = "DEPT", .having = "COUNT(*) > 2"}),
            (std::vector<Row>{{"OPS", "4.00"}, {"R&D", "4.00"}}));
}

TEST_F(SelQuery, SeveralDistinctAggregatesTakePassesOfTheirOwn) {
  std::map<std::string, std::pair<std::set<std::string>, std::set<std::string>>> distinct;
  std::map<std::string, double> pay;
  for (const Emp& e : kEmps) {
    // Sets count each value once per department: OPS has 2 cities but 4 names. The pay is added
    // for every row, so SUM(PAY) must stay 520.25 for OPS and not be counted again in the passes
    // for the distinct aggregates.
    distinct[e.dept].first.insert(e.city);
    distinct[e.dept].second.insert(e.name);
    pay[e.dept] += e.pay;
  }
  std::vector<Row> expected;
  for (const auto& [dept, sets] : distinct) {
    expected.push_back({dept, money(static_cast<double>(sets.first.size())),
                        money(static_cast<double>(sets.second.size())), money(pay[dept])});
  }
  const SelSortLimits tiny{8 * 64, 64};
  selSetSortLimitsForTesting(&tiny);  // the later passes read records from run files too
  EXPECT_EQ(run({.items = {"DEPT", "COUNT(DISTINCT CITY)", "COUNT(DISTINCT NAME)", "SUM(PAY)"},
                 .groupBy = "DEPT"}),
            expected);
}

TEST_F(SelQuery, AggregatesWithoutGroupBy) {
  EXPECT_EQ(run({.items = {"COUNT(*)", "SUM(PAY)"}}), (std::vector<Row>{{"10.00", "1479.25"}}));
  // Over no rows there is no row at all (an expected difference from other engines, which give
  // one row with a count of 0).
  EXPECT_EQ(run({.tables = {dos("NONE.DBF")}, .items = {"COUNT(*)"}}), std::vector<Row>{});
  // The highest pay is 300.5, so the filter leaves nothing of a table that does have rows; the
  // outcome must equal that of the empty table.
  EXPECT_EQ(run({.items = {"COUNT(*)"}, .where = "PAY > 1000"}), std::vector<Row>{});
  // A plain column beside an aggregate: every row, each with the total.
  const std::vector<Row> rows = run({.items = {"ID", "COUNT(*)"}, .where = "ID < 3"});
  EXPECT_EQ(rows, (std::vector<Row>{{"1.00", "2.00"}, {"2.00", "2.00"}}));
}

// Aggregates alone keep no map of the rows they counted: a thousand rows of a three-way join
// would fill several chunks of it.
TEST_F(SelQuery, AggregatesAloneKeepNoRowMap) {
  // Without a WHERE the three uses of the same table combine freely, 10 * 10 * 10 = 1000 rows.
  seltest::Query q{.tables = {dos("EMP.DBF"), dos("EMP.DBF"), dos("EMP.DBF")}, .items = {"COUNT(*)"}};
  DbfStatement* s = nullptr;
  ASSERT_EQ(raisedId([&] { s = seltest::build(c_, q); }), 0);
  EXPECT_EQ(allRows(s), (std::vector<Row>{{"1000.00"}}));
  // The statement's own fields are read here, after the rows are fetched and before the statement
  // is ended, which is why this test doesn't go through run().
  EXPECT_LE(s->rowMapPages, kRowMapChunkPages);
  EXPECT_FALSE(s->flags & kStmtCountedScan);
  dbfEndStatement(s);
}

TEST_F(SelQuery, UnionAndUnionAll) {
  auto unionOf = [&](bool all, bool distinctFirst) {
    seltest::Query a{.tables = {dos("EMP.DBF")}, .items = {"CITY"}, .where = "DEPT = 'OPS'",
                     .distinct = distinctFirst};
    seltest::Query b{.tables = {dos("EMP.DBF")}, .items = {"CITY"}, .where = "DEPT = 'ADM'"};
    DbfStatement* first = seltest::build(c_, a);
    // The members are built separately and must be linked before the first fetch, since that is
    // when their rows are merged.
    seltest::unite(first, seltest::build(c_, b), all);
    std::vector<Row> rows = allRows(first);
    return rows;
  };
  // UNION also removes repeats inside one member: BERN comes twice from ADM alone, and OSLO and
  // RIGA twice each from OPS.
  EXPECT_EQ(unionOf(false, false), (std::vector<Row>{{"BERN"}, {"OSLO"}, {"RIGA"}}));
  EXPECT_EQ(unionOf(true, false),
            (std::vector<Row>{{"BERN"}, {"BERN"}, {"OSLO"}, {"OSLO"}, {"RIGA"}, {"RIGA"}}));
  // DISTINCT on the first member reaches no further than that member: OSLO and RIGA shrink to one
  // each, while both BERN rows of the second remain.
  EXPECT_EQ(unionOf(true, true), (std::vector<Row>{{"BERN"}, {"BERN"}, {"OSLO"}, {"RIGA"}}));
}

// A number is one value however it is written: -51.4 matches a field holding -51.40, and -0.0
// is 0 for DISTINCT, UNION and COUNT(DISTINCT); a comparison in the select list is a logical
// whatever its first operand.
TEST_F(SelQuery, NumbersAndComparisonsKeepTheirValues) {
  const DbfNewField fields[] = {newField("ID", 'N', 3), newField("V", 'N', 8, 2)};
  ASSERT_EQ(raisedId([&] { dbfCreateTable(c_->newFileFormat, dos("NUM.DBF").c_str(), false, fields); }), 0);
  DbfTableUse* u = use(c_, "NUM.DBF");
  for (const Row& r : std::vector<Row>{{"1", "-51.40"}, {"2", "0.00"}, {"3", "0.00"}, {"4", "12.00"}}) append(u, r);
  dbfEndStatement(dbftest::statementOf(u));
  const std::vector<std::string> num = {dos("NUM.DBF")};
  // V * (ID - 2.5) is -0.0 in row 2 and 0.0 in row 3.
  const std::string signedZero = "V * (ID - 2.5)";
  struct Case {
    const char* name;
    seltest::Query q;
    // Expected rows stand in text order, because the fetched ones are sorted before the
    // comparison.
    std::vector<Row> rows;
  };
  const Case cases[] = {
      {"equal", {.tables = num, .items = {"ID"}, .where = "V = -51.4"}, {{"1.00"}}},
      {"written longer", {.tables = num, .items = {"ID"}, .where = "V = -51.400 AND V * 10 = -514"}, {{"1.00"}}},
      {"comparisons", {.tables = num, .items = {"2 <= ID", "ID >= 2", "1 + 1 < ID"}, .where = "ID < 4"},
       {{"0", "0", "0"}, {"1", "1", "0"}, {"1", "1", "1"}}},
      {"distinct", {.tables = num, .items = {signedZero}, .where = "ID > 1", .distinct = true}, {{"0.00"}, {"18.00"}}},
      {"count distinct", {.tables = num, .items = {"COUNT(DISTINCT " + signedZero + ")"}}, {{"3.00"}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<Row> rows = run(k.q);
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, k.rows);
  }
  // The two zeros come from different members here, so they meet only when UNION merges the rows.
  DbfStatement* first = seltest::build(c_, {.tables = num, .items = {signedZero}, .where = "ID = 2"});
  seltest::unite(first, seltest::build(c_, {.tables = num, .items = {signedZero}, .where = "ID = 3"}), false);
  EXPECT_EQ(allRows(first), (std::vector<Row>{{"0.00"}}));
}

// Computed numbers that agree in 15 significant digits print alike and are one value for
// DISTINCT, UNION and GROUP BY, though their doubles differ in the last bits (0.1 * 3 is
// 0.30000000000000004); a field's value keeps every digit it has.
TEST_F(SelQuery, ComputedNumbersAreOneValueAtFifteenDigits) {
  const DbfNewField fields[] = {newField("ID", 'N', 3), newField("V", 'N', 8, 2), newField("X", 'N', 8, 2),
                                newField("W", 'N', 3), newField("F", 'N', 17, 15)};
  ASSERT_EQ(raisedId([&] { dbfCreateTable(c_->newFileFormat, dos("DIG.DBF").c_str(), false, fields); }), 0);
  DbfTableUse* u = use(c_, "DIG.DBF");
  // The two records reach the same values by different routes: MOD(2.10, 1.25) and MOD(3.35, 1.25)
  // are both 0.85, and 0.10 * 3 and 0.30 * 1 are both 0.3. F differs only in its sixteenth
  // significant digit.
  append(u, {"1", "2.10", "0.10", "3", "1.000000000000001"});
  append(u, {"2", "3.35", "0.30", "1", "1.000000000000002"});
  dbfEndStatement(dbftest::statementOf(u));
  const std::vector<std::string> dig = {dos("DIG.DBF")};
  struct Case {
    const char* name;
    seltest::Query q;
    // Only the number of rows is checked, as it alone tells whether the two values were taken as
    // one.
    size_t rows;
  };
  // The field F stays two values, but F + 0 is computed, so it is compared at fifteen digits and
  // becomes one. The last case shows that sorting equal values without DISTINCT drops no row.
  const Case cases[] = {
      {"distinct MOD", {.tables = dig, .items = {"MOD(V, 1.25)"}, .distinct = true}, 1},
      {"distinct product", {.tables = dig, .items = {"X * W"}, .distinct = true}, 1},
      {"distinct ordered", {.tables = dig, .items = {"X * W"}, .orderBy = "1", .distinct = true}, 1},
      {"group by product", {.tables = dig, .items = {"X * W", "COUNT(*)"}, .groupBy = "X * W"}, 1},
      {"distinct field", {.tables = dig, .items = {"F"}, .distinct = true}, 2},
      {"distinct computed from the field", {.tables = dig, .items = {"F + 0"}, .distinct = true}, 1},
      {"order without distinct", {.tables = dig, .items = {"X * W"}, .orderBy = "1"}, 2},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(run(k.q).size(), k.rows);
  }
  for (const char* item : {"MOD(V, 1.25)", "X * W"}) {
    SCOPED_TRACE(item);
    // Each member yields a single row, so one row in the result means the merge itself took the
    // two values as equal.
    DbfStatement* first = seltest::build(c_, {.tables = dig, .items = {item}, .where = "ID = 1"});
    seltest::unite(first, seltest::build(c_, {.tables = dig, .items = {item}, .where = "ID = 2"}), false);
    EXPECT_EQ(allRows(first).size(), 1u);
  }
}

}  // namespace
