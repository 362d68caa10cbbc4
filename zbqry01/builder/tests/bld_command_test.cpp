// The controller's commands in dialog-only runs: the grouping rule that rewrites the select list,
// the question when GROUP BY goes while HAVING stays, the commands refused without what they need,
// and F1 in a dialog of the builder.
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "zbqry01/builder/bld_run.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/include/zbqry01.h"
#include "zbqry01/builder/tests/bld_test_support.h"

namespace bld_command_test {

struct CommandLog {
  std::vector<uint16_t> commands;
  bool clearGroupBy = false;
};
// One log serves the whole process and outlives each test, so it has to be reset by assigning a
// fresh CommandLog before a run.
CommandLog& commandLog() {
  static CommandLog log;
  return log;
}

// Stands in for a command's dialog: it notes the command in call order, shows no window and
// returns 1 as if accepted.
int okDialog(QueryBuilder& builder, uint16_t command) {
  commandLog().commands.push_back(command);
  if (command == kCmdGroup && commandLog().clearGroupBy) builder.Model().groupBy.Clear();
  return 1;
}

class BuilderCommands : public qrytest::BuilderDbf {
 protected:
  void SetUp() override {
    qrytest::BuilderDbf::SetUp();
    commandLog() = CommandLog{};
    for (uint16_t c = kCmdTables; c <= kCmdEditText; ++c) bldSetCommandDialog(c, &okDialog);
  }
  void TearDown() override {
    for (uint16_t c = kCmdTables; c <= kCmdEditText; ++c) bldSetCommandDialog(c, nullptr);
    qrytest::BuilderDbf::TearDown();
  }
  // Flags are fixed at 0x2, so a test that needs other flags calls ZBSQLBLD itself. The options
  // word is local, and anything written to it is lost.
  int16_t run(const char* sql, uint16_t view, char** sqlOut) {
    uint16_t options = 0;
    return ZBSQLBLD(conn_, pool_, nullptr, sql, nullptr, sqlOut, nullptr, 0x2, &options, view);
  }
  static std::vector<std::string> boxTexts() {
    std::vector<std::string> texts;
    for (const win::MessageBoxCall& call : win::RecordedMessageBoxes()) texts.push_back(call.text);
    return texts;
  }
};

TEST_F(BuilderCommands, GroupingKeepsAggregatesLiteralsAndGroupedItems) {
  win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDOK; });
  char* sql = nullptr;
  // Of the five items only SAL is dropped: NAME is grouped, SUM(SAL) is an aggregate, and 'x' and
  // 1+2 use no column.
  EXPECT_EQ(run("SELECT NAME, SAL, SUM(SAL), 'x', 1+2 FROM EMP GROUP BY NAME", 6, &sql), 1);
  // The select list changed, so the fields dialog follows the grouping dialog (no warning in
  // dialog-only mode).
  EXPECT_EQ(commandLog().commands, (std::vector<uint16_t>{kCmdGroup, kCmdFields}));
  EXPECT_TRUE(boxTexts().empty());
  EXPECT_STREQ(sql, "SELECT NAME, SUM(SAL), 'x', 1+2 FROM EMP GROUP BY NAME");
  // Nothing to drop: the list stays (dialog-only mode still shows the fields dialog next).
  commandLog() = CommandLog{};
  // Reset so that the check below cannot pass on the text of the first run.
  sql = nullptr;
  EXPECT_EQ(run("SELECT NAME, SAL FROM EMP GROUP BY NAME, SAL", 6, &sql), 1);
  EXPECT_EQ(commandLog().commands, (std::vector<uint16_t>{kCmdGroup, kCmdFields}));
  EXPECT_STREQ(sql, "SELECT NAME, SAL FROM EMP GROUP BY NAME, SAL");
}

TEST_F(BuilderCommands, RemovingTheGroupingAsksAboutHaving) {
  // In window mode, opened on the grouping dialog, whose stand-in removes every GROUP BY item;
  // then OK in the overview saves.
  const char* query = "SELECT NAME FROM EMP GROUP BY NAME HAVING COUNT(*) > 1";
  for (const int answer : {win::IDNO, win::IDYES}) {
    SCOPED_TRACE(answer);
    win::ResetScriptForTesting();
    win::SetMessageBoxResponder([answer](const win::MessageBoxCall&) { return answer; });
    commandLog() = CommandLog{};
    // Must come after the log is reset, because a fresh CommandLog turns the switch off.
    commandLog().clearGroupBy = true;
    // Queued before the call, which does not return until the builder closes. The step ignores the
    // handle it is given and looks up the main window by class, then the overview among its
    // children.
    win::PushModalStep([](win::HWND) {
      const win::HWND main = win::FindWindow(kBldMainClass, nullptr);
      ASSERT_NE(main, nullptr);
      const win::HWND overview = qrytest::childOfClass(main, win::kDialogClass);
      ASSERT_NE(overview, nullptr);
      win::InjectClick(win::GetDlgItem(overview, win::IDOK));
    });
    char* sql = nullptr;
    uint16_t options = 0;
    EXPECT_EQ(ZBSQLBLD(conn_, pool_, nullptr, query, nullptr, &sql, nullptr, 0, &options, 6), 1);
    EXPECT_EQ(commandLog().commands, std::vector<uint16_t>{kCmdGroup});
    // Exactly one question per pass; this relies on the reset at the top of the loop dropping the
    // previous answer's box.
    ASSERT_EQ(boxTexts().size(), 1u);
    EXPECT_EQ(boxTexts()[0], "Group By clause removed. Remove Having clause also?");
    // No leaves HAVING standing without a GROUP BY; Yes removes both clauses.
    EXPECT_STREQ(sql, answer == win::IDNO ? "SELECT NAME FROM EMP HAVING COUNT(*) > 1" : "SELECT NAME FROM EMP");
  }
}

TEST_F(BuilderCommands, CommandsWithoutWhatTheyNeedAreRefused) {
  win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDOK; });
  struct Case {
    uint16_t view;
    const char* message;
  };
  // The query below has one table and no GROUP BY, so it fails both requirements: view 2 lacks a
  // second table, view 7 lacks grouping.
  const Case cases[] = {
      {2, "Joins only valid with two or more tables\r\nQuery Builder error #9030"},
      {7, "Must specify grouping before you can edit grouping conditions\r\nQuery Builder error #9031"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.view);
    win::ResetScriptForTesting();
    win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDOK; });
    commandLog() = CommandLog{};
    char* sql = nullptr;
    EXPECT_EQ(run("SELECT NAME FROM EMP", c.view, &sql), 0);
    EXPECT_TRUE(commandLog().commands.empty());
    EXPECT_EQ(boxTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(sql, nullptr);
  }
}

TEST_F(BuilderCommands, F1InADialogOpensHelpAtItsContext) {
  bldSetCommandDialog(kCmdWhere, [](QueryBuilder& builder, uint16_t) {
    win::PushModalStep([](win::HWND) { win::InjectKey(win::VK_F1); });
    win::PushModalStep(win::StepClick(win::IDCANCEL));
    builder.EditParameters(builder.Window());
    return 0;
  });
  char* sql = nullptr;
  uint16_t options = 0;
  const uint8_t params[] = {1, 'p', 0, 0, 0, 0, 0};
  EXPECT_EQ(ZBSQLBLD(conn_, pool_, nullptr, "SELECT NAME FROM EMP WHERE NAME = ?p", params, &sql, nullptr, 0x2,
                     &options, 5),
            0);
  ASSERT_EQ(win::RecordedWinHelp().size(), 1u);
  EXPECT_EQ(win::RecordedWinHelp()[0].file, "ZBLINK.HLP");
  // The context is that of the parameters dialog which had the key, though the run was opened on
  // the WHERE command.
  EXPECT_EQ(win::RecordedWinHelp()[0].data, kHelpParameters);
}

}  // namespace
