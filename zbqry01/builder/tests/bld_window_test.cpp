// The builder's main window: opened on a two-table query it shows the overview (saved as a
// picture), grays its menus by the query, closes without asking when nothing changed and saves
// from the overview's OK. The acceptance run goes through the connection manager, which loads the
// library by name as a program's call would.
#include <cstring>
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "zbqry01/builder/bld_main_window.h"
#include "zbqry01/builder/bld_run.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/include/zbqry01.h"
#include "zbqry01/builder/tests/bld_test_support.h"

namespace bld_window_test {

constexpr const char* kJoinedQuery =
    "SELECT E.NAME, D.DNAME FROM EMP E, DEPT D WHERE  E.DEPTNO = D.DEPTNO AND E.SAL > ?minsal ORDER BY E.NAME";

// One parameter: type 2 (Number), name, label, default value, format, then the end byte.
const uint8_t kParamBlock[] = {2,   'm', 'i', 'n', 's', 'a', 'l', 0, 'M', 'i', 'n', 'i', 'm', 'u', 'm',
                               0,   '1', '0', '0', '0', 0,   0,   0};

win::HWND builderWindow() { return win::FindWindow(kBldMainClass, nullptr); }

win::HWND overviewOf(win::HWND main) { return qrytest::childOfClass(main, win::kDialogClass); }

void clickOk(win::HWND main) {
  const win::HWND overview = overviewOf(main);
  ASSERT_NE(overview, nullptr);
  win::InjectClick(win::GetDlgItem(overview, win::IDOK));
}

using BuilderWindow = qrytest::BuilderDbf;

TEST_F(BuilderWindow, OpensOnTheOverviewAndSavesFromItsOk) {
  char* sql = nullptr;
  void* params = nullptr;
  uint16_t options = 0x4;
  bool stepped = false;
  win::PushModalStep([&](win::HWND) {
    stepped = true;
    const win::HWND main = builderWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(win::IsWindowVisible(main));
    // 530 x 400 at the display's 96 pixels per inch, centred on the 640 x 480 screen.
    win::RECT frame{};
    win::GetWindowRect(main, &frame);
    EXPECT_EQ(frame.right - frame.left, 530);
    EXPECT_EQ(frame.bottom - frame.top, 400);
    EXPECT_EQ(frame.left, 55);
    EXPECT_EQ(frame.top, 40);
    // The overview sits at the left edge right under the small tool bar.
    win::RECT overview{};
    win::GetWindowRect(overviewOf(main), &overview);
    win::POINT origin{0, 0};
    win::ClientToScreen(main, &origin);
    EXPECT_EQ(overview.left, origin.x);
    EXPECT_EQ(overview.top, origin.y + 28);
    char title[80] = {};
    win::GetWindowText(main, title, sizeof title);
    EXPECT_STREQ(title, "Zorbel Query Builder");
    EXPECT_TRUE(win::SaveWindowPng(main, zbtest::screenshotPath("qbld_main_window").c_str()));
    // Without the options' 0x1 the View menu is gone: Query, Preferences and Help are left.
    const win::HMENU menu = win::GetMenu(main);
    EXPECT_EQ(win::GetMenuItemCount(menu), 3);
    // The popups still answer to their places with the View menu counted.
    const win::HMENU query = win::GetSubMenu(menu, 0);
    bldInitMenuPopup(query, 0);
    EXPECT_EQ(win::GetMenuState(query, 4, win::MF_BYCOMMAND) & win::MF_GRAYED, 0u);  // joins: two tables
    EXPECT_NE(win::GetMenuState(query, 9, win::MF_BYCOMMAND) & win::MF_GRAYED, 0u);  // having: no grouping
    const win::HMENU preferences = win::GetSubMenu(menu, 1);
    bldInitMenuPopup(preferences, 1);
    EXPECT_NE(win::GetMenuState(preferences, 12, win::MF_BYCOMMAND) & win::MF_CHECKED, 0u);
    EXPECT_EQ(win::GetMenuState(preferences, 13, win::MF_BYCOMMAND) & win::MF_CHECKED, 0u);
    // A highlighted item shows its status text and sets its help context.
    win::SendMessage(main, win::WM_MENUSELECT, 5, 0);
    EXPECT_STREQ(bldRun().builder->StatusText().Data(), "Edit select list");
    EXPECT_EQ(bldRun().helpContext, kHelpSelect);
    // F1 in the main window opens help at the context of the last highlighted item.
    win::InjectKey(win::VK_F1);
  });
  win::PushModalStep([&](win::HWND) {
    ASSERT_EQ(win::RecordedWinHelp().size(), 1u);
    EXPECT_EQ(win::RecordedWinHelp()[0].file, "ZBLINK.HLP");
    EXPECT_EQ(win::RecordedWinHelp()[0].command, win::HELP_CONTEXT);
    EXPECT_EQ(win::RecordedWinHelp()[0].data, kHelpSelect);
    clickOk(builderWindow());
  });
  EXPECT_EQ(ZBSQLBLD(conn_, pool_, nullptr, kJoinedQuery, kParamBlock, &sql, &params, 0, &options, 0), 1);
  EXPECT_TRUE(stepped);
  EXPECT_EQ(builderWindow(), nullptr);
  EXPECT_STREQ(sql, kJoinedQuery);
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(std::memcmp(params, kParamBlock, sizeof kParamBlock), 0);
  EXPECT_EQ(options, 0x4);
}

TEST_F(BuilderWindow, ClosingAnUnchangedQueryAsksNothing) {
  // Without definitions from the caller, the start-up's parse opens the parameter dialog on the
  // marker. A close asked meanwhile waits until the start-up is over, then closes without asking.
  char* sql = nullptr;
  uint16_t options = 0x1;
  win::PushModalStep([&](win::HWND dialog) {
    char caption[40] = {};
    win::GetWindowText(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Query Parameters");
    const win::HWND main = builderWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(win::GetMenuItemCount(win::GetMenu(main)), 4);  // the View menu kept
    win::PostMessage(main, win::WM_CLOSE, 0, 0);
  });
  win::PushModalStep(win::StepClick(win::IDOK));
  EXPECT_EQ(ZBSQLBLD(conn_, pool_, nullptr, kJoinedQuery, nullptr, &sql, nullptr, 0, &options, 0), 0);
  EXPECT_EQ(win::PendingModalSteps(), 0u);
  EXPECT_TRUE(win::RecordedMessageBoxes().empty());
  EXPECT_EQ(builderWindow(), nullptr);
  EXPECT_EQ(sql, nullptr);
  EXPECT_EQ(options, 0x1);
}

TEST_F(BuilderWindow, TheManagerOpensTheLibraryByNameAndGetsTheQueryBack) {
  const std::string folder = currentFolder();
  unsigned char before[sizeof(CmgConnection)];
  std::memcpy(before, conn_, sizeof before);
  char* sql = nullptr;
  void* params = nullptr;
  uint16_t options = 0;
  bool stepped = false;
  win::PushModalStep([&](win::HWND) {
    stepped = true;
    const win::HWND main = builderWindow();
    ASSERT_NE(main, nullptr);
    clickOk(main);
  });
  EXPECT_EQ(CMGSQLBUILDER(conn_, pool_, nullptr, kJoinedQuery, kParamBlock, &sql, &params, 0, &options, 0), 1);
  EXPECT_TRUE(stepped);
  EXPECT_STREQ(sql, kJoinedQuery);
  ASSERT_NE(params, nullptr);
  EXPECT_GE(MEMSIZE(pool_, params), sizeof kParamBlock);
  EXPECT_EQ(std::memcmp(params, kParamBlock, sizeof kParamBlock), 0);
  // Neither the folder nor the caller's connection record changed.
  EXPECT_EQ(currentFolder(), folder);
  EXPECT_EQ(std::memcmp(before, conn_, sizeof before), 0);
}

int changingSortDialog(QueryBuilder& builder, uint16_t) {
  builder.SetModified(true);
  return 1;
}

TEST_F(BuilderWindow, ClosingAChangedQueryAsksWhetherToSave) {
  bldSetCommandDialog(kCmdSort, &changingSortDialog);
  struct Restore {
    ~Restore() { bldSetCommandDialog(kCmdSort, nullptr); }
  } restore;
  struct Case {
    int answer;
    int16_t result;
  };
  for (const Case c : {Case{win::IDYES, 1}, Case{win::IDNO, 0}}) {
    SCOPED_TRACE(c.answer);
    win::ResetScriptForTesting();
    std::vector<int> answers = {win::IDCANCEL, c.answer};
    win::SetMessageBoxResponder([&answers](const win::MessageBoxCall&) {
      const int answer = answers.front();
      answers.erase(answers.begin());
      return answer;
    });
    // The menu's "Sort..." changes the query; the first close is cancelled, the second answered.
    win::PushModalStep([](win::HWND) {
      const win::HWND main = builderWindow();
      ASSERT_NE(main, nullptr);
      win::PostMessage(main, win::WM_COMMAND, 6, 0);
      win::PostMessage(main, win::WM_CLOSE, 0, 0);
    });
    win::PushModalStep([](win::HWND) {
      const win::HWND main = builderWindow();
      ASSERT_NE(main, nullptr);  // still open after Cancel
      win::PostMessage(main, win::WM_CLOSE, 0, 0);
    });
    char* sql = nullptr;
    uint16_t options = 0;
    EXPECT_EQ(ZBSQLBLD(conn_, pool_, nullptr, kJoinedQuery, kParamBlock, &sql, nullptr, 0, &options, 0), c.result);
    ASSERT_EQ(win::RecordedMessageBoxes().size(), 2u);
    EXPECT_EQ(win::RecordedMessageBoxes()[0].text, "Query has changed. Save changes?");
    EXPECT_EQ(win::RecordedMessageBoxes()[0].caption, "Zorbel Query Builder");
    EXPECT_EQ(win::RecordedMessageBoxes()[0].type, win::MB_YESNOCANCEL);
    if (c.result == 1)
      EXPECT_STREQ(sql, kJoinedQuery);
    else
      EXPECT_EQ(sql, nullptr);
  }
}

}  // namespace
