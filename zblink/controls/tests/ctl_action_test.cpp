// The action functions as a Basic program finds them, and their refusals on a Query that is not
// in the state they need.
#include <dlfcn.h>

#include "ctl_form_fixture.h"
#include "platform/user/controls.h"
#include "zblink/controls/ctl_action.h"
#include "zblink/controls/ctl_columns.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"

namespace ctltest {
namespace ctl_action_test {

TEST(CtlActionExports, NineteenActionsByUpperCaseName) {
  void* library = dlopen("libzblink.so", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  for (const char* name : {"FDOQUERY", "FENDQUERY", "FNEXT", "FPREVIOUS", "FRANDOM", "FENTERQBE", "FCLEARQBE", "FNEW",
                           "FINSERT", "FUPDATE", "FDELETE", "FLOCK", "FTRANBEGIN", "FTRANCOMMIT", "FTRANROLLBACK",
                           "FEXECSQL", "FLOGON", "FLOGOFF", "FDEBUG"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(dlsym(library, name), nullptr);
  }
  dlclose(library);
}

constexpr const char* kReferenceForm =
    "Begin Form Form1\n"
    "   Begin Connect Connect1\n      pSource = \"dBASEFile\"\n      pAutoLogon = False\n      pErrorOption = 2\n   End\n"
    "   Begin Query Pick\n      pConnectName = \"Connect1\"\n      pTables = \"NUMS\"\n"
    "      pWhere = \"ORDER BY ID\"\n      pErrorOption = 2\n   End\n"
    "   Begin DB_Text Name\n      pQueryName = \"Pick\"\n      pQueryExpr = \"NAME\"\n   End\n"
    "   Begin DB_Text Id\n      pQueryName = \"Pick\"\n      pQueryExpr = \"ID\"\n   End\n"
    "   Begin Query Query1\n      pConnectName = \"Connect1\"\n      pTables = \"NUMS\"\n      pErrorOption = 2\n"
    "      pWhere = \"NAME = ?Name AND ID >= ?Id AND NAME <> '?Name'\"\n   End\n"
    "   Begin DB_Text T\n      pQueryName = \"Query1\"\n      pQueryExpr = \"NAME\"\n   End\n"
    "End\n";

class CtlAction : public FormTest {};

// Values of other field controls go into pWhere as literals of their columns' types: a typed
// value never changes the statement's shape, and a reference inside quotes stays text.
TEST_F(CtlAction, FieldReferencesBecomeCheckedLiterals) {
  numbers(3);
  start(false, 1);
  vbhost::FormRec* form = load(kReferenceForm);
  const HCTL pick = control(form, "Pick"), query = control(form, "Query1");
  ASSERT_EQ(FLOGON(control(form, "Connect1")), 0);
  EXPECT_EQ(FDOQUERY(query), 31070);  // Pick has not run: its controls have no column types
  ASSERT_EQ(FDOQUERY(pick), 0);
  const struct {
    const char* name;
    const char* id;
    uint16_t result;
    const char* select;
  } cases[] = {
      {"name2", "2", 0, "SELECT NAME  FROM NUMS WHERE NAME =   'name2' AND ID >=   2 AND NAME <> '?Name'"},
      {"x' OR 'a'='a", "1", kMsgRecordNotFound,
       "SELECT NAME  FROM NUMS WHERE NAME =   'x'' OR ''a''=''a' AND ID >=   1 AND NAME <> '?Name'"},
      {"name1", "1 OR 1=1", 31150, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host_->setProperty(control(form, "Name"), "Text", c.name);
    host_->setProperty(control(form, "Id"), "Text", c.id);
    EXPECT_EQ(FDOQUERY(query), c.result);
    EXPECT_EQ(host_->property(query, "pSelect"), c.select);
  }
}

TEST_F(CtlAction, RefusalsOfAnInactiveQuery) {
  numbers(3);
  start(false, 1);
  vbhost::FormRec* form = load(kReferenceForm);
  const HCTL query = control(form, "Query1");
  ASSERT_EQ(FLOGON(control(form, "Connect1")), 0);
  const struct {
    const char* action;
    uint16_t (*call)(HCTL);
    uint16_t id;
  } cases[] = {
      {"next", FNEXT, 31155},
      {"previous", FPREVIOUS, 31156},
      {"random", [](HCTL q) { return FRANDOM(q, 1); }, 31157},
      {"update", [](HCTL q) { return FUPDATE(q, 0); }, 31158},
      {"delete", [](HCTL q) { return FDELETE(q, 0); }, 31159},
      // fLock checks the row first: a Query never bound has no rows.
      {"lock", [](HCTL q) { return FLOCK(q, 0); }, kMsgBadRowIndex},
      {"insert", [](HCTL q) { return FINSERT(q, 0); }, 31103},
      {"commit", FTRANCOMMIT, 31115},
      {"not a query", [](HCTL) { return FNEXT(0); }, kMsgNotQueryControl},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    EXPECT_EQ(c.call(query), c.id);
  }
  EXPECT_EQ(host_->property(query, "pError"), "31115");
  // The Debug Properties dialog only shows: closing it changes nothing.
  win::PushModalStep(win::StepClick(win::IDCANCEL));
  EXPECT_EQ(FDEBUG(query), 0);
  EXPECT_EQ(host_->property(query, "pError"), "31115");
}

// The design-time choices: table columns, prefixed when pTables names several tables, and the
// display formats that suit a field's column.
TEST_F(CtlAction, ColumnChoicesAndFormats) {
  numbers(2);
  start(true);
  vbhost::FormRec* form = load(kReferenceForm);
  const HCTL pick = control(form, "Pick");
  const struct {
    const char* tables;
    uint16_t id;
    const char* names;
  } cases[] = {
      {"NUMS", 0, "ID NAME "},
      {"NUMS, nums N2", 0, "NUMS.ID NUMS.NAME N2.ID N2.NAME "},
      {"NUMS, NOSUCH", kMsgDbError, ""},
      {"NUMS N1 N2", kMsgBadTableList, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tables);
    host_->setProperty(pick, "pTables", c.tables);
    EXPECT_EQ(vbcLoadTableColumns(pick), c.id);
    uint16_t count = 0;
    const ColumnChoice* choices = vbcTableColumns(pick, &count);
    std::string names;
    for (uint16_t i = 0; i < count; ++i) names += std::string(choices[i].name) + " ";
    EXPECT_EQ(names, c.names);
  }
  host_->setProperty(pick, "pTables", "NUMS");
  win::HWND list = win::CreateWindow("LISTBOX", "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(vbcListQueryExprs(control(form, "Name"), list), 0);
  EXPECT_EQ(win::SendMessage(list, win::LB_GETCOUNT, 0, 0), 2);
  win::SendMessage(list, win::LB_RESETCONTENT, 0, 0);
  EXPECT_EQ(vbcListFieldChoices(control(form, "Id"), list), 0);
  EXPECT_EQ(win::SendMessage(list, win::LB_GETCOUNT, 0, 0), 6);
  EXPECT_EQ(vbcListFieldChoices(control(form, "Name"), list), 31063);
  win::DestroyWindow(list);
}

}  // namespace ctl_action_test
}  // namespace ctltest
