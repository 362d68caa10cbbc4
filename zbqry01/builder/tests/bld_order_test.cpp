// The sort-order and grouping dialogs driven as a user would: fields copied in ascending, a row
// made descending and kept so through a Replace, the empty last row replaced, and Insert enabled
// only for an edited expression in the sort-order dialog; each run ends on OK or Cancel.
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "zbqry01/builder/bld_select.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/builder/tests/bld_test_support.h"
#include "zbqry01/classes/mcl_list.h"
#include "zbqry01/include/zbqry01.h"

namespace bld_order_test {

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

void clickRow(McList* list, int32_t row) {
  win::POINT p{40, static_cast<int16_t>(row * list->rowHeight + list->rowHeight / 2)};
  win::InjectClick(list->rows, &p);
  win::PumpMessages();
}

void click(win::HWND dialog, int id) {
  win::InjectClick(win::GetDlgItem(dialog, id));
  win::PumpMessages();
}

void typeExpression(win::HWND dialog, const char* text) {
  win::SetFocus(win::GetDlgItem(dialog, kSelIdExpression));
  win::InjectKey(win::VK_END);
  win::InjectKey(win::VK_HOME, win::kModShift);
  win::InjectText(text);
  win::PumpMessages();
}

bool enabled(win::HWND dialog, int id) { return win::IsWindowEnabled(win::GetDlgItem(dialog, id)) != 0; }

class OrderDialog : public qrytest::BuilderDbf {
 protected:
  void SetUp() override {
    qrytest::BuilderDbf::SetUp();
    for (uint16_t c : {kCmdFields, kCmdSort, kCmdGroup}) bldSetCommandDialog(c, &bldSelectDialog);
  }
  int16_t run(const char* sql, uint16_t view, std::string* out) {
    char* sqlOut = nullptr;
    uint16_t options = 0;
    const int16_t result = ZBSQLBLD(conn_, pool_, nullptr, sql, nullptr, &sqlOut, nullptr, 0x2, &options, view);
    *out = sqlOut != nullptr ? sqlOut : "";
    return result;
  }
};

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
      click(dialog, kSelIdCopyAll);
      EXPECT_EQ(sortRows(right),
                (std::vector<SortRow>{{"EMPNO", 1}, {"NAME", 1}, {"DEPTNO", 1}, {"SAL", 1}, {"", 0}}));
      // A loaded row not edited: Insert stays disabled here.
      clickRow(right, 1);
      EXPECT_FALSE(enabled(dialog, kSelIdInsert));
      EXPECT_TRUE(enabled(dialog, kSelIdDescending));
      click(dialog, kSelIdDescending);
      typeExpression(dialog, "NAME||'x'");
      EXPECT_TRUE(enabled(dialog, kSelIdInsert));
      click(dialog, kSelIdReplace);
      // Before the empty last row Insert adds an ascending row; the empty row keeps no direction.
      clickRow(right, 4);
      EXPECT_FALSE(enabled(dialog, kSelIdDescending));
      typeExpression(dialog, "DEPTNO+1");
      EXPECT_FALSE(enabled(dialog, kSelIdReplace));
      click(dialog, kSelIdInsert);
      clickRow(right, 0);
      click(dialog, kSelIdDelete);
      EXPECT_EQ(sortRows(right), (std::vector<SortRow>{{"NAME||'x'", 2}, {"DEPTNO", 1}, {"SAL", 1}, {"DEPTNO+1", 1}, {"", 0}}));
      EXPECT_TRUE(win::SaveWindowPng(dialog, zbtest::screenshotPath("qbld_sort_order").c_str()));
      click(dialog, end);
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
    click(dialog, kSelIdCopy);  // EMPNO goes before the empty row
    clickRow(right, 0);
    // A loaded row not edited: the grouping dialog still enables Insert.
    EXPECT_TRUE(enabled(dialog, kSelIdInsert));
    clickRow(bldSelectDlgList(false), 2);
    click(dialog, kSelIdCopy);
    click(dialog, kSelIdCopy);  // SAL
    EXPECT_TRUE(win::SaveWindowPng(dialog, zbtest::screenshotPath("qbld_group_by").c_str()));
    click(dialog, win::IDOK);
  });
  // The select list changed with the grouping: the select-list dialog follows.
  win::PushModalStep(win::StepClick(win::IDOK));
  std::string sql;
  EXPECT_EQ(run("SELECT DEPTNO, NAME FROM EMP", 6, &sql), 1);
  EXPECT_EQ(win::PendingModalSteps(), 0u);
  EXPECT_EQ(sql, "SELECT DEPTNO, SAL, EMPNO FROM EMP GROUP BY DEPTNO, SAL, EMPNO");
}

}  // namespace bld_order_test
