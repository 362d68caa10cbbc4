// Field controls with the query engine on the real dBASE driver: the control that gets the focus
// makes its row current, typing marks and locks that row, and fUpdate writes only its record; a
// text too long for its column is refused and the file keeps its value (read by python3-dbfread).

#include "ctl_form_fixture.h"
#include "platform/gdi/png.h"
#include "zblink/controls/ctl_action.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_services.h"

namespace ctltest {
namespace ctl_field_form_test {

std::string arrayForm() {
  std::string text =
      "Begin Form Form1\n"
      "   Begin Connect Connect1\n      pSource = \"dBASEFile\"\n      pAutoLogon = False\n      pErrorOption = 2\n"
      "      Left = 4200\n      Top = 120\n   End\n"
      "   Begin Query Query1\n      pConnectName = \"Connect1\"\n      pTables = \"NUMS\"\n"
      "      pWhere = \"ORDER BY ID\"\n      pErrorOption = 2\n      Left = 4200\n      Top = 900\n   End\n";
  for (int i = 0; i < 3; ++i) {
    const std::string index = std::to_string(i), top = std::to_string(120 + 420 * i);
    text += "   Begin DB_Text Id\n      Index = " + index + "\n      pQueryName = \"Query1\"\n      pQueryExpr = \"ID\"\n"
            "      Left = 120\n      Top = " + top + "\n      Width = 900\n      Height = 300\n   End\n";
    text += "   Begin DB_Text Name\n      Index = " + index + "\n      pQueryName = \"Query1\"\n      pQueryExpr = \"NAME\"\n"
            "      Left = 1200\n      Top = " + top + "\n      Width = 2400\n      Height = 300\n   End\n";
  }
  return text + "End\n";
}

class CtlFieldForm : public FormTest {
 protected:
  std::vector<std::string> namesInFile() const {
    return dbfreadRows("NUMS.DBF", "r['NAME']");
  }
};

TEST_F(CtlFieldForm, TypingInOneRowUpdatesOnlyItsRecord) {
  numbers(4);
  start(false, 1);
  vbhost::FormRec* form = load(arrayForm());
  const HCTL query = control(form, "Query1");
  ASSERT_EQ(FLOGON(control(form, "Connect1")), 0);
  ASSERT_EQ(FDOQUERY(query), 0);
  const HCTL name1 = control(form, "Name(1)");
  EXPECT_EQ(host_->property(name1, "Text"), "name2");
  EXPECT_EQ(host_->property(control(form, "Id(2)"), "Text"), "3");

  win::SetFocus(host_->services()->s11_getControlHwnd(name1));
  EXPECT_EQ(host_->property(query, "pRowIndex"), "1");
  ASSERT_EQ(host_->setProperty(name1, "Text", "changed"), 0);
  EXPECT_EQ(host_->property(name1, "pRecState"), "3");
  EXPECT_EQ(host_->property(control(form, "Id(1)"), "pRecState"), "3");
  EXPECT_EQ(host_->property(control(form, "Name(0)"), "pRecState"), "2");
  EXPECT_EQ(FUPDATE(query, 1), 0);
  ASSERT_TRUE(host_->savePng(form, ScreenshotPath("ctl_field_array_updated").c_str()));

  // NAME holds 20 characters: 21 are cut, reported, shown cut and written cut.
  const HCTL name2 = control(form, "Name(2)");
  win::SetFocus(host_->services()->s11_getControlHwnd(name2));
  ASSERT_EQ(host_->setProperty(name2, "Text", "abcdefghijklmnopqrstu"), 0);
  EXPECT_EQ(FUPDATE(query, 2), 0);
  EXPECT_EQ(host_->property(query, "pError"), std::to_string(kMsgFieldTruncated));
  EXPECT_EQ(host_->property(name2, "Text"), "abcdefghijklmnopqrst");

  EXPECT_EQ(FENDQUERY(query), 0);
  EXPECT_EQ(FLOGOFF(control(form, "Connect1")), 0);
  EXPECT_EQ(namesInFile(), (std::vector<std::string>{"name1", "changed", "abcdefghijklmnopqrst", "name4"}));
  host_->unloadForm(form);
}

}  // namespace ctl_field_form_test
}  // namespace ctltest
