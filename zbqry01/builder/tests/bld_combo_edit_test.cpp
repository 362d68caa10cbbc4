// The expression combo of the select-list dialog: picks from its list and chosen functions go in
// at the caret, moving through the open list leaves the text alone, an expression cannot grow
// past its limit, and a refused insertion does not swallow the next row's text.
#include <string>
#include <utility>

#include "zbqry01/builder/bld_functions.h"
#include "zbqry01/builder/tests/bld_conditions_support.h"

namespace bld_combo_edit_test {

using namespace qrytest;

using ExpressionCombo = qrytest::ConditionDialogTest;

constexpr const char* kQuery = "SELECT NAME FROM EMP";

win::HWND comboOf(win::HWND dialog) { return win::GetDlgItem(dialog, kSelIdExpression); }
bool dropped(win::HWND dialog) { return win::SendMessage(comboOf(dialog), win::CB_GETDROPPEDSTATE, 0, 0) != 0; }

std::string wholeText(win::HWND dialog) {
  std::string text(static_cast<size_t>(win::GetWindowTextLength(comboOf(dialog))) + 1, '\0');
  text.resize(static_cast<size_t>(win::GetWindowText(comboOf(dialog), text.data(), static_cast<int>(text.size()))));
  return text;
}

void key(win::UINT vk, unsigned modifiers = 0) {
  win::InjectKey(vk, modifiers);
  win::PumpMessages();
}

// Arrowing through the open list changes nothing; Enter and a click put the item in at the caret.
TEST_F(ExpressionCombo, PicksGoInAtTheCaret) {
  win::PushModalStep([](win::HWND dialog) {
    typeExpression(dialog, "SAL+");
    key(win::VK_UP);  // a closed list opens instead of moving
    EXPECT_TRUE(dropped(dialog));
    EXPECT_EQ(controlText(dialog, kSelIdExpression), "SAL+");
    key(win::VK_DOWN);
    key(win::VK_DOWN);
    EXPECT_EQ(controlText(dialog, kSelIdExpression), "SAL+");
    key(win::VK_RETURN);
    EXPECT_FALSE(dropped(dialog));
    EXPECT_EQ(controlText(dialog, kSelIdExpression), "SAL+DEPTNO");
    EXPECT_TRUE(controlEnabled(dialog, kSelIdInsert));  // the pick is an edit
    // A click on an item of the open list, with the caret after a plus typed at the end.
    key(win::VK_END);
    win::InjectText("+");
    win::PumpMessages();
    key(win::VK_DOWN);
    ASSERT_TRUE(dropped(dialog));
    win::RECT place{};
    win::SendMessage(comboOf(dialog), win::CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<win::LPARAM>(&place));
    win::RECT field{};
    win::GetWindowRect(comboOf(dialog), &field);
    const win::POINT inList{static_cast<int16_t>(place.left + 10), static_cast<int16_t>(field.bottom + 4)};
    const win::HWND list = win::WindowFromPoint(inList);
    ASSERT_NE(list, nullptr);
    win::POINT client = inList;
    win::ScreenToClient(list, &client);
    win::InjectClick(list, &client);
    win::PumpMessages();
    EXPECT_FALSE(dropped(dialog));
    EXPECT_EQ(controlText(dialog, kSelIdExpression), "SAL+DEPTNO+EMPNO");
    EXPECT_TRUE(win::SaveWindowPng(dialog, zbtest::screenshotPath("qbld_select_expression").c_str()));
    clickControl(dialog, kSelIdInsert);
    clickControl(dialog, win::IDOK);
  });
  std::string sql;
  EXPECT_EQ(runView(kQuery, 3, &sql), 1);
  EXPECT_EQ(win::PendingModalSteps(), 0u);
  EXPECT_TRUE(boxTexts().empty());
  EXPECT_EQ(sql, "SELECT NAME, SAL+DEPTNO+EMPNO FROM EMP");
}

// An insertion that would pass 8,192 characters is refused with 9062 and changes nothing; the
// next row loaded still shows.
TEST_F(ExpressionCombo, ATooLongInsertionIsRefusedAndTheNextRowStillLoads) {
  win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDOK; });
  win::PushModalStep([](win::HWND dialog) {
    const std::string full(8190, 'A');
    bldComboLoad(comboOf(dialog), full.c_str());
    win::SetFocus(comboOf(dialog));
    key(win::VK_END);
    key(win::VK_DOWN);
    key(win::VK_RETURN);  // "NAME" would make 8,194 characters
    const std::string after = wholeText(dialog);
    EXPECT_EQ(after.size(), full.size());
    EXPECT_TRUE(after == full);
    clickListRow(bldSelectDlgList(true), 0);
    EXPECT_EQ(controlText(dialog, kSelIdExpression), "NAME");
    clickControl(dialog, win::IDCANCEL);
  });
  std::string sql;
  EXPECT_EQ(runView(kQuery, 3, &sql), 0);
  EXPECT_EQ(win::PendingModalSteps(), 0u);
  EXPECT_EQ(boxTexts(), std::vector<std::string>{"Expression is too long\r\nQuery Builder error #9062"});
}

// "Add Function" goes in where the caret was before the button took the focus; a selection
// becomes the function's argument.
TEST_F(ExpressionCombo, AddFunctionKeepsTheCaretAndWrapsASelection) {
  std::string chosen;
  win::PushModalStep([&chosen](win::HWND dialog) {
    typeExpression(dialog, "SAL");
    key(win::VK_HOME);
    win::PushModalStep([&chosen](win::HWND chooser) {
      char text[300] = {};
      mclGetText(bldFunctionDlgList(), 0, text, sizeof text);
      chosen = text;
      clickControl(chooser, win::IDOK);
    });
    clickControl(dialog, kSelIdFunction);
    ASSERT_GE(chosen.size(), 2u);
    EXPECT_EQ(controlText(dialog, kSelIdExpression), chosen + "SAL");
    const int caret = static_cast<int>(chosen.size()) - 1;
    EXPECT_EQ(editSelection(dialog, kSelIdExpression), (std::pair<int, int>{caret, caret}));
    typeExpression(dialog, "SAL");  // all of it selected, then typed over
    key(win::VK_HOME, win::kModShift);
    win::PushModalStep(win::StepClick(win::IDOK));
    clickControl(dialog, kSelIdFunction);
    const std::string wrapped = chosen.substr(0, chosen.size() - 1) + "SAL)";
    EXPECT_EQ(controlText(dialog, kSelIdExpression), wrapped);
    EXPECT_EQ(editSelection(dialog, kSelIdExpression), (std::pair<int, int>{0, static_cast<int>(wrapped.size())}));
    clickControl(dialog, kSelIdInsert);
    clickControl(dialog, win::IDOK);
  });
  std::string sql;
  EXPECT_EQ(runView(kQuery, 3, &sql), 1);
  EXPECT_EQ(win::PendingModalSteps(), 0u);
  ASSERT_GE(chosen.size(), 2u);
  EXPECT_EQ(sql, "SELECT NAME, " + chosen.substr(0, chosen.size() - 1) + "SAL) FROM EMP");
}

}  // namespace bld_combo_edit_test
