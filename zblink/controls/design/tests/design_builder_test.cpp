// The popup's requests and the query builder link: what each property's popup records, which
// dialog showing the popup runs, and what the builder is handed (connection, SQL, flags, options,
// start view) and gives back, with the manager's stand-in builder loaded by name in place of the
// real one. Failures before the builder runs are reported on the control and run no builder.
#include <string>

#include "zblink/controls/ctl_connection.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/design/design_builder.h"
#include "zblink/controls/ctl_decompose.h"
#include "zblink/controls/design/tests/design_fixture.h"

namespace design_builder_test {

const char* const kForm =
    "Begin Form Form1\n"
    "   Begin Connect Connect1\n      pSource = \"dBASEFile\"\n      pLogonOption = 2\n   End\n"
    "   Begin Connect Broken\n      pSource = \"NoSuchSource\"\n      pLogonOption = 2\n   End\n"
    "   Begin Query Query1\n      pConnectName = \"Connect1\"\n      pTables = \"NUMS\"\n   End\n"
    "   Begin Query Orphan\n      pConnectName = \"Broken\"\n      pTables = \"NUMS\"\n   End\n"
    "   Begin DB_Command Command1\n      pQueryName = \"Query1\"\n      pSQL = \"SELECT ID FROM NUMS\"\n   End\n"
    "   Begin DB_Command Unbound\n      pSQL = \"SELECT ID FROM NUMS\"\n   End\n"
    "   Begin DB_Command Stray\n      pQueryName = \"Orphan\"\n      pSQL = \"SELECT NAME FROM NUMS\"\n   End\n"
    "   Begin DB_Text Text1\n      pQueryName = \"Query1\"\n      pQueryExpr = \"ID\"\n   End\n"
    "   Begin DB_Text Text2\n      pQueryName = \"Query1\"\n      pQueryExpr = \"NAME\"\n   End\n"
    "   Begin ZGrid Grid1\n      pConnectName = \"Connect1\"\n      pTables = \"NUMS\"\n"
    "      pQueryExpr = \"ID, NAME\"\n   End\n"
    "   Begin DB_Picture Bitmaps\n      pPictureFormat = 1\n   End\n"
    "   Begin DB_Picture Metafiles\n      pPictureFormat = 3\n   End\n"
    "End\n";

class DesignBuilder : public designtest::DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    form_ = loadForm(kForm);
    ASSERT_NE(form_, nullptr);
  }
  // The builder is taken from under "ZX" once the Query's connection is open under "ZB".
  void useStandInBuilder() {
    int16_t hdbc = 0;
    ASSERT_EQ(vbcGetQueryConnection(control(form_, "Query1"), &hdbc), 0);
    ZBSETDLLPREFIX("ZX");
  }
  VbcTaskSlot& slot() { return *vbcTaskSlot(); }

  vbhost::FormRec* form_ = nullptr;
};

// Each dialog property records its control and request, and answers with a hidden popup window of
// the popup class.
TEST_F(DesignBuilder, PopupRequestsRecordTheControlAndItsBits) {
  const struct {
    const char* control;
    uint16_t slot;
    uint16_t bits;
  } cases[] = {
      {"Query1", 19, kPopupTables},
      {"Query1", 20, kPopupWhere},
      {"Query1", 26, kPopupAbout},
      {"Connect1", 18, kPopupAbout},
      {"Command1", 28, kPopupCommandSql},
      {"Bitmaps", 34, kPopupPath},
      {"Metafiles", 34, kPopupPath | kPopupMetafiles},  // their files, not bitmaps
      {"Grid1", 31, kPopupFormats},
      {"Grid1", 32, kPopupFields},
      {"Grid1", 38, kPopupTables},
      {"Grid1", 41, kPopupWhere},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.control) + " slot " + std::to_string(c.slot));
    const HCTL target = control(form_, c.control);
    win::HWND window = popup(target, c.slot);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(slot().pendingControl, target);
    EXPECT_EQ(slot().requestBits, c.bits);
    char text[64] = "";
    win::GetClassName(window, text, sizeof text);
    EXPECT_STREQ(text, kVbcPopupClass);
    win::GetWindowText(window, text, sizeof text);
    EXPECT_STREQ(text, "ZBVBPopupWin");
    EXPECT_EQ(static_cast<uint32_t>(win::GetWindowLong(window, win::GWL_STYLE)), 0x80000000u);
    EXPECT_FALSE(win::IsWindowVisible(window));
    win::DestroyWindow(window);  // as the host does with a popup it does not show
  }
  // Other properties are the host's.
  win::HWND none = reinterpret_cast<win::HWND>(1);
  host_->services()->s14_sendControlMsg(control(form_, "Query1"), kVbmPopup, 21,
                                        reinterpret_cast<win::LPARAM>(&none));
  EXPECT_EQ(none, reinterpret_cast<win::HWND>(1));
}

TEST(DesignBuilderViews, StartViewFollowsTheRequest) {
  const struct {
    uint16_t bits;
    uint16_t view;
  } cases[] = {{kPopupTables, 1}, {kPopupWhere, 5}, {kPopupFields, 3}, {kPopupCommandSql, 8},
               {kPopupFormats, 0}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(vbcBuilderStartView(c.bits), c.view) << c.bits;
}

// A Query's pTables opens the builder on the tables view with the SELECT its properties and
// bound fields make; what the user saved goes back into its properties and its fields'
// expressions, and a cancelled run changes none of them.
TEST_F(DesignBuilder, QueryRoundTripsThroughTheBuilder) {
  useStandInBuilder();
  const HCTL query = control(form_, "Query1");
  scriptBuilder(0);
  show(popup(query, 19));
  scriptBuilder(1, "SELECT NAME, ID FROM NUMS WHERE ID > 1");
  show(popup(query, 20));
  const std::vector<std::string> runs = builderRuns();
  ASSERT_EQ(runs.size(), 2u);
  // The column list ends in a blank, hence two before FROM; a Query's flags; tables, then conditions.
  EXPECT_EQ(runs[0], "ZBSQLBLD conn=dBASEFile sql=SELECT ID,NAME  FROM NUMS flags=496 options=14 view=1");
  EXPECT_EQ(runs[1], "ZBSQLBLD conn=dBASEFile sql=SELECT ID,NAME  FROM NUMS flags=496 options=14 view=5");
  EXPECT_EQ(host_->property(query, "pTables"), "NUMS");
  EXPECT_EQ(host_->property(query, "pWhere"), "ID > 1");
  EXPECT_EQ(host_->property(control(form_, "Text1"), "pQueryExpr"), "NAME");
  EXPECT_EQ(host_->property(control(form_, "Text2"), "pQueryExpr"), "ID");
  EXPECT_TRUE(win::RecordedMessageBoxes().empty());
}

// A ZGrid composes from its own properties and runs the builder with the other controls' flags;
// the select list comes back into its pQueryExpr.
TEST_F(DesignBuilder, GridRoundTripsThroughTheBuilder) {
  useStandInBuilder();
  const HCTL grid = control(form_, "Grid1");
  scriptBuilder(1, "SELECT DISTINCT NAME, ID FROM NUMS ORDER BY NAME");
  show(popup(grid, 32));
  ASSERT_EQ(builderRuns().size(), 1u);
  EXPECT_EQ(builderRuns()[0], "ZBSQLBLD conn=dBASEFile sql=SELECT ID, NAME FROM NUMS flags=432 options=14 view=3");
  EXPECT_EQ(host_->property(grid, "pQueryExpr"), "NAME, ID");
  EXPECT_EQ(host_->property(grid, "pTables"), "NUMS");
  EXPECT_EQ(host_->property(grid, "pWhere"), " ORDER BY NAME");
  EXPECT_EQ(host_->property(grid, "pDistinct"), "-1");
}

// A Query whose connection cannot be opened reports it and runs no builder.
TEST_F(DesignBuilder, AQueryWithoutConnectionRunsNoBuilder) {
  useStandInBuilder();
  show(popup(control(form_, "Orphan"), 19));
  EXPECT_TRUE(builderRuns().empty());
  EXPECT_EQ(errorEvents("Orphan"), 1u);
  EXPECT_EQ(host_->property(control(form_, "Orphan"), "pTables"), "NUMS");
}

// A DB_Command's pSQL goes to the builder on its Query's connection, as the query text, and what
// the user saved comes back into pSQL.
TEST_F(DesignBuilder, CommandSqlRoundTripsThroughTheBuilder) {
  useStandInBuilder();
  scriptBuilder(1, "SELECT ID, NAME FROM NUMS WHERE ID > 1");
  const HCTL command = control(form_, "Command1");
  show(vbcOpenPropertyPopup(command, kPopupCommandSql));
  ASSERT_EQ(builderRuns().size(), 1u);
  // The Query's connection, a Query's flags (0x1F0), options 14, the query text view.
  EXPECT_EQ(builderRuns()[0], "ZBSQLBLD conn=dBASEFile sql=SELECT ID FROM NUMS flags=496 options=14 view=8");
  EXPECT_EQ(host_->property(command, "pSQL"), "SELECT ID, NAME FROM NUMS WHERE ID > 1");
  EXPECT_EQ(slot().pendingControl, command);
  EXPECT_EQ(slot().pendingSql, nullptr);
  EXPECT_TRUE(win::RecordedMessageBoxes().empty());
}

// Leaving the builder without saving changes nothing and shows nothing.
TEST_F(DesignBuilder, CancelLeavesPSqlUnchanged) {
  useStandInBuilder();
  scriptBuilder(0);
  const HCTL command = control(form_, "Command1");
  show(vbcOpenPropertyPopup(command, kPopupCommandSql));
  EXPECT_EQ(builderRuns().size(), 1u);
  EXPECT_EQ(host_->property(command, "pSQL"), "SELECT ID FROM NUMS");
  EXPECT_TRUE(win::RecordedMessageBoxes().empty());
}

// Failures before any builder runs: no Query named, or its connection cannot be opened.
TEST_F(DesignBuilder, FailuresBeforeTheBuilderAreReportedOnTheControl) {
  ZBSETDLLPREFIX("ZX");
  show(vbcOpenPropertyPopup(control(form_, "Unbound"), kPopupCommandSql));
  ASSERT_FALSE(boxTexts().empty());
  EXPECT_NE(boxTexts()[0].find("The Query Name Specified is currently an invalid Query Name."), std::string::npos)
      << testing::PrintToString(boxTexts());
  EXPECT_TRUE(builderRuns().empty());
  win::ResetScriptForTesting();
  win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDOK; });
  win::SetScriptFailureHandler([](const std::string& text) { ADD_FAILURE() << "window script: " << text; });
  host_->clearRecords();
  show(vbcOpenPropertyPopup(control(form_, "Stray"), kPopupCommandSql));
  EXPECT_NE(host_->property(control(form_, "Orphan"), "pError"), "0");
  EXPECT_EQ(errorEvents("Orphan"), 1u);
  EXPECT_TRUE(builderRuns().empty());
  EXPECT_EQ(host_->property(control(form_, "Stray"), "pSQL"), "SELECT NAME FROM NUMS");
}

// A builder that cannot be loaded: the manager's error in a task-modal box with the controls'
// caption, and pSQL unchanged.
TEST_F(DesignBuilder, AManagerErrorOfTheRunIsShown) {
  int16_t hdbc = 0;
  ASSERT_EQ(vbcGetQueryConnection(control(form_, "Query1"), &hdbc), 0);
  ZBSETDLLPREFIX("ZY");
  const HCTL command = control(form_, "Command1");
  show(vbcOpenPropertyPopup(command, kPopupCommandSql));
  ASSERT_EQ(win::RecordedMessageBoxes().size(), 1u);
  const win::MessageBoxCall& box = win::RecordedMessageBoxes()[0];
  EXPECT_EQ(box.text, "Unable to load dynamic link library: ZYQRY01");
  EXPECT_EQ(box.caption, "Zorbel Orvane/VB Error");
  EXPECT_EQ(box.type & win::MB_ICONMASK, win::MB_ICONEXCLAMATION);
  EXPECT_NE(box.type & win::MB_TASKMODAL, 0u);
  EXPECT_EQ(host_->property(command, "pSQL"), "SELECT ID FROM NUMS");
}

// What the builder saved becomes the Query's pTables, pDistinct and pWhere; everything after the
// FROM part stays in pWhere, so a statement without WHERE keeps its GROUP BY as a tail.
TEST_F(DesignBuilder, SavedSqlIsSplitIntoTheQuerysProperties) {
  const struct {
    const char* sql;
    const char* tables;
    const char* distinct;
    const char* where;
  } cases[] = {
      {"SELECT ID FROM NUMS", "NUMS", "0", ""},
      {"SELECT ID FROM NUMS WHERE ID > 1 ORDER BY NAME", "NUMS", "0", "ID > 1 ORDER BY NAME"},
      {"SELECT DISTINCT NAME, COUNT(*) FROM NUMS GROUP BY NAME HAVING COUNT(*) > 1", "NUMS", "-1",
       " GROUP BY NAME HAVING COUNT(*) > 1"},
  };
  const HCTL query = control(form_, "Query1");
  int16_t hdbc = 0;
  ASSERT_EQ(vbcGetQueryConnection(query, &hdbc), 0);
  CmgConnection* connection = vbcManagerConnection(hdbc);
  auto apply = [&](HCTL target, const char* sql) {
    std::string text = sql;
    return vbcApplyBuilderSql(target, connection, text.data(), 0);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    ASSERT_EQ(apply(query, c.sql), 0);
    EXPECT_EQ(host_->property(query, "pTables"), c.tables);
    EXPECT_EQ(host_->property(query, "pDistinct"), c.distinct);
    EXPECT_EQ(host_->property(query, "pWhere"), c.where);
  }
  // A statement the parser refuses changes nothing.
  EXPECT_NE(apply(query, "SELECT FROM WHERE"), 0);
  EXPECT_EQ(host_->property(query, "pTables"), "NUMS");
  EXPECT_EQ(apply(control(form_, "Command1"), "SELECT ID FROM NUMS"), kMsgNotQueryControl);
}

// A popup whose name list failed must not run the dialog a previous popup asked for: the request
// is cleared before the failure is reported.
TEST_F(DesignBuilder, AListFailureClearsTheRequestOfAnEarlierPopup) {
  const HCTL query = control(form_, "Query1");
  win::DestroyWindow(popup(query, 26));  // About..., never shown
  ASSERT_EQ(slot().requestBits, kPopupAbout);
  win::HWND window = vbcOpenPopupAfterListFailure(query, kMsgNoConnectControl);
  EXPECT_EQ(slot().requestBits, 0);
  EXPECT_EQ(errorEvents("Query1"), 1u);
  const size_t boxes = win::RecordedMessageBoxes().size();
  show(window);  // runs nothing: a dialog here would fail the script
  EXPECT_EQ(win::RecordedMessageBoxes().size(), boxes);
  EXPECT_EQ(win::PendingModalSteps(), 0u);
}

// The real builder, loaded by name as the controls load it: the query text view opens on the
// DB_Command's pSQL, the user rewrites it, and the builder's OK saves it back into pSQL.
TEST_F(DesignBuilder, TheRealBuilderEditsACommandsSql) {
  const HCTL command = control(form_, "Command1");
  win::PushModalStep([](win::HWND editor) {
    EXPECT_EQ(itemText(editor, 100), "SELECT\r\n\tID\r\nFROM\r\n\tNUMS");  // laid out by the builder
    win::SetDlgItemText(editor, 100, "SELECT ID, NAME FROM NUMS");
  });
  win::PushModalStep(win::StepClick(win::IDOK));
  win::PushModalStep([](win::HWND) {
    const win::HWND main = win::FindWindow("ZBSQLBLDWIN", nullptr);
    ASSERT_NE(main, nullptr);
    savePicture(main, "design_builder_from_command");
    win::HWND overview = win::GetWindow(main, win::GW_CHILD);
    while (overview != nullptr && win::GetDlgItem(overview, win::IDOK) == nullptr)
      overview = win::GetWindow(overview, win::GW_HWNDNEXT);
    ASSERT_NE(overview, nullptr);
    win::InjectClick(win::GetDlgItem(overview, win::IDOK));
  });
  show(vbcOpenPropertyPopup(command, kPopupCommandSql));
  EXPECT_EQ(win::PendingModalSteps(), 0u);
  EXPECT_EQ(host_->property(command, "pSQL"), "SELECT ID, NAME FROM NUMS");
  EXPECT_EQ(win::FindWindow("ZBSQLBLDWIN", nullptr), nullptr);
}

}  // namespace design_builder_test
