// One whole run of the builder as a user would make it, on a dBASE folder with EMP and DEPT: no
// SQL to start with, so the tables dialog comes first; then the joins, the select list, a WHERE
// condition with a parameter and the sort order from the overview, and OK. The SQL and the
// parameter block handed back are exact, they run through the cursor engine with the parameter
// bound, a second run opened on them and OK'd gives them back, and Cancel touches no output.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "zbqry01/builder/bld_joins.h"
#include "zbqry01/builder/bld_run.h"
#include "zbqry01/builder/bld_tables.h"
#include "zbqry01/builder/tests/bld_conditions_support.h"
#include "zmutl01/include/zb_sql.h"

namespace bld_end_to_end_test {

using namespace qrytest;

// The tables go in by their full DOS paths (the folder the connection's data lives in); the first
// of several conditions is indented to line up with the connectors.
std::string expectedSql(std::string folder) {
  for (char& c : folder) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "SELECT NAME, DNAME FROM " + folder + "\\EMP.DBF, " + folder +
         "\\DEPT.DBF WHERE  EMP.DEPTNO = DEPT.DEPTNO AND SAL > ?MINSAL ORDER BY NAME DESC";
}

void shoot(win::HWND window, const char* name) {
  EXPECT_TRUE(win::SaveWindowPng(window, zbtest::screenshotPath(name).c_str())) << name;
}

// The table's name typed into the tables dialog's name box and Enter.
void addTable(win::HWND dialog, const char* name) {
  win::SetFocus(win::GetDlgItem(dialog, kTbIdName));
  win::SendDlgItemMessage(dialog, kTbIdName, win::EM_SETSEL, 0, win::MAKELONG(0, 512));
  win::InjectText(name);
  win::InjectKey(win::VK_RETURN);
}

int32_t rowNamed(McList* list, const std::string& text) {
  for (int32_t i = 0; i < mclGetCount(list); ++i) {
    char row[600] = {};
    mclGetText(list, i, row, sizeof row);
    if (text == row) return i;
  }
  return -1;
}

class EndToEnd : public ConditionDialogTest {
 protected:
  void SetUp() override {
    ConditionDialogTest::SetUp();
    bldSetCommandDialog(kCmdTables, &bldTablesDialog);
    bldSetCommandDialog(kCmdJoins, &bldJoinsDialog);
    win::SetMessageBoxResponder([](const win::MessageBoxCall& call) {
      ADD_FAILURE() << "unexpected box: " << call.text;
      return win::IDOK;
    });
  }

  // The steps of the first run: the dialogs in order, then OK (kCmdSave) or Cancel (kCmdLeave)
  // on the overview.
  void pushFirstRun(uint16_t end) {
    win::PushModalStep([](win::HWND dialog) {
      shoot(dialog, "qbld_run_tables");
      addTable(dialog, "emp.dbf");
    });
    win::PushModalStep([](win::HWND dialog) { addTable(dialog, "dept.dbf"); });
    win::PushModalStep([](win::HWND dialog) {
      EXPECT_EQ(mclGetCount(bldTablesSelectedList()), 3);
      shoot(dialog, "qbld_run_tables_chosen");
      win::InjectClick(win::GetDlgItem(dialog, kTbIdOk));
    });
    win::PushModalStep([this, end](win::HWND) {
      QueryBuilder* builder = bldRun().builder;
      ASSERT_NE(builder, nullptr);
      pushDialogSteps();
      // One command after the other, as the overview's buttons run them: what each posts to the
      // overview (its default button focused) is handled before the next one starts.
      for (uint16_t command : {kCmdJoins, kCmdFields, kCmdWhere, kCmdSort}) {
        EXPECT_EQ(builder->RunCommand(command), 1) << command;
        win::PumpMessages();
      }
      shoot(builder->Window(), "qbld_run_overview");
      builder->RunCommand(end);
    });
  }

  void pushDialogSteps() {
    // Joins: DEPTNO matched in both tables; Insert, OK.
    win::PushModalStep([](win::HWND dialog) {
      clickControl(dialog, kJnIdInsert);
      shoot(dialog, "qbld_run_joins");
      clickControl(dialog, win::IDOK);
    });
    // The select list: NAME and DNAME copied from the fields.
    win::PushModalStep([](win::HWND dialog) {
      McList* left = bldSelectDlgList(false);
      McList* right = bldSelectDlgList(true);
      ASSERT_NE(left, nullptr);
      for (const char* field : {"NAME", "DNAME"}) {
        const int32_t row = rowNamed(left, field);
        ASSERT_GE(row, 0) << field;
        clickListRow(left, row);
        clickControl(dialog, kSelIdCopy);
      }
      EXPECT_EQ(listRows(right), (std::vector<std::string>{"NAME", "DNAME", ""}));
      shoot(dialog, "qbld_run_select");
      clickControl(dialog, win::IDOK);
    });
    // WHERE: SAL > ?MINSAL; the new parameter's dialog (the next step) labels it.
    win::PushModalStep([](win::HWND dialog) {
      typeInto(dialog, kCdIdField, "SAL");
      typeInto(dialog, kCdIdOperator, ">");
      typeInto(dialog, kCdIdValue, "?MINSAL");
      clickControl(dialog, kCdIdInsert);
      EXPECT_EQ(conditionRows(bldConditionDlgList()), (std::vector<std::string>{"0|SAL > ?MINSAL", "1|"}));
      EXPECT_TRUE(controlEnabled(dialog, kCdIdEditParameters));
      shoot(dialog, "qbld_run_where");
      clickControl(dialog, win::IDOK);
    });
    win::PushModalStep([](win::HWND parameter) {
      char name[40] = {};
      win::GetDlgItemText(parameter, 101, name, sizeof name);
      EXPECT_STREQ(name, "MINSAL");
      EXPECT_EQ(win::IsDlgButtonChecked(parameter, 104), 1u);  // Number, from SAL
      win::SetDlgItemText(parameter, 110, "Minimum");
      win::SendMessage(parameter, win::WM_COMMAND, win::MAKE_WM_COMMAND_WPARAM(110, win::EN_CHANGE), 0);
      shoot(parameter, "qbld_run_parameter");
      clickControl(parameter, win::IDOK);
    });
    // ORDER BY NAME descending.
    win::PushModalStep([](win::HWND dialog) {
      McList* right = bldSelectDlgList(true);
      typeExpression(dialog, "NAME");
      clickControl(dialog, kSelIdInsert);
      clickListRow(right, 0);
      clickControl(dialog, kSelIdDescending);
      shoot(dialog, "qbld_run_sort");
      clickControl(dialog, win::IDOK);
    });
  }

  // The statement's rows through the cursor engine, MINSAL bound, as "NAME DNAME".
  std::vector<std::string> fetch(const char* sql, const char* minimum) {
    SqlCursor* c = SQLOPEN(conn_, 0, sql, kSqlOpenParse, 24, 12);
    EXPECT_NE(c, nullptr) << error(ctx_);
    if (c == nullptr) return {};
    SQLSETPARAM(c, "", kSqlParamNumber, 1, "MINSAL", minimum);
    EXPECT_EQ(SQLEXECUTE(c), 0) << error(ctx_);
    std::vector<std::string> rows;
    for (uint32_t r = 1; r < 10; ++r) {
      SQLFETCH(c, r);
      if (ctx_->errorId != 0 || c->currentRow != r) break;
      std::string row;
      for (int column = 0; column < 2; ++column) {
        const SqlColumn* col = c->columns[column];
        std::string text = col->length > 0 ? std::string(col->data, static_cast<size_t>(col->length)) : "";
        while (!text.empty() && text.back() == ' ') text.pop_back();
        row += (column ? " " : "") + text;
      }
      rows.push_back(row);
    }
    SQLCLOSE(c);
    return rows;
  }
};

std::vector<uint8_t> blockBytes(const void* block) {
  const auto* p = static_cast<const uint8_t*>(block);
  std::vector<uint8_t> bytes;
  if (p == nullptr) return bytes;
  // Parameters until the end byte: a type, then four texts.
  while (*p != 0) {
    bytes.push_back(*p++);
    for (int text = 0; text < 4; ++text) {
      do bytes.push_back(*p); while (*p++ != 0);
    }
  }
  bytes.push_back(0);
  return bytes;
}

TEST_F(EndToEnd, ANewQueryIsBuiltSavedRunAndReopened) {
  const std::string folder = currentFolder();
  pushFirstRun(kCmdSave);
  char* sql = nullptr;
  void* params = nullptr;
  uint16_t options = 0;
  ASSERT_EQ(ZBSQLBLD(conn_, pool_, nullptr, nullptr, nullptr, &sql, &params, 0, &options, 0), 1);
  EXPECT_EQ(win::PendingModalSteps(), 0u);
  ASSERT_NE(sql, nullptr);
  EXPECT_EQ(sql, expectedSql(folder));
  const std::string minsal = "MINSAL";
  const std::string minimum = "Minimum";
  std::vector<uint8_t> expected{2};
  expected.insert(expected.end(), minsal.begin(), minsal.end());
  expected.push_back(0);
  expected.insert(expected.end(), minimum.begin(), minimum.end());
  for (int i = 0; i < 4; ++i) expected.push_back(0);
  EXPECT_EQ(blockBytes(params), expected);
  EXPECT_EQ(options, 0u);
  EXPECT_TRUE(win::RecordedMessageBoxes().empty());
  EXPECT_EQ(currentFolder(), folder);

  EXPECT_EQ(fetch(sql, "2000"), (std::vector<std::string>{"CLARK ACCOUNTING", "BLAKE RESEARCH"}));
  EXPECT_EQ(fetch(sql, "1000"), (std::vector<std::string>{"CLARK ACCOUNTING", "BLAKE RESEARCH", "ADAMS ACCOUNTING"}));

  // Opened again on what it handed back, at the overview, and OK'd: the same SQL and block.
  win::PushModalStep([](win::HWND) {
    QueryBuilder* builder = bldRun().builder;
    ASSERT_NE(builder, nullptr);
    shoot(builder->Window(), "qbld_run_reopened");
    builder->RunCommand(kCmdSave);
  });
  char* sqlAgain = nullptr;
  void* paramsAgain = nullptr;
  ASSERT_EQ(ZBSQLBLD(conn_, pool_, nullptr, sql, params, &sqlAgain, &paramsAgain, 0, &options, 0), 1);
  EXPECT_EQ(win::PendingModalSteps(), 0u);
  ASSERT_NE(sqlAgain, nullptr);
  EXPECT_EQ(sqlAgain, expectedSql(folder));
  EXPECT_EQ(blockBytes(paramsAgain), expected);
  EXPECT_TRUE(win::RecordedMessageBoxes().empty());
}

TEST_F(EndToEnd, CancelLeavesEveryOutputUntouched) {
  const std::string folder = currentFolder();
  pushFirstRun(kCmdLeave);
  char* sql = MEMALLOCSTR(pool_, "before");
  auto* params = static_cast<uint8_t*>(MEMALLOCZ(pool_, 4));
  params[0] = 0x55;
  char* const sqlBefore = sql;
  void* const paramsBefore = params;
  uint16_t options = kSqlBldOptLargeIcons;
  void* paramsOut = params;
  EXPECT_EQ(ZBSQLBLD(conn_, pool_, nullptr, nullptr, nullptr, &sql, &paramsOut, 0, &options, 0), 0);
  EXPECT_EQ(win::PendingModalSteps(), 0u);
  EXPECT_EQ(sql, sqlBefore);
  EXPECT_STREQ(sql, "before");
  EXPECT_EQ(paramsOut, paramsBefore);
  EXPECT_EQ(params[0], 0x55);
  EXPECT_EQ(options, kSqlBldOptLargeIcons);
  EXPECT_TRUE(win::RecordedMessageBoxes().empty());
  EXPECT_EQ(currentFolder(), folder);
}

}  // namespace bld_end_to_end_test
