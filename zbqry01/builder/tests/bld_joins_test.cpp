// The joins dialog driven as a user would, in dialog-only runs of the builder on EMP and DEPT:
// the automatic matching of the columns, inserting, replacing and deleting joins, the warnings of
// a join whose column names no table or more than one, OK and Cancel with the SQL they leave, and
// a row chosen without an edit that stays as it was.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "zbqry01/builder/bld_joins.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/builder/tests/bld_test_support.h"
#include "zbqry01/classes/mcl_list.h"
#include "zbqry01/include/zbqry01.h"

namespace bld_joins_test {

// The control keeps its McList pointer in window long 0, so the id must belong to a McList control
// of a dialog that is still open.
McList* listOf(win::HWND dialog, int id) {
  return reinterpret_cast<McList*>(win::GetWindowLong(win::GetDlgItem(dialog, id), 0));
}

std::string rowText(McList* list, int32_t n) {
  // Zero-filled, so a row that yields no text reads as an empty string.
  char text[600] = {};
  mclGetText(list, n, text, sizeof text);
  return text;
}

// The selection index goes on to rowText unchecked. The lookup test relies on this giving an empty
// string when a column was found in no table.
std::string currentRow(win::HWND dialog, int id) {
  McList* list = listOf(dialog, id);
  return rowText(list, mclGetCurSel(list));
}

std::string comboText(win::HWND dialog, int id) {
  // CB_GETLBTEXT takes no buffer size, so an item must fit in 99 characters and the ending null.
  char text[100] = {};
  const auto at = win::SendDlgItemMessage(dialog, id, win::CB_GETCURSEL, 0, 0);
  // With nothing chosen the index is negative and the text stays empty, which is how a table that
  // was not found shows in the lookup test.
  if (at >= 0)
    win::SendDlgItemMessage(dialog, id, win::CB_GETLBTEXT, static_cast<win::WPARAM>(at),
                            reinterpret_cast<win::LPARAM>(text));
  return text;
}

// Each row of the joins list as "connector|text" (reading a condition moves the current row: it
// is put back).
std::vector<std::string> joinRows(win::HWND dialog) {
  McList* list = listOf(dialog, kJnIdJoins);
  const int32_t current = mclGetCurSel(list);
  std::vector<std::string> rows;
  for (int32_t i = 0; i < mclGetCount(list); ++i) {
    uint8_t connector = 0, open = 0, close = 0;
    int32_t leftLength = 0, rightOffset = 0;
    // Only the connector is kept from this call, so no text buffer is passed. The row's text comes
    // from rowText.
    mclGetCondition(list, i, nullptr, 0, &connector, &open, &close, &leftLength, &rightOffset);
    rows.push_back(std::to_string(connector) + "|" + rowText(list, i));
  }
  mclSetCurSel(list, current);
  return rows;
}

// A click on row n of a list control.
void clickRow(win::HWND dialog, int id, int32_t n) {
  McList* list = listOf(dialog, id);
  const int height = mclGetItemHeight(list);
  // The middle of the row, counted from the first row in view: with rows 16 high and the list at
  // its top, row 1 is clicked at y = 1 * 16 + 8 = 24. Nothing scrolls here, so row n must already
  // be in view.
  const win::POINT point{10, static_cast<int16_t>((n - mclGetTopIndex(list)) * height + height / 2)};
  win::InjectClick(list->rows, &point);
}

// Picks an item by its whole text. The operators carry their blanks, so " >= " is found and ">="
// is not. When the item is missing, the assertion leaves this helper only, and the calling step
// goes on.
void chooseCombo(win::HWND dialog, int id, const char* text) {
  const win::HWND combo = win::GetDlgItem(dialog, id);
  // A start index of -1 searches the list from its first item.
  const auto at = win::SendMessage(combo, win::CB_FINDSTRINGEXACT, static_cast<win::WPARAM>(-1),
                                   reinterpret_cast<win::LPARAM>(text));
  ASSERT_GE(at, 0) << text;
  win::SendMessage(combo, win::CB_SETCURSEL, static_cast<win::WPARAM>(at), 0);
  // CB_SETCURSEL sends no notification to the parent. Without this message the dialog would not
  // learn of the choice, and Replace would not become enabled.
  win::SendMessage(dialog, win::WM_COMMAND, win::MAKE_WM_COMMAND_WPARAM(id, win::CBN_SELCHANGE),
                   reinterpret_cast<win::LPARAM>(combo));
}

// Join rows put into the model before the dialog opens: what the parser would not write.
std::vector<std::string>& seededJoins() {
  // Shared state, because the signature of a command dialog leaves no room to pass rows to
  // seededJoinsDialog. SetUp empties it, so one test's rows do not reach the next.
  static std::vector<std::string> rows;
  return rows;
}

// Stands in for the joins dialog: adds the seeded rows to the model's joins, then runs the real
// dialog on them.
int seededJoinsDialog(QueryBuilder& builder, uint16_t command) {
  for (const std::string& text : seededJoins()) {
    // Offset of the operator, with the right operand three characters on: "DEPTNO = NAME" gives 6
    // and 9, with a length of 13. Each seeded row must therefore contain " = ".
    const auto op = static_cast<uint16_t>(text.find(" = "));
    // The count is read anew for each row, so only a row that is first in the model goes without a
    // connector and later ones get AND.
    builder.Model().joins.AppendBlock(ConditionItem::Make(builder.Model().joins.Count() == 0 ? 0 : kConnAnd, 0, 0, op,
                                                          static_cast<uint16_t>(op + 3), text.c_str(),
                                                          static_cast<int32_t>(text.size())));
  }
  return bldJoinsDialog(builder, command);
}

class JoinsDialog : public qrytest::BuilderDbf {
 protected:
  void SetUp() override {
    qrytest::BuilderDbf::SetUp();
    bldSetCommandDialog(kCmdJoins, &bldJoinsDialog);
    seededJoins().clear();
    // Yes is the standing answer to a message box; the test of an edit left open depends on it. A
    // box that should not appear would be answered silently too, so tests that expect none check
    // boxTexts as well.
    win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDYES; });
  }
  void TearDown() override {
    // The lookup test registers seededJoinsDialog for this command; the real dialog must be back
    // before another test runs.
    bldSetCommandDialog(kCmdJoins, &bldJoinsDialog);
    qrytest::BuilderDbf::TearDown();
  }
  // A dialog-only run opened on the joins dialog; the steps drive it.
  int16_t run(const char* sql, char** sqlOut) {
    uint16_t options = 0;
    // The flag 0x2 makes the run dialog-only and the last argument 2 opens it on the joins. No
    // parameter block goes in or comes out. The tests expect 1 after OK, and 0 after Cancel with
    // the caller's pointer left null.
    return ZBSQLBLD(conn_, pool_, nullptr, sql, nullptr, sqlOut, nullptr, 0x2, &options, 2);
  }
  static std::vector<std::string> boxTexts() {
    std::vector<std::string> texts;
    for (const win::MessageBoxCall& call : win::RecordedMessageBoxes()) texts.push_back(call.text);
    return texts;
  }
};

TEST_F(JoinsDialog, MatchesDeptnoInsertsTheJoinAndOkWritesIt) {
  // Steps are pushed before run() because that call returns only once the dialog has closed. They
  // are carried out in order while it waits, and what an injected click did is checked in the step
  // after it.
  win::PushModalStep([](win::HWND dialog) {
    char caption[40] = {};
    win::GetWindowText(dialog, caption, sizeof caption);
    EXPECT_STREQ(caption, "Table Joins");
    EXPECT_EQ(comboText(dialog, kJnIdLeftTable), "EMP");
    EXPECT_EQ(comboText(dialog, kJnIdRightTable), "DEPT");
    EXPECT_EQ(comboText(dialog, kJnIdOperator), " = ");
    // The first pair of equal names: EMP's DEPTNO and DEPT's DEPTNO.
    EXPECT_EQ(currentRow(dialog, kJnIdLeftColumns), "DEPTNO");
    EXPECT_EQ(currentRow(dialog, kJnIdRightColumns), "DEPTNO");
    // The query has no join yet, so the list holds only its empty row, which can be neither
    // replaced nor deleted.
    EXPECT_EQ(joinRows(dialog), std::vector<std::string>{"0|"});
    EXPECT_FALSE(win::IsWindowEnabled(win::GetDlgItem(dialog, kJnIdReplace)));
    EXPECT_FALSE(win::IsWindowEnabled(win::GetDlgItem(dialog, kJnIdDelete)));
    EXPECT_TRUE(win::IsWindowEnabled(win::GetDlgItem(dialog, kJnIdInsert)));
    win::InjectClick(win::GetDlgItem(dialog, kJnIdInsert));
  });
  win::PushModalStep([](win::HWND dialog) {
    // The first join has no connector; the empty row below it has AND.
    EXPECT_EQ(joinRows(dialog), (std::vector<std::string>{"0|EMP.DEPTNO = DEPT.DEPTNO", "1|"}));
    // After an insert the empty row is current again, ready for the next join.
    EXPECT_EQ(mclGetCurSel(listOf(dialog, kJnIdJoins)), 1);
    EXPECT_TRUE(win::SaveWindowPng(dialog, zbtest::screenshotPath("qbld_joins").c_str()));
    win::InjectClick(win::GetDlgItem(dialog, win::IDOK));
  });
  char* sql = nullptr;
  EXPECT_EQ(run("SELECT NAME, DNAME FROM EMP, DEPT", &sql), 1);
  // The inserted join does not count as an unsaved edit when OK is pressed.
  EXPECT_TRUE(boxTexts().empty());
  EXPECT_STREQ(sql, "SELECT NAME, DNAME FROM EMP, DEPT WHERE EMP.DEPTNO = DEPT.DEPTNO");
}

TEST_F(JoinsDialog, InsertBeforeTheFirstReplaceAndDelete) {
  win::PushModalStep([](win::HWND dialog) {
    // The WHERE condition between the two tables was taken from the query as a join, so it is
    // listed here.
    EXPECT_EQ(joinRows(dialog), (std::vector<std::string>{"0|EMP.DEPTNO = DEPT.DEPTNO", "1|"}));
    clickRow(dialog, kJnIdJoins, 0);
  });
  win::PushModalStep([](win::HWND dialog) {
    // A row chosen is shown, not yet changed: Replace waits for an edit.
    EXPECT_FALSE(win::IsWindowEnabled(win::GetDlgItem(dialog, kJnIdReplace)));
    EXPECT_TRUE(win::IsWindowEnabled(win::GetDlgItem(dialog, kJnIdDelete)));
    chooseCombo(dialog, kJnIdOperator, " >= ");
    EXPECT_TRUE(win::IsWindowEnabled(win::GetDlgItem(dialog, kJnIdReplace)));
    win::InjectKey('I', win::kModAlt);
  });
  win::PushModalStep([](win::HWND dialog) {
    // Inserted before row 0: the new row has no connector and the former first one AND.
    EXPECT_EQ(joinRows(dialog),
              (std::vector<std::string>{"0|EMP.DEPTNO >= DEPT.DEPTNO", "1|EMP.DEPTNO = DEPT.DEPTNO", "1|"}));
    // The current row moves down with the join it was on, so the Replace below changes the former
    // first join and not the new one.
    EXPECT_EQ(mclGetCurSel(listOf(dialog, kJnIdJoins)), 1);
    chooseCombo(dialog, kJnIdOperator, " <> ");
    win::InjectClick(win::GetDlgItem(dialog, kJnIdReplace));
  });
  win::PushModalStep([](win::HWND dialog) {
    EXPECT_EQ(joinRows(dialog),
              (std::vector<std::string>{"0|EMP.DEPTNO >= DEPT.DEPTNO", "1|EMP.DEPTNO <> DEPT.DEPTNO", "1|"}));
    clickRow(dialog, kJnIdJoins, 0);
  });
  // A step of its own, so that the click on row 0 has taken effect before Delete acts on the
  // current row.
  win::PushModalStep([](win::HWND dialog) { win::InjectClick(win::GetDlgItem(dialog, kJnIdDelete)); });
  win::PushModalStep([](win::HWND dialog) {
    // Row 0 went; the row that moved up is the first and loses its connector when loaded.
    EXPECT_EQ(joinRows(dialog), (std::vector<std::string>{"0|EMP.DEPTNO <> DEPT.DEPTNO", "1|"}));
    EXPECT_EQ(comboText(dialog, kJnIdOperator), " <> ");
    win::InjectClick(win::GetDlgItem(dialog, win::IDOK));
  });
  char* sql = nullptr;
  EXPECT_EQ(run("SELECT NAME FROM EMP, DEPT WHERE EMP.DEPTNO = DEPT.DEPTNO", &sql), 1);
  EXPECT_TRUE(boxTexts().empty());
  EXPECT_STREQ(sql, "SELECT NAME FROM EMP, DEPT WHERE EMP.DEPTNO <> DEPT.DEPTNO");
}

TEST_F(JoinsDialog, CancelLeavesTheQueryAsItWas) {
  win::PushModalStep([](win::HWND dialog) {
    win::InjectClick(win::GetDlgItem(dialog, kJnIdInsert));
  });
  win::PushModalStep([](win::HWND dialog) {
    // The query's own join, the inserted one and the empty last row. This shows that there is a
    // change for Cancel to drop.
    EXPECT_EQ(mclGetCount(listOf(dialog, kJnIdJoins)), 3);
    win::InjectClick(win::GetDlgItem(dialog, win::IDCANCEL));
  });
  char* sql = nullptr;
  EXPECT_EQ(run("SELECT NAME FROM EMP, DEPT WHERE EMP.DEPTNO = DEPT.DEPTNO", &sql), 0);
  EXPECT_EQ(sql, nullptr);
  EXPECT_TRUE(boxTexts().empty());
}

// Choosing rows, the empty last one included, and OK change no join and ask nothing, even when a
// loaded row moved the table combos elsewhere.
TEST_F(JoinsDialog, ChoosingARowWithoutAnEditChangesNoJoin) {
  win::PushModalStep([](win::HWND dialog) {
    // Moves the right table away from the join's own. Loading row 0 must bring DEPT back, and
    // choosing a table alone must not count as an edit.
    chooseCombo(dialog, kJnIdRightTable, "EMP");
    clickRow(dialog, kJnIdJoins, 0);
  });
  win::PushModalStep([](win::HWND dialog) {
    EXPECT_EQ(comboText(dialog, kJnIdRightTable), "DEPT");
    clickRow(dialog, kJnIdJoins, 1);
  });
  win::PushModalStep([](win::HWND dialog) {
    EXPECT_EQ(mclGetCurSel(listOf(dialog, kJnIdJoins)), 1);
    win::InjectClick(win::GetDlgItem(dialog, win::IDOK));
  });
  char* sql = nullptr;
  EXPECT_EQ(run("SELECT NAME FROM EMP, DEPT WHERE EMP.DEPTNO = DEPT.DEPTNO", &sql), 1);
  EXPECT_TRUE(boxTexts().empty());
  EXPECT_STREQ(sql, "SELECT NAME FROM EMP, DEPT WHERE EMP.DEPTNO = DEPT.DEPTNO");
}

// An edit that is not applied is offered on OK: Yes replaces the current row with it.
TEST_F(JoinsDialog, AnEditLeftOpenIsSavedOnYes) {
  // Row 0 is made current first, since the edit that follows is saved into the current row.
  win::PushModalStep([](win::HWND dialog) { clickRow(dialog, kJnIdJoins, 0); });
  win::PushModalStep([](win::HWND dialog) {
    chooseCombo(dialog, kJnIdOperator, " > ");
    win::InjectClick(win::GetDlgItem(dialog, win::IDOK));
  });
  char* sql = nullptr;
  EXPECT_EQ(run("SELECT NAME FROM EMP, DEPT WHERE EMP.DEPTNO = DEPT.DEPTNO", &sql), 1);
  EXPECT_EQ(boxTexts(), std::vector<std::string>{"Expression has changed -- save?"});
  EXPECT_STREQ(sql, "SELECT NAME FROM EMP, DEPT WHERE EMP.DEPTNO > DEPT.DEPTNO");
}

TEST_F(JoinsDialog, AColumnWithoutItsTableIsLookedUpWithWarnings) {
  // One seeded row, the warnings expected in order when it is loaded, and the tables and columns
  // then shown.
  struct Case {
    const char* row;
    std::vector<std::string> boxes;
    const char* leftTable;
    const char* leftColumn;
    const char* rightTable;
    const char* rightColumn;
  };
  // DEPTNO is in both tables, so it is ambiguous and EMP, first in the FROM list, is taken. NAME
  // is only in EMP and DNAME only in DEPT, so these give no warning. A name found nowhere leaves
  // its table and column empty.
  static const Case cases[] = {
      {"DEPTNO = NAME",
       {"Warning -- the left hand column is ambiguous.\r\nFirst table found was selected\r\nQuery Builder error #9075"},
       "EMP", "DEPTNO", "EMP", "NAME"},
      {"DNAME = DEPTNO",
       {"Warning -- the right hand column is ambiguous.\r\nFirst table found was selected\r\nQuery Builder error #9076"},
       "DEPT", "DNAME", "EMP", "DEPTNO"},
      {"NOSUCH = NOTHERE",
       {"Warning -- the left hand column wasn't found in any table.\r\nQuery Builder error #9077",
        "Warning -- the right hand column wasn't found in any table.\r\nQuery Builder error #9078"},
       "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    // Each case compares the whole list of boxes, so those of the case before must be gone. The
    // responder is set again after the reset.
    win::ResetScriptForTesting();
    win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDOK; });
    // The assignment replaces the row of the case before, so each run is seeded with one join.
    seededJoins() = {c.row};
    bldSetCommandDialog(kCmdJoins, &seededJoinsDialog);
    win::PushModalStep([](win::HWND dialog) {
      // Opening shows the empty row: no warning yet.
      EXPECT_TRUE(win::RecordedMessageBoxes().empty());
      clickRow(dialog, kJnIdJoins, 0);
    });
    win::PushModalStep([&c](win::HWND dialog) {
      EXPECT_EQ(boxTexts(), c.boxes);
      EXPECT_EQ(comboText(dialog, kJnIdLeftTable), c.leftTable);
      EXPECT_EQ(comboText(dialog, kJnIdRightTable), c.rightTable);
      EXPECT_EQ(currentRow(dialog, kJnIdLeftColumns), c.leftColumn);
      EXPECT_EQ(currentRow(dialog, kJnIdRightColumns), c.rightColumn);
      // Cancel keeps the seeded row out of any SQL, hence the 0 expected from the run.
      win::InjectClick(win::GetDlgItem(dialog, win::IDCANCEL));
    });
    char* sql = nullptr;
    EXPECT_EQ(run("SELECT NAME FROM EMP, DEPT", &sql), 0);
  }
}

TEST_F(JoinsDialog, OperatorsFollowTheDialectAndOuterJoinStyle) {
  struct Case {
    uint16_t dialect;
    char outerStyle;
    std::vector<std::string> operators;
  };
  // Dialect 5 has " != " in place of " <> " and adds " !> " and " !< ". Dialect 13 offers no outer
  // join operators. Outer join style 2 puts the single " OUTER_JOIN " in place of " *= " and " =*
  // ".
  const Case cases[] = {
      {0, 0, {" = ", " <> ", " > ", " >= ", " < ", " <= ", " *= ", " =* "}},
      {5, 0, {" = ", " != ", " > ", " >= ", " < ", " <= ", " *= ", " =* ", " !> ", " !< "}},
      {13, 0, {" = ", " <> ", " > ", " >= ", " < ", " <= "}},
      {0, 2, {" = ", " <> ", " > ", " >= ", " < ", " <= ", " OUTER_JOIN "}},
  };
  // The cases change the fixture's connection itself, so its values are kept here and put back
  // after the loop.
  const uint16_t dialect = conn_->dialect;
  const char outerStyle = conn_->outerJoinStyle;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialect);
    win::ResetScriptForTesting();
    // Both fields must be set before the run, since the operators are read as soon as the dialog
    // is open.
    conn_->dialect = c.dialect;
    conn_->outerJoinStyle = c.outerStyle;
    win::PushModalStep([&c](win::HWND dialog) {
      std::vector<std::string> operators;
      const auto n = win::SendDlgItemMessage(dialog, kJnIdOperator, win::CB_GETCOUNT, 0, 0);
      for (win::LRESULT i = 0; i < n; ++i) {
        char text[40] = {};
        win::SendDlgItemMessage(dialog, kJnIdOperator, win::CB_GETLBTEXT, static_cast<win::WPARAM>(i),
                                reinterpret_cast<win::LPARAM>(text));
        operators.push_back(text);
      }
      EXPECT_EQ(operators, c.operators);
      // Whatever the list holds, " = " is the operator chosen at the start.
      EXPECT_EQ(comboText(dialog, kJnIdOperator), " = ");
      win::InjectClick(win::GetDlgItem(dialog, win::IDCANCEL));
    });
    char* sql = nullptr;
    run("SELECT NAME FROM EMP, DEPT", &sql);
  }
  conn_->dialect = dialect;
  conn_->outerJoinStyle = outerStyle;
}

}  // namespace bld_joins_test
