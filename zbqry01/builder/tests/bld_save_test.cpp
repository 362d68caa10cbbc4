// What a save hands back and reports: never the SQL text without its parameter block or the other
// way round, nothing at all when an output cannot be grown, the text without a block when a
// marker is bad; an edit that does not parse leaves the query as it was; the parameter dialog
// edits the definitions handed back.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel/memory.h"
#include "platform/user/user.h"
#include "zbqry01/builder/bld_run.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/include/zbqry01.h"
#include "zbqry01/builder/tests/bld_test_support.h"

namespace bld_save_test {

constexpr const char* kQuery = "SELECT NAME FROM EMP WHERE SAL > ?minsal ORDER BY NAME DESC";
const uint8_t kParams[] = {2, 'm', 'i', 'n', 's', 'a', 'l', 0, 'M', 'i', 'n', 0, 0, 0, 0};

// The stand-in dialogs of a test: what each command does, and its answer.
using DialogBody = int (*)(QueryBuilder& builder);
DialogBody& dialogBody() {
  static DialogBody body = nullptr;
  return body;
}
int runBody(QueryBuilder& builder, uint16_t) { return dialogBody() != nullptr ? dialogBody()(builder) : 1; }

class BuilderSave : public qrytest::BuilderDbf {
 protected:
  void SetUp() override {
    qrytest::BuilderDbf::SetUp();
    dialogBody() = nullptr;
    for (uint16_t c = kCmdTables; c <= kCmdEditText; ++c) bldSetCommandDialog(c, &runBody);
    win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDOK; });
  }
  void TearDown() override {
    for (uint16_t c = kCmdTables; c <= kCmdEditText; ++c) bldSetCommandDialog(c, nullptr);
    win::SetGlobalFailureCountdownForTesting(-1);
    qrytest::BuilderDbf::TearDown();
  }
  // A dialog-only run on the conditions dialog (start view 5).
  int16_t run(const char* sql, char** sqlOut, void** paramsOut, uint16_t flags = 0) {
    uint16_t options = 0;
    return ZBSQLBLD(conn_, pool_, nullptr, sql, kParams, sqlOut, paramsOut, static_cast<uint16_t>(flags | 0x2),
                    &options, 5);
  }
  std::vector<std::string> boxTexts() const {
    std::vector<std::string> texts;
    for (const win::MessageBoxCall& call : win::RecordedMessageBoxes()) texts.push_back(call.text);
    return texts;
  }
  char* block(const char* text, uint32_t size) {
    auto* p = static_cast<char*>(MEMALLOC(pool_, size));
    std::strcpy(p, text);
    return p;
  }
};

TEST_F(BuilderSave, TheTextAndItsParametersComeBackTogether) {
  char* sql = nullptr;
  void* params = nullptr;
  EXPECT_EQ(run(kQuery, &sql, &params), 1);
  EXPECT_STREQ(sql, kQuery);
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(std::memcmp(params, kParams, sizeof kParams), 0);
  // With flag 0x20 markers are plain text and the block is never touched.
  sql = nullptr;
  void* untouched = nullptr;
  EXPECT_EQ(run(kQuery, &sql, &untouched, 0x20), 1);
  EXPECT_STREQ(sql, kQuery);
  EXPECT_EQ(untouched, nullptr);
}

TEST_F(BuilderSave, AnOutputThatCannotBeMadeWritesNothing) {
  // The stand-in dialog leaves the caller's pool without room and without a new global block.
  dialogBody() = [](QueryBuilder&) {
    win::SetGlobalFailureCountdownForTesting(0);
    while (MEMALLOC(bldRun().pool, 16) != nullptr) {
    }
    return 1;
  };
  const std::string noMemory = "Unable to complete operation -- out of memory!!\r\nQuery Builder error #9006";
  // No block for the SQL text: the caller gets neither output.
  char* sql = nullptr;
  void* params = nullptr;
  EXPECT_EQ(run(kQuery, &sql, &params), 0);
  EXPECT_EQ(sql, nullptr);
  EXPECT_EQ(params, nullptr);
  const std::vector<std::string> shown = boxTexts();
  EXPECT_NE(std::find(shown.begin(), shown.end(), noMemory), shown.end());
  win::SetGlobalFailureCountdownForTesting(-1);
  // The SQL block is large enough but no block can be made for the parameters: the SQL text is
  // not written either, so that the two never get out of step.
  char* roomy = block("old", 200);
  EXPECT_EQ(run(kQuery, &roomy, &params), 0);
  EXPECT_STREQ(roomy, "old");
  EXPECT_EQ(params, nullptr);
}

TEST_F(BuilderSave, ABadMarkerStopsOnlyTheParameterBlock) {
  // Text kept raw (the parser cannot represent it) with a question mark before a blank: the save
  // hands the text back, says once why there is no parameter block, and writes none.
  const char* raw = "SELECT NAME FROM EMP UNION SELECT DNAME FROM DEPT WHERE DNAME = ? x";
  char* sql = block("old", 200);
  void* params = nullptr;
  EXPECT_EQ(run(raw, &sql, &params), 1);
  EXPECT_STREQ(sql, raw);
  EXPECT_EQ(params, nullptr);
  const std::string bad =
      "Parameter name must begin with a letter, be alphanumeric, and have no blanks\r\nQuery Builder error #9050";
  const std::vector<std::string> shown = boxTexts();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), bad), 1);
}

TEST_F(BuilderSave, AnEditThatDoesNotParseKeepsTheQuery) {
  dialogBody() = [](QueryBuilder& builder) {
    EXPECT_EQ(builder.ApplySqlText("SELECT NAME FROM EMP WHERE", false, nullptr), 0);
    EXPECT_EQ(builder.Model().where.Count(), 1);
    EXPECT_EQ(builder.Model().orderBy.Count(), 1);
    return 1;
  };
  char* sql = nullptr;
  void* params = nullptr;
  EXPECT_EQ(run(kQuery, &sql, &params), 1);
  EXPECT_STREQ(sql, kQuery);
  EXPECT_EQ(std::memcmp(params, kParams, sizeof kParams), 0);
}

TEST_F(BuilderSave, AnEditThatParsesReplacesTheQuery) {
  dialogBody() = [](QueryBuilder& builder) {
    EXPECT_EQ(builder.ApplySqlText("SELECT NAME, SAL FROM EMP ORDER BY SAL", false, nullptr), 1);
    EXPECT_EQ(builder.Model().where.Count(), 0);
    EXPECT_EQ(builder.Model().select.Count(), 2);
    return 1;
  };
  char* sql = nullptr;
  void* params = nullptr;
  EXPECT_EQ(run(kQuery, &sql, &params), 1);
  EXPECT_STREQ(sql, "SELECT NAME, SAL FROM EMP ORDER BY SAL");
  // The parameter passed in is no longer used: the block is its end byte alone.
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(params)[0], 0);
}

TEST_F(BuilderSave, TheParameterDialogEditsTheDefinitions) {
  dialogBody() = [](QueryBuilder& builder) {
    win::PushModalStep([](win::HWND dialog) {
      EXPECT_TRUE(win::SaveWindowPng(dialog, zbtest::screenshotPath("qbld_parameters").c_str()));
      char name[40] = {};
      win::GetDlgItemText(dialog, 101, name, sizeof name);
      EXPECT_STREQ(name, "minsal");
      EXPECT_EQ(win::IsDlgButtonChecked(dialog, 104), 1u);  // Number
      win::SetDlgItemText(dialog, 110, "Lowest salary");
      win::CheckRadioButton(dialog, 103, 108, 103);
      win::SendMessage(dialog, win::WM_COMMAND, win::MAKE_WM_COMMAND_WPARAM(103, win::BN_CLICKED), 0);
      win::SendMessage(dialog, win::WM_COMMAND, win::MAKE_WM_COMMAND_WPARAM(110, win::EN_CHANGE), 0);
    });
    win::PushModalStep(win::StepClick(win::IDOK));
    EXPECT_EQ(builder.EditParameters(builder.Window()), 1);
    // Cancel puts the definitions back as they were before the dialog.
    win::PushModalStep([](win::HWND dialog) {
      // The type changes at once; Cancel must undo it.
      win::CheckRadioButton(dialog, 103, 108, 105);
      win::SendMessage(dialog, win::WM_COMMAND, win::MAKE_WM_COMMAND_WPARAM(105, win::BN_CLICKED), 0);
    });
    win::PushModalStep(win::StepClick(win::IDCANCEL));
    EXPECT_EQ(builder.EditParameters(builder.Window()), 0);
    return 1;
  };
  char* sql = nullptr;
  void* params = nullptr;
  EXPECT_EQ(run(kQuery, &sql, &params), 1);
  const uint8_t expected[] = {1, 'm', 'i', 'n', 's', 'a', 'l', 0, 'L', 'o', 'w', 'e', 's', 't', ' ',
                              's', 'a', 'l', 'a', 'r', 'y', 0, 0, 0, 0};
  ASSERT_NE(params, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(params), sizeof expected),
            std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

TEST_F(BuilderSave, ANameTypedInTheParameterDialogIsChecked) {
  // A name typed over a named parameter makes a new parameter only when it is a valid name.
  dialogBody() = [](QueryBuilder& builder) {
    win::PushModalStep([](win::HWND dialog) {
      for (const char* typed : {"my name", "second"}) {
        win::SetDlgItemText(dialog, 101, typed);
        win::SendMessage(dialog, win::WM_COMMAND, win::MAKE_WM_COMMAND_WPARAM(101, win::CBN_KILLFOCUS), 0);
      }
    });
    win::PushModalStep(win::StepClick(win::IDOK));
    EXPECT_EQ(builder.EditParameters(builder.Window()), 1);
    EXPECT_EQ(builder.Model().params.Count(), 2);
    EXPECT_EQ(builder.Model().params.HasName("my name"), nullptr);
    EXPECT_NE(builder.Model().params.HasName("second"), nullptr);
    return 1;
  };
  char* sql = nullptr;
  EXPECT_EQ(run(kQuery, &sql, nullptr), 1);
  ASSERT_FALSE(boxTexts().empty());
  EXPECT_EQ(boxTexts()[0],
            "Parameter name must begin with a letter, be alphanumeric, and have no blanks\r\nQuery Builder error #9050");
}

}  // namespace
