// The binding table: field controls placed in rows by columns, expressions compared without case,
// and the refusals of controls that cannot share a column or a stored-procedure column that names
// no column.
#include <string>

#include "ctl_form_fixture.h"
#include "zblink/controls/ctl_binding.h"
#include "zblink/controls/ctl_compose.h"
#include "zblink/controls/ctl_decompose.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"

namespace ctltest {
namespace ctl_binding_test {

// A negative index leaves out the Index line, so the control is no array element. The last two
// parameters name the properties that carry the binding, which lets a list control bind through
// its own pair.
std::string field(const char* kind, const char* name, int index, const char* expression, const char* query = "Query1",
                  const char* reference = "pQueryName", const char* expressionProperty = "pQueryExpr") {
  std::string s = std::string("   Begin ") + kind + " " + name + "\n";
  if (index >= 0) s += "      Index = " + std::to_string(index) + "\n";
  return s + "      " + reference + " = \"" + query + "\"\n      " + expressionProperty + " = \"" + expression +
         "\"\n   End\n";
}

// The fields are put after the Query inside the same form. Query type 1 makes pTables a stored
// procedure's text and the field expressions column numbers.
std::string bindForm(const std::string& fields, int queryType = 0) {
  return "Begin Form Form1\n   Begin Query Query1\n      pTables = \"EMP\"\n      pQueryType = " +
         std::to_string(queryType) + "\n   End\n" + fields + "End\n";
}

class CtlBinding : public FormTest {
 protected:
  // Starts the host, loads the form and keeps the handles that the checks use afterwards. The text
  // must contain a Query1. A test that binds repeatedly has to unload the form and stop the host
  // between calls.
  uint16_t bind(const std::string& text) {
    start(false, 1);
    form_ = load(text);
    query_ = control(form_, "Query1");
    return vbcBindQueryFields(query_);
  }
  // "row,column" of every cell, "." where none sits.
  std::string cells() {
    VbcQueryData q = vbcQueryData(query_);
    // Each cell is followed by a blank and each row by a bar, so "B A . | " is one row whose third
    // cell is empty.
    std::string s;
    for (int r = 0; r < q.rowCount(); ++r) {
      for (int c = 0; c < q.columnCount(); ++c)
        s += q.rows()[r].cells[c] ? host_->qualifiedName(q.rows()[r].cells[c]) + " " : ". ";
      s += "| ";
    }
    return s;
  }
  vbhost::FormRec* form_ = nullptr;
  HCTL query_ = 0;
};

// The array elements are declared as 7, 3, 9 but take their rows in index order, and the three
// spellings of the name share one column. C has no index and sits in the first row alone.
TEST_F(CtlBinding, ArraysByColumns) {
  ASSERT_EQ(bind(bindForm(field("DB_Text", "N", 7, "name") + field("DB_Text", "N", 3, "NAME") +
                          field("DB_Text", "C", -1, "CITY") + field("DB_Text", "N", 9, "Name"))),
            0);
  EXPECT_EQ(cells(), "N(3) C | N(7) . | N(9) . | ");
  VbcQueryData q = vbcQueryData(query_);
  EXPECT_EQ(q.role(), kRoleRecord);
  // Four controls are counted, not the six cells of the table.
  EXPECT_EQ(q.boundCount(), 4);
  // Rows count from 0 and columns from 1 here: N(9) in the third row has row 2, and C in the
  // second column has column 2.
  EXPECT_EQ(vbcFieldWord(control(form_, "N(9)"), kOffFieldRow), 2);
  EXPECT_EQ(vbcFieldWord(control(form_, "C"), kOffFieldColumn), 2);
  char* columns = nullptr;
  ASSERT_EQ(vbcComposeColumnList(query_, &columns), 0);
  EXPECT_STREQ(columns, "NAME,CITY ");
  vbcPoolFree(columns);
}

TEST_F(CtlBinding, Refusals) {
  // The first three cases are a column shared by different kinds of control, by two controls of
  // the same index, and by a text and a list control. The rest have expressions that give no
  // usable column, among them numbers out of range for a stored procedure.
  const struct {
    std::string fields;
    int queryType;
    uint16_t id;
  } cases[] = {
      {field("DB_Text", "A", 0, "NAME") + field("DB_Check", "B", 1, "name"), 0, 31092},
      {field("DB_Text", "A", 0, "NAME") + field("DB_Text", "B", 0, "NAME"), 0, 31093},
      {field("DB_Text", "A", -1, "NAME") + field("DB_List", "L", -1, "NAME", "Query1", "pListQName", "pListQExpr"), 0,
       31094},
      {field("DB_Text", "A", -1, ""), 0, 31084},
      {field("DB_Text", "A", -1, "0"), 1, 31084},
      {field("DB_Text", "A", -1, "two"), 1, 31084},
      {field("DB_Text", "A", -1, "65535"), 1, 31084},
      {field("DB_Text", "A", -1, "-1"), 1, 31084},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    EXPECT_EQ(bind(bindForm(c.fields, c.queryType)), c.id);
    // A refused binding must leave no rows behind.
    EXPECT_EQ(vbcQueryData(query_).rows(), nullptr);
    // The next case starts its own host and form, so this one is taken down first.
    host_->unloadForm(form_);
    stop();
  }
}

// The expression decides the place, not the order of declaration: B with "1" comes before A with
// "2". The composed statement is the text of pTables alone, without a select list.
TEST_F(CtlBinding, StoredProcedureColumnsByNumber) {
  ASSERT_EQ(bind(bindForm(field("DB_Text", "A", -1, "2") + field("DB_Text", "B", -1, "1"), 1)), 0);
  EXPECT_EQ(cells(), "B A . | ");
  char* text = nullptr;
  ASSERT_EQ(vbcComposeSelect(query_, &text, nullptr, 0), 0);
  EXPECT_STREQ(text, "EMP");
  vbcPoolFree(text);
}

// A builder's statement back into the Query: tables, DISTINCT, the tail after FROM, and the select
// items into the expressions of every control of their columns.
TEST_F(CtlBinding, BuilderStatementIntoTheQuery) {
  dbftest::TestTable t{{{"NAME", 'C', 20}, {"CITY", 'C', 20}}, {{"a", "b"}}};
  dbftest::writeDbf(folder_ / "EMP.DBF", t);
  // X and Y are placeholders to be overwritten. Both N controls share the first column, so the
  // first select item must reach both of them, and the second item goes to C.
  ASSERT_EQ(bind(bindForm(field("DB_Text", "N", 0, "X") + field("DB_Text", "N", 1, "X") + field("DB_Text", "C", -1, "Y"))),
            0);
  CmgContext* context = CMGINIT2(8, "ZB", 0, "ZBMCONNECT", nullptr);
  ASSERT_NE(context, nullptr);
  CmgConnection* connection = CMGLOGON(context, nullptr, "LOGN=dBASEFile", 0);
  ASSERT_NE(connection, nullptr);
  char sql[] = "SELECT DISTINCT NAME, UPPER(CITY) FROM EMP E GROUP BY NAME HAVING COUNT(*) > 1 ORDER BY NAME";
  ASSERT_EQ(vbcApplyBuilderSql(query_, connection, sql, kApplyItemsToFields), 0);
  EXPECT_EQ(host_->property(query_, "pTables"), "EMP E");
  EXPECT_EQ(host_->property(query_, "pDistinct"), "-1");
  // The statement has no WHERE condition, so the property takes everything after the table list,
  // including the leading blank.
  EXPECT_EQ(host_->property(query_, "pWhere"), " GROUP BY NAME HAVING COUNT(*) > 1 ORDER BY NAME");
  EXPECT_TRUE(vbcWhereIsTail(vbcInstanceText(query_, kOffWhere)));
  for (const char* n : {"N(0)", "N(1)"}) EXPECT_EQ(host_->property(control(form_, n), "pQueryExpr"), "NAME") << n;
  EXPECT_EQ(host_->property(control(form_, "C"), "pQueryExpr"), "UPPER(CITY)");
  // A statement that cannot be taken apart is refused, and the tables from the earlier one stay.
  char bad[] = "SELECT FROM";
  EXPECT_NE(vbcApplyBuilderSql(query_, connection, bad, 0), 0);
  EXPECT_EQ(host_->property(query_, "pTables"), "EMP E");
  // The connection belongs to the context, so it is logged off before the context ends.
  CMGLOGOFF(connection);
  CMGTERM(context);
}

}  // namespace ctl_binding_test
}  // namespace ctltest
