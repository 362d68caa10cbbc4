// Scroll bars and command buttons on a form, on the dBASE driver: a scroll bar moves its Query's
// record window and its guessed range grows as it goes, until the end of the result gives the
// count; a command button runs its function on the Query or Connect control it names.
#include <gtest/gtest.h>

#include <string>

#include "platform/user/controls.h"
#include "zblink/controls/ctl_action.h"
#include "zblink/controls/ctl_query.h"
#include "platform/vbhost/host_internal.h"
#include "zblink/controls/tests/ctl_form_fixture.h"

namespace ctl_navigate_form_test {

// One form carries the cases: a Connect, a Query on it, a text field bound to NAME, a vertical
// scroll bar and a command button, all tied together by control names. The tests log on, run the
// query and then drive the bar or the button by window messages or property writes. They read the
// result back from the Query's record number, the bound text and the bar's properties. Refusals
// are read from the Basic errors the host recorded, which are cleared before the step under test.
constexpr const char* kScrollForm = R"(Begin Form Scroll
   Width = 4800
   Height = 3000
   Begin Connect Connect1
      pSource = "dBASEFile"
      pAutoLogon = False
      pErrorOption = 2
   End
   Begin Query Query1
      pConnectName = "Connect1"
      pTables = "NUMS"
      pErrorOption = 2
   End
   Begin DB_Text Text1
      Left = 300
      Top = 300
      Width = 2400
      Height = 400
      pQueryName = "Query1"
      pQueryExpr = "NAME"
   End
   Begin DB_VScroll VScroll1
      Left = 3000
      Top = 300
      Width = 300
      Height = 2000
      pQueryName = "Query1"
   End
   Begin DB_Command Command1
      Left = 300
      Top = 1000
      Width = 1200
      Height = 400
      Caption = "Next"
      pQueryName = "Query1"
      pFunction = 3
   End
End
)";

// Adds to the form fixture a way to drive a scroll bar and a direct look at the Query's current
// record, so a test need not rely on the bar's own Value.
class NavigateForm : public ctltest::ProgramFormTest {
 protected:
  // Sends the scroll code to the bar as its window would report it to the form.
  void scroll(HCTL bar, win::UINT code, int position = 0) {
    const win::HWND window = host_->services()->s11_getControlHwnd(bar);
    // A scroll bar control notifies its parent, with its own window in lParam, so the message goes
    // to the parent and the position travels with the code.
    win::SendMessage(win::GetParent(window), win::WM_VSCROLL, win::MAKE_WM_SCROLL_WPARAM(code, position),
                     reinterpret_cast<win::LPARAM>(window));
  }
  int32_t recNumber(HCTL query) { return vbcQueryData(query).recNumber(); }
};

TEST_F(NavigateForm, ScrollCodesMoveTheWindowAndTheGuessedRangeGrows) {
  numbers(100);
  start(false, 1);
  vbhost::FormRec* form = load(kScrollForm);
  const HCTL connect = control(form, "Connect1"), query = control(form, "Query1");
  const HCTL text = control(form, "Text1"), bar = control(form, "VScroll1");
  // The form sets pAutoLogon to False, so the logon has to come before the query; without it the
  // Query has no connection.
  ASSERT_EQ(FLOGON(connect), 0);
  ASSERT_EQ(FDOQUERY(query), 0);
  EXPECT_EQ(host_->property(text, "Text"), "name1");
  EXPECT_EQ(host_->property(bar, "Max"), "10");
  EXPECT_EQ(host_->property(bar, "Value"), "1");
  // Each move starts where the one before ended, so the rows cannot be reordered. Reaching record
  // 5 raises the guessed Max from 10 to 20, and going back to 1 does not lower it. A page moves by
  // one record here, and SB_THUMBTRACK leaves the record alone until the thumb is dropped.
  const struct {
    win::UINT code;
    int position;
    int32_t record;
    const char* max;
  } moves[] = {
      {win::SB_LINEDOWN, 0, 2, "10"},  {win::SB_LINEDOWN, 0, 3, "10"}, {win::SB_PAGEDOWN, 0, 4, "10"},
      {win::SB_LINEDOWN, 0, 5, "20"},  {win::SB_THUMBPOSITION, 9, 9, "20"}, {win::SB_LINEUP, 0, 8, "20"},
      {win::SB_TOP, 0, 1, "20"},       {win::SB_THUMBTRACK, 7, 1, "20"},
      // The thumb dropped on the guessed Max jumps to the end; the count is known then.
      {win::SB_THUMBPOSITION, 20, 100, "100"}, {win::SB_PAGEUP, 0, 99, "100"},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(testing::Message() << m.code << " to " << m.record);
    scroll(bar, m.code, m.position);
    // Query, bound text and bar must agree after every move; a window that moved without telling
    // its controls would show in the text or in Value.
    EXPECT_EQ(recNumber(query), m.record);
    EXPECT_EQ(host_->property(text, "Text"), "name" + std::to_string(m.record));
    EXPECT_EQ(host_->property(bar, "Max"), m.max);
    EXPECT_EQ(host_->property(bar, "Value"), std::to_string(m.record));
  }
  EXPECT_TRUE(host_->basicErrors().empty());
  host_->savePng(form, ScreenshotPath("db_vscroll").c_str());
}

// Covers two refusals in turn: a name that matches no Query, then a valid Query that was never
// given a connection because the test does not log on.
TEST_F(NavigateForm, AnUnboundBarReportsItsQueryName) {
  numbers(3);
  start(false, 1);
  vbhost::FormRec* form = load(kScrollForm);
  const HCTL bar = control(form, "VScroll1");
  ASSERT_EQ(host_->setProperty(bar, "pQueryName", "NoSuchQuery"), 0);
  // Clearing first makes the last recorded error the one caused by the scroll that follows.
  host_->clearRecords();
  scroll(bar, win::SB_LINEDOWN);
  ASSERT_FALSE(host_->basicErrors().empty());
  EXPECT_EQ(host_->basicErrors().back().id, kMsgBadQueryName);
  ASSERT_EQ(host_->setProperty(bar, "pQueryName", "Query1"), 0);
  host_->clearRecords();
  scroll(bar, win::SB_LINEDOWN);
  ASSERT_FALSE(host_->basicErrors().empty());
  EXPECT_EQ(host_->basicErrors().back().id, kMsgNoQueryConnection);
}

TEST_F(NavigateForm, CommandButtonsRunTheirFunction) {
  numbers(20);
  start(false, 1);
  vbhost::FormRec* form = load(kScrollForm);
  const HCTL connect = control(form, "Connect1"), query = control(form, "Query1");
  const HCTL button = control(form, "Command1"), bar = control(form, "VScroll1");
  ASSERT_EQ(FLOGON(connect), 0);
  ASSERT_EQ(FDOQUERY(query), 0);
  host_->clearRecords();
  const win::HWND window = host_->services()->s11_getControlHwnd(button);
  // A button clicks on release, so both messages are needed, at a point inside the window.
  win::SendMessage(window, win::WM_LBUTTONDOWN, 0, win::MAKELONG(5, 5));
  win::SendMessage(window, win::WM_LBUTTONUP, 0, win::MAKELONG(5, 5));
  EXPECT_EQ(recNumber(query), 2);
  EXPECT_EQ(host_->property(bar, "Value"), "2");
  ASSERT_EQ(host_->setProperty(button, "Value", "1"), 0);  // Value pressed by the program
  EXPECT_EQ(recNumber(query), 3);
  // Set as 1, the boolean reads back as -1, the Basic value for true.
  EXPECT_EQ(host_->property(button, "Value"), "-1");
  size_t clicks = 0;
  for (const vbhost::FiredEvent& e : host_->firedEvents()) clicks += e.control == "Command1" && e.event == "Click";
  // One click from the mouse and one from setting Value: both ways fire the event.
  EXPECT_EQ(clicks, 2u);
  host_->savePng(form, ScreenshotPath("db_command").c_str());

  // Each row sets function and names so that a different check refuses the button. Function 16
  // fails because the form gives the button no pSQL.
  const struct {
    const char* function;
    const char* queryName;
    const char* connectName;
    uint16_t id;
  } refusals[] = {
      {"17", "Query1", "", kMsgBadConnectName},  // fLogon needs pConnectName
      {"3", "Query1", "Connect1", kMsgQueryAndConnectName},
      {"3", "Nowhere", "", kMsgBadQueryName},
      {"16", "Query1", "", kMsgNoSqlText},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.function);
    // All three properties are written for every row, so nothing is left over from the previous
    // one.
    ASSERT_EQ(host_->setProperty(button, "pFunction", r.function), 0);
    ASSERT_EQ(host_->setProperty(button, "pQueryName", r.queryName), 0);
    ASSERT_EQ(host_->setProperty(button, "pConnectName", r.connectName), 0);
    host_->clearRecords();
    // The write itself returns 0 although the function is refused; the refusal arrives as a
    // recorded error, and the record stays at 3.
    ASSERT_EQ(host_->setProperty(button, "Value", "1"), 0);
    ASSERT_FALSE(host_->basicErrors().empty());
    EXPECT_EQ(host_->basicErrors().back().id, r.id);
    EXPECT_EQ(recNumber(query), 3);
  }
}

}  // namespace ctl_navigate_form_test
