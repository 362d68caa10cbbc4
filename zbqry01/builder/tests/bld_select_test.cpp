// The select-list dialog driven as a user would: fields copied in, rows deleted and replaced,
// DISTINCT, the aggregate combo of a grouped query, the question about an unsaved expression and
// the fixed select list; each run ends on OK or Cancel and shows the SQL the query then has.
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "zbqry01/builder/bld_select.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/builder/tests/bld_test_support.h"
#include "zbqry01/classes/mcl_list.h"
#include "zbqry01/include/zbqry01.h"

namespace bld_select_test {

std::vector<std::string> rows(McList* list) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < mclGetCount(list); ++i) {
    char text[600] = {};
    mclGetText(list, i, text, sizeof text);
    texts.push_back(text);
  }
  return texts;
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

// The expression combo's text replaced by typing.
void typeExpression(win::HWND dialog, const char* text) {
  win::SetFocus(win::GetDlgItem(dialog, kSelIdExpression));
  win::InjectKey(win::VK_END);
  win::InjectKey(win::VK_HOME, win::kModShift);
  win::InjectText(text);
  win::PumpMessages();
}

std::string controlText(win::HWND dialog, int id) {
  char text[600] = {};
  win::GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

bool enabled(win::HWND dialog, int id) { return win::IsWindowEnabled(win::GetDlgItem(dialog, id)) != 0; }
bool shown(win::HWND dialog, int id) { return win::IsWindowVisible(win::GetDlgItem(dialog, id)) != 0; }

class SelectDialog : public qrytest::BuilderDbf {
 protected:
  void SetUp() override {
    qrytest::BuilderDbf::SetUp();
    for (uint16_t c : {kCmdFields, kCmdSort, kCmdGroup}) bldSetCommandDialog(c, &bldSelectDialog);
  }
  // A dialog-only run opened on the fields dialog; the SQL handed back (empty when none).
  int16_t run(const char* sql, std::string* out, uint16_t flags = 0x2) {
    char* sqlOut = nullptr;
    uint16_t options = 0;
    const int16_t result = ZBSQLBLD(conn_, pool_, nullptr, sql, nullptr, &sqlOut, nullptr, flags, &options, 3);
    *out = sqlOut != nullptr ? sqlOut : "";
    return result;
  }
};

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
      EXPECT_EQ(rows(left), (std::vector<std::string>{"EMPNO", "NAME", "DEPTNO", "SAL"}));
      EXPECT_EQ(rows(right), (std::vector<std::string>{"NAME", ""}));
      EXPECT_EQ(mclGetCurSel(right), 1);
      EXPECT_FALSE(shown(dialog, kSelIdAggregate));
      EXPECT_FALSE(enabled(dialog, kSelIdFunction));
      // "->>": every field in order, the empty row last.
      click(dialog, kSelIdCopyAll);
      EXPECT_EQ(rows(right), (std::vector<std::string>{"EMPNO", "NAME", "DEPTNO", "SAL", ""}));
      EXPECT_EQ(controlText(dialog, kSelIdExpression), "EMPNO");
      click(dialog, kSelIdDelete);
      EXPECT_EQ(rows(right), (std::vector<std::string>{"NAME", "DEPTNO", "SAL", ""}));
      EXPECT_EQ(controlText(dialog, kSelIdExpression), "NAME");
      EXPECT_FALSE(enabled(dialog, kSelIdReplace));  // nothing edited yet
      typeExpression(dialog, "SAL*2");
      EXPECT_TRUE(enabled(dialog, kSelIdReplace));
      click(dialog, kSelIdReplace);
      // On the empty last row only Insert adds; the empty row stays last.
      clickRow(right, 3);
      typeExpression(dialog, "EMPNO");
      EXPECT_FALSE(enabled(dialog, kSelIdReplace));
      click(dialog, kSelIdInsert);
      // Insert goes before the current row.
      clickRow(right, 1);
      typeExpression(dialog, "NAME");
      click(dialog, kSelIdInsert);
      EXPECT_EQ(rows(right), (std::vector<std::string>{"SAL*2", "NAME", "DEPTNO", "SAL", "EMPNO", ""}));
      EXPECT_EQ(mclGetCurSel(right), 2);
      click(dialog, kSelIdDistinct);
      EXPECT_TRUE(win::SaveWindowPng(dialog, zbtest::screenshotPath("qbld_select").c_str()));
      click(dialog, end);
    });
    std::string sql;
    EXPECT_EQ(run("SELECT NAME FROM EMP", &sql), end == win::IDOK ? 1 : 0);
    EXPECT_EQ(win::PendingModalSteps(), 0u);
    EXPECT_TRUE(win::RecordedMessageBoxes().empty());
    EXPECT_EQ(sql, end == win::IDOK ? "SELECT DISTINCT SAL*2, NAME, DEPTNO, SAL, EMPNO FROM EMP" : "");
  }
}

TEST_F(SelectDialog, GroupingOffersTheGroupsAndTheAggregates) {
  win::PushModalStep([](win::HWND dialog) {
    McList* left = bldSelectDlgList(false);
    McList* right = bldSelectDlgList(true);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(rows(left), (std::vector<std::string>{"DEPTNO"}));
    EXPECT_TRUE(shown(dialog, kSelIdAggregate));
    EXPECT_FALSE(shown(dialog, kSelIdFirstSpot));
    // A COUNT around a qualified field is split; another function is not.
    clickRow(right, 1);
    EXPECT_EQ(controlText(dialog, kSelIdAggregate), "COUNT");
    EXPECT_EQ(controlText(dialog, kSelIdExpression), "EMP.NAME");
    clickRow(right, 2);
    EXPECT_EQ(controlText(dialog, kSelIdAggregate), "");
    EXPECT_EQ(controlText(dialog, kSelIdExpression), "MOD(SAL, 7)");
    // The empty last row preselects SUM.
    clickRow(right, 3);
    EXPECT_EQ(controlText(dialog, kSelIdAggregate), "SUM");
    typeExpression(dialog, "SAL");
    click(dialog, kSelIdInsert);
    EXPECT_EQ(controlText(dialog, kSelIdAggregate), "SUM");
    EXPECT_EQ(rows(right),
              (std::vector<std::string>{"DEPTNO", "COUNT(EMP.NAME)", "MOD(SAL, 7)", "SUM(SAL)", ""}));
    EXPECT_TRUE(win::SaveWindowPng(dialog, zbtest::screenshotPath("qbld_select_grouped").c_str()));
    click(dialog, win::IDOK);
  });
  std::string sql;
  EXPECT_EQ(run("SELECT DEPTNO, COUNT(EMP.NAME), MOD(SAL, 7) FROM EMP GROUP BY DEPTNO", &sql), 1);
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
      clickRow(bldSelectDlgList(true), 0);
      typeExpression(dialog, "SAL");
      click(dialog, win::IDOK);
    });
    if (c.answer == win::IDCANCEL) win::PushModalStep(win::StepClick(win::IDCANCEL));
    std::string sql;
    EXPECT_EQ(run("SELECT NAME FROM EMP", &sql), c.answer == win::IDCANCEL ? 0 : 1);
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
    for (int id : {kSelIdCopy, kSelIdCopyAll, kSelIdInsert, kSelIdDelete}) EXPECT_FALSE(shown(dialog, id)) << id;
    EXPECT_EQ(rows(right), (std::vector<std::string>{"NAME", "SAL"}));
    EXPECT_EQ(mclGetCurSel(right), 1);
    typeExpression(dialog, "SAL+1");
    EXPECT_TRUE(enabled(dialog, kSelIdReplace));
    click(dialog, kSelIdReplace);
    // A double-click on the left list copies nothing in.
    win::InjectDoubleClick(bldSelectDlgList(false)->rows, nullptr);
    win::PumpMessages();
    EXPECT_EQ(rows(right), (std::vector<std::string>{"NAME", "SAL+1"}));
    click(dialog, win::IDOK);
  });
  std::string sql;
  EXPECT_EQ(run("SELECT NAME, SAL FROM EMP", &sql, 0x2 | 0x40), 1);
  EXPECT_EQ(sql, "SELECT NAME, SAL+1 FROM EMP");
}

}  // namespace bld_select_test
