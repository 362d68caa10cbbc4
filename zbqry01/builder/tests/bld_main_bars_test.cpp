// The main window's tool bar and status bar in a run: a tool button runs its builder command, the
// button's description and the controller's status texts reach the status bar, and the overview
// stays between the two bars when the icons grow.
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "zbqry01/builder/bld_run.h"
#include "zbqry01/builder/bld_status.h"
#include "zbqry01/builder/bld_tools.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/builder/tests/bld_test_support.h"
#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/include/zbqry01.h"

namespace bld_main_bars_test {

constexpr const char* kBarsQuery = "SELECT E.NAME, D.DNAME FROM EMP E, DEPT D WHERE  E.DEPTNO = D.DEPTNO";
constexpr uint16_t kGeneratingQuery = 10085;

// What the stand-in sort dialog saw: its command and the status line while it ran.
struct SortSeen {
  std::vector<uint16_t> commands;
  std::string statusDuring;
};
SortSeen& sortSeen() {
  static SortSeen s;
  return s;
}

win::HWND mainWindow() { return win::FindWindow(kBldMainClass, nullptr); }

// The text the status bar window shows ("Ready" when it holds none).
std::string statusLine() {
  const win::HWND bar = qrytest::childOfClass(mainWindow(), kBldStatusClass);
  if (bar == nullptr) return "<no status bar>";
  const auto* status = reinterpret_cast<const StatusBar*>(win::GetWindowLong(bar, 0));
  if (status == nullptr) return "<no status object>";
  return status->text != nullptr ? status->text : "Ready";
}

int recordingSortDialog(QueryBuilder& builder, uint16_t command) {
  sortSeen().commands.push_back(command);
  builder.BeginStatus(kGeneratingQuery);
  sortSeen().statusDuring = statusLine();
  builder.EndStatus();
  return 0;
}

// Screen rectangle of a window, in the main window's client coordinates.
win::RECT clientRectOf(win::HWND main, win::HWND window) {
  win::RECT r{};
  win::GetWindowRect(window, &r);
  win::POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  win::MapWindowPoints(nullptr, main, corners, 2);
  return win::RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// The bars span the client width, the tool bar at the top, the status bar at the bottom, the
// overview between them.
void expectBarsAround(win::HWND main, int toolbarHeight) {
  win::RECT client{};
  win::GetClientRect(main, &client);
  const win::RECT tools = clientRectOf(main, qrytest::childOfClass(main, kBldToolsClass));
  const win::RECT status = clientRectOf(main, qrytest::childOfClass(main, kBldStatusClass));
  const win::RECT overview = clientRectOf(main, qrytest::childOfClass(main, win::kDialogClass));
  EXPECT_EQ(tools.top, 0);
  EXPECT_EQ(tools.right - tools.left, client.right);
  EXPECT_EQ(tools.bottom, toolbarHeight);
  EXPECT_EQ(status.bottom, client.bottom);
  EXPECT_EQ(status.right - status.left, client.right);
  EXPECT_EQ(status.bottom - status.top, bldMainStatusHeight());
  EXPECT_EQ(overview.top, toolbarHeight);
  EXPECT_LE(overview.bottom, status.top);
}

class MainBars : public qrytest::BuilderDbf {
 protected:
  void SetUp() override {
    qrytest::BuilderDbf::SetUp();
    sortSeen() = SortSeen{};
    bldSetCommandDialog(kCmdSort, &recordingSortDialog);
  }
  void TearDown() override {
    bldSetCommandDialog(kCmdSort, nullptr);
    qrytest::BuilderDbf::TearDown();
  }
};

TEST_F(MainBars, AToolButtonRunsItsCommandAndTheStatusBarShowsTheTexts) {
  std::string pressedText;
  win::POINT sortCentre{};
  win::PushModalStep([&](win::HWND) {
    const win::HWND main = mainWindow();
    ASSERT_NE(main, nullptr);
    expectBarsAround(main, 28);
    EXPECT_EQ(statusLine(), "Ready");
    const Toolbar* bar = bldMainToolbar();
    ASSERT_NE(bar, nullptr);
    const ToolButton* sort = nullptr;
    for (int i = 0; i < kMainToolButtons; ++i)
      if (bar->buttons[i].command == kCmdSort) sort = &bar->buttons[i];
    ASSERT_NE(sort, nullptr);
    ASSERT_TRUE(sort->visible);
    pressedText = bldLoadText(sort->statusText, 80);
    sortCentre = win::POINT{static_cast<int16_t>(sort->x + bar->buttonWidth / 2), 12};
    win::ClientToScreen(bar->hwnd, &sortCentre);
    win::InjectMouse(win::WM_LBUTTONDOWN, sortCentre, win::MK_LBUTTON);
  });
  win::PushModalStep([&](win::HWND) {
    // Held: the description shows, and nothing has run yet.
    EXPECT_EQ(pressedText, "Edit sort order");
    EXPECT_EQ(statusLine(), pressedText);
    EXPECT_TRUE(sortSeen().commands.empty());
    win::InjectMouse(win::WM_LBUTTONUP, sortCentre, 0);
  });
  win::PushModalStep([&](win::HWND) {
    EXPECT_EQ(sortSeen().commands, (std::vector<uint16_t>{kCmdSort}));
    EXPECT_EQ(sortSeen().statusDuring, "Generating query");
    EXPECT_EQ(statusLine(), "Ready");
    // A highlighted menu item's text goes to the status bar too.
    win::SendMessage(mainWindow(), win::WM_MENUSELECT, 3, 0);
    EXPECT_EQ(statusLine(), bldLoadText(10033, 80));
    // Large icons: the bar grows and the overview moves down under it.
    win::SendMessage(mainWindow(), win::WM_COMMAND, 13, 0);
    expectBarsAround(mainWindow(), 38);
    win::PostMessage(mainWindow(), win::WM_CLOSE, 0, 0);
  });
  char* sql = nullptr;
  uint16_t options = 0;
  EXPECT_EQ(ZBSQLBLD(conn_, pool_, nullptr, kBarsQuery, nullptr, &sql, nullptr, 0, &options, 0), 0);
  EXPECT_EQ(win::PendingModalSteps(), 0u);
  EXPECT_EQ(mainWindow(), nullptr);
  EXPECT_EQ(sql, nullptr);
}

}  // namespace bld_main_bars_test
