// Modal dialogs driven by scripts: the keyboard interface (Tab, arrows in a group, Enter, Esc,
// mnemonics), the message filter seen by the dialog loop, message boxes, the failure of a loop
// with no script, and a picture of the dialog.
#include <functional>

#include "platform/gdi/png.h"
#include "user_test_support.h"

using namespace win;

namespace {

// Ids shared by the template, SampleProc and the tests. kAnsi and kIbm bound the range given to
// CheckRadioButton, which unchecks the rest of that range, so no unrelated control may take an id
// between them. Controls that never need to be looked up use -1.
constexpr int kAnsi = 305, kIbm = 306, kDefault = 308, kName = 320, kHelp = 10;

// The order of the items is the Tab order, and WS_GROUP starts a group that runs until the next
// WS_GROUP. ANSI and IBM PC are therefore one arrow-key group, closed by the check box. IBM PC has
// no WS_TABSTOP, so Tab passes over it. Moving an item or changing these styles changes the
// expected results of the keyboard tests.
constexpr DialogItemTemplate kItems[] = {
    {kButtonClass, "File Character Set", -1, WS_VISIBLE | BS_GROUPBOX, 6, 4, 120, 36},
    {kButtonClass, "&ANSI", kAnsi, WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 12, 14, 50, 10},
    {kButtonClass, "&IBM PC", kIbm, WS_VISIBLE | BS_AUTORADIOBUTTON, 12, 26, 50, 10},
    {kButtonClass, "Se&t Default", kDefault, WS_VISIBLE | BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 6, 44, 60, 10},
    {kStaticClass, "&Name:", -1, WS_VISIBLE | SS_LEFT, 6, 60, 24, 8},
    {kEditClass, "", kName, WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP, 32, 58, 90, 12},
    {kButtonClass, "OK", IDOK, WS_VISIBLE | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 132, 6, 40, 14},
    {kButtonClass, "Cancel", IDCANCEL, WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 132, 24, 40, 14},
    {kButtonClass, "&Help", kHelp, WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 132, 42, 40, 14},
};
// Position and size are in dialog units, which are scaled by the font, so 180 by 76 is not the
// size in pixels. The caption is also used to find the dialog in the test of a loop without a
// script.
constexpr DialogTemplate kDialog{WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 20, 20, 180, 76,
                                 "Open Options", "Helv", 8, kItems};

// What the dialog procedure saw, for the checks after the dialog ends.
struct Seen {
  std::vector<std::pair<int, UINT>> commands;  // id, notification
  UINT ansi = 0, ibm = 0, setDefault = 0;
};
// Reset by each WM_INITDIALOG, so a test reads the results of the last dialog that was
// initialised.
Seen seen;

BOOL SampleProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      seen = Seen{};
      CheckRadioButton(dialog, kAnsi, kIbm, kAnsi);
      // TRUE lets the dialog manager set the focus itself, to the first tab stop, ANSI. The key
      // sequences in the tests count from there.
      return TRUE;
    case WM_COMMAND: {
      int id = static_cast<int>(GET_WM_COMMAND_ID(wParam));
      seen.commands.push_back({id, GET_WM_COMMAND_CMD(wParam)});
      // The button states are read before EndDialog because the controls no longer exist once the
      // dialog call returns. Other commands, such as kHelp, are only recorded and leave the dialog
      // open.
      if (id == IDOK || id == IDCANCEL) {
        seen.ansi = IsDlgButtonChecked(dialog, kAnsi);
        seen.ibm = IsDlgButtonChecked(dialog, kIbm);
        seen.setDefault = IsDlgButtonChecked(dialog, kDefault);
        EndDialog(dialog, id);
      }
      return TRUE;
    }
    default: return FALSE;
  }
}


// One run of the dialog: the keys to inject, the id it must return and the expected check states,
// 1 for checked and 0 for clear.
struct KeyCase {
  const char* name;
  std::vector<std::pair<UINT, unsigned>> keys;  // key, modifiers, all in one script step
  int result;
  UINT ansi, ibm, setDefault;
};

class UserDialog : public UserTest {};

TEST_F(UserDialog, KeyboardInterfaceDrivesTheDialog) {
  // In the wrap case the first Down moves the check from ANSI to IBM PC and the second brings it
  // back, giving 1, 0. In the last case two Shift+Tabs go from ANSI to Help and then Cancel. Enter
  // presses the focused push button rather than the default one, hence IDCANCEL.
  const KeyCase cases[] = {
      {"enter presses the default button", {{VK_RETURN, 0}}, IDOK, 1, 0, 0},
      {"escape cancels", {{VK_ESCAPE, 0}}, IDCANCEL, 1, 0, 0},
      {"down arrow checks the next radio button", {{VK_DOWN, 0}, {VK_RETURN, 0}}, IDOK, 0, 1, 0},
      {"arrows wrap within the group", {{VK_DOWN, 0}, {VK_DOWN, 0}, {VK_RETURN, 0}}, IDOK, 1, 0, 0},
      {"tab then space toggles the check box", {{VK_TAB, 0}, {VK_SPACE, 0}, {VK_RETURN, 0}}, IDOK, 1, 0, 1},
      {"alt and a mnemonic clicks that button", {{'I', kModAlt}, {'T', kModAlt}, {VK_RETURN, 0}}, IDOK, 0, 1, 1},
      {"shift tab goes backwards to cancel's group", {{VK_TAB, kModShift}, {VK_TAB, kModShift}, {VK_RETURN, 0}}, IDCANCEL, 1, 0, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The step must be queued before the dialog call, which does not return until the dialog ends.
    // It runs inside that call, so capturing the loop's case by reference works.
    PushModalStep([&](HWND) {
      for (auto [key, mods] : c.keys) InjectKey(key, mods);
    });
    EXPECT_EQ(DialogBoxIndirect(nullptr, &kDialog, nullptr, SampleProc), c.result);
    EXPECT_EQ(seen.ansi, c.ansi);
    EXPECT_EQ(seen.ibm, c.ibm);
    EXPECT_EQ(seen.setDefault, c.setDefault);
    // A step left over would be run by the next case's dialog and spoil its result.
    EXPECT_EQ(PendingModalSteps(), 0u);
  }
}

TEST_F(UserDialog, TabVisitsTabStopsInTemplateOrder) {
  std::vector<int> visited;
  PushModalStep([&](HWND) {
    visited.push_back(GetDlgCtrlID(GetFocus()));
    for (int i = 0; i < 5; ++i) InjectKey(VK_TAB);
  });
  // Each Tab is handled before the next step; record where the focus ended.
  PushModalStep([&](HWND dialog) {
    visited.push_back(GetDlgCtrlID(GetFocus()));
    // 7 is no button's id here, so this result can only come from the script ending the dialog.
    EndDialog(dialog, 7);
  });
  EXPECT_EQ(DialogBoxIndirect(nullptr, &kDialog, nullptr, SampleProc), 7);
  // Start on the checked radio button's group; five tabs: check box, edit, OK, Cancel, Help.
  EXPECT_EQ(visited, (std::vector<int>{kAnsi, kHelp}));
}

TEST_F(UserDialog, OwnerIsDisabledWhileTheDialogRuns) {
  HWND owner = CreateWindow(kStaticClass, "owner", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
  // Starts as true so that the check below fails if the step never runs.
  bool enabledDuring = true;
  PushModalStep([&](HWND dialog) {
    enabledDuring = IsWindowEnabled(owner);
    EXPECT_EQ(GetParent(dialog), owner);
    EXPECT_EQ(GetActiveWindow(), dialog);
    InjectKey(VK_ESCAPE);
  });
  EXPECT_EQ(DialogBoxIndirect(nullptr, &kDialog, owner, SampleProc), IDCANCEL);
  EXPECT_FALSE(enabledDuring);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(UserDialog, LoopWithoutScriptFailsInsteadOfWaiting) {
  std::string failure;
  SetScriptFailureHandler([&](const std::string& text) { failure = text; });
  // No step is queued, so nothing could ever end this dialog. The loop has to report the failure
  // through the handler and give -1 instead of a button id.
  EXPECT_EQ(DialogBoxIndirect(nullptr, &kDialog, nullptr, SampleProc), -1);
  EXPECT_NE(failure.find("Open Options"), std::string::npos) << failure;
  EXPECT_EQ(FindWindow(nullptr, "Open Options"), nullptr);  // the dialog is gone
}

TEST_F(UserDialog, UnknownTemplateGivesMinusOne) {
  EXPECT_EQ(DialogBox(nullptr, "NOSUCHDIALOG", nullptr, SampleProc), -1);
}

TEST_F(UserDialog, RegisteredTemplatesAreFoundByNameOrId) {
  const DialogResource resources[] = {{"OpenOptions", &kDialog}, {MAKEINTRESOURCE(7), &kDialog}};
  RegisterDialogs(nullptr, resources);
  // The name differs in case from the registered one, so the lookup must ignore case. The second
  // entry is an integer packed into a pointer and must not be read as text.
  for (const char* name : {"OPENOPTIONS", MAKEINTRESOURCE(7)}) {
    PushModalStep(StepKey(VK_RETURN));
    EXPECT_EQ(DialogBox(nullptr, name, nullptr, SampleProc), IDOK);
  }
}

// A message filter as a dialog runner installs it: F1 becomes the Help command.
HOOKPROC nextFilter = nullptr;
std::vector<int> filterCodes;
// Turns F1 into a kHelp command for the dialog that holds the focus. Returning 1 tells the loop
// that the message is used up; everything else goes down the hook chain through nextFilter.
LRESULT HelpFilter(int code, WPARAM wParam, LPARAM lParam) {
  auto* msg = reinterpret_cast<MSG*>(lParam);
  filterCodes.push_back(code);
  if (code == MSGF_DIALOGBOX && msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
    HWND w = GetFocus();
    // GetClassName cuts the name to fit, so kDialogClass must have at most 11 characters or the
    // walk up the parents would never match.
    char name[12];
    while (w && !(GetClassName(w, name, sizeof name) && std::string(name) == kDialogClass)) w = GetParent(w);
    if (w) {
      // SendMessage returns after SampleProc has recorded the command, so Help is noted before the
      // Escape that follows is handled.
      SendMessage(w, WM_COMMAND, kHelp, 0);
      return 1;
    }
  }
  return DefHookProc(code, wParam, lParam, &nextFilter);
}

TEST_F(UserDialog, MessageFilterSeesTheDialogLoopsMessages) {
  filterCodes.clear();
  nextFilter = SetWindowsHook(WH_MSGFILTER, HelpFilter);
  PushModalStep([](HWND) {
    InjectKey(VK_TAB);  // the focus is on a control inside the dialog
    InjectKey(VK_F1);
    InjectKey(VK_ESCAPE);
  });
  EXPECT_EQ(DialogBoxIndirect(nullptr, &kDialog, nullptr, SampleProc), IDCANCEL);
  EXPECT_TRUE(UnhookWindowsHook(WH_MSGFILTER, HelpFilter));
  ASSERT_FALSE(filterCodes.empty());
  EXPECT_EQ(filterCodes.front(), MSGF_DIALOGBOX);
  EXPECT_EQ(seen.commands.front(), (std::pair<int, UINT>{kHelp, 0}));
  // Outside a dialog loop the filter is not asked.
  size_t asked = filterCodes.size();
  HWND plain = CreateWindow(kButtonClass, "x", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
  SetFocus(plain);
  InjectKey(VK_F1);
  PumpMessages();
  EXPECT_EQ(filterCodes.size(), asked);
}

TEST_F(UserDialog, MessageBoxAnsweredByResponderOrScript) {
  // An answer of 0 declines the call and leaves it to the scripted keys, as happens for the
  // "Replace the file?" boxes below.
  SetMessageBoxResponder([](const MessageBoxCall& call) { return call.text == "Save?" ? IDNO : 0; });
  EXPECT_EQ(MessageBox(nullptr, "Save?", "Question", MB_YESNO), IDNO);

  struct BoxCase {
    const char* name;
    UINT type;
    std::vector<std::pair<UINT, unsigned>> keys;
    int answer;
  };
  // Letters work here without Alt. In the Yes/No case Escape has no button to stand for and the
  // box stays open, so the Y that follows gives IDYES.
  const BoxCase cases[] = {
      {"enter takes the first button", MB_OKCANCEL, {{VK_RETURN, 0}}, IDOK},
      {"second default button", MB_YESNO | MB_DEFBUTTON2, {{VK_RETURN, 0}}, IDNO},
      {"escape is cancel", MB_YESNOCANCEL, {{VK_ESCAPE, 0}}, IDCANCEL},
      {"escape on a lone OK is OK", MB_OK, {{VK_ESCAPE, 0}}, IDOK},
      {"escape without cancel does nothing", MB_YESNO, {{VK_ESCAPE, 0}, {'Y', 0}}, IDYES},
      {"a mnemonic answers", MB_ABORTRETRYIGNORE, {{'I', 0}}, IDIGNORE},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    PushModalStep([&](HWND) {
      for (auto [key, mods] : c.keys) InjectKey(key, mods);
    });
    EXPECT_EQ(MessageBox(nullptr, "Replace the file?", "Files", c.type), c.answer);
  }
  // Boxes answered by the responder and by script are both recorded: one plus the six cases makes
  // seven.
  ASSERT_EQ(RecordedMessageBoxes().size(), 1 + std::size(cases));
  EXPECT_EQ(RecordedMessageBoxes()[0].caption, "Question");
  EXPECT_EQ(RecordedMessageBoxes().back().answer, IDIGNORE);
}

TEST_F(UserDialog, PictureOfTheDialogIsSaved) {
  const std::string path = ScreenshotPath("user_sample_dialog");
  // Two steps are needed: the injected Down is handled only after the first step returns, so the
  // picture is taken in the second, while the window still exists.
  PushModalStep([&](HWND dialog) {
    InjectKey(VK_DOWN);  // IBM PC checked, so the picture shows a change
    SetDlgItemText(dialog, kName, "Sales");
  });
  PushModalStep([&](HWND dialog) {
    EXPECT_TRUE(SaveWindowPng(dialog, path.c_str()));
    EndDialog(dialog, IDOK);
  });
  EXPECT_EQ(DialogBoxIndirect(nullptr, &kDialog, nullptr, SampleProc), IDOK);
  std::unique_ptr<Surface> picture = LoadPng(path.c_str());
  ASSERT_TRUE(picture);
  // The picture must be larger than the template's numbers because dialog units scale up to pixels
  // and the frame and caption add to them.
  EXPECT_GT(picture->width(), 180);
  EXPECT_GT(picture->height(), 76);
  // The caption bar of an active window is drawn in the active caption colour.
  EXPECT_EQ(picture->pixel(picture->width() / 4, 8), PixelOf(GetSysColor(COLOR_ACTIVECAPTION)));
}

}  // namespace
