// The query model: tables added from FROM entries, aliases, self-joins, ambiguous columns, column
// lookups and the join splitter's table array, on the real dBASE driver and the test driver.
#include "zbqry01/query/qry_model.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "zbqry01/query/qry_parse.h"
#include "zbqry01/query/qry_text.h"
#include "zbqry01/query/tests/qry_fixture.h"

namespace {

using qrytest::QueryTest;

std::string display(TableList& tables) {
  std::string out;
  for (int32_t i = 0; i < tables.Count(); ++i) {
    tables.SeekIndex(i);
    const TableItem* t = tables.Item();
    if (!out.empty()) out += ",";
    out += std::string(t->inUse ? "" : "-") + t->name.Data() + "/" + t->DisplayName();
  }
  return out;
}

TEST_F(QueryTest, TablesOfADbaseSourceWithAliasesAndASelfJoin) {
  logonDbase();
  TableList tables(&env_);
  ASSERT_EQ(tables.AddTable("emp", nullptr, false, 0), 1);
  ASSERT_EQ(tables.AddTable("dept", "d", false, 0), 1);
  ASSERT_EQ(tables.AddTable("EMP", nullptr, false, 0), 1);  // the same table again
  ASSERT_EQ(tables.AddTable("EMP", nullptr, false, 0), 1);
  EXPECT_EQ(display(tables), "EMP/EMP,EMP/EMP1,EMP/EMP2,DEPT/D");
  EXPECT_EQ(tables.inUseCount, 4);
  tables.SeekIndex(0);
  EXPECT_EQ(tables.Item()->columns.Count(), 5);
  EXPECT_TRUE(tables.Item()->columnsLoaded);

  // Leaving the query keeps the table and its columns; coming back reads nothing.
  tables.ClearInUse();
  ASSERT_EQ(tables.AddTable("DEPT", nullptr, false, 0), 1);
  EXPECT_EQ(display(tables), "-EMP/EMP,-EMP/EMP1,-EMP/EMP2,DEPT/DEPT");
  // A file name with its extension: the default alias is the name without it, numbered past
  // the aliases of every table the run has seen.
  ASSERT_EQ(tables.AddTable("c:emp.dbf", nullptr, false, 1), 1);
  EXPECT_EQ(display(tables), "C:EMP.DBF/EMP3,-EMP/EMP,-EMP/EMP1,-EMP/EMP2,DEPT/DEPT");
}

// A self-join's copy stands right after the table it copies, so before the tables added since: its
// default alias is numbered past theirs, or one of them would be numbered when the list is read
// back in its new order.
TEST_F(QueryTest, ASelfJoinsAliasIsNumberedPastTheDefaultsOfTheTablesItIsPlacedBefore) {
  logonTest(kDialectOracle, "A:1:10:0:1");
  TableList tables(&env_);
  for (const char* name : {"O.EMP", "P.EMP", "O.EMP", "Q.EMP"}) ASSERT_EQ(tables.AddTable(name, nullptr, false, 0), 1);
  EXPECT_EQ(display(tables), "O.EMP/O.EMP,O.EMP/EMP1,P.EMP/P.EMP,Q.EMP/Q.EMP");
  EXPECT_TRUE(tables.ReadsBackAsListed());
  // A given alias is kept: the list no longer reads back as it stands.
  TableList given(&env_);
  for (const char* name : {"O.EMP", "P.EMP"}) ASSERT_EQ(given.AddTable(name, nullptr, false, 0), 1);
  ASSERT_EQ(given.AddTable("O.EMP", "EMP", false, 0), 1);
  EXPECT_EQ(display(given), "O.EMP/O.EMP,O.EMP/EMP,P.EMP/P.EMP");
  EXPECT_FALSE(given.ReadsBackAsListed());
}

TEST_F(QueryTest, AmbiguousColumnsAndLookups) {
  logonDbase();
  TableList tables(&env_);
  ASSERT_EQ(tables.AddTable("DEPT", nullptr, false, 0), 1);
  ASSERT_EQ(tables.AddTable("EMP", "E", false, 0), 1);
  tables.MarkAmbiguous();
  tables.SeekIndex(1);
  ColumnList& emp = tables.Item()->columns;
  EXPECT_FALSE(emp.FindByName("deptno")->unique);
  EXPECT_TRUE(emp.FindByName("ENAME")->unique);
  int16_t count = 0;
  EXPECT_STREQ(tables.TablesWithColumn("DEPTNO", &count), "DEPT");
  EXPECT_EQ(count, 2);

  uint16_t type = 0, native = 0;
  int32_t length = 0, precision = 0;
  EXPECT_EQ(tables.FindColumn("E.SAL", &type, &length, &native, &precision), 1);
  EXPECT_EQ(tables.FindColumn("DNAME", &type, &length, &native, &precision), 1);
  EXPECT_EQ(tables.FindColumn("E.DNAME", &type, &length, &native, &precision), 0);
  EXPECT_EQ(tables.FindColumn(std::string(81, 'A').c_str(), &type, &length, &native, &precision), 0);
  // Only the tables of the query are searched.
  tables.ClearInUse();
  ASSERT_EQ(tables.AddTable("EMP", "E", false, 0), 1);
  EXPECT_EQ(tables.FindColumn("DNAME", &type, &length, &native, &precision), 0);
}

TEST_F(QueryTest, QualifiedColumnsSplitAtTheLastPeriod) {
  logonTest(kDialectOracle, "SAL:3:8:2:1,ENAME:1:10:0:1");
  TableList tables(&env_);
  ASSERT_EQ(tables.AddTable("owner.emp", nullptr, false, 0), 1);
  uint16_t type = 0, native = 0;
  int32_t length = 0, precision = 0;
  EXPECT_STREQ(tables.FindByName("OWNER.EMP", true)->DisplayName(), "OWNER.EMP");
  EXPECT_EQ(tables.FindColumn("OWNER.EMP.SAL", &type, &length, &native, &precision), 1);
  EXPECT_EQ(type, 3);
  // A second use of an owner-qualified table gets an alias of its own.
  ASSERT_EQ(tables.AddTable("OWNER.EMP", nullptr, false, 0), 1);
  tables.SeekIndex(1);
  EXPECT_STREQ(tables.Item()->DisplayName(), "EMP");
}

TEST_F(QueryTest, DialectWordsAroundTableNames) {
  struct Case {
    const char* name;
    uint16_t dialect;
    const char* table;
    const char* alias;
    const char* wantName;
    const char* wantDisplay;
    const char* wantPrefix;
    const char* wantSuffix;
  } const cases[] = {
      {"holdlock after an alias", kDialectSqlServer, "orders", "o holdlock", "orders", "o", "", "holdlock"},
      {"holdlock alone", kDialectSqlServer, "orders", "holdlock", "orders", "orders", "", "holdlock"},
      {"informix outer", kDialectInformix, "OUTER", "orders o", "orders", "O", "OUTER", ""},
      {"upper-cased elsewhere", kDialectOracle, "scott.emp", "e", "SCOTT.EMP", "E", "", ""},
  };
  logonTest(kDialectOracle);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    conn_->dialect = c.dialect;
    TableList tables(&env_);
    ASSERT_EQ(tables.AddTable(c.table, c.alias, true, 0), 1);
    tables.SeekIndex(0);
    const TableItem* t = tables.Item();
    EXPECT_STREQ(t->name.Data(), c.wantName);
    EXPECT_STREQ(t->DisplayName(), c.wantDisplay);
    EXPECT_STREQ(t->prefix.Data(), c.wantPrefix);
    EXPECT_STREQ(t->suffix.Data(), c.wantSuffix);
  }
}

// Names the source refuses are quoted whole, a quote inside doubled, so that they read back as
// one name; a numbered alias of such a name too.
TEST_F(QueryTest, NamesThatAreNoSqlNamesAreQuotedWhole) {
  logonTest(kDialectOracle);
  conn_->nameQuote = '"';
  EXPECT_EQ(qryQuoteName(conn_, "A\"B C"), "\"A\"\"B C\"");
  EXPECT_EQ(qryQuoteName(conn_, "EMP"), "EMP");
  TableList tables(&env_);
  ASSERT_EQ(tables.AddTable("+", nullptr, true, 0), 1);
  ASSERT_EQ(tables.AddTable("+", nullptr, true, 0), 1);
  tables.SeekIndex(1);
  EXPECT_STREQ(tables.Item()->DisplayName(), "\"+1\"");
  ASSERT_EQ(tables.AddTable("EMP", nullptr, true, 0), 1);
  ASSERT_EQ(tables.AddTable("EMP", nullptr, true, 0), 1);
  tables.SeekIndex(3);
  EXPECT_STREQ(tables.Item()->DisplayName(), "EMP1");
  // Every part of a qualifier is quoted as the table is.
  QueryModel model(&env_);
  ASSERT_EQ(model.tables.AddTable("*E.T", nullptr, true, 0), 1);
  ASSERT_EQ(model.tables.AddTable("EMP", nullptr, true, 0), 1);
  model.tables.MarkAmbiguous();
  EXPECT_EQ(qryFieldNames(model, nullptr, true).front(), "\"*E\".T.A");
  // A numbered alias that is quoted already is not quoted again.
  QueryModel twice(&env_);
  ASSERT_EQ(twice.tables.AddTable("+", nullptr, true, 0), 1);
  ASSERT_EQ(twice.tables.AddTable("+", nullptr, true, 0), 1);
  twice.tables.MarkAmbiguous();
  const std::vector<std::string> names = qryFieldNames(twice, nullptr, true);
  EXPECT_NE(std::find(names.begin(), names.end(), "\"+1\".A"), names.end());
}

TEST_F(QueryTest, JoinArrayAndMissingTables) {
  logonDbase();
  TableList tables(&env_);
  EXPECT_EQ(tables.BuildJoinArray(), nullptr);
  ASSERT_EQ(tables.AddTable("EMP", "E", false, 0), 1);
  ASSERT_EQ(tables.AddTable("DEPT", nullptr, false, 0), 1);
  JoinTableArray* array = tables.BuildJoinArray();
  ASSERT_NE(array, nullptr);
  ASSERT_EQ(array->tableCount, 2);
  EXPECT_STREQ(array->tables[0].tableName, "EMP");
  EXPECT_STREQ(array->tables[0].tableAlias, "E");
  const char* names = array->tables[1].columnNames;
  EXPECT_STREQ(names, "DEPTNO");
  EXPECT_STREQ(names + 7, "DNAME");
  EXPECT_STREQ(names + 13, "LOC");
  EXPECT_EQ(names[17], '\0');
  TableList::FreeJoinArray(array);

  // A table that is not there: the driver's error box, and the table stays without columns.
  forgetBoxes();
  EXPECT_EQ(tables.AddTable("NOSUCH", nullptr, false, 0), 0);
  EXPECT_EQ(win::RecordedMessageBoxes().size(), 1u);
  EXPECT_FALSE(tables.AllHaveColumns());
  EXPECT_EQ(tables.inUseCount, 3);
}

}  // namespace
