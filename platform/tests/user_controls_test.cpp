// The standard controls driven by injected input: for each control, a table of inputs with the
// state they leave and the notifications the parent receives, in order.
#include <functional>

#include "user_test_support.h"

using namespace win;

namespace {

constexpr int kControl = 100;

std::vector<UINT> notifications;

BOOL HostProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && GET_WM_COMMAND_ID(wParam) == kControl) notifications.push_back(GET_WM_COMMAND_CMD(wParam));
  return message == WM_INITDIALOG ? FALSE : message == WM_COMMAND;
}

// A modeless dialog holding one control, which has the focus; the notifications start afresh.
class UserControl : public UserTest {
 protected:
  HWND Host(const char* className, DWORD style, int16_t cx = 100, int16_t cy = 14) {
    items_[0] = DialogItemTemplate{className, "", kControl, WS_VISIBLE | WS_TABSTOP | style, 10, 10, cx, cy};
    items_[1] = DialogItemTemplate{kButtonClass, "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 80, 40, 14};
    dialog_ = DialogTemplate{WS_POPUP | WS_CAPTION | DS_SETFONT | WS_VISIBLE, 10, 10, 160, 100, "Host", "Helv", 8, items_};
    HWND host = CreateDialogIndirectParam(nullptr, &dialog_, nullptr, HostProc, 0);
    control_ = GetDlgItem(host, kControl);
    SetFocus(control_);
    PumpMessages();
    notifications.clear();
    return host;
  }
  HWND control_ = nullptr;

 private:
  DialogItemTemplate items_[2];
  DialogTemplate dialog_{};
};

std::string TextOf(HWND w) {
  char text[256];
  GetWindowText(w, text, sizeof text);
  return text;
}

struct EditCase {
  const char* name;
  DWORD style;
  const char* initial;
  WPARAM limit;
  std::function<void(HWND)> input;
  const char* text;
  DWORD selection;  // start low word, end high word
  std::vector<UINT> notified;
};

TEST_F(UserControl, EditAnswersKeysAndCharacters) {
  const std::vector<UINT> kChange = {EN_UPDATE, EN_CHANGE};
  const EditCase cases[] = {
      {"typing inserts at the caret", 0, "", 0, [](HWND) { InjectText("ab"); }, "ab", MAKELONG(2, 2),
       {EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}},
      {"the limit refuses the rest", 0, "", 3, [](HWND) { InjectText("abcd"); }, "abc", MAKELONG(3, 3),
       {EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_MAXTEXT}},
      {"backspace deletes before the caret", 0, "abc", 0, [](HWND) { InjectKey(VK_END); InjectKey(VK_BACK); },
       "ab", MAKELONG(2, 2), kChange},
      {"shift home selects, a character replaces", 0, "hello", 0,
       [](HWND) { InjectKey(VK_END); InjectKey(VK_HOME, kModShift); InjectText("X"); }, "X", MAKELONG(1, 1), kChange},
      {"delete removes after the caret", 0, "abc", 0, [](HWND) { InjectKey(VK_RIGHT); InjectKey(VK_DELETE); },
       "ac", MAKELONG(1, 1), kChange},
      {"upper-case style", ES_UPPERCASE, "", 0, [](HWND) { InjectText("a"); }, "A", MAKELONG(1, 1), kChange},
      {"read-only refuses typing", ES_READONLY, "x", 0, [](HWND) { InjectText("a"); }, "x", MAKELONG(0, 0), {}},
      {"copy then paste", 0, "ab", 0,
       [](HWND e) {
         SendMessage(e, EM_SETSEL, 0, MAKELPARAM_POINT(0, -1));
         InjectKey(VK_INSERT, kModControl);
         InjectKey(VK_END);
         InjectKey(VK_INSERT, kModShift);
       },
       "abab", MAKELONG(4, 4), kChange},
      {"cut and undo", 0, "ab", 0,
       [](HWND e) {
         SendMessage(e, EM_SETSEL, 0, MAKELPARAM_POINT(0, 1));
         InjectKey(VK_DELETE, kModShift);
         InjectText("\x1A");  // Ctrl+Z
       },
       "ab", MAKELONG(2, 2), {EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}},
      {"password keeps the real text", ES_PASSWORD, "", 0, [](HWND) { InjectText("pw"); }, "pw", MAKELONG(2, 2),
       {EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}},
      {"a click places the caret", 0, "abcdef", 0,
       [](HWND e) {
         POINT p{2, 4};
         InjectClick(e, &p);
       },
       "abcdef", MAKELONG(0, 0), {}},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND host = Host(kEditClass, WS_BORDER | ES_AUTOHSCROLL | c.style);
    SetWindowText(control_, c.initial);
    if (c.limit) SendMessage(control_, EM_LIMITTEXT, c.limit, 0);
    PumpMessages();
    notifications.clear();
    c.input(control_);
    PumpMessages();
    EXPECT_EQ(TextOf(control_), c.text);
    EXPECT_EQ(static_cast<DWORD>(SendMessage(control_, EM_GETSEL, 0, 0)), c.selection);
    EXPECT_EQ(notifications, c.notified);
    DestroyWindow(host);
  }
}

// The edit in a dialog: focus notifications, Tab selects the whole text, and the picture.
TEST_F(UserControl, EditFocusAndPicture) {
  HWND host = Host(kEditClass, WS_BORDER | ES_AUTOHSCROLL);
  SetWindowText(control_, "Customers");
  InjectKey(VK_TAB);  // to OK
  InjectKey(VK_TAB);  // back to the edit: all selected
  PumpMessages();
  EXPECT_EQ(SendMessage(control_, EM_GETSEL, 0, 0), static_cast<LRESULT>(MAKELONG(0, 9)));
  EXPECT_EQ(notifications, (std::vector<UINT>{EN_UPDATE, EN_CHANGE, EN_KILLFOCUS, EN_SETFOCUS}));
  EXPECT_TRUE(SaveWindowPng(host, ScreenshotPath("user_edit").c_str()));
}

}  // namespace
