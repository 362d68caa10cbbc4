// The error reporter as a table: the C API's last error and the control's pErrorOption decide
// pError, pErrorDB, whether eError fires, whether a box shows and what Basic is told; errors of a
// bound field control go to its Query, those of an unbound one always show. Password items never
// reach a message, and a message never passes its buffer.
#include <cstring>
#include <string>

#include "platform/user/script.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/tests/ctl_fixture.h"

namespace ctltest {
namespace {

// The C API's last error as a test sets it.
struct FakeApi {
  // Function pointers in VbcApiErrors carry no object, so the fake's state is static. SetUp and
  // TearDown leave it as it is: a test whose result depends on err or dbErr must set it first.
  static inline int16_t err = 0;
  static inline int32_t dbErr = 0;
  static int16_t Err() { return err; }
  static int32_t DbErr() { return dbErr; }
  // The text must come back word for word at the end of a driver error's message. No buffer size
  // is passed in, so keep it short.
  static void MsgBuf(char* buffer) { std::strcpy(buffer, "driver says no"); }
};
// Has static storage because SetUp hands over its address, which must stay valid until TearDown
// withdraws it.
const VbcApiErrors kFakeApi{FakeApi::Err, FakeApi::DbErr, FakeApi::MsgBuf};

// Gives the reporter three kinds of field control: Text1 leads to an existing Query, Loose names
// none, and Lost names one that isn't on the form.
constexpr const char* kForm =
    "Begin Form Orders\n"
    "   Begin Connect Connect1\n   End\n"
    "   Begin Query Query1\n   End\n"
    "   Begin DB_Text Text1\n      pQueryName = \"Query1\"\n   End\n"
    "   Begin DB_Text Loose\n   End\n"
    "   Begin DB_Text Lost\n      pQueryName = \"NoSuchQuery\"\n   End\n"
    "End\n";

class ControlErrors : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    vbcSetApiErrorsForTesting(&kFakeApi);
    form_ = load(kForm);
  }
  // The fake is withdrawn before the base class tears down, so it can't reach into the next test.
  void TearDown() override {
    vbcSetApiErrorsForTesting(nullptr);
    ControlTest::TearDown();
  }
  HCTL ctl(const char* name) { return host().control(form_, name); }
  // The reporter's own boxes (the host shows Basic errors in boxes of its own).
  std::vector<std::string> boxes() {
    std::vector<std::string> out;
    for (const win::MessageBoxCall& m : win::RecordedMessageBoxes())
      if (m.caption == "Zorbel Orvane/VB Error") out.push_back(m.text);
    return out;
  }
  bool fired(const char* control) {
    for (const vbhost::FiredEvent& e : host().firedEvents())
      if (e.control == control && e.event == "eError") return true;
    return false;
  }
  // Cases compare exact counts and stored numbers, so leftovers would fail them. Boxes are
  // recorded apart from the host's events and Basic errors and need their own reset. pError stays
  // on the control: without the clearing, the Loose case would read the 31066 that the Text1 case
  // before it left on Query1.
  void reset() {
    host().clearRecords();
    win::ResetScriptForTesting();
    vbcClearControlError(ctl("Query1"));
    vbcClearControlError(ctl("Connect1"));
  }
  vbhost::FormRec* form_ = nullptr;
};

TEST_F(ControlErrors, ReportsByApiResultAndErrorOption) {
  const struct {
    const char* name;
    const char* control;
    uint16_t id;
    // Refines the general id 31040: 4 turns it into 31003, -5 into 31002 and 2109 into 31222,
    // while 1000 leaves it at 31040. An own id such as 31066 is reported unchanged.
    int16_t apiErr;
    const char* option;
    uint16_t result;  // also pError and Basic's id
    int32_t errorDb;
    bool eventFired;
    // Option 0 allows boxes for all errors, 1 for own errors only, 2 for none. Exceptions are
    // 31002, 31008 and 31221, which show no box even at 0, and 31060 and unbound field controls,
    // which show one even at 2.
    bool box;
  } cases[] = {
      {"driver error, design errors only", "Query1", 31040, 4, "1", 31003, 1234, true, false},
      {"driver error, all errors", "Query1", 31040, 4, "0", 31003, 1234, true, true},
      {"no record: never a box", "Query1", 31040, -5, "0", 31002, -5, true, false},
      {"logon cancelled: never a box", "Query1", 31040, -4, "0", 31008, -4, true, false},
      {"out of memory", "Query1", 31040, -3, "0", 31043, -3, true, true},
      {"null value, no errors shown", "Query1", 31040, -2, "2", 31042, -2, true, false},
      {"cut value is no own error", "Query1", 31040, -1, "1", 31041, -1, true, false},
      {"source not found", "Query1", 31040, 2109, "0", 31222, 2109, true, true},
      {"another database error", "Query1", 31040, 1000, "0", 31040, 1000, true, true},
      {"no error known", "Query1", 31040, 0, "0", 31040, 0, true, true},
      {"lock failure is an own error", "Query1", 31088, 0, "1", 31088, 1234, true, true},
      {"own error, design errors", "Query1", 31066, 0, "1", 31066, 0, true, true},
      {"own error, no errors shown", "Query1", 31066, 0, "2", 31066, 0, true, false},
      {"truncated field: never a box", "Query1", 31221, 0, "0", 31221, 0, true, false},
      {"bound field control goes to its Query", "Text1", 31066, 0, "1", 31066, 0, true, true},
      {"bound field control, no errors shown", "Text1", 31066, 0, "2", 31066, 0, true, false},
      {"field control without pQueryName", "Loose", 31066, 0, "2", 31066, 0, false, true},
      {"field control naming no Query", "Lost", 31066, 0, "2", 31066, 0, false, true},
      {"Connect control", "Connect1", 31066, 0, "0", 31066, 0, true, true},
      {"not a Query control: always a box", "Query1", 31060, 0, "2", 31060, 0, false, true},
  };
  // Stays the same for the whole table, so a 1234 in errorDb marks the rows that take the DbErr
  // value: apiErr 4 and the lock failure 31088. The other rows expect the apiErr value itself.
  FakeApi::dbErr = 1234;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    FakeApi::err = c.apiErr;
    const bool connect = std::strcmp(c.control, "Connect1") == 0;
    // For Loose and Lost this is still Query1, to show that its option 2 doesn't suppress their
    // box and that nothing is stored on it.
    const char* responsible = connect ? "Connect1" : "Query1";
    ASSERT_EQ(host().setProperty(ctl(responsible), "pErrorOption", c.option), 0);
    EXPECT_EQ(vbcReportControlError(ctl(c.control), c.id), c.result);
    // The number is stored exactly where eError fires; elsewhere both properties must still hold
    // the 0 that reset left.
    const bool stored = c.eventFired;
    EXPECT_EQ(host().property(ctl(responsible), "pError"), std::to_string(stored ? c.result : 0));
    EXPECT_EQ(host().property(ctl(responsible), "pErrorDB"), std::to_string(stored ? c.errorDb : 0));
    EXPECT_EQ(fired(responsible), c.eventFired);
    EXPECT_EQ(boxes().size(), c.box ? 1u : 0u);
    // Basic is told once in every case, whatever the option, the box or the event.
    ASSERT_EQ(host().basicErrors().size(), 1u);
    EXPECT_EQ(host().basicErrors()[0].id, c.result);
  }
}

TEST_F(ControlErrors, MessagesNameTheControlAndTheirCause) {
  // Turns 31040 into 31003, whose message ends with the text from MsgBuf. It stays 4 for the rest
  // of the test, yet 31066 below keeps its own wording.
  FakeApi::err = 4;
  ASSERT_EQ(host().setProperty(ctl("Query1"), "pErrorOption", "0"), 0);
  vbcReportControlError(ctl("Query1"), 31040);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], "Query1 has generated an error: driver says no");
  EXPECT_EQ(host().property(ctl("Query1"), "pErrorText"), boxes()[0]);

  // eError of the Query gets the field control's name as the Query sees it.
  reset();
  std::string seen;
  host().onEvent(ctl("Query1"), "eError", [&](HCTL, void* params) {
    // params is read as an array of pointers whose first entry points to a string handle; the text
    // is copied out while the event runs.
    seen = host().basicString(*static_cast<HLSTR*>(static_cast<void**>(params)[0]));
  });
  vbcReportControlError(ctl("Text1"), 31066);
  EXPECT_EQ(seen, "Text1");
  EXPECT_EQ(host().basicErrors().back().text, "Text1 has generated an error: You specified an invalid record number.");

  reset();
  vbcReportControlError(ctl("Loose"), 31062);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], "Loose has generated an error: You specified an invalid query name: <unassigned>");

  reset();
  // Without a control there is no name to put in front and no box, but Basic still gets the
  // message.
  vbcReportControlError(0, 31066);
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(host().basicErrors().back().text, "You specified an invalid record number.");
  // Id 0 and kVbcQuiet both come back as 0, meaning nothing to report.
  EXPECT_EQ(vbcReportControlError(ctl("Query1"), 0), 0);
  EXPECT_EQ(vbcReportControlError(ctl("Query1"), kVbcQuiet), 0);
}

TEST_F(ControlErrors, DetailsAreAppendedOnceAndPasswordsMasked) {
  ASSERT_EQ(host().setProperty(ctl("Query1"), "pErrorOption", "0"), 0);
  // The detail is held until the next report, which appends it. Only the PWD value is masked; LOGN
  // and UID stay readable.
  vbcSetErrorDetail("LOGN=dBASEFile;UID=ann;PWD=secret");
  vbcReportControlError(ctl("Query1"), 31200);
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_EQ(boxes()[0], "Query1 has generated an error: You specified an invalid connection name: "
                        "LOGN=dBASEFile;UID=ann;PWD=****");
  EXPECT_EQ(host().property(ctl("Query1"), "pErrorText").find("secret"), std::string::npos);
  EXPECT_EQ(host().basicErrors().back().text.find("secret"), std::string::npos);
  reset();
  vbcReportControlError(ctl("Query1"), 31200);
  EXPECT_EQ(host().basicErrors().back().text, "Query1 has generated an error: You specified an invalid connection name: ")
      << "a detail goes with one message";

  // The changed-value message starts with its detail instead of the control's name.
  reset();
  vbcSetErrorDetail("Column NAME");
  vbcReportControlError(ctl("Query1"), 31005);
  // rfind with position 0 matches at the start only, so this is a prefix test.
  EXPECT_EQ(host().basicErrors().back().text.rfind("Column NAME has generated an error: ", 0), 0u);

  reset();
  // Longer than the message buffer, so the result must be cut to kVbcMessageBytes - 1 characters,
  // leaving one byte for the closing null.
  vbcSetErrorDetail(std::string(2000, 'd').c_str());
  vbcReportControlError(ctl("Query1"), 31066);
  EXPECT_EQ(host().basicErrors().back().text.size(), kVbcMessageBytes - 1);
}

TEST_F(ControlErrors, AnEventThatUnloadsTheFormEndsTheReportQuietly) {
  ASSERT_EQ(host().setProperty(ctl("Query1"), "pErrorOption", "0"), 0);
  // The handler destroys both Text1 and its Query in the middle of the report, so the reporter
  // must not touch either once the event returns.
  host().onEvent(ctl("Query1"), "eError", [&](HCTL, void*) { host().unloadForm(form_); });
  EXPECT_EQ(vbcReportControlError(ctl("Text1"), 31066), 31066);
  EXPECT_FALSE(host().isLoaded(form_));
  // Option 0 would otherwise show a box for 31066; with the form gone it is left out, while the
  // return value and the single Basic error remain.
  EXPECT_TRUE(boxes().empty());
  EXPECT_EQ(host().basicErrors().size(), 1u);
}

}  // namespace
}  // namespace ctltest
