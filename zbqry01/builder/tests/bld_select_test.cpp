// The select-list dialog driven as a user would: fields copied in, rows deleted and replaced,
// DISTINCT, the aggregate combo of a grouped query, the question about an unsaved expression and
// the fixed select list; each run ends on OK or Cancel and shows the SQL the query then has.
#include <string>
#include <vector>

#include "zbqry01/builder/tests/bld_select_support.h"

namespace bld_select_test {

using namespace qrytest;

using SelectDialog = qrytest::SelectDialogTest;

TEST_F(SelectDialog, CopiesDeletesReplacesAndSetsDistinct) {
  for (const int end : {win::IDOK, win::IDCANCEL}) {
    SCOPED_TRACE(end);
    win::ResetScriptForTesting();
    win::PushModalStep([end](win::HWND dialog) {
      McList* left = bldSelectDlgList(false);
      McList* right = bldSelectDlgList(true);
      ASSERT_NE(left, nullptr);
      ASSERT_NE(right, nullptr);
      char caption[64] = {};
      win::GetWindowText(dialog, caption, sizeof caption);
      EXPECT_STREQ(caption, "Fields");
      EXPECT_EQ(listRows(left), (std::vector<std::string>{"EMPNO", "NAME", "DEPTNO", "SAL"}));
      EXPECT_EQ(listRows(right), (std::vector<std::string>{"NAME", ""}));
      EXPECT_EQ(mclGetCurSel(right), 1);
      EXPECT_FALSE(controlShown(dialog, kSelIdAggregate));
      // The focus is in the expression combo: a function can be added.
      EXPECT_TRUE(controlEnabled(dialog, kSelIdFunction));
      // "->>": every field in order, the empty row last.
      clickControl(dialog, kSelIdCopyAll);
      EXPECT_EQ(listRows(right), (std::vector<std::string>{"EMPNO", "NAME", "DEPTNO", "SAL", ""}));
      EXPECT_EQ(controlText(dialog, kSelIdExpression), "EMPNO");
      clickControl(dialog, kSelIdDelete);
      EXPECT_EQ(listRows(right), (std::vector<std::string>{"NAME", "DEPTNO", "SAL", ""}));
      EXPECT_EQ(controlText(dialog, kSelIdExpression), "NAME");
      EXPECT_FALSE(controlEnabled(dialog, kSelIdReplace));  // nothing edited yet
      typeExpression(dialog, "SAL*2");
      EXPECT_TRUE(controlEnabled(dialog, kSelIdReplace));
      clickControl(dialog, kSelIdReplace);
      // On the empty last row only Insert adds; the empty row stays last.
      clickListRow(right, 3);
      typeExpression(dialog, "EMPNO");
      EXPECT_FALSE(controlEnabled(dialog, kSelIdReplace));
      clickControl(dialog, kSelIdInsert);
      // Insert goes before the current row.
      clickListRow(right, 1);
      typeExpression(dialog, "NAME");
      clickControl(dialog, kSelIdInsert);
      EXPECT_EQ(listRows(right), (std::vector<std::string>{"SAL*2", "NAME", "DEPTNO", "SAL", "EMPNO", ""}));
      EXPECT_EQ(mclGetCurSel(right), 2);
      clickControl(dialog, kSelIdDistinct);
      EXPECT_TRUE(win::SaveWindowPng(dialog, zbtest::screenshotPath("qbld_select").c_str()));
      clickControl(dialog, end);
    });
    std::string sql;
    EXPECT_EQ(run("SELECT NAME FROM EMP", 3, &sql), end == win::IDOK ? 1 : 0);
    EXPECT_EQ(win::PendingModalSteps(), 0u);
    EXPECT_TRUE(win::RecordedMessageBoxes().empty());
    EXPECT_EQ(sql, end == win::IDOK ? "SELECT DISTINCT SAL*2, NAME, DEPTNO, SAL, EMPNO FROM EMP" : "");
  }
}

// An expression the check refuses (a parameter marker outside WHERE and HAVING) is not added: its
// message is shown and the rows stay as they were.
TEST_F(SelectDialog, AnExpressionTheCheckRefusesIsNotAdded) {
  win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDOK; });
  win::PushModalStep([](win::HWND dialog) {
    McList* right = bldSelectDlgList(true);
    ASSERT_NE(right, nullptr);
    typeExpression(dialog, "SAL + ?p");
    clickControl(dialog, kSelIdInsert);
    EXPECT_EQ(listRows(right), (std::vector<std::string>{"NAME", ""}));
    typeExpression(dialog, "SAL + 1");
    clickControl(dialog, kSelIdInsert);
    EXPECT_EQ(listRows(right), (std::vector<std::string>{"NAME", "SAL + 1", ""}));
    clickControl(dialog, win::IDOK);
  });
  std::string sql;
  EXPECT_EQ(run("SELECT NAME FROM EMP", 3, &sql), 1);
  const auto& boxes = win::RecordedMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Parameter markers are only valid in the WHERE and HAVING clauses\r\nQuery Builder error #9049");
  EXPECT_EQ(sql, "SELECT NAME, SAL + 1 FROM EMP");
}

TEST_F(SelectDialog, GroupingOffersTheGroupsAndTheAggregates) {
  win::PushModalStep([](win::HWND dialog) {
    McList* left = bldSelectDlgList(false);
    McList* right = bldSelectDlgList(true);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(listRows(left), (std::vector<std::string>{"DEPTNO"}));
    EXPECT_TRUE(controlShown(dialog, kSelIdAggregate));
    EXPECT_FALSE(controlShown(dialog, kSelIdFirstSpot));
    // A COUNT around a qualified field is split; another function is not.
    clickListRow(right, 1);
    EXPECT_EQ(controlText(dialog, kSelIdAggregate), "COUNT");
    EXPECT_EQ(controlText(dialog, kSelIdExpression), "EMP.NAME");
    clickListRow(right, 2);
    EXPECT_EQ(controlText(dialog, kSelIdAggregate), "");
    EXPECT_EQ(controlText(dialog, kSelIdExpression), "MOD(SAL, 7)");
    // The empty last row preselects SUM.
    clickListRow(right, 3);
    EXPECT_EQ(controlText(dialog, kSelIdAggregate), "SUM");
    typeExpression(dialog, "SAL");
    clickControl(dialog, kSelIdInsert);
    EXPECT_EQ(controlText(dialog, kSelIdAggregate), "SUM");
    EXPECT_EQ(listRows(right),
              (std::vector<std::string>{"DEPTNO", "COUNT(EMP.NAME)", "MOD(SAL, 7)", "SUM(SAL)", ""}));
    EXPECT_TRUE(win::SaveWindowPng(dialog, zbtest::screenshotPath("qbld_select_grouped").c_str()));
    clickControl(dialog, win::IDOK);
  });
  std::string sql;
  EXPECT_EQ(run("SELECT DEPTNO, COUNT(EMP.NAME), MOD(SAL, 7) FROM EMP GROUP BY DEPTNO", 3, &sql), 1);
  EXPECT_EQ(win::PendingModalSteps(), 0u);
  EXPECT_EQ(sql, "SELECT DEPTNO, COUNT(EMP.NAME), MOD(SAL, 7), SUM(SAL) FROM EMP GROUP BY DEPTNO");
}

TEST_F(SelectDialog, OkAsksAboutAnUnsavedExpression) {
  struct Case {
    int answer;
    const char* sql;  // empty: the dialog stayed open and was cancelled
  };
  for (const Case& c : {Case{win::IDYES, "SELECT SAL FROM EMP"}, Case{win::IDNO, "SELECT NAME FROM EMP"},
                        Case{win::IDCANCEL, ""}}) {
    SCOPED_TRACE(c.answer);
    win::ResetScriptForTesting();
    win::SetMessageBoxResponder([&c](const win::MessageBoxCall&) { return c.answer; });
    win::PushModalStep([](win::HWND dialog) {
      clickListRow(bldSelectDlgList(true), 0);
      typeExpression(dialog, "SAL");
      clickControl(dialog, win::IDOK);
    });
    if (c.answer == win::IDCANCEL) win::PushModalStep(win::StepClick(win::IDCANCEL));
    std::string sql;
    EXPECT_EQ(run("SELECT NAME FROM EMP", 3, &sql), c.answer == win::IDCANCEL ? 0 : 1);
    EXPECT_EQ(win::PendingModalSteps(), 0u);
    ASSERT_EQ(win::RecordedMessageBoxes().size(), 1u);
    EXPECT_EQ(win::RecordedMessageBoxes()[0].text, "Expression has changed -- save?");
    EXPECT_EQ(sql, c.sql);
  }
}

TEST_F(SelectDialog, AFixedSelectListIsOnlyReplaced) {
  win::PushModalStep([](win::HWND dialog) {
    McList* right = bldSelectDlgList(true);
    ASSERT_NE(right, nullptr);
    for (int id : {kSelIdCopy, kSelIdCopyAll, kSelIdInsert, kSelIdDelete}) EXPECT_FALSE(controlShown(dialog, id)) << id;
    EXPECT_EQ(listRows(right), (std::vector<std::string>{"NAME", "SAL"}));
    EXPECT_EQ(mclGetCurSel(right), 1);
    typeExpression(dialog, "SAL+1");
    EXPECT_TRUE(controlEnabled(dialog, kSelIdReplace));
    clickControl(dialog, kSelIdReplace);
    // A double-click on the left list copies nothing in.
    win::InjectDoubleClick(bldSelectDlgList(false)->rows, nullptr);
    win::PumpMessages();
    EXPECT_EQ(listRows(right), (std::vector<std::string>{"NAME", "SAL+1"}));
    clickControl(dialog, win::IDOK);
  });
  std::string sql;
  EXPECT_EQ(run("SELECT NAME, SAL FROM EMP", 3, &sql, kSqlBldFlagDialogOnly | kSqlBldFlagFixedSelect), 1);
  EXPECT_EQ(sql, "SELECT NAME, SAL+1 FROM EMP");
}

}  // namespace bld_select_test
