// The Query control: the parts of its SELECT refused while its query is active at run time (and
// accepted at design time), the properties it computes from its state, and its version.
#include "ctl_form_fixture.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"

namespace ctltest {
namespace {

// The tests load small forms into the test host, put the Query into a state directly through
// vbcQueryData, and then read or write its properties as a program would. No query is run, so the
// results depend only on the state bits, the saved properties and whether the host was started in
// design mode.
constexpr const char* kQueryForm =
    "Begin Form Form1\n"
    "   Begin Query Query1\n"
    "      pTables = \"NUMS\"\n"
    "      pWhere = \"ID > 1\"\n"
    "      pDistinct = False\n"
    "   End\n"
    "End\n";

class CtlQuery : public FormTest {};

TEST_F(CtlQuery, SelectPartsRefusedWhileActiveAtRunTime) {
  const struct {
    const char* property;
    const char* value;
    const char* old;
    uint16_t id;
  } cases[] = {
      {"pTables", "OTHER", "NUMS", kMsgTablesWhileActive},
      {"pWhere", "ID < 3", "ID > 1", kMsgWhereWhileActive},
      {"pDistinct", "True", "0", kMsgDistinctWhileActive},
  };
  // Design mode is chosen when the host starts, so each pass starts and stops its own host.
  for (bool design : {false, true}) {
    start(design, 1);
    vbhost::FormRec* form = load(kQueryForm);
    const HCTL query = control(form, "Query1");
    vbcQueryData(query).setState(kQueryActive);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.property) + (design ? " design" : " run"));
      // Clearing the records for each property lets the event count below be exactly one.
      host_->clearRecords();
      if (design) {
        EXPECT_EQ(host_->setProperty(query, c.property, c.value), 0);
        continue;
      }
      EXPECT_EQ(host_->setProperty(query, c.property, c.value), c.id);
      // A refused write has to leave the old value in place; False reads back as 0.
      EXPECT_EQ(host_->property(query, c.property), c.old);
      EXPECT_EQ(host_->property(query, "pError"), std::to_string(c.id));
      EXPECT_EQ(errorEvents("Query1"), 1u);
    }
    // The active state was only set by hand, so it is taken back before the form unloads.
    vbcQueryData(query).setState(0);
    host_->unloadForm(form);
    stop();
  }
}

TEST_F(CtlQuery, ComputedProperties) {
  start(false, 1);
  vbhost::FormRec* form = load(kQueryForm);
  const HCTL query = control(form, "Query1");
  EXPECT_EQ(host_->property(query, "pRecCount"), "-1");
  EXPECT_EQ(host_->property(query, "pRecNumber"), "-1");
  EXPECT_EQ(host_->property(query, "pMode"), "0");
  vbcQueryData(query).setState(kQueryQbe);
  EXPECT_EQ(host_->property(query, "pMode"), "2");
  // With both bits set the new record decides the mode, giving 1 where the QBE bit alone gave 2.
  vbcQueryData(query).setState(kQueryQbe | kQueryNewRecord);
  EXPECT_EQ(host_->property(query, "pMode"), "1");
  vbcQueryData(query).setState(0);
  EXPECT_EQ(host_->property(query, "pTranPending"), "0");
  EXPECT_EQ(host_->property(query, "pSelect"), "");
}

// pVersion tells a Query placed anew (2) from one loaded from an older form (its saved value).
TEST_F(CtlQuery, VersionOfNewAndLoadedControls) {
  start(true);
  vbhost::FormRec* form = load(
      "Begin Form Form1\n"
      "   Begin Query Old\n      pVersion = 1\n   End\n"
      "   Begin Query Loaded\n      pTables = \"NUMS\"\n   End\n"
      "   Begin Query New\n   End\n"
      "End\n");
  EXPECT_EQ(host_->property(control(form, "Old"), "pVersion"), "1");
  // Loaded has a saved pTables but no saved pVersion and reads as 1, while New, with nothing
  // saved, reads as 2.
  EXPECT_EQ(host_->property(control(form, "Loaded"), "pVersion"), "1");
  EXPECT_EQ(host_->property(control(form, "New"), "pVersion"), "2");
}

}  // namespace
}  // namespace ctltest
