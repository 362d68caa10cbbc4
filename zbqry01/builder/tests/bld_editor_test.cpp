// The query text editor driven as a user would: typing, OK and Cancel, Esc and Tab in the text,
// find and replace with and without patterns, the parameter buttons, and a text longer than the
// edit control's plain block; and the editor as the builder's command in runs of the builder.
// Pictures go under build/screenshots (bld_editor_*.png).
#include <string>
#include <vector>

#include "platform/kernel/module.h"
#include "zbqry01/builder/bld_editor.h"
#include "zbqry01/builder/bld_editor_host.h"
#include "zbqry01/builder/bld_status.h"
#include "zbqry01/builder/bld_tools.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/builder/tests/bld_test_support.h"
#include "zbqry01/include/zbqry01.h"
#include "zbqry01/resources/qry_editor_ids.h"
#include "zbqry01/tests/qry_test_support.h"

namespace bld_editor_test {

// Only its address matters: it tells ModuleOfAddress which module the window classes belong to.
const int kOwnMarker = 0;

// Runs the editor against a host made of lambdas that record what the editor asks for. The editor
// is modal, so a test first queues its steps, then calls run(), which returns once a step has
// closed the editor. Steps are taken in order, each receiving the dialog that is open at that
// moment. Input injected in one step is handled before the next, so its effects are checked a step
// later.
class TextEditor : public qrytest::BuilderRun {
 protected:
  void SetUp() override {
    qrytest::BuilderRun::SetUp();
    const win::HINSTANCE instance = win::ModuleOfAddress(&kOwnMarker);
    // The bar and editor classes have to exist before the editor window is created.
    bldRegisterBarClasses(instance);
    bldRegisterEditorClass(instance);
    win::WNDCLASS wc{};
    wc.lpfnWndProc = &win::DefWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = "QRYTESTEDITMAIN";
    win::RegisterClass(&wc);
    main_ = win::CreateWindow("QRYTESTEDITMAIN", "Builder", win::WS_OVERLAPPEDWINDOW | win::WS_VISIBLE, 0, 0, 640,
                              480, nullptr, nullptr, instance, nullptr);
    ASSERT_NE(main_, nullptr);
    host_.mainWindow = main_;
    host_.sqlText = "SELECT A FROM T WHERE A = 1";
    // The text is recorded even when it is refused, so applied_ counts attempts. Returning 0 makes
    // the editor stay open.
    host_.apply = [this](const char* text, win::HWND) {
      applied_.push_back(text);
      return acceptApply_ ? 1 : 0;
    };
    // Decides whether the button for editing parameters is enabled; it turns true once
    // addParameter has run.
    host_.hasParameters = [this] { return !parameters_.empty(); };
    host_.addParameter = [this](win::HWND) {
      parameters_.push_back("MINSAL");
      return std::string("MINSAL");
    };
    host_.setHelpContext = [this](uint16_t c) { contexts_.push_back(c); };
    // Answers are used up from the front, one per box; when none are left a box gets OK. A test
    // that needs other answers must list them in the order the boxes appear.
    win::SetMessageBoxResponder([this](const win::MessageBoxCall& call) {
      boxes_.push_back(call.text);
      if (answers_.empty()) return win::IDOK;
      const int a = answers_.front();
      answers_.erase(answers_.begin());
      return a;
    });
  }
  int run() { return bldRunTextEditor(host_); }
  void step(win::ModalStep s) { win::PushModalStep(std::move(s)); }
  static std::string editText() { return bldDialogItemText(bldEditor().window, kEdIdEdit); }
  // EM_GETSEL packs the start into the low word and the end into the high word of its result, so
  // this works for positions up to 65535.
  static std::pair<int, int> selection() {
    const auto s = static_cast<uintptr_t>(win::SendMessage(bldEditor().edit, win::EM_GETSEL, 0, 0));
    return {win::LOWORD(s), win::HIWORD(s)};
  }
  // The 16-bit form of the message: both positions travel in lParam, start low and end high. Equal
  // positions just place the caret.
  static void selectAt(int start, int end) {
    win::SendMessage(bldEditor().edit, win::EM_SETSEL, 0, win::MAKELONG(static_cast<win::WORD>(start), static_cast<win::WORD>(end)));
  }
  // The find dialog filled and OK'd.
  void findSteps(const std::string& text, bool pattern) {
    // The text goes to whichever control has the focus, so this relies on the find dialog opening
    // with its text field focused.
    step([text](win::HWND) { win::InjectText(text); });
    if (pattern) step(win::StepClick(kFdIdPattern));
    step(win::StepClick(win::IDOK));
  }
  // The button id chooses between asking at each match and replacing all. The texts are set
  // directly, overwriting whatever the fields held.
  void replaceSteps(const std::string& find, const std::string& by, int button) {
    step([find, by](win::HWND d) {
      win::SetDlgItemText(d, kFdIdText, find.c_str());
      win::SetDlgItemText(d, kRpIdText, by.c_str());
    });
    step(win::StepClick(button));
  }

  win::HWND main_ = nullptr;
  EditorHost host_;
  std::vector<std::string> applied_;
  std::vector<std::string> parameters_;
  std::vector<uint16_t> contexts_;
  std::vector<std::string> boxes_;
  std::vector<int> answers_;
  bool acceptApply_ = true;
};

TEST_F(TextEditor, EditedTextGoesToTheBuilderOnOk) {
  step(zbtest::stepSavePicture("bld_editor_open"));
  step([](win::HWND) {
    // The caret goes to the end first, so the typed text is appended.
    const int end = static_cast<int>(editText().size());
    selectAt(end, end);
    win::InjectText(" AND B = 2");
  });
  step(win::StepClick(win::IDOK));
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(applied_, (std::vector<std::string>{"SELECT A FROM T WHERE A = 1 AND B = 2"}));
  // The edit handle is cleared when the run ends, so bldEditor() must not be used for window
  // access after run().
  EXPECT_EQ(bldEditor().edit, nullptr);
}

// OK on text that was not edited returns 1 without calling apply, as long as the builder already
// understood it. With understood false the same text has to be applied, because there is no parsed
// query behind it yet.
TEST_F(TextEditor, UnchangedUnderstoodTextIsNotParsedAgain) {
  step(win::StepClick(win::IDOK));
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(applied_.empty());
  host_.understood = false;
  step(win::StepClick(win::IDOK));
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(applied_.size(), 1u);
}

TEST_F(TextEditor, EscInTheTextCancelsWithoutTakingIt) {
  // A real change, so the test shows that Esc drops an edit and not just that an untouched text is
  // left alone.
  step([](win::HWND) { win::InjectText("X"); });
  step(win::StepKey(win::VK_ESCAPE));
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(applied_.empty());
}

// The first OK reaches apply, which refuses; the second finds an empty text and shows a message
// without calling apply. That is why applied_ ends with one entry and boxes_ with one too. Only
// Cancel closes the editor.
TEST_F(TextEditor, RefusedAndEmptyTextsKeepTheEditorOpen) {
  acceptApply_ = false;
  step([](win::HWND) { win::InjectText("DELETE "); });
  step(win::StepClick(win::IDOK));
  step([](win::HWND d) {
    // The flag survives a refusal; otherwise the next OK would take the text as unchanged and skip
    // apply.
    EXPECT_TRUE(bldEditor().textChanged);
    win::SetDlgItemText(d, kEdIdEdit, "");
  });
  step(win::StepClick(win::IDOK));
  step(win::StepClick(win::IDCANCEL));
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(applied_.size(), 1u);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].find("SQL statement must begin with SELECT"), 0u);
}

TEST_F(TextEditor, TabMovesOnAndCtrlTabIsATab) {
  step([](win::HWND) { win::InjectKey(win::VK_TAB, win::kModControl); });
  // Ctrl+Tab must have put the character in and left the focus in the text; plain Tab then moves
  // the focus, which the next step checks.
  step([](win::HWND) {
    EXPECT_EQ(editText().front(), '\t');
    EXPECT_EQ(win::GetFocus(), bldEditor().edit);
    win::InjectKey(win::VK_TAB);
  });
  step([](win::HWND) { EXPECT_NE(win::GetFocus(), bldEditor().edit); });
  step(win::StepClick(win::IDCANCEL));
  EXPECT_EQ(run(), 0);
}

TEST_F(TextEditor, PatternFindSelectsFromAToTheNextB) {
  host_.sqlText = "SELECT NAME, SAL\r\nFROM EMP\r\nWHERE NAME = 'AXB' AND SAL > 1";
  // No search text has been given yet, so Find Next opens the find dialog, and the steps from
  // findSteps serve it.
  step([](win::HWND) { win::SendMessage(bldEditor().window, win::WM_COMMAND, kEdCmdFindNext, 0); });
  findSteps("A*B", true);
  step([this](win::HWND) {
    // The first A is in NAME; the B of that line is none: the line of WHERE has 'AXB'.
    const std::string text = editText();
    const auto [start, end] = selection();
    // The match starts at the A of the third line's NAME and ends after the B of AXB, positions 35
    // to 45.
    EXPECT_EQ(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)), "AME = 'AXB");
    EXPECT_TRUE(bldEditor().usePattern);
    // The help context switches to the find dialog while it is open and back to the editor
    // afterwards.
    EXPECT_EQ(contexts_, (std::vector<uint16_t>{kHelpFind, kHelpEditor}));
  });
  step(zbtest::stepSavePicture("bld_editor_found"));
  // The same command now has a text and searches on without a dialog. After position 45 there are
  // more As but no B, so the search ends with the message.
  step([](win::HWND d) { win::SendMessage(d, win::WM_COMMAND, kEdCmdFindNext, 0); });
  step([this](win::HWND) { EXPECT_EQ(boxes_, (std::vector<std::string>{"Search complete"})); });
  step(win::StepClick(win::IDCANCEL));
  EXPECT_EQ(run(), 0);
}

TEST_F(TextEditor, ReplaceWithVerifyAsksPerMatchAndCancelStops) {
  host_.sqlText = "SELECT X, X, X, X FROM T";
  // One answer per box: the first X is replaced, the second kept, the third replaced, and Cancel
  // at the fourth stops the run. The last OK closes the Search complete box.
  answers_ = {win::IDYES, win::IDNO, win::IDYES, win::IDCANCEL, win::IDOK};
  step([](win::HWND d) {
    // Places the caret just before the first X; the selection is expected back at 7 when replacing
    // is over.
    selectAt(7, 7);
    win::SendMessage(d, win::WM_COMMAND, kEdCmdReplace, 0);
  });
  replaceSteps("X", "Y", kRpIdVerify);
  step([this](win::HWND) {
    EXPECT_EQ(editText(), "SELECT Y, X, Y, X FROM T");
    EXPECT_EQ(selection(), (std::pair<int, int>{7, 7}));
    ASSERT_EQ(boxes_.size(), 5u);
    EXPECT_EQ(boxes_[0], "Replace selected text with 'Y'");
    EXPECT_EQ(boxes_[4], "Search complete");
    EXPECT_TRUE(bldEditor().textChanged);
  });
  step(win::StepClick(win::IDOK));
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(applied_, (std::vector<std::string>{"SELECT Y, X, Y, X FROM T"}));
}

TEST_F(TextEditor, ReplaceAllTakesALongReplacementWholeAndEqualTextsDoNothing) {
  host_.sqlText = "SELECT ab FROM T WHERE ab > 1";
  // Far longer than the text it replaces, so any cut in the replacement would show in the
  // comparison below.
  const std::string longName(700, 'Q');
  step([](win::HWND d) { win::SendMessage(d, win::WM_COMMAND, kEdCmdReplace, 0); });
  replaceSteps("ab", longName, kRpIdAll);
  step([&](win::HWND) {
    EXPECT_EQ(editText(), "SELECT " + longName + " FROM T WHERE " + longName + " > 1");
    // Cleared so that the later check sees only the second replace, which must show no box at all,
    // not even Search complete.
    boxes_.clear();
  });
  step([](win::HWND d) { win::SendMessage(d, win::WM_COMMAND, kEdCmdReplace, 0); });
  replaceSteps("T", "T", kRpIdAll);
  step([this](win::HWND) { EXPECT_TRUE(boxes_.empty()); });
  step(zbtest::stepSavePicture("bld_editor_replaced"));
  step(win::StepClick(win::IDCANCEL));
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(applied_.empty());
}

TEST_F(TextEditor, AddParameterInsertsItsMarkerAndEnablesEditing) {
  step([](win::HWND d) {
    EXPECT_FALSE(win::IsWindowEnabled(win::GetDlgItem(d, kEdIdEditParameters)));
    const int end = static_cast<int>(editText().size());
    selectAt(end, end);
    win::SendMessage(d, win::WM_COMMAND, kEdIdAddParameter, 0);
  });
  step([](win::HWND d) {
    // The name returned by the host goes in at the caret with a question mark before it.
    EXPECT_EQ(editText(), "SELECT A FROM T WHERE A = 1?MINSAL");
    EXPECT_TRUE(win::IsWindowEnabled(win::GetDlgItem(d, kEdIdEditParameters)));
    EXPECT_EQ(win::GetFocus(), bldEditor().edit);
  });
  step(win::StepClick(win::IDCANCEL));
  EXPECT_EQ(run(), 0);
}

TEST_F(TextEditor, WithoutParametersHelpTakesTheAddButtonsPlace) {
  host_.noParameters = true;
  step([](win::HWND d) {
    EXPECT_FALSE(win::IsWindowVisible(win::GetDlgItem(d, kEdIdAddParameter)));
    EXPECT_FALSE(win::IsWindowVisible(win::GetDlgItem(d, kEdIdEditParameters)));
    win::RECT add{}, help{};
    win::GetWindowRect(win::GetDlgItem(d, kEdIdAddParameter), &add);
    win::GetWindowRect(win::GetDlgItem(d, kEdIdHelp), &help);
    // A hidden window still reports its rectangle, so Help's new place can be compared with that
    // of the hidden Add button.
    EXPECT_EQ(add.top, help.top);
  });
  step(zbtest::stepSavePicture("bld_editor_no_parameters"));
  step(win::StepClick(win::IDCANCEL));
  EXPECT_EQ(run(), 0);
}

TEST_F(TextEditor, ALongTextIsLoadedWholeAndToolBarButtonsReachTheEditor) {
  host_.sqlText = "SELECT " + std::string(6000, 'C') + " FROM T";
  host_.largeIcons = true;
  step([this](win::HWND d) {
    EXPECT_EQ(editText(), host_.sqlText);
    // The find button of the bar: its description while pressed, the dialog when released.
    EditToolbar& bar = *bldEditor().toolbar;
    // A point 5 pixels inside the button, in the bar's own coordinates; injected mouse input takes
    // screen coordinates, hence the conversion.
    win::POINT p{static_cast<int16_t>(bar.buttons[3].x + 5), 10};
    win::ClientToScreen(bar.hwnd, &p);
    win::InjectMouse(win::WM_LBUTTONDOWN, p, win::MK_LBUTTON);
    // The press has to be handled here, before the release, or the description would not be in the
    // status bar yet.
    win::PumpMessages();
    EXPECT_STREQ(bldEditor().statusBar->text, "Find string");
    EXPECT_TRUE(win::SaveWindowPng(d, qrytest::screenshotPath("bld_editor_large_pressed").c_str()));
    win::InjectMouse(win::WM_LBUTTONUP, p, 0);
  });
  step(win::StepClick(win::IDCANCEL));  // the find dialog
  // Closing the find dialog puts the status text back.
  step([](win::HWND) { EXPECT_STREQ(bldEditor().statusBar->text, "Ready"); });
  step(win::StepClick(win::IDCANCEL));
  EXPECT_EQ(run(), 0);
}

}  // namespace

namespace bld_editor_test {

// Serves the same purpose as kOwnMarker, under another name because both stand in one namespace.
const int kRunMarker = 0;

// The editor as the builder's command, in dialog-only runs that start on the query text.
class TextEditorRun : public qrytest::BuilderDbf {
 protected:
  void SetUp() override {
    qrytest::BuilderDbf::SetUp();
    bldRegisterBarsAndEditor(win::ModuleOfAddress(&kRunMarker));
    win::SetMessageBoxResponder([this](const win::MessageBoxCall& call) {
      boxes_.push_back(call.text);
      return win::IDOK;
    });
  }
  void TearDown() override {
    // Takes the editor off the edit command again, so it does not stay installed for tests that
    // follow.
    bldSetCommandDialog(kCmdEditText, nullptr);
    qrytest::BuilderDbf::TearDown();
  }
  // Flag 0x2 asks for a dialog-only run and start view 8 opens the query text. The outputs start
  // as null, so a test can tell whether the run wrote them.
  int16_t runEditor(const char* sql) {
    return ZBSQLBLD(conn_, pool_, nullptr, sql, nullptr, &sqlOut_, &paramsOut_, 0x2, &options_, 8);
  }
  char* sqlOut_ = nullptr;
  void* paramsOut_ = nullptr;
  uint16_t options_ = 0;
  std::vector<std::string> boxes_;
};

TEST_F(TextEditorRun, OkHandsTheEditedTextToTheBuilderWhichSavesIt) {
  win::PushModalStep([](win::HWND) {
    const int end = static_cast<int>(bldDialogItemText(bldEditor().window, kEdIdEdit).size());
    win::SendMessage(bldEditor().edit, win::EM_SETSEL, 0, win::MAKELONG(static_cast<win::WORD>(end), static_cast<win::WORD>(end)));
    win::InjectText(" WHERE SAL > 2000");
  });
  win::PushModalStep(zbtest::stepSavePicture("bld_editor_run"));
  win::PushModalStep(win::StepClick(win::IDOK));
  EXPECT_EQ(runEditor("SELECT NAME FROM EMP"), 1);
  ASSERT_NE(sqlOut_, nullptr);
  EXPECT_STREQ(sqlOut_, "SELECT NAME FROM EMP WHERE SAL > 2000");
  // No box means the edited statement was parsed and accepted at the first OK.
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(TextEditorRun, AFailedParseKeepsTheEditorOpenAndCancelLeavesTheOutputs) {
  // The parenthesis is never closed, so the parse on OK fails, shows one box and leaves the editor
  // open for Cancel.
  win::PushModalStep([](win::HWND d) { win::SetDlgItemText(d, kEdIdEdit, "SELECT NAME FROM EMP WHERE (SAL > 1"); });
  win::PushModalStep(win::StepClick(win::IDOK));
  win::PushModalStep([this](win::HWND d) {
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(d, bldEditor().window);  // still open
  });
  win::PushModalStep(win::StepClick(win::IDCANCEL));
  EXPECT_EQ(runEditor("SELECT NAME FROM EMP"), 0);
  // A cancelled run returns 0 and writes neither output, even though an OK was tried before.
  EXPECT_EQ(sqlOut_, nullptr);
  EXPECT_EQ(paramsOut_, nullptr);
}

}  // namespace
