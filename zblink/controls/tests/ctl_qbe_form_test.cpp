// Query by example on a form on the dBASE driver: values typed into the field controls become the
// WHERE clause of the Query's SELECT, rows are alternatives, and a value that cannot be translated
// stops the query instead of running broken SQL.
#include <gtest/gtest.h>

#include <string>

#include "zblink/controls/ctl_action.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_qbe_query.h"
#include "zblink/controls/ctl_query.h"
#include "platform/vbhost/host_internal.h"
#include "zblink/controls/tests/ctl_form_fixture.h"

namespace ctl_qbe_form_test {

constexpr const char* kQbeForm = R"(Begin Form People
   Width = 6000
   Height = 3000
   Begin Connect Connect1
      pSource = "dBASEFile"
      pAutoLogon = False
      pErrorOption = 2
   End
   Begin Query Query1
      pConnectName = "Connect1"
      pTables = "PEOPLE"
      pErrorOption = 2
   End
   Begin DB_Text Name
      Index = 0
      pQueryName = "Query1"
      pQueryExpr = "NAME"
   End
   Begin DB_Text Name
      Index = 1
      Top = 500
      pQueryName = "Query1"
      pQueryExpr = "NAME"
   End
   Begin DB_Text Qty
      Index = 0
      Left = 2500
      pQueryName = "Query1"
      pQueryExpr = "QTY"
   End
   Begin DB_Text Qty
      Index = 1
      Left = 2500
      Top = 500
      pQueryName = "Query1"
      pQueryExpr = "QTY"
   End
   Begin DB_Text City
      Index = 0
      Left = 4000
      pQueryName = "Query1"
      pQueryExpr = "CITY"
      pQBECase = 1
   End
   Begin DB_Text City
      Index = 1
      Left = 4000
      Top = 500
      pQueryName = "Query1"
      pQueryExpr = "CITY"
      pQBECase = 1
   End
End
)";

class QbeForm : public ctltest::ProgramFormTest {
 protected:
  void people() const {
    dbftest::TestTable t{{{"NAME", 'C', 12}, {"QTY", 'N', 5}, {"CITY", 'C', 10}}, {}};
    for (const auto& r : std::vector<std::vector<std::string>>{{"Smith", "5", "Bonn"},
                                                              {"Smithers", "2", "Paris"},
                                                              {"O'Brien", "7", "Cork"},
                                                              {"Jones", "5", "bonn"},
                                                              {"Brown", "9", "Rome"}})
      t.rows.push_back(r);
    dbftest::writeDbf(folder_ / "PEOPLE.DBF", t);
  }
};

TEST_F(QbeForm, TypedValuesBecomeTheWhereClause) {
  people();
  start(false, 1);
  vbhost::FormRec* form = load(kQbeForm);
  const HCTL connect = control(form, "Connect1"), query = control(form, "Query1");
  ASSERT_EQ(FLOGON(connect), 0);
  ASSERT_EQ(FDOQUERY(query), 0);
  ASSERT_EQ(FENTERQBE(query), 0);
  // Typed into three controls of two rows; the controls keep what was typed as their QBE values.
  ASSERT_EQ(host_->setProperty(control(form, "Name(0)"), "Text", "Smith"), 0);
  ASSERT_EQ(host_->setProperty(control(form, "Qty(0)"), "Text", "<>2"), 0);
  ASSERT_EQ(host_->setProperty(control(form, "City(1)"), "Text", "bonn"), 0);
  EXPECT_EQ(host_->property(control(form, "City(1)"), "pQBEValue"), "bonn");
  host_->savePng(form, ScreenshotPath("db_qbe_entered").c_str());
  ASSERT_EQ(FDOQUERY(query), 0);
  const char* select = vbcQueryData(query).select();
  ASSERT_NE(select, nullptr);
  EXPECT_STREQ(select,
               "SELECT NAME,QTY,CITY  FROM PEOPLE WHERE (NAME  LIKE  'Smith%' AND QTY <> 2) OR "
               "(UPPER (CITY)   LIKE  'BONN%')");
  // Smith (5, Bonn) by the first row, Jones (bonn) by the second; Smithers has 2.
  EXPECT_EQ(host_->property(control(form, "Name(0)"), "Text"), "Smith");
  EXPECT_EQ(host_->property(control(form, "Name(1)"), "Text"), "Jones");
  EXPECT_EQ(FNEXT(query), 0);
  EXPECT_EQ(host_->property(control(form, "Name(1)"), "Text"), "");
  host_->savePng(form, ScreenshotPath("db_qbe_result").c_str());
}

TEST_F(QbeForm, AValueThatCannotBeTranslatedStopsTheQuery) {
  people();
  start(false, 1);
  vbhost::FormRec* form = load(kQbeForm);
  const HCTL connect = control(form, "Connect1"), query = control(form, "Query1");
  ASSERT_EQ(FLOGON(connect), 0);
  ASSERT_EQ(FENTERQBE(query), 0) << "before any query ran";
  ASSERT_EQ(vbcSetQbeValue(control(form, "Qty(0)"), "IN (1,2"), 0);
  EXPECT_EQ(FDOQUERY(query), kMsgInvalidQbeValue);
  EXPECT_EQ(vbcQueryData(query).hstmt(), 0);
  // Emptied, the values give no condition.
  ASSERT_EQ(FCLEARQBE(query), 0);
  EXPECT_EQ(host_->property(control(form, "Qty(0)"), "pQBEValue"), "");
  std::string text = "x";
  EXPECT_EQ(vbcComposeQbeConditions(query, &text), 0);
  EXPECT_EQ(text, "");
  EXPECT_EQ(vbcSetQbeValue(control(form, "Name(0)"), nullptr), 0);
}

// A date that is no date is refused by the value conversions: the report carries their text, not
// the control's name alone, and the query does not run.
TEST_F(QbeForm, AnUnreadableDateIsReportedWithItsText) {
  dbftest::writeDbf(folder_ / "STAFF.DBF", {{{"NAME", 'C', 10}, {"HIRED", 'D', 8}}, {{"Ann", "19930105"}}});
  start(false, 1);
  vbhost::FormRec* form = load(R"(Begin Form Staff
   Begin Connect Connect1
      pSource = "dBASEFile"
      pAutoLogon = False
      pErrorOption = 2
   End
   Begin Query Query1
      pConnectName = "Connect1"
      pTables = "STAFF"
      pErrorOption = 2
   End
   Begin DB_Text Hired
      pQueryName = "Query1"
      pQueryExpr = "HIRED"
   End
End
)");
  const HCTL connect = control(form, "Connect1"), query = control(form, "Query1");
  ASSERT_EQ(FLOGON(connect), 0);
  ASSERT_EQ(FENTERQBE(query), 0);
  ASSERT_EQ(vbcSetQbeValue(control(form, "Hired"), "13/45/1993"), 0);
  EXPECT_EQ(FDOQUERY(query), 3516);
  EXPECT_EQ(host_->property(query, "pErrorText"), "Query1 has generated an error: The date contains an invalid month.");
  EXPECT_EQ(vbcQueryData(query).hstmt(), 0);
}

}  // namespace ctl_qbe_form_test
