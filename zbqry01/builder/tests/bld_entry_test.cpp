// Runs of the builder through its entry on a dBASE connection: one run at a time, the dialog-only
// mode with OK and Cancel, the caller's outputs, unparseable text, and what a save reports.
#include <cstring>
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "zbqry01/builder/bld_run.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/include/zbqry01.h"
#include "zbqry01/builder/tests/bld_test_support.h"

namespace bld_entry_test {

// What the stand-in clause dialogs saw and answer.
struct DialogLog {
  std::vector<uint16_t> commands;
  int answer = 1;
  bool understood = true;
  bool validate = false;
  std::string sqlText;
  int16_t nestedResult = -1;
};
DialogLog& dialogLog() {
  static DialogLog log;
  return log;
}

int standInDialog(QueryBuilder& builder, uint16_t command) {
  DialogLog& log = dialogLog();
  log.commands.push_back(command);
  log.understood = builder.Understood();
  log.validate = builder.Validate();
  log.sqlText = builder.SqlText().Data() != nullptr ? builder.SqlText().Data() : "";
  return log.answer;
}

class BuilderEntry : public qrytest::BuilderDbf {
 protected:
  void SetUp() override {
    qrytest::BuilderDbf::SetUp();
    dialogLog() = DialogLog{};
    for (uint16_t c = kCmdTables; c <= kCmdEditText; ++c) bldSetCommandDialog(c, &standInDialog);
    win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDOK; });
  }
  void TearDown() override {
    for (uint16_t c = kCmdTables; c <= kCmdEditText; ++c) bldSetCommandDialog(c, nullptr);
    qrytest::BuilderDbf::TearDown();
  }
  // A dialog-only run on the fields dialog (start view 3).
  int16_t runFields(const char* sql, char** sqlOut, void** paramsOut, uint16_t* options, uint16_t flags = 0,
                    const void* params = nullptr) {
    return ZBSQLBLD(conn_, pool_, nullptr, sql, params, sqlOut, paramsOut, static_cast<uint16_t>(flags | 0x2),
                    options, 3);
  }
  static std::vector<std::string> boxTexts() {
    std::vector<std::string> texts;
    for (const win::MessageBoxCall& call : win::RecordedMessageBoxes()) texts.push_back(call.text);
    return texts;
  }
};

TEST_F(BuilderEntry, ASecondCallWhileTheBuilderRunsIsRefused) {
  bldSetCommandDialog(kCmdFields, [](QueryBuilder& builder, uint16_t command) {
    char* innerSql = nullptr;
    uint16_t innerOptions = 0;
    dialogLog().nestedResult = ZBSQLBLD(bldRun().connection, bldRun().pool, nullptr, "SELECT NAME FROM EMP", nullptr,
                                        &innerSql, nullptr, 0x2, &innerOptions, 3);
    EXPECT_EQ(innerSql, nullptr);
    return standInDialog(builder, command);
  });
  char* sql = nullptr;
  uint16_t options = 0;
  EXPECT_EQ(runFields("SELECT NAME FROM EMP", &sql, nullptr, &options), 1);
  EXPECT_EQ(dialogLog().nestedResult, 0);
  ASSERT_EQ(win::RecordedMessageBoxes().size(), 1u);
  EXPECT_EQ(win::RecordedMessageBoxes()[0].text, "Query Builder currently active.");
  EXPECT_EQ(win::RecordedMessageBoxes()[0].caption, "Error");  // no caption given
  EXPECT_EQ(win::RecordedMessageBoxes()[0].type & win::MB_ICONMASK, win::MB_ICONEXCLAMATION);
  // The first run went on and saved.
  EXPECT_STREQ(sql, "SELECT NAME FROM EMP");
  // And once it is over the builder may be called again.
  sql = nullptr;
  EXPECT_EQ(runFields("SELECT NAME FROM EMP", &sql, nullptr, &options), 1);
}

TEST_F(BuilderEntry, WithoutAConnectionNothingRuns) {
  char* sql = nullptr;
  uint16_t options = 7;
  EXPECT_EQ(ZBSQLBLD(nullptr, pool_, nullptr, "SELECT NAME FROM EMP", nullptr, &sql, nullptr, 0, &options, 0), 0);
  EXPECT_EQ(sql, nullptr);
  EXPECT_EQ(options, 7);
  EXPECT_TRUE(dialogLog().commands.empty());
  EXPECT_FALSE(bldRun().inUse);
}

TEST_F(BuilderEntry, DialogOnlyOkWritesTheOutputsAndCancelLeavesThem) {
  const std::string folder = currentFolder();
  char* sql = nullptr;
  uint16_t options = 0x1 | 0x2 | 0x4 | 0x8;
  EXPECT_EQ(runFields("SELECT NAME FROM EMP", &sql, nullptr, &options), 1);
  EXPECT_EQ(dialogLog().commands, std::vector<uint16_t>{kCmdFields});
  EXPECT_TRUE(dialogLog().validate);
  EXPECT_STREQ(sql, "SELECT NAME FROM EMP");
  EXPECT_EQ(options, 0x2 | 0x4 | 0x8);  // the View menu bit is never written back

  dialogLog() = DialogLog{};
  dialogLog().answer = 0;
  char* untouched = nullptr;
  options = 0x5;
  EXPECT_EQ(runFields("SELECT NAME FROM EMP", &untouched, nullptr, &options), 0);
  EXPECT_EQ(untouched, nullptr);
  EXPECT_EQ(options, 0x5);
  EXPECT_EQ(currentFolder(), folder);
}

TEST_F(BuilderEntry, DialogOnlyNeedsAClauseView) {
  // Start view 0 or 9 with the dialog-only flag runs the main window instead (a view past the
  // editor's starts as view 0): without SQL its first tables dialog is cancelled here, which ends
  // the run.
  dialogLog().answer = 0;
  uint16_t options = 0;
  char* sql = nullptr;
  for (uint16_t view : {0, 9}) {
    EXPECT_EQ(ZBSQLBLD(conn_, pool_, nullptr, nullptr, nullptr, &sql, nullptr, 0x2, &options, view), 0);
  }
  EXPECT_EQ(dialogLog().commands, (std::vector<uint16_t>{kCmdTables, kCmdTables}));
  EXPECT_EQ(sql, nullptr);
}

TEST_F(BuilderEntry, TheCallersSqlBlockIsReusedGrownOrMade) {
  uint16_t options = 0;
  // Large enough: the same block.
  char* big = static_cast<char*>(MEMALLOC(pool_, 200));
  std::strcpy(big, "old text");
  char* sql = big;
  EXPECT_EQ(runFields("SELECT NAME FROM EMP", &sql, nullptr, &options), 1);
  EXPECT_EQ(sql, big);
  EXPECT_STREQ(sql, "SELECT NAME FROM EMP");
  // Too small: grown in the caller's pool.
  char* small = static_cast<char*>(MEMALLOC(pool_, 4));
  std::strcpy(small, "old");
  sql = small;
  EXPECT_EQ(runFields("SELECT NAME FROM EMP", &sql, nullptr, &options), 1);
  EXPECT_STREQ(sql, "SELECT NAME FROM EMP");
  EXPECT_GE(MEMSIZE(pool_, sql), std::strlen("SELECT NAME FROM EMP") + 1);
  // None: a new block of the caller's pool.
  sql = nullptr;
  EXPECT_EQ(runFields("SELECT NAME FROM EMP", &sql, nullptr, &options), 1);
  ASSERT_NE(sql, nullptr);
  EXPECT_GE(MEMSIZE(pool_, sql), std::strlen("SELECT NAME FROM EMP") + 1);
}

TEST_F(BuilderEntry, TextTheParserCannotRepresentGoesToTheEditor) {
  const char* text = "SELECT NAME FROM EMP UNION SELECT DNAME FROM DEPT";
  char* sql = nullptr;
  uint16_t options = 0;
  EXPECT_EQ(runFields(text, &sql, nullptr, &options), 1);
  EXPECT_EQ(dialogLog().commands, std::vector<uint16_t>{kCmdEditText});
  EXPECT_FALSE(dialogLog().understood);
  EXPECT_EQ(dialogLog().sqlText, text);
  // Saved as the user left it.
  EXPECT_STREQ(sql, text);
}

TEST_F(BuilderEntry, ValidationSuspendedByATableWithoutColumnsIsStillSaved) {
  // A table whose columns cannot be read switches validation off for the run; the options word
  // written back keeps it on for the next run.
  char* sql = nullptr;
  uint16_t options = 0x4;
  EXPECT_EQ(runFields("SELECT X FROM NOSUCH", &sql, nullptr, &options), 1);
  EXPECT_FALSE(dialogLog().validate);
  EXPECT_STREQ(sql, "SELECT X FROM NOSUCH");
  EXPECT_EQ(options, 0x4);
}

}  // namespace
