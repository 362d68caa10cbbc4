// The F1 dialog runner: F1 anywhere inside a dialog it runs reaches the dialog as the Help
// command (10), also from a control inside a child window; nested dialogs share the outer
// dialog's filter, which goes when the outer dialog ends; F1 outside a dialog's loop is untouched.
#include "zmutl01/include/zb_but.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "zmutl01/foundation/utl_system.h"
#include "zmutl01/tests/support/window_script.h"

namespace {

constexpr int kNested = 11;
constexpr int kPanel = 12;
constexpr int kEdit = 13;

constexpr win::DialogItemTemplate kItems[] = {
    {win::kButtonClass, "OK", win::IDOK, win::WS_VISIBLE | win::BS_DEFPUSHBUTTON | win::WS_TABSTOP, 6, 6, 40, 14},
    {win::kButtonClass, "&Nested", kNested, win::WS_VISIBLE | win::BS_PUSHBUTTON | win::WS_TABSTOP, 6, 24, 40, 14},
    {win::kButtonClass, "&Help", 10, win::WS_VISIBLE | win::BS_PUSHBUTTON | win::WS_TABSTOP, 6, 42, 40, 14},
};
constexpr win::DialogTemplate kDialog{win::WS_POPUP | win::WS_CAPTION | win::DS_MODALFRAME | win::DS_SETFONT,
                                      10, 10, 120, 70, "Runner", "Helv", 8, kItems};
constexpr win::DialogResource kDialogs[] = {{"BUTTEST", &kDialog}};

// (dialog nesting depth, command) as the procedures saw them.
std::vector<std::pair<int, int>> gCommands;
int gDepth = 0;

win::BOOL testProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
  if (message == win::WM_INITDIALOG) {
    // An edit inside a child window of the dialog takes the focus.
    const win::HWND panel = win::CreateWindow(win::kStaticClass, "", win::WS_CHILD | win::WS_VISIBLE, 60, 6, 80,
                                              40, dialog, reinterpret_cast<win::HMENU>(kPanel), nullptr, nullptr);
    const win::HWND edit = win::CreateWindow(win::kEditClass, "", win::WS_CHILD | win::WS_VISIBLE | win::WS_BORDER,
                                             4, 4, 60, 20, panel, reinterpret_cast<win::HMENU>(kEdit), nullptr,
                                             nullptr);
    win::SetFocus(edit);
    return 0;
  }
  if (message != win::WM_COMMAND) return 0;
  const int id = static_cast<int>(win::GET_WM_COMMAND_ID(wParam));
  gCommands.emplace_back(gDepth, id);
  if (id == kNested) {
    ++gDepth;
    BUTDIALG(utlOwnInstance(), "BUTTEST", dialog, &testProc);
    --gDepth;
  }
  if (id == 10 || id == win::IDOK) win::EndDialog(dialog, id);
  return 1;
}

win::MSG f1Message(win::HWND window) {
  win::MSG m{};
  m.hwnd = window;
  m.message = win::WM_KEYDOWN;
  m.wParam = win::VK_F1;
  return m;
}

class ButDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    win::RegisterDialogs(utlOwnInstance(), kDialogs);
    gCommands.clear();
  }
  zbtest::WindowScript script_;
};

TEST_F(ButDialog, F1FromAControlInAChildWindowIsTheHelpCommand) {
  win::PushModalStep([](win::HWND) {
    EXPECT_EQ(win::GetDlgCtrlID(win::GetFocus()), kEdit);
    win::InjectKey(win::VK_F1);
  });
  EXPECT_EQ(BUTDIALG(utlOwnInstance(), "BUTTEST", nullptr, &testProc), 10);
  EXPECT_EQ(gCommands, (std::vector<std::pair<int, int>>{{0, 10}}));
  // The filter went with the dialog: F1 seen by a dialog loop now is nobody's business.
  const win::HWND window = win::CreateWindow(win::kStaticClass, "", win::WS_OVERLAPPED | win::WS_VISIBLE, 0, 0,
                                             50, 50, nullptr, nullptr, nullptr, nullptr);
  win::MSG f1 = f1Message(window);
  EXPECT_FALSE(win::CallMsgFilter(&f1, win::MSGF_DIALOGBOX));
}

TEST_F(ButDialog, NestedDialogsShareTheOuterFilter) {
  win::PushModalStep(win::StepClick(kNested));
  win::PushModalStep(win::StepKey(win::VK_F1));  // in the inner dialog
  win::PushModalStep(win::StepKey(win::VK_F1));  // back in the outer one
  EXPECT_EQ(BUTDIALG(utlOwnInstance(), "BUTTEST", nullptr, &testProc), 10);
  EXPECT_EQ(gCommands, (std::vector<std::pair<int, int>>{{0, kNested}, {1, 10}, {0, 10}}));
}

TEST_F(ButDialog, TheFilterLeavesOtherMessagesAlone) {
  const win::HWND window = win::CreateWindow(win::kStaticClass, "", win::WS_OVERLAPPED | win::WS_VISIBLE, 0, 0,
                                             50, 50, nullptr, nullptr, nullptr, nullptr);
  win::SetFocus(window);
  win::MSG f1 = f1Message(window);
  win::MSG f2 = f1;
  f2.wParam = win::VK_F1 + 1;
  const struct {
    const char* name;
    int code;
    win::MSG* msg;
  } kCases[] = {
      {"F1 with the focus outside any dialog", win::MSGF_DIALOGBOX, &f1},
      {"F1 in a menu's loop", win::MSGF_MENU, &f1},
      {"another key", win::MSGF_DIALOGBOX, &f2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BUTHOOK(c.code, 0, reinterpret_cast<win::LPARAM>(c.msg)), 0);
  }
  EXPECT_TRUE(gCommands.empty());
}

TEST_F(ButDialog, AnUnknownTemplateAnswersMinusOne) {
  EXPECT_EQ(BUTDIALG(utlOwnInstance(), "NOSUCH", nullptr, &testProc), -1);
  win::MSG f1 = f1Message(nullptr);
  EXPECT_FALSE(win::CallMsgFilter(&f1, win::MSGF_DIALOGBOX));
}

}  // namespace
