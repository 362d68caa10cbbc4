// The sort-order and grouping dialogs driven as a user would: fields copied in ascending, a row
// made descending and kept so through a Replace, a row inserted before the empty last row, and
// Insert enabled only for an edited expression in the sort-order dialog; each run ends on OK or
// Cancel.
#include <string>
#include <vector>

#include "zbqry01/builder/tests/bld_select_support.h"

namespace bld_order_test {

using namespace qrytest;

struct SortRow {
  std::string text;
  uint8_t direction;
  bool operator==(const SortRow&) const = default;
};

std::vector<SortRow> sortRows(McList* list) {
  std::vector<SortRow> out;
  for (int32_t i = 0; i < mclGetCount(list); ++i) {
    char text[600] = {};
    uint8_t direction = 9;
    mclGetSortItem(list, i, text, sizeof text, &direction);
    out.push_back({text, direction});
  }
  return out;
}

using OrderDialog = qrytest::SelectDialogTest;

TEST_F(OrderDialog, SortsFieldsAndKeepsDirectionsThroughReplace) {
  for (const int end : {win::IDOK, win::IDCANCEL}) {
    SCOPED_TRACE(end);
    win::ResetScriptForTesting();
    win::PushModalStep([end](win::HWND dialog) {
      McList* right = bldSelectDlgList(true);
      ASSERT_NE(right, nullptr);
      char caption[64] = {};
      win::GetWindowText(dialog, caption, sizeof caption);
      EXPECT_STREQ(caption, "Sort Order");
      EXPECT_EQ(sortRows(right), (std::vector<SortRow>{{"SAL", 2}, {"", 0}}));
      // "->>": every field ascending, the empty last row without a direction.
      clickControl(dialog, kSelIdCopyAll);
      EXPECT_EQ(sortRows(right),
                (std::vector<SortRow>{{"EMPNO", 1}, {"NAME", 1}, {"DEPTNO", 1}, {"SAL", 1}, {"", 0}}));
      // A loaded row not edited: Insert stays disabled here.
      clickListRow(right, 1);
      EXPECT_FALSE(controlEnabled(dialog, kSelIdInsert));
      EXPECT_TRUE(controlEnabled(dialog, kSelIdDescending));
      clickControl(dialog, kSelIdDescending);
      typeExpression(dialog, "NAME||'x'");
      EXPECT_TRUE(controlEnabled(dialog, kSelIdInsert));
      clickControl(dialog, kSelIdReplace);
      // Before the empty last row Insert adds an ascending row; the empty row keeps no direction.
      clickListRow(right, 4);
      EXPECT_FALSE(controlEnabled(dialog, kSelIdDescending));
      typeExpression(dialog, "DEPTNO+1");
      EXPECT_FALSE(controlEnabled(dialog, kSelIdReplace));
      clickControl(dialog, kSelIdInsert);
      clickListRow(right, 0);
      clickControl(dialog, kSelIdDelete);
      EXPECT_EQ(sortRows(right), (std::vector<SortRow>{{"NAME||'x'", 2}, {"DEPTNO", 1}, {"SAL", 1}, {"DEPTNO+1", 1}, {"", 0}}));
      EXPECT_TRUE(win::SaveWindowPng(dialog, zbtest::screenshotPath("qbld_sort_order").c_str()));
      clickControl(dialog, end);
    });
    std::string sql;
    EXPECT_EQ(run("SELECT NAME FROM EMP ORDER BY SAL DESC", 4, &sql), end == win::IDOK ? 1 : 0);
    EXPECT_EQ(win::PendingModalSteps(), 0u);
    EXPECT_TRUE(win::RecordedMessageBoxes().empty());
    EXPECT_EQ(sql, end == win::IDOK ? "SELECT NAME FROM EMP ORDER BY NAME||'x' DESC, DEPTNO, SAL, DEPTNO+1" : "");
  }
}

TEST_F(OrderDialog, GroupingTakesFieldsAndGoesOnToTheSelectList) {
  win::PushModalStep([](win::HWND dialog) {
    McList* right = bldSelectDlgList(true);
    ASSERT_NE(right, nullptr);
    char caption[64] = {};
    win::GetWindowText(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Group By");
    clickControl(dialog, kSelIdCopy);  // EMPNO goes before the empty row
    clickListRow(right, 0);
    // A loaded row not edited: the grouping dialog still enables Insert.
    EXPECT_TRUE(controlEnabled(dialog, kSelIdInsert));
    clickListRow(bldSelectDlgList(false), 2);
    clickControl(dialog, kSelIdCopy);
    clickControl(dialog, kSelIdCopy);  // SAL
    EXPECT_TRUE(win::SaveWindowPng(dialog, zbtest::screenshotPath("qbld_group_by").c_str()));
    clickControl(dialog, win::IDOK);
  });
  // The select list changed with the grouping: the select-list dialog follows.
  win::PushModalStep(win::StepClick(win::IDOK));
  std::string sql;
  EXPECT_EQ(run("SELECT DEPTNO, NAME FROM EMP", 6, &sql), 1);
  EXPECT_EQ(win::PendingModalSteps(), 0u);
  EXPECT_EQ(sql, "SELECT DEPTNO, SAL, EMPNO FROM EMP GROUP BY DEPTNO, SAL, EMPNO");
}

}  // namespace bld_order_test
