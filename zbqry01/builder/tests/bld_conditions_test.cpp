// The WHERE and HAVING dialogs driven as a user would: conditions typed into the four boxes and
// checked (operators, IN lists, BETWEEN, NULL, quotes, EXISTS), connectors and parentheses of the
// rows, the question about an edit left open, the function chooser, sample values, and what the
// query holds after OK and Cancel.
#include <string>
#include <vector>

#include "zbqry01/builder/bld_functions.h"
#include "zbqry01/builder/tests/bld_conditions_support.h"

namespace bld_conditions_test {

using namespace qrytest;

using ConditionDialog = qrytest::ConditionDialogTest;

constexpr const char* kEmpQuery = "SELECT NAME FROM EMP";

TEST_F(ConditionDialog, ConditionsAreBuiltCheckedAndStored) {
  struct Case {
    const char* field;
    const char* op;
    const char* value;
    int answer;         // to a question
    const char* where;  // null: the condition is refused
    const char* box;    // the message shown, if any
  };
  const std::string longList = [] {
    std::string list;
    for (int i = 0; i < 700; ++i) list += (i ? ", " : "") + std::to_string(1000 + i);
    return list;
  }();
  const Case cases[] = {
      {"SAL", "=", "1200", win::IDYES, "SAL = 1200", nullptr},
      {"SAL", "in", "1200, 2850", win::IDYES, "SAL in (1200, 2850)", nullptr},
      {"SAL", "NOT IN", " (1200) ", win::IDYES, "SAL NOT IN  (1200) ", nullptr},
      {"SAL", "BETWEEN", "1000 AND 2000", win::IDYES, "SAL BETWEEN 1000 AND 2000", nullptr},
      {"NAME", "IS", "NULL", win::IDYES, "NAME IS NULL", nullptr},
      {"NAME", "=", "NULL", win::IDYES, nullptr, "When comparing against NULL, use 'Is' or 'Is not'"},
      {"NAME", "=", "ADAMS", win::IDYES, "NAME = 'ADAMS'", "Character should be quoted. Add quotes?"},
      {"NAME", "=", "ADAMS", win::IDNO, nullptr, "Character should be quoted. Add quotes?"},
      // Quotes inside a literal are doubled, so that it stays one literal.
      {"NAME", "=", "a'b'c", win::IDYES, "NAME = 'a''b''c'", "Character should be quoted. Add quotes?"},
      {"NAME", "", "ADAMS", win::IDYES, nullptr, "Operator is required"},
      {"", "EXISTS", "(SELECT * FROM DEPT)", win::IDYES, "EXISTS (SELECT * FROM DEPT)", nullptr},
      // Rows are as long as their expressions, not cut at the list's edit limit.
      {"SAL", "IN", longList.c_str(), win::IDYES, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "|" + c.op + "|" + c.value + "|" + std::to_string(c.answer));
    win::ResetScriptForTesting();
    win::SetMessageBoxResponder([&c](const win::MessageBoxCall&) { return c.answer; });
    const bool stored = c.where != nullptr || std::string(c.value) == longList;
    win::PushModalStep([&c, stored](win::HWND dialog) {
      McList* list = bldConditionDlgList();
      ASSERT_NE(list, nullptr);
      typeInto(dialog, kCdIdField, c.field);
      typeInto(dialog, kCdIdOperator, c.op);
      typeInto(dialog, kCdIdValue, c.value);
      // Sent, not clicked: the button waits for an operator, the row's check must too.
      win::SendMessage(dialog, win::WM_COMMAND, kCdIdInsert, 0);
      win::PumpMessages();
      EXPECT_EQ(mclGetCount(list), stored ? 2 : 1);
      clickControl(dialog, stored ? win::IDOK : win::IDCANCEL);
    });
    std::string sql;
    EXPECT_EQ(runView(kEmpQuery, 5, &sql), stored ? 1 : 0);
    EXPECT_EQ(win::PendingModalSteps(), 0u);
    EXPECT_EQ(boxTexts().empty() ? std::string() : boxTexts()[0].substr(0, boxTexts()[0].find("\r\n")),
              c.box != nullptr ? c.box : "");
    if (c.where != nullptr)
      EXPECT_EQ(sql, std::string(kEmpQuery) + " WHERE " + c.where);
    else if (stored)
      EXPECT_EQ(sql, std::string(kEmpQuery) + " WHERE SAL IN (" + longList + ")");
    else
      EXPECT_EQ(sql, "");
  }
}

// Connectors follow the row's place; parentheses group selected rows; the empty last row takes a
// new condition and gets a successor.
TEST_F(ConditionDialog, RowsKeepTheirConnectorsAndParentheses) {
  win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDYES; });
  win::PushModalStep([](win::HWND dialog) {
    McList* list = bldConditionDlgList();
    ASSERT_NE(list, nullptr);
    char caption[40] = {};
    win::GetWindowText(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Conditions");
    // The operators are offered with a blank on each side.
    char firstOperator[16] = {};
    win::SendDlgItemMessage(dialog, kCdIdOperator, win::CB_GETLBTEXT, 0, reinterpret_cast<win::LPARAM>(firstOperator));
    EXPECT_STREQ(firstOperator, " = ");
    EXPECT_EQ(conditionRows(list), (std::vector<std::string>{"4|SAL > 1000", "1|"}));
    EXPECT_EQ(mclGetCurSel(list), 1);
    EXPECT_EQ(controlText(dialog, kCdIdConnector), "AND");
    clickListRow(list, 0);
    EXPECT_EQ(controlText(dialog, kCdIdConnector), "NOT");
    EXPECT_EQ(controlText(dialog, kCdIdField), "SAL");
    EXPECT_EQ(controlText(dialog, kCdIdOperator), ">");
    EXPECT_EQ(controlText(dialog, kCdIdValue), "1000");
    EXPECT_FALSE(controlEnabled(dialog, kCdIdReplace));  // nothing edited yet
    EXPECT_TRUE(controlEnabled(dialog, kCdIdDelete));
    // Inserted before a first row with NOT: that row becomes AND NOT.
    win::SendDlgItemMessage(dialog, kCdIdConnector, win::CB_SETCURSEL, 0, 0);
    typeInto(dialog, kCdIdField, "NAME");
    typeInto(dialog, kCdIdOperator, "<>");
    typeInto(dialog, kCdIdValue, "'X'");
    clickControl(dialog, kCdIdInsert);
    EXPECT_EQ(conditionRows(list), (std::vector<std::string>{"0|NAME <> 'X'", "8|SAL > 1000", "1|"}));
    EXPECT_EQ(mclGetCurSel(list), 1);
    // The empty last row: Replace stores the condition there and appends a new empty row.
    clickListRow(list, 2);
    typeInto(dialog, kCdIdField, "SAL");
    typeInto(dialog, kCdIdOperator, "<");
    typeInto(dialog, kCdIdValue, "5000");
    EXPECT_FALSE(controlEnabled(dialog, kCdIdReplace));  // the last row is only inserted before
    EXPECT_TRUE(controlEnabled(dialog, kCdIdInsert));
    typeInto(dialog, kCdIdOperator, "EXISTS");
    EXPECT_FALSE(controlEnabled(dialog, kCdIdField));
    EXPECT_EQ(controlText(dialog, kCdIdField), "");
    typeInto(dialog, kCdIdOperator, "<");
    typeInto(dialog, kCdIdField, "SAL");
    win::SendMessage(dialog, win::WM_COMMAND, kCdIdReplace, 0);
    win::PumpMessages();
    EXPECT_EQ(conditionRows(list), (std::vector<std::string>{"0|NAME <> 'X'", "8|SAL > 1000", "1|SAL < 5000", "1|"}));
    EXPECT_EQ(mclGetCurSel(list), 2);
    // Two rows selected: only the parenthesis buttons can act.
    mclSelItemRange(list, false, 0, mclGetCount(list) - 1);
    mclSelItemRange(list, true, 0, 1);
    win::SendMessage(dialog, win::WM_COMMAND, win::MAKE_WM_COMMAND_WPARAM(kCdIdList, MCLN_SELCHANGE), 0);
    for (int id : {kCdIdDelete, kCdIdReplace, kCdIdInsert, kCdIdDeleteParens})
      EXPECT_FALSE(controlEnabled(dialog, id)) << id;
    EXPECT_TRUE(controlEnabled(dialog, kCdIdAddParens));
    clickControl(dialog, kCdIdAddParens);
    EXPECT_TRUE(controlEnabled(dialog, kCdIdDeleteParens));
    EXPECT_TRUE(win::SaveWindowPng(dialog, zbtest::screenshotPath("qbld_where").c_str()));
    clickControl(dialog, win::IDOK);
  });
  std::string sql;
  EXPECT_EQ(runView("SELECT NAME FROM EMP WHERE NOT SAL > 1000", 5, &sql), 1);
  EXPECT_EQ(win::PendingModalSteps(), 0u);
  EXPECT_EQ(boxTexts(), std::vector<std::string>{});
  // A first condition among several is indented to line up with the connectors below it.
  EXPECT_EQ(sql, "SELECT NAME FROM EMP WHERE  (NAME <> 'X' AND NOT SAL > 1000) AND SAL < 5000");
}

TEST_F(ConditionDialog, OkAsksAboutAnEditLeftOpen) {
  struct Case {
    int answer;
    const char* sql;  // empty: the dialog stayed open and was cancelled
  };
  for (const Case& c : {Case{win::IDYES, "SELECT NAME FROM EMP WHERE SAL > 2000"},
                        Case{win::IDNO, "SELECT NAME FROM EMP WHERE SAL > 1000"}, Case{win::IDCANCEL, ""}}) {
    SCOPED_TRACE(c.answer);
    win::ResetScriptForTesting();
    win::SetMessageBoxResponder([&c](const win::MessageBoxCall&) { return c.answer; });
    win::PushModalStep([](win::HWND dialog) {
      clickListRow(bldConditionDlgList(), 0);
      typeInto(dialog, kCdIdValue, "2000");
      clickControl(dialog, win::IDOK);
    });
    if (c.answer == win::IDCANCEL) win::PushModalStep(win::StepClick(win::IDCANCEL));
    std::string sql;
    EXPECT_EQ(runView("SELECT NAME FROM EMP WHERE SAL > 1000", 5, &sql), c.answer == win::IDCANCEL ? 0 : 1);
    EXPECT_EQ(win::PendingModalSteps(), 0u);
    EXPECT_EQ(boxTexts(), std::vector<std::string>{"Expression has changed -- save?"});
    EXPECT_EQ(sql, c.sql);
  }
}

// A function chosen while part of the field is selected wraps that part; the chooser's list is
// the source's functions.
TEST_F(ConditionDialog, TheFunctionChooserWrapsTheSelection) {
  std::string chosen;
  win::PushModalStep([&chosen](win::HWND dialog) {
    typeInto(dialog, kCdIdField, "NAME");
    EXPECT_TRUE(controlEnabled(dialog, kCdIdFunction));
    win::InjectKey(win::VK_HOME, win::kModShift);  // NAME selected
    win::PushModalStep([&chosen](win::HWND chooser) {
      McList* functions = bldFunctionDlgList();
      ASSERT_NE(functions, nullptr);
      ASSERT_GT(mclGetCount(functions), 0);
      EXPECT_EQ(mclGetCurSel(functions), 0);
      char text[300] = {};
      mclGetText(functions, 0, text, sizeof text);
      chosen = text;
      char caption[40] = {};
      win::GetWindowText(chooser, caption, sizeof caption);
      EXPECT_STREQ(caption, "Choose Function");
      EXPECT_TRUE(win::SaveWindowPng(chooser, zbtest::screenshotPath("qbld_functions").c_str()));
      clickControl(chooser, win::IDOK);
    });
    clickControl(dialog, kCdIdFunction);
    ASSERT_GE(chosen.size(), 2u);
    const std::string wrapped = chosen.substr(0, chosen.size() - 1) + "NAME)";
    EXPECT_EQ(controlText(dialog, kCdIdField), wrapped);
    EXPECT_EQ(editSelection(dialog, kCdIdField), (std::pair<int, int>{0, static_cast<int>(wrapped.size())}));
    // Without a selection the call goes in at the caret with the caret between its parentheses.
    typeInto(dialog, kCdIdValue, "1");
    win::PushModalStep(win::StepClick(win::IDOK));
    clickControl(dialog, kCdIdFunction);
    EXPECT_EQ(controlText(dialog, kCdIdValue), "1" + chosen);
    EXPECT_EQ(editSelection(dialog, kCdIdValue),
              (std::pair<int, int>{static_cast<int>(chosen.size()), static_cast<int>(chosen.size())}));
    clickControl(dialog, win::IDCANCEL);
  });
  std::string sql;
  EXPECT_EQ(runView(kEmpQuery, 5, &sql), 0);
  EXPECT_EQ(win::PendingModalSteps(), 0u);
  EXPECT_TRUE(boxTexts().empty());
  EXPECT_EQ(sql, "");
}

// A source whose dialect has no function list: Add Function says so and changes nothing.
TEST_F(ConditionDialog, WithoutFunctionsAddFunctionSaysSo) {
  const uint16_t dialect = conn_->dialect;
  conn_->dialect = 0;  // no function list for it
  win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDOK; });
  win::PushModalStep([](win::HWND dialog) {
    typeInto(dialog, kCdIdField, "SAL");
    clickControl(dialog, kCdIdFunction);
    EXPECT_EQ(controlText(dialog, kCdIdField), "SAL");
    clickControl(dialog, win::IDCANCEL);
  });
  std::string sql;
  EXPECT_EQ(runView(kEmpQuery, 5, &sql), 0);
  conn_->dialect = dialect;
  EXPECT_EQ(win::PendingModalSteps(), 0u);
  EXPECT_EQ(boxTexts(),
            std::vector<std::string>{"No functions have been defined for this data source\r\nQuery Builder error #9073"});
}

// The value box's list: NULL alone after IS; with the sample-values option the field's values, a
// picked one written as the literal the field needs, Enter keeping the dialog open.
TEST_F(ConditionDialog, SampleValuesArePickedAsLiterals) {
  win::PushModalStep([](win::HWND dialog) {
    const win::HWND value = win::GetDlgItem(dialog, kCdIdValue);
    typeInto(dialog, kCdIdField, "NAME");
    typeInto(dialog, kCdIdOperator, "IS");
    win::SetFocus(value);
    win::InjectKey(win::VK_DOWN);  // opens the list
    win::PumpMessages();
    EXPECT_NE(win::SendMessage(value, win::CB_GETDROPPEDSTATE, 0, 0), 0);
    ASSERT_EQ(win::SendMessage(value, win::CB_GETCOUNT, 0, 0), 1);
    char item[16] = {};
    win::SendMessage(value, win::CB_GETLBTEXT, 0, reinterpret_cast<win::LPARAM>(item));
    EXPECT_STREQ(item, "NULL");
    win::InjectKey(win::VK_ESCAPE);
    win::PumpMessages();
    typeInto(dialog, kCdIdOperator, "=");
    typeInto(dialog, kCdIdValue, "");
    win::SetFocus(value);
    win::InjectKey(win::VK_DOWN);
    win::PumpMessages();
    EXPECT_EQ(win::SendMessage(value, win::CB_GETCOUNT, 0, 0), 3);
    win::InjectKey(win::VK_DOWN);
    win::PumpMessages();
    EXPECT_EQ(controlText(dialog, kCdIdValue), "");  // moving through the list changes nothing
    EXPECT_TRUE(win::SaveWindowPng(dialog, zbtest::screenshotPath("qbld_where_samples").c_str()));
    win::InjectKey(win::VK_RETURN);
    win::PumpMessages();
    EXPECT_EQ(win::SendMessage(value, win::CB_GETDROPPEDSTATE, 0, 0), 0);
    char picked[40] = {};
    win::SendMessage(value, win::CB_GETLBTEXT, static_cast<win::WPARAM>(win::SendMessage(value, win::CB_GETCURSEL, 0, 0)),
                     reinterpret_cast<win::LPARAM>(picked));
    EXPECT_EQ(controlText(dialog, kCdIdValue), "'" + std::string(picked) + "'");
    clickControl(dialog, kCdIdInsert);
    clickControl(dialog, win::IDOK);
  });
  std::string sql;
  EXPECT_EQ(runView(kEmpQuery, 5, &sql, kSqlBldOptSampleValues), 1);
  EXPECT_EQ(win::PendingModalSteps(), 0u);
  EXPECT_TRUE(boxTexts().empty());
  EXPECT_EQ(sql.rfind("SELECT NAME FROM EMP WHERE NAME = '", 0), 0u) << sql;
}

// Add Parameter makes a parameter of the field's type and puts its marker into the value box;
// Delete takes the first selected row away.
TEST_F(ConditionDialog, AddParameterAndDelete) {
  win::PushModalStep([](win::HWND dialog) {
    McList* list = bldConditionDlgList();
    EXPECT_FALSE(controlEnabled(dialog, kCdIdEditParameters));
    typeInto(dialog, kCdIdField, "SAL");
    typeInto(dialog, kCdIdOperator, "<");
    typeInto(dialog, kCdIdValue, "");
    EXPECT_TRUE(controlEnabled(dialog, kCdIdAddParameter));
    win::PushModalStep([](win::HWND parameter) {
      EXPECT_EQ(win::IsDlgButtonChecked(parameter, 104), 1u);  // Number, from SAL
      win::SetDlgItemText(parameter, 101, "LIMIT");
      win::SendMessage(parameter, win::WM_COMMAND, win::MAKE_WM_COMMAND_WPARAM(101, win::CBN_KILLFOCUS), 0);
      clickControl(parameter, win::IDOK);
    });
    clickControl(dialog, kCdIdAddParameter);
    EXPECT_EQ(controlText(dialog, kCdIdValue), "?LIMIT");
    EXPECT_EQ(editSelection(dialog, kCdIdValue), (std::pair<int, int>{0, 6}));
    EXPECT_TRUE(controlEnabled(dialog, kCdIdEditParameters));
    clickControl(dialog, kCdIdInsert);
    EXPECT_EQ(conditionRows(list), (std::vector<std::string>{"0|SAL > 1000", "1|SAL < ?LIMIT", "1|"}));
    clickListRow(list, 0);
    clickControl(dialog, kCdIdDelete);
    // The row that moved up is the first: its connector goes, and the box offers the first row's.
    EXPECT_EQ(conditionRows(list), (std::vector<std::string>{"0|SAL < ?LIMIT", "1|"}));
    EXPECT_EQ(win::SendDlgItemMessage(dialog, kCdIdConnector, win::CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(controlText(dialog, kCdIdConnector), "");
    clickControl(dialog, win::IDOK);
  });
  std::string sql;
  EXPECT_EQ(runView("SELECT NAME FROM EMP WHERE SAL > 1000", 5, &sql), 1);
  EXPECT_EQ(win::PendingModalSteps(), 0u);
  EXPECT_TRUE(boxTexts().empty());
  EXPECT_EQ(sql, "SELECT NAME FROM EMP WHERE SAL < ?LIMIT");
}

// A column with more values than the list reads: the list ends with a row that tells it was
// cut, and picking that row puts nothing into the value box.
TEST_F(ConditionDialog, ACutSampleListSaysSoAndItsLastRowIsNoValue) {
  dbftest::TestTable big{{{"CODE", 'N', 5}}, {}};
  for (int i = 0; i < 1001; ++i) big.rows.push_back({std::to_string(10000 + i)});
  dbftest::writeDbf(data_ / "BIG.DBF", big);
  win::PushModalStep([](win::HWND dialog) {
    const win::HWND value = win::GetDlgItem(dialog, kCdIdValue);
    typeInto(dialog, kCdIdField, "CODE");
    typeInto(dialog, kCdIdOperator, "=");
    win::SetFocus(value);
    win::InjectKey(win::VK_DOWN);
    win::PumpMessages();
    const auto count = win::SendMessage(value, win::CB_GETCOUNT, 0, 0);
    ASSERT_EQ(count, 1001);
    char last[64] = {};
    win::SendMessage(value, win::CB_GETLBTEXT, static_cast<win::WPARAM>(count - 1), reinterpret_cast<win::LPARAM>(last));
    EXPECT_STREQ(last, "(only the first 1000 values)");
    win::SendMessage(value, win::CB_SETCURSEL, static_cast<win::WPARAM>(count - 1), 0);
    win::InjectKey(win::VK_RETURN);
    win::PumpMessages();
    EXPECT_EQ(controlText(dialog, kCdIdValue), "");
    clickControl(dialog, win::IDCANCEL);
  });
  std::string sql;
  EXPECT_EQ(runView("SELECT CODE FROM BIG", 5, &sql, kSqlBldOptSampleValues), 0);
  EXPECT_EQ(win::PendingModalSteps(), 0u);
  EXPECT_TRUE(boxTexts().empty());
}

// Sample values the database refuses to read: its error is shown over the dialog, which stays.
TEST_F(ConditionDialog, ASampleQueryTheDatabaseRefusesShowsItsError) {
  win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDOK; });
  win::PushModalStep([](win::HWND dialog) {
    typeInto(dialog, kCdIdField, "NOSUCH");
    typeInto(dialog, kCdIdOperator, "=");
    win::SetFocus(win::GetDlgItem(dialog, kCdIdValue));
    win::InjectKey(win::VK_DOWN);
    win::PumpMessages();
    EXPECT_EQ(win::SendDlgItemMessage(dialog, kCdIdValue, win::CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(boxTexts().size(), 1u);
    clickControl(dialog, win::IDCANCEL);  // the open list closes first
    clickControl(dialog, win::IDCANCEL);
  });
  std::string sql;
  EXPECT_EQ(runView(kEmpQuery, 5, &sql, kSqlBldOptSampleValues), 0);
  EXPECT_EQ(win::PendingModalSteps(), 0u);
  ASSERT_EQ(boxTexts().size(), 1u);
  EXPECT_NE(boxTexts()[0].find("NOSUCH"), std::string::npos) << boxTexts()[0];
}

// HAVING offers the select list's expressions; without parameters the parameter buttons go.
TEST_F(ConditionDialog, HavingOffersTheSelectListAndHidesParametersWhenAsked) {
  win::PushModalStep([](win::HWND dialog) {
    char caption[40] = {};
    win::GetWindowText(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Having");
    const win::HWND field = win::GetDlgItem(dialog, kCdIdField);
    ASSERT_EQ(win::SendMessage(field, win::CB_GETCOUNT, 0, 0), 2);
    char item[40] = {};
    win::SendMessage(field, win::CB_GETLBTEXT, 1, reinterpret_cast<win::LPARAM>(item));
    EXPECT_STREQ(item, "COUNT(NAME)");
    EXPECT_FALSE(controlShown(dialog, kCdIdAddParameter));
    EXPECT_FALSE(controlShown(dialog, kCdIdEditParameters));
    typeInto(dialog, kCdIdField, "COUNT(NAME)");
    typeInto(dialog, kCdIdOperator, ">");
    typeInto(dialog, kCdIdValue, "1");
    clickControl(dialog, kCdIdInsert);
    EXPECT_TRUE(win::SaveWindowPng(dialog, zbtest::screenshotPath("qbld_having").c_str()));
    clickControl(dialog, win::IDOK);
  });
  std::string sql;
  EXPECT_EQ(runView("SELECT DEPTNO, COUNT(NAME) FROM EMP GROUP BY DEPTNO", 7, &sql, 0,
                    kSqlBldFlagDialogOnly | kSqlBldFlagNoParameters),
            1);
  EXPECT_EQ(win::PendingModalSteps(), 0u);
  EXPECT_TRUE(boxTexts().empty());
  EXPECT_EQ(sql, "SELECT DEPTNO, COUNT(NAME) FROM EMP GROUP BY DEPTNO HAVING COUNT(NAME) > 1");
}

}  // namespace bld_conditions_test
