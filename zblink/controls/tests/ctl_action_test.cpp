// The action functions as a Basic program finds them, and their refusals on a Query that is not
// in the state they need.
#include <dlfcn.h>

#include "ctl_form_fixture.h"
#include "zblink/controls/ctl_action.h"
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
}

}  // namespace ctl_action_test
}  // namespace ctltest
