// The builder's message boxes: composed texts, captions, styles and beeps, through the recorder.
#include "zbqry01/classes/bld_message_box.h"

#include <string>

#include "zbqry01/tests/qry_test_support.h"

namespace {

using BldMessageBoxTest = qrytest::BuilderRun;

// Compares what each message box function hands to the system with the exact text, caption, style
// and beep expected. The platform's recorder keeps every box and a responder answers it, so no
// user is needed. The first test runs a table of calls without an owner; the second uses a real
// window and texts too long to show whole, then checks the cutting and number helpers directly.
constexpr win::HWND kNoOwner = nullptr;

struct Case {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  int (*show)(win::HWND owner);
  std::string text;
  std::string caption;
  win::UINT type;
  // Whether the call also sounds a beep; only the information box is silent.
  bool beep;
};

TEST_F(BldMessageBoxTest, TextsCaptionsAndStyles) {
  // Static, so that a lambda without captures can still use it. Its 600 characters exceed the 558
  // expected in the box.
  static const std::string kLongDriverText(600, 'd');
  // Id 9030 has a string, while 9999, 9998 and 9997 have none and show the fallback text, which is
  // worded differently for errors. A database error shows the native code when it is not zero, as
  // with -104, and otherwise its own id, 9059. Without an owner, errors and warnings are
  // task-modal; questions and information are not.
  const Case cases[] = {
      {"error", [](win::HWND o) { return bldShowError(o, 9030); },
       "Joins only valid with two or more tables\r\nQuery Builder error #9030", "Zorbel Query Builder",
       win::MB_ICONEXCLAMATION | win::MB_TASKMODAL, true},
      {"error without its string", [](win::HWND o) { return bldShowError(o, 9999); },
       "Error string unavailable\r\nQuery Builder error #9999", "Zorbel Query Builder",
       win::MB_ICONEXCLAMATION | win::MB_TASKMODAL, true},
      {"warning with an appended name", [](win::HWND o) { return bldShowWarning(o, 9030, ": EMP"); },
       "Joins only valid with two or more tables: EMP\r\nQuery Builder warning #9030", "Zorbel Query Builder",
       win::MB_ICONEXCLAMATION | win::MB_TASKMODAL, true},
      {"warning without its string", [](win::HWND o) { return bldShowWarning(o, 9998, nullptr); },
       "Message string unavailable\r\nQuery Builder warning #9998", "Zorbel Query Builder",
       win::MB_ICONEXCLAMATION | win::MB_TASKMODAL, true},
      {"database error with a native code",
       [](win::HWND o) { return bldShowDatabaseError(o, 9059, -104, "Table not found"); },
       "Table not found\r\nDatabase error #-104", "Zorbel Query Builder", win::MB_ICONEXCLAMATION | win::MB_TASKMODAL,
       true},
      {"database error numbered by its id", [](win::HWND o) { return bldShowDatabaseError(o, 9059, 0, nullptr); },
       "\r\nDatabase error #9059", "Zorbel Query Builder", win::MB_ICONEXCLAMATION | win::MB_TASKMODAL, true},
      {"a long driver text is cut and shown without its number",
       [](win::HWND o) { return bldShowDatabaseError(o, 9059, 5, kLongDriverText.c_str()); },
       std::string(558, 'd'), "Zorbel Query Builder", win::MB_ICONEXCLAMATION | win::MB_TASKMODAL, true},
      {"yes no cancel", [](win::HWND o) { return bldAskYesNoCancel(o, 9030, "?"); },
       "Joins only valid with two or more tables?", "Zorbel Query Builder", win::MB_ICONQUESTION | win::MB_YESNOCANCEL,
       true},
      {"yes no without its string", [](win::HWND o) { return bldAskYesNo(o, 9997); }, "Message string unavailable",
       "Zorbel Query Builder", win::MB_ICONQUESTION | win::MB_YESNO, true},
      {"information", [](win::HWND o) { return bldShowInfo(o, 9030); }, "Joins only valid with two or more tables",
       "Zorbel Query Builder", win::MB_ICONINFORMATION, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case expects exactly one recorded box, so the records of the case before must go first.
    // The responder is set again after the reset.
    win::ResetScriptForTesting();
    win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDYES; });
    // The user's answer must come back unchanged, from the functions that only inform as well as
    // from those that ask.
    EXPECT_EQ(c.show(kNoOwner), win::IDYES);
    ASSERT_EQ(win::RecordedMessageBoxes().size(), 1u);
    const win::MessageBoxCall& box = win::RecordedMessageBoxes()[0];
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.caption, c.caption);
    EXPECT_EQ(box.type, c.type);
    EXPECT_EQ(win::RecordedBeeps().size(), c.beep ? 1u : 0u);
  }
}

TEST_F(BldMessageBoxTest, LongTextsAreBuiltWholeAndCutOnlyWhereShown) {
  win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDOK; });
  // A real owner window is needed here because it changes the style: the warning below carries no
  // task-modal flag.
  const win::HWND owner = win::CreateWindow(win::kStaticClass, "", win::WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                            nullptr, nullptr, nullptr);
  // A replace text longer than any fixed buffer: the question shows its first 511 characters.
  const std::string replace(2000, 'r');
  bldAskYesNoCancel(owner, 9030, replace.c_str());
  // Copied rather than referenced, since the next box adds to the recorder's list and may move its
  // elements.
  const std::string question = win::RecordedMessageBoxes().back().text;
  // The string of 40 characters plus 2000 appended ones is far over the limit, so the shown text
  // must fill it exactly.
  ASSERT_EQ(question.size(), kQuestionShownMax);
  EXPECT_EQ(question.substr(0, 40), "Joins only valid with two or more tables");
  // A warning whose appended text leaves no room for the number shows the text alone, cut.
  bldShowWarning(owner, 9030, replace.c_str());
  const win::MessageBoxCall& warning = win::RecordedMessageBoxes().back();
  EXPECT_EQ(warning.text.size(), kBoxShownMax);
  EXPECT_EQ(warning.text.find("#"), std::string::npos);
  EXPECT_EQ(warning.type, win::MB_ICONEXCLAMATION);  // an owner: not task-modal
  EXPECT_EQ(warning.owner, owner);
  // A cut never splits a line break.
  EXPECT_EQ(bldCutShown("ab\r\ncd", 3), "ab");
  // Limit 3 falls between the two characters of the line break, so the "\r" is dropped as well;
  // limit 4 has room for both.
  EXPECT_EQ(bldCutShown("ab\r\ncd", 4), "ab\r\n");
  // Room for the longest 32-bit value: a sign, ten digits and the terminator.
  char digits[12];
  // The smallest int is written as a subtraction because 2147483648 does not fit an int. Its
  // magnitude has no positive int either, so it is the edge case for a conversion that negates.
  // The result is the length without the terminator.
  EXPECT_EQ(bldLongToDecimal(digits, -2147483647 - 1), 11);
  EXPECT_STREQ(digits, "-2147483648");
}

}  // namespace
