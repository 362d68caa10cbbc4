// Debug Properties on live controls (values of string and boolean properties, the flags of the
// selected property, the form's controls, password items masked) and the help contexts of
// properties, events and controls.
#include <string>

#include "zblink/controls/ctl_instance.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/design/design_dialogs.h"
#include "zblink/controls/design/design_help.h"
#include "zblink/controls/design/design_ids.h"
#include "zblink/controls/design/tests/design_fixture.h"

namespace design_debug_help_test {

using designtest::DesignTest;

// The tests lean on these values: pTables and pDistinct give one string and one boolean to list,
// pLogonInfo holds a password to hide, and the order Connect1, Query1, Text1 is the one expected
// in the Controls list.
const char* const kForm =
    "Begin Form Form1\n"
    "   Begin Connect Connect1\n      pSource = \"Test\"\n      pLogonInfo = \"UID=ann;PWD=secret\"\n   End\n"
    "   Begin Query Query1\n      pConnectName = \"Connect1\"\n      pTables = \"NUMS\"\n      pDistinct = True\n"
    "   End\n"
    "   Begin DB_Text Text1\n      pQueryName = \"Query1\"\n   End\n"
    "End\n";

// Loads kForm afresh for each test and finds entries in the dialog's property list by name. A form
// that fails to load is a fatal failure in SetUp, so the test body does not run with a null form_.
class DesignDebug : public DesignTest {
 protected:
  void SetUp() override {
    DesignTest::SetUp();
    form_ = loadForm(kForm);
    ASSERT_NE(form_, nullptr);
  }
  // Compares everything before the first tab, so the name must match exactly and not just as a
  // prefix. A line without a tab gives npos and is compared whole, which is how a property listed
  // by name only is found. A name that is absent yields "(none)".
  static std::string lineOf(const std::vector<std::string>& lines, const std::string& name) {
    for (const std::string& line : lines)
      if (line.compare(0, line.find('\t'), name) == 0) return line;
    return "(none)";
  }
  // The index in lines is used as the list box index, so lines must be read from the same dialog
  // with its order unchanged. A name that is not found selects nothing and leaves the previous
  // property's flags showing.
  static void choose(win::HWND dialog, const std::vector<std::string>& lines, const std::string& name) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].compare(0, lines[i].find('\t'), name) == 0)
        chooseItem(dialog, kIdDbgProperties, static_cast<win::LRESULT>(i), win::LBN_SELCHANGE);
  }
  // Any nonzero state counts as checked, including the indeterminate one.
  static bool checked(win::HWND dialog, int id) { return win::IsDlgButtonChecked(dialog, id) != 0; }
  vbhost::FormRec* form_ = nullptr;
};

// Strings after two tabs, booleans as True or False, other types by name only; selecting a
// property shows its flags; the Controls list names the form's controls.
TEST_F(DesignDebug, ListsPropertiesAndShowsTheFlagsOfTheSelectedOne) {
  // Steps are queued before the dialog opens because vbcRunDebugDialog is modal: this one inspects
  // it, the next closes it with OK.
  win::PushModalStep([](win::HWND dialog) {
    const std::vector<std::string> lines = listItems(dialog, kIdDbgProperties);
    EXPECT_EQ(lineOf(lines, "pTables"), "pTables\t\tNUMS");
    EXPECT_EQ(lineOf(lines, "pDistinct"), "pDistinct\t\tTrue");
    EXPECT_EQ(lineOf(lines, "pRowIndex"), "pRowIndex");
    EXPECT_EQ(lineOf(lines, "pConnectName"), "pConnectName\t\tConnect1");
    choose(dialog, lines, "pTables");  // 0x11A601
    EXPECT_TRUE(checked(dialog, kIdDbgCheck));
    EXPECT_FALSE(checked(dialog, kIdDbgOwnerSet));
    EXPECT_FALSE(checked(dialog, kIdDbgOwnerGet));
    EXPECT_FALSE(checked(dialog, kIdDbgOwnerSave));
    EXPECT_FALSE(checked(dialog, kIdDbgNoShow));
    // A second selection in the same dialog shows that the boxes are refreshed: Check goes from
    // set to clear, while the owner set and save boxes go from clear to set.
    choose(dialog, lines, "pVisible");  // 0x804: design-time no-show, owner set, get and save
    EXPECT_TRUE(checked(dialog, kIdDbgNoShow));
    EXPECT_FALSE(checked(dialog, kIdDbgRunReadOnly));
    EXPECT_TRUE(checked(dialog, kIdDbgOwnerSet));
    EXPECT_TRUE(checked(dialog, kIdDbgOwnerSave));
    EXPECT_FALSE(checked(dialog, kIdDbgCheck));
    for (int id : {kIdDbgRunWriteOnly, kIdDbgDefault, kIdDbgEditable, kIdDbgPreHwnd, kIdDbgUpdateOnEdit})
      EXPECT_FALSE(checked(dialog, id)) << id;
    // Controls is a combo box, so the CB_ messages are passed in place of the helper's defaults.
    EXPECT_EQ(listItems(dialog, kIdDbgControls, win::CB_GETCOUNT, win::CB_GETLBTEXT),
              (std::vector<std::string>{"Connect1", "Query1", "Text1"}));
    EXPECT_TRUE(listItems(dialog, kIdDbgEvents).empty());
    savePicture(dialog, "design_debug_properties");
  });
  win::PushModalStep(win::StepClick(win::IDOK));
  EXPECT_EQ(vbcRunDebugDialog(control(form_, "Query1")), 0);
  EXPECT_EQ(win::PendingModalSteps(), 0u);
}

// The logon items of a Connect control never show a password.
TEST_F(DesignDebug, PasswordItemsOfTheLogonInfoAreMasked) {
  win::PushModalStep([](win::HWND dialog) {
    const std::string line = lineOf(listItems(dialog, kIdDbgProperties), "pLogonInfo");
    // Finding the user name proves that the line is there; with "(none)" the search for the
    // password below would pass without testing anything.
    EXPECT_NE(line.find("UID=ann"), std::string::npos) << line;
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    EXPECT_EQ(lineOf(listItems(dialog, kIdDbgProperties), "pSource"), "pSource\t\tTest");
  });
  win::PushModalStep(win::StepClick(win::IDCANCEL));
  vbcRunDebugDialog(control(form_, "Connect1"));
  EXPECT_EQ(win::PendingModalSteps(), 0u);
}

// F1 on a property, an event or the control: the topic of ZBLINK.HLP, or the host's own help.
TEST_F(DesignDebug, HelpContextsOfPropertiesEventsAndControls) {
  // The request goes in the low byte of wParam. The table also sends 4, which is none of these.
  enum : uint16_t { kProp = 1, kEvent = 2, kSelf = 3 };
  const struct {
    const char* name;
    uint16_t kind;
    uint16_t request;
    // Index of the property or event, sent in the high byte of wParam; the cases for the control
    // itself leave it 0.
    uint8_t slot;
    int32_t context;  // -1: the host's own help
  } cases[] = {
      {"the Query itself", kKindQuery, kSelf, 0, 12400},
      {"Query pTables", kKindQuery, kProp, 19, 12401},
      {"Query Left (standard)", kKindQuery, kProp, 3, -1},
      {"Query pBackColor (not listed)", kKindQuery, kProp, 2, -1},
      {"DB_Command pRowIndex", kKindCommand, kProp, 25, 12409},
      {"DB_RadioGroup Caption (standard)", kKindRadioGroup, kProp, 34, -1},
      {"DB_Combo pListQName", kKindCombo, kProp, 30, 12101},
      {"DB_List pQueryName", kKindList, kProp, 23, 12000},
      {"DB_HScroll pMaxOption", kKindScroll, kProp, 21, 12501},
      {"Connect pLogonInfo", kKindConnect, kProp, 16, 12158},
      {"Query eFetch", kKindQuery, kEvent, 0, 12445},
      {"Query eError", kKindQuery, kEvent, 2, 12195},
      {"ZGrid eError", kKindGrid, kEvent, 9, 12195},
      {"ZGrid Click", kKindGrid, kEvent, 0, -1},
      {"DB_Text a standard event", kKindText, kEvent, 1, -1},
      {"the ZGrid itself", kKindGrid, kSelf, 0, 12200},
      {"an unknown kind's property", kKindNone, kProp, 5, 0},
      {"an unknown request", kKindQuery, 4, 0, 0},
  };
  win::HWND window = host_->formWindow(form_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the help calls recorded by the previous case, so the count of one below belongs to
    // this case alone.
    win::ResetScriptForTesting();
    // The shift binds tighter than the OR: Query pTables is 1 | 19 << 8, or 0x1301.
    const auto wParam = static_cast<win::WPARAM>(c.request | c.slot << 8);
    // A result of 1 leaves the request to the host and 0 means it was answered here, which
    // includes the unknown kind and request that open the contents.
    EXPECT_EQ(vbcControlHelp(c.kind, 0, window, wParam), c.context < 0 ? 1 : 0);
    const std::vector<win::WinHelpCall>& calls = win::RecordedWinHelp();
    if (c.context < 0) {
      EXPECT_TRUE(calls.empty());
      continue;
    }
    // Fatal on purpose, since calls[0] is read next.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].file.ends_with("ZBLINK.HLP")) << calls[0].file;
    // Context 0 has no topic: the contents show.
    EXPECT_EQ(calls[0].command, c.context == 0 ? win::HELP_CONTENTS : win::HELP_CONTEXT);
    EXPECT_EQ(calls[0].data, static_cast<uintptr_t>(c.context));
  }
  // The controls answer the host's help message themselves, a Query even without its handle.
  win::ResetScriptForTesting();
  EXPECT_EQ(host_->services()->s14_sendControlMsg(control(form_, "Query1"), kVbmHelp, kSelf, 0), 0);
  // Called directly with a zero control handle: slot 19 must still lead to the pTables topic,
  // 12401.
  EXPECT_EQ(QUERYCTLPROC(0, window, kVbmHelp, kProp | 19 << 8, 0), 0);
  EXPECT_EQ(host_->services()->s14_sendControlMsg(control(form_, "Connect1"), kVbmHelp, kSelf, 0), 0);
  // Slot 3 is a standard property, so the host is left to answer and no help call is recorded;
  // four messages therefore leave three calls.
  EXPECT_EQ(host_->services()->s14_sendControlMsg(control(form_, "Text1"), kVbmHelp, kProp | 3 << 8, 0), 1);
  ASSERT_EQ(win::RecordedWinHelp().size(), 3u);
  EXPECT_EQ(win::RecordedWinHelp()[0].data, 12400u);
  EXPECT_EQ(win::RecordedWinHelp()[1].data, 12401u);
  EXPECT_EQ(win::RecordedWinHelp()[2].data, 12150u);
}

}  // namespace design_debug_help_test
