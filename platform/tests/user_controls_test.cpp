// The standard controls driven by injected input: for each control, a table of inputs with the
// state they leave and the notifications the parent receives, in order.
#include <functional>
#include <memory>

#include "platform/gdi/surface.h"
#include "platform/user/script.h"
#include "user_test_support.h"

using namespace win;

namespace {

// Host gives this id to the control under test, and HostProc records WM_COMMAND for it alone, so
// the OK button (IDOK) adds nothing to the recorded notifications.
constexpr int kControl = 100;

// At namespace scope because HostProc is a plain function with no object to write to. Host empties
// it, so a test that creates several dialogs starts from nothing after each creation.
std::vector<UINT> notifications;
std::vector<UINT> scrolls;  // WM_HSCROLL codes
int lastThumb = -1;         // the position of the last SB_THUMBPOSITION

// FALSE for WM_INITDIALOG tells the dialog manager to leave the focus alone, since Host sets it
// itself. Scroll codes are recorded without looking at which control sent them, and in order of
// arrival, which the tables compare.
BOOL HostProc(HWND, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && GET_WM_COMMAND_ID(wParam) == kControl) notifications.push_back(GET_WM_COMMAND_CMD(wParam));
  if (message == WM_HSCROLL) scrolls.push_back(GET_WM_SCROLL_CODE(wParam));
  if (message == WM_HSCROLL && GET_WM_SCROLL_CODE(wParam) == SB_THUMBPOSITION) lastThumb = GET_WM_SCROLL_POS(wParam);
  return message == WM_INITDIALOG ? FALSE : message == WM_COMMAND;
}

// A modeless dialog holding one control, which has the focus; the notifications start afresh.
class UserControl : public UserTest {
 protected:
  // Fills the item templates before the dialog template that refers to them, creates the window
  // and leaves the control focused with nothing pending. Sizes are in dialog units, not pixels.
  // The caller destroys the returned window; lastThumb is not reset here.
  HWND Host(const char* className, DWORD style, int16_t cx = 100, int16_t cy = 14) {
    items_[0] = DialogItemTemplate{className, "", kControl, WS_VISIBLE | WS_TABSTOP | style, 10, 10, cx, cy};
    // A second tab stop: Tab can leave the tested control and come back, and tests can move the
    // focus here to see the control without it.
    items_[1] = DialogItemTemplate{kButtonClass, "OK", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 80, 40, 14};
    dialog_ = DialogTemplate{WS_POPUP | WS_CAPTION | DS_SETFONT | WS_VISIBLE, 10, 10, 160, 100, "Host", "Helv", 8, items_};
    HWND host = CreateDialogIndirectParam(nullptr, &dialog_, nullptr, HostProc, 0);
    control_ = GetDlgItem(host, kControl);
    SetFocus(control_);
    // Creation and the focus change can cause notifications such as EN_SETFOCUS. They are pumped
    // through first and then dropped; clearing before the pump would let late ones into the test's
    // list.
    PumpMessages();
    notifications.clear();
    scrolls.clear();
    return host;
  }
  // Replaced by each call of Host, and stale once that host window is destroyed.
  HWND control_ = nullptr;

 private:
  DialogItemTemplate items_[2];
  DialogTemplate dialog_{};
};

// The buffer starts zeroed, so a failed GetClassName compares as an empty string. Class names
// beyond 31 characters are cut and would not match.
bool ClassIs(HWND w, const char* name) {
  char text[32] = {};
  GetClassName(w, text, sizeof text);
  return std::string(text) == name;
}

// Holds at most 255 characters and the terminator; the test of text past 32,767 reads through its
// own helper instead.
std::string TextOf(HWND w) {
  char text[256];
  GetWindowText(w, text, sizeof text);
  return text;
}

// One run of an edit control: `initial` and `limit` are set up first, `input` acts, and the last
// three fields are compared afterwards. A limit of 0 means none is sent. A selection of
// MAKELONG(2, 2) is an empty one, the caret standing after two characters.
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
  // One change of the text gives this pair once, so typing "ab" gives it twice.
  const std::vector<UINT> kChange = {EN_UPDATE, EN_CHANGE};
  // In the limit case "abcd" meets a limit of 3: a, b and c give three update and change pairs,
  // then d is refused with a single EN_MAXTEXT and no pair. Moving the caret or selecting adds
  // nothing to the list.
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
         // End drops the selection and puts the caret after "ab", so the paste appends and gives
         // "abab" with the caret at 4. Without it the paste would replace the selected "ab" with
         // itself. Copying notifies nothing, hence one pair for the whole sequence.
         SendMessage(e, EM_SETSEL, 0, MAKELPARAM_POINT(0, -1));
         InjectKey(VK_INSERT, kModControl);
         InjectKey(VK_END);
         InjectKey(VK_INSERT, kModShift);
       },
       "abab", MAKELONG(4, 4), kChange},
      {"cut and undo", 0, "ab", 0,
       [](HWND e) {
         // Selects "a"; Shift+Delete cuts it and leaves "b", then the undo brings back "ab". Both
         // steps change the text, so two pairs are expected.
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
    // Setting the text notifies the parent as typing does, which is why the list is cleared again
    // before the case's input runs.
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

// Offsets past 32,767 are text like any other: typing goes on there, and a selection or a line
// message there is taken as given. The words are unsigned; 0xFFFF alone stands for -1.
TEST_F(UserControl, EditTypesAndSelectsPast32767) {
  // Multiline, because the end of the test inserts a line break and asks about the second line.
  HWND host = Host(kEditClass, WS_BORDER | ES_MULTILINE | ES_AUTOHSCROLL);
  // Leaves room for the 32,769 characters typed here and the four inserted later.
  SendMessage(control_, EM_LIMITTEXT, 40000, 0);
  // These fill offsets 0 to 32,765. End then puts the caret at 32,766, so b, c and d land at
  // 32,766, 32,767 and 32,768, and the caret ends at 32,769.
  SetWindowText(control_, std::string(32766, 'a').c_str());
  InjectKey(VK_END);
  InjectText("bcd");  // the 32,767th to the 32,769th character
  PumpMessages();
  // Offsets above 32,767 set the top bit of the high word, so the result is compared as an
  // unsigned DWORD and not as a negative number.
  auto selection = [&] { return static_cast<DWORD>(SendMessage(control_, EM_GETSEL, 0, 0)); };
  // The buffer has one extra place for the terminator, and the resize cuts the string to the count
  // that was copied. substr throws when the text is shorter than 32,766 characters, so lost text
  // fails the test loudly.
  auto tail = [&] {
    std::string text(static_cast<size_t>(GetWindowTextLength(control_)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowText(control_, text.data(), static_cast<int>(text.size()))));
    return text.substr(32766);
  };
  EXPECT_EQ(tail(), "bcd");
  EXPECT_EQ(selection(), MAKELONG(32769, 32769));
  // `start` and `end` are sent as they stand; `selected` is what EM_GETSEL answers, with the
  // smaller offset in the low word even when they were given backwards.
  struct Case {
    const char* name;
    WORD start, end;
    DWORD selected;
  };
  const Case cases[] = {
      {"both ends past 32,767", 32767, 32768, MAKELONG(32767, 32768)},
      {"given backwards", 32768, 32766, MAKELONG(32766, 32768)},
      {"-1 as the end: to the end", 32767, 0xFFFF, MAKELONG(32767, 32769)},
      {"-1 as the start: no selection", 0xFFFF, 0, MAKELONG(32769, 32769)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the caret at the end with nothing selected before each case. The case with -1 as its
    // start depends on this: it removes the selection and is expected to leave the caret at
    // 32,769.
    SendMessage(control_, EM_SETSEL, 0, MAKELPARAM_POINT(32769, 32769));
    SendMessage(control_, EM_SETSEL, 0, static_cast<LPARAM>(MAKELONG(c.start, c.end)));
    EXPECT_EQ(selection(), c.selected);
  }
  // Selects the single character c, from 32,767 up to but not including 32,768, so typing X turns
  // "bcd" into "bXd".
  SendMessage(control_, EM_SETSEL, 0, static_cast<LPARAM>(MAKELONG(32767, 32768)));
  InjectText("X");
  PumpMessages();
  EXPECT_EQ(tail(), "bXd");
  // An empty selection at the end, so the replacement inserts. The line break takes offsets 32,769
  // and 32,770, and "zz" begins at 32,771.
  SendMessage(control_, EM_SETSEL, 0, static_cast<LPARAM>(MAKELONG(32769, 32769)));
  SendMessage(control_, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("\r\nzz"));  // line 1 from 32,771
  EXPECT_EQ(SendMessage(control_, EM_LINEFROMCHAR, 32768, 0), 0);
  EXPECT_EQ(SendMessage(control_, EM_LINEFROMCHAR, 32771, 0), 1);
  // The first line's length is asked for by a character in it and leaves out the line break:
  // 32,766 a's and "bXd" make 32,769.
  EXPECT_EQ(SendMessage(control_, EM_LINELENGTH, 32768, 0), 32769);
  EXPECT_EQ(SendMessage(control_, EM_LINEINDEX, 0xFFFF, 0), 32771);  // the caret's line
  DestroyWindow(host);
}

// The edit in a dialog: focus notifications, Tab selects the whole text, and the picture.
TEST_F(UserControl, EditFocusAndPicture) {
  HWND host = Host(kEditClass, WS_BORDER | ES_AUTOHSCROLL);
  // The notifications are not cleared after this, so its update and change pair heads the expected
  // list, ahead of the focus pair from the two Tabs.
  SetWindowText(control_, "Customers");
  InjectKey(VK_TAB);  // to OK
  InjectKey(VK_TAB);  // back to the edit: all selected
  PumpMessages();
  EXPECT_EQ(SendMessage(control_, EM_GETSEL, 0, 0), static_cast<LRESULT>(MAKELONG(0, 9)));
  EXPECT_EQ(notifications, (std::vector<UINT>{EN_UPDATE, EN_CHANGE, EN_KILLFOCUS, EN_SETFOCUS}));
  // A border takes one pixel each side, whatever the control's own style bits.
  RECT window, client;
  // The window rectangle is in screen coordinates while the client one starts at 0, so
  // client.right is already a width. One border pixel at each side accounts for the 2.
  GetWindowRect(control_, &window);
  GetClientRect(control_, &client);
  EXPECT_EQ(client.right, window.right - window.left - 2);
  EXPECT_TRUE(SaveWindowPng(host, ScreenshotPath("user_edit").c_str()));
}

// What a window shows, drawn into a picture of its size.
std::shared_ptr<Surface> PictureOf(HWND w) {
  // The screen position is used for the size alone; the picture starts at 0, 0. The context is
  // deleted before returning, while the surface stays alive through the shared pointer.
  RECT r;
  GetWindowRect(w, &r);
  auto surface = std::make_shared<Surface>(r.right - r.left, r.bottom - r.top);
  HDC dc = CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, static_cast<int16_t>(r.right - r.left), static_cast<int16_t>(r.bottom - r.top)});
  PrintWindow(w, dc);
  DeleteDC(dc);
  return surface;
}

// The pixels of a system colour in a part of a picture (the whole when `area` is empty).
int PixelsOf(const Surface& picture, int sysColor, RECT area = {}) {
  // A COLORREF keeps red in its low byte but a surface pixel keeps it in the high one, so the
  // parts are put together anew. Pure blue, 0xFF0000 as a COLORREF, is looked for as 0x0000FF.
  const COLORREF c = GetSysColor(sysColor);
  const uint32_t rgb = (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
  // A right edge of 0 is the sign for the whole picture. Right and bottom edges are exclusive.
  if (area.right == 0) area = RECT{0, 0, static_cast<int16_t>(picture.width()), static_cast<int16_t>(picture.height())};
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) n += picture.pixel(x, y) == rgb;
  return n;
}

// An edit of several lines paints its selection where it has the focus or ES_NOHIDESEL, and keeps
// the caret's row in view; under ES_AUTOHSCROLL a line runs on to the right (the view scrolls
// sideways to the caret), without it lines break between words.
TEST_F(UserControl, EditOfSeveralLinesShowsItsSelectionAndFollowsTheCaret) {
  // "SELECT " and the 80 Qs take offsets 0 to 86 and a space takes 87, so `from` is 88 and the
  // selection runs from 88 to 92.
  const std::string longLine = "SELECT " + std::string(80, 'Q') + " FROM T\r\nWHERE X = 1";
  const size_t from = longLine.find("FROM");
  struct Case {
    const char* name;
    DWORD style;
    bool focus;
    bool highlighted;
    int firstRow;  // EM_GETFIRSTVISIBLELINE with one row shown
  };
  // When lines break between words, SELECT is on row 0, the unbroken Qs on row 1 and FROM T on row
  // 2, so the view must start at row 2. Under ES_AUTOHSCROLL the same text stays on row 0 and the
  // view moves sideways.
  const Case cases[] = {
      {"sideways to the selection", ES_MULTILINE | ES_AUTOHSCROLL, true, true, 0},
      {"sideways, no focus, ES_NOHIDESEL", ES_MULTILINE | ES_AUTOHSCROLL | ES_NOHIDESEL, false, true, 0},
      {"no focus hides the selection", ES_MULTILINE | ES_AUTOHSCROLL, false, false, 0},
      {"broken between words: FROM T on the third row", ES_MULTILINE | ES_NOHIDESEL, true, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The height leaves room for one row, so the first visible line is also the caret's line.
    HWND host = Host(kEditClass, c.style, 100, 10);
    SetWindowText(control_, longLine.c_str());
    SendMessage(control_, EM_SETSEL, 0, MAKELONG(static_cast<WORD>(from), static_cast<WORD>(from + 4)));
    // The focus leaves after the selection is made: the selection still exists, and the case tests
    // whether it is painted.
    if (!c.focus) SetFocus(GetDlgItem(host, IDOK));
    PumpMessages();
    EXPECT_EQ(SendMessage(control_, EM_GETFIRSTVISIBLELINE, 0, 0), c.firstRow);
    EXPECT_EQ(PixelsOf(*PictureOf(control_), COLOR_HIGHLIGHT) > 0, c.highlighted);
    // The pointer difference is the case's index, which keeps the pictures from overwriting each
    // other.
    EXPECT_TRUE(SaveWindowPng(control_, ScreenshotPath(std::string("user_edit_lines_") + std::to_string(&c - cases)).c_str()));
    DestroyWindow(host);
  }
}

// A point inside item i of a list box or a combo box's list.
POINT ItemPoint(HWND list, int i) {
  // Client coordinates of the item's middle: with a height of 13, item 2 gives 26 + 6 = 32. This
  // holds for items of equal height in a list that is not scrolled.
  int h = static_cast<int>(SendMessage(list, LB_GETITEMHEIGHT, 0, 0));
  return POINT{5, static_cast<int16_t>(h * i + h / 2)};
}

// `add` is LB_ADDSTRING or CB_ADDSTRING, so both kinds of control share the strings. They are sent
// out of order; under a sorting style Apple is 0, Banana 1 and Cherry 2, the indexes the tables
// use.
void AddFruit(HWND control, UINT add) {
  for (const char* fruit : {"Cherry", "Apple", "Banana"}) SendMessage(control, add, 0, reinterpret_cast<LPARAM>(fruit));
}

void ClickItem(HWND list, int i) {
  POINT p = ItemPoint(list, i);
  InjectClick(list, &p);
}

struct ListCase {
  const char* name;
  DWORD style;
  std::function<void(HWND)> input;
  int current;      // LB_GETCURSEL (the caret item of a multiple-selection list)
  int selected;     // LB_GETSELCOUNT, or -1 for a single-selection list
  std::vector<UINT> notified;
};

TEST_F(UserControl, ListBoxAnswersClicksAndKeys) {
  // Nothing is selected at first, so the first Down takes item 0 and the second item 1. Toggling
  // 0, 2 and 0 again leaves item 2 alone selected while the caret stays on 0. A shift click on 2
  // after a click on 0 selects all three items.
  const ListCase cases[] = {
      {"a click selects and notifies", LBS_NOTIFY, [](HWND l) { ClickItem(l, 1); }, 1, -1, {LBN_SELCHANGE}},
      {"without LBS_NOTIFY the change is silent", 0, [](HWND l) { ClickItem(l, 1); }, 1, -1, {}},
      {"arrows move the selection", LBS_NOTIFY, [](HWND) { InjectKey(VK_DOWN); InjectKey(VK_DOWN); }, 1, -1,
       {LBN_SELCHANGE, LBN_SELCHANGE}},
      {"end goes to the last item", LBS_NOTIFY, [](HWND) { InjectKey(VK_END); }, 2, -1, {LBN_SELCHANGE}},
      {"a letter selects the item it starts", LBS_NOTIFY, [](HWND) { InjectText("c"); }, 2, -1, {LBN_SELCHANGE}},
      {"a double click notifies twice", LBS_NOTIFY, [](HWND l) { POINT p = ItemPoint(l, 0); InjectDoubleClick(l, &p); }, 0, -1,
       {LBN_SELCHANGE, LBN_DBLCLK}},
      {"multiple selection toggles", LBS_NOTIFY | LBS_MULTIPLESEL,
       [](HWND l) { ClickItem(l, 0); ClickItem(l, 2); ClickItem(l, 0); }, 0, 1,
       {LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE}},
      {"extended selection takes a range with shift", LBS_NOTIFY | LBS_EXTENDEDSEL,
       [](HWND l) { ClickItem(l, 0); InjectKeyDown(VK_SHIFT); ClickItem(l, 2); InjectKeyUp(VK_SHIFT); }, 2, 3,
       {LBN_SELCHANGE, LBN_SELCHANGE}},
  };
  for (const ListCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND host = Host(kListBoxClass, WS_BORDER | WS_VSCROLL | LBS_SORT | c.style, 100, 60);
    // Strings added by messages notify nobody, so the list needs no clearing before the input.
    AddFruit(control_, LB_ADDSTRING);
    c.input(control_);
    PumpMessages();
    EXPECT_EQ(SendMessage(control_, LB_GETCURSEL, 0, 0), c.current);
    if (c.selected >= 0) {
      EXPECT_EQ(SendMessage(control_, LB_GETSELCOUNT, 0, 0), c.selected);
    }
    EXPECT_EQ(notifications, c.notified);
    DestroyWindow(host);
  }
}

TEST_F(UserControl, ListBoxScrollsWithItsOwnScrollBar) {
  // Nine items do not fit in this height, so the scroll bar has somewhere to go.
  HWND host = Host(kListBoxClass, WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 100, 30);
  for (const char* item : {"1", "2", "3", "4", "5", "6", "7", "8", "9"}) SendMessage(control_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  RECT r;
  GetWindowRect(control_, &r);
  // The bar is inside the border at the right; its lower arrow is at the bottom.
  InjectMouse(WM_LBUTTONDOWN, POINT{static_cast<int16_t>(r.right - 5), static_cast<int16_t>(r.bottom - 5)}, MK_LBUTTON);
  // The release ends the press before time can repeat it, so the list moves by exactly one item.
  // MK_LBUTTON is absent because the button is no longer down.
  InjectMouse(WM_LBUTTONUP, POINT{static_cast<int16_t>(r.right - 5), static_cast<int16_t>(r.bottom - 5)});
  PumpMessages();
  EXPECT_EQ(SendMessage(control_, LB_GETTOPINDEX, 0, 0), 1);
  EXPECT_EQ(GetScrollPos(control_, SB_VERT), 1);
  EXPECT_EQ(SendMessage(control_, LB_GETCURSEL, 0, 0), LB_ERR);  // scrolling selects nothing
  EXPECT_TRUE(notifications.empty());
  DestroyWindow(host);
}

TEST_F(UserControl, ListBoxKeepsSortedItemsAndFindsThem) {
  HWND host = Host(kListBoxClass, WS_BORDER | LBS_SORT | LBS_NOTIFY, 100, 60);
  AddFruit(control_, LB_ADDSTRING);
  char text[32];
  std::vector<std::string> order;
  for (int i = 0; i < 3; ++i) {
    // The answer is the length without the terminator, as std::string counts it.
    LRESULT n = SendMessage(control_, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    order.push_back(text);
    EXPECT_EQ(n, static_cast<LRESULT>(order.back().size()));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"Apple", "Banana", "Cherry"}));
  // A start of -1 searches from the first item. LB_FINDSTRING takes a prefix in either case, so
  // "ban" finds Banana at 1; the exact search wants the whole string and fails.
  EXPECT_EQ(SendMessage(control_, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ban")), 1);
  EXPECT_EQ(SendMessage(control_, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("ban")), LB_ERR);
  // The list is now Zucchini, Apple, Banana, Cherry. Selecting 2 takes Banana, and deleting item 0
  // leaves three items with Banana at 1.
  EXPECT_EQ(SendMessage(control_, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("Zucchini")), 0);  // no sorting
  EXPECT_EQ(SendMessage(control_, LB_SETCURSEL, 2, 0), 2);
  EXPECT_EQ(SendMessage(control_, LB_DELETESTRING, 0, 0), 3);
  EXPECT_EQ(SendMessage(control_, LB_GETCURSEL, 0, 0), 1);  // the selection follows its item
  EXPECT_EQ(SendMessage(control_, LB_GETTEXT, 7, reinterpret_cast<LPARAM>(text)), LB_ERR);
  EXPECT_TRUE(notifications.empty());  // changes made by messages are not notified
  EXPECT_TRUE(SaveWindowPng(host, ScreenshotPath("user_listbox").c_str()));
}

// An owner-drawn list without strings: its owner measures, draws, orders and deletes the items.
std::vector<UINT> ownerMessages;
// Records the four owner-draw messages and answers TRUE, except that the comparison returns its
// order straight away and so records itself first. Anything else gets FALSE and leaves no trace in
// the counts.
BOOL OwnerProc(HWND, UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_MEASUREITEM: reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 20; break;
    case WM_COMPAREITEM: {
      auto* ci = reinterpret_cast<COMPAREITEMSTRUCT*>(lParam);
      ownerMessages.push_back(message);
      return ci->itemData1 < ci->itemData2 ? -1 : 1;  // answered directly, not through DWL_MSGRESULT
    }
    case WM_DRAWITEM:
    case WM_DELETEITEM: break;
    default: return FALSE;
  }
  ownerMessages.push_back(message);
  return TRUE;
}

TEST_F(UserControl, OwnerDrawnListAsksItsOwner) {
  // Cleared before the dialog exists, because a list of fixed item height asks for its measure
  // while it is being created.
  ownerMessages.clear();
  const DialogItemTemplate items[] = {
      {kListBoxClass, "", kControl, WS_VISIBLE | WS_BORDER | LBS_OWNERDRAWFIXED | LBS_SORT, 4, 4, 80, 60}};
  const DialogTemplate t{WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, "", nullptr, 0, items};
  HWND host = CreateDialogIndirectParam(nullptr, &t, nullptr, OwnerProc, 0);
  HWND list = GetDlgItem(host, kControl);
  EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 0, 0), 20);
  // Without LBS_HASSTRINGS the number itself is stored as the item's data; it is not taken for a
  // pointer to text. OwnerProc then compares these numbers.
  SendMessage(list, LB_ADDSTRING, 0, 30);
  SendMessage(list, LB_ADDSTRING, 0, 10);
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 0, 0), 10);  // ordered by the owner
  // Both items must be painted before one is deleted, or the count of two WM_DRAWITEM messages
  // would not be reached.
  PumpMessages();
  SendMessage(list, LB_DELETESTRING, 0, 0);
  auto count = [](UINT m) { return std::count(ownerMessages.begin(), ownerMessages.end(), m); };
  EXPECT_EQ(count(WM_MEASUREITEM), 1);
  // The first item enters an empty list and needs no comparison; the second needs one.
  EXPECT_EQ(count(WM_COMPAREITEM), 1);
  EXPECT_EQ(count(WM_DRAWITEM), 2);
  EXPECT_EQ(count(WM_DELETEITEM), 1);
  DestroyWindow(host);
  EXPECT_EQ(count(WM_DELETEITEM), 2);  // the rest goes with the list
}

// `text` is the combo box's own window text and `current` its list index, where -1 means no item
// is chosen: typed text such as "Ki" leaves it so.
struct ComboCase {
  const char* name;
  DWORD style;
  std::function<void(HWND)> input;
  const char* text;
  int current;
  std::vector<UINT> notified;
};

// The combo box's list, dropped or not.
HWND ListOf(HWND combo) {
  // A dropped list is a top-level window, recognised by its class and by having the same parent as
  // the combo box. If none is found, the list is looked up as a child of the combo box. Two combo
  // boxes in one dialog could not be told apart this way.
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    char name[16];
    if (GetClassName(w, name, sizeof name) && std::string(name) == kComboListClass && GetParent(w) == GetParent(combo))
      return w;
  }
  return GetDlgItem(combo, kComboListId);
}

TEST_F(UserControl, ComboBoxAnswersKeysClicksAndTyping) {
  const std::vector<UINT> kEdit = {CBN_EDITUPDATE, CBN_EDITCHANGE};
  const ComboCase cases[] = {
      {"drop-down list: down selects the first", CBS_DROPDOWNLIST, [](HWND) { InjectKey(VK_DOWN); }, "Apple", 0,
       {CBN_SELCHANGE}},
      {"drop-down list: a letter selects", CBS_DROPDOWNLIST, [](HWND) { InjectText("c"); }, "Cherry", 2, {CBN_SELCHANGE}},
      {"drop-down: typing goes to the edit", CBS_DROPDOWN, [](HWND) { InjectText("Ki"); }, "Ki", -1,
       {CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE}},
      {"drop-down: F4 drops, a click chooses", CBS_DROPDOWN,
       [](HWND c) {
         // The key is handled during the pump, so the list is open before ListOf looks for it and
         // ClickItem measures it.
         InjectKey(VK_F4);
         PumpMessages();
         ClickItem(ListOf(c), 2);
       },
       "Cherry", 2, {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}},
      // A field that did not take the pick while the list was open shows it when the list closes.
      {"drop-down: enter shows the pick the field lost", CBS_DROPDOWN,
       [](HWND c) {
         // Down picks Apple while the list is open. The field is then overwritten with "Ki", which
         // gives the first edit pair; Enter closes the list and writes Apple back, which gives the
         // second pair after CBN_CLOSEUP.
         InjectKey(VK_F4);
         InjectKey(VK_DOWN);
         PumpMessages();
         // The field is found by class, so the test does not depend on the order of the combo
         // box's children.
         HWND edit = GetWindow(c, GW_CHILD);
         while (edit != nullptr && !ClassIs(edit, kEditClass)) edit = GetWindow(edit, GW_HWNDNEXT);
         SendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("Ki"));
         InjectKey(VK_RETURN);
       },
       "Apple", 0,
       {CBN_DROPDOWN, CBN_SELCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_SELENDOK, CBN_CLOSEUP, CBN_EDITUPDATE,
        CBN_EDITCHANGE}},
      {"drop-down: escape closes without choosing", CBS_DROPDOWN,
       [](HWND) { InjectKey(VK_DOWN, kModAlt); InjectKey(VK_ESCAPE); }, "", -1,
       {CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}},
      {"simple: a click in the list", CBS_SIMPLE, [](HWND c) { ClickItem(ListOf(c), 1); }, "Banana", 1, {CBN_SELCHANGE}},
  };
  for (const ComboCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND host = Host(kComboBoxClass, WS_VSCROLL | CBS_SORT | c.style, 100, 60);
    AddFruit(control_, CB_ADDSTRING);
    c.input(control_);
    PumpMessages();
    EXPECT_EQ(TextOf(control_), c.text);
    EXPECT_EQ(SendMessage(control_, CB_GETCURSEL, 0, 0), c.current);
    EXPECT_EQ(notifications, c.notified);
    // In this table a list that was dropped must have closed again, and a simple combo box, whose
    // list stays in view, also answers FALSE.
    EXPECT_FALSE(SendMessage(control_, CB_GETDROPPEDSTATE, 0, 0));
    DestroyWindow(host);
  }
}

TEST_F(UserControl, ComboBoxPicturesOfEachKind) {
  // The first element names std::pair so that the list's element type can be deduced; the other
  // two follow it.
  for (auto [kind, name] : {std::pair{CBS_SIMPLE, "simple"}, {CBS_DROPDOWN, "dropdown"}, {CBS_DROPDOWNLIST, "dropdownlist"}}) {
    HWND host = Host(kComboBoxClass, WS_VSCROLL | CBS_SORT | kind, 100, 50);
    AddFruit(control_, CB_ADDSTRING);
    // A selection made by message changes the text to Banana but, unlike a user's choice, sends no
    // notification.
    SendMessage(control_, CB_SETCURSEL, 1, 0);
    EXPECT_TRUE(notifications.empty());
    EXPECT_EQ(TextOf(control_), "Banana");
    EXPECT_TRUE(SaveWindowPng(host, ScreenshotPath(std::string("user_combobox_") + name).c_str()));
    DestroyWindow(host);
  }
}

// `check` is the BM_GETCHECK answer: 0 unchecked, 1 checked, 2 the third state.
struct ButtonCase {
  const char* name;
  DWORD style;
  std::function<void(HWND)> input;
  UINT check;
  std::vector<UINT> notified;
};

TEST_F(UserControl, ButtonAnswersClicksAndSpace) {
  // Presses inside the button, drags 20 pixels past its right edge with the button held and
  // releases there. The positions are screen coordinates, so the release reaches the control
  // through its mouse capture.
  auto outside = [](HWND b) {
    RECT r;
    GetWindowRect(b, &r);
    InjectMouse(WM_LBUTTONDOWN, POINT{static_cast<int16_t>(r.left + 2), static_cast<int16_t>(r.top + 2)}, MK_LBUTTON);
    InjectMouse(WM_MOUSEMOVE, POINT{static_cast<int16_t>(r.right + 20), r.top}, MK_LBUTTON);
    InjectMouse(WM_LBUTTONUP, POINT{static_cast<int16_t>(r.right + 20), r.top});
  };
  // The automatic styles change their own check: two clicks take the three-state box from 0
  // through 1 to 2. The plain check box stays at 0 and still sends BN_CLICKED, leaving the change
  // to its parent.
  const ButtonCase cases[] = {
      {"push button click", BS_PUSHBUTTON, [](HWND b) { InjectClick(b); }, 0, {BN_CLICKED}},
      {"push button space", BS_PUSHBUTTON, [](HWND) { InjectKey(VK_SPACE); }, 0, {BN_CLICKED}},
      {"released outside is no click", BS_PUSHBUTTON, outside, 0, {}},
      {"auto check box checks itself", BS_AUTOCHECKBOX, [](HWND b) { InjectClick(b); }, 1, {BN_CLICKED}},
      {"plain check box leaves it to the parent", BS_CHECKBOX, [](HWND b) { InjectClick(b); }, 0, {BN_CLICKED}},
      {"auto three-state cycles", BS_AUTO3STATE, [](HWND b) { InjectClick(b); InjectClick(b); }, 2,
       {BN_CLICKED, BN_CLICKED}},
      {"auto radio button checks itself", BS_AUTORADIOBUTTON, [](HWND) { InjectKey(VK_SPACE); }, 1, {BN_CLICKED}},
      {"a disabled button takes no click", BS_PUSHBUTTON,
       [](HWND b) {
         EnableWindow(b, FALSE);
         InjectClick(b);
       },
       0, {}},
  };
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND host = Host(kButtonClass, c.style);
    SetWindowText(control_, "Button");
    c.input(control_);
    PumpMessages();
    EXPECT_EQ(SendMessage(control_, BM_GETCHECK, 0, 0), static_cast<LRESULT>(c.check));
    EXPECT_EQ(notifications, c.notified);
    // A capture left behind would keep drawing mouse input to this button, so it must be gone
    // however the case ended.
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(host);
  }
}

struct ScrollCase {
  const char* name;
  std::function<void(HWND)> input;
  std::vector<UINT> codes;
};


// Each arrow box shows its arrow: in the button text's colour while the bar can scroll, grey when
// its range is empty.
TEST_F(UserControl, ScrollBarArrowsShowWhetherItScrolls) {
  for (DWORD style : {DWORD{SBS_HORZ}, DWORD{SBS_VERT}}) {
    const bool vertical = style == SBS_VERT;
    // A range from 0 to 0 is the empty one, for which the arrows are expected in grey.
    for (int max : {10, 0}) {
      SCOPED_TRACE(std::to_string(style) + " to " + std::to_string(max));
      HWND host = vertical ? Host(kScrollBarClass, style, 10, 60) : Host(kScrollBarClass, style, 60, 10);
      SetScrollRange(control_, SB_CTL, 0, max, TRUE);
      PumpMessages();
      RECT r;
      GetClientRect(control_, &r);
      // The arrow boxes are square, so their length is the bar's thickness: the width of a
      // vertical bar, the height of a horizontal one.
      const int arrow = vertical ? r.right : r.bottom;
      const std::shared_ptr<Surface> picture = PictureOf(control_);
      // Inside the frame of the first and the last box.
      const int end = vertical ? r.bottom : r.right;
      for (int start : {0, end - arrow}) {
        // Drops one pixel on each side, so the frame's own colours are not counted as part of the
        // arrow. With an arrow box of 16 pixels at 0, columns and rows 1 to 14 are looked at.
        const RECT box = vertical ? RECT{1, static_cast<int16_t>(start + 1), static_cast<int16_t>(arrow - 1), static_cast<int16_t>(start + arrow - 1)}
                                  : RECT{static_cast<int16_t>(start + 1), 1, static_cast<int16_t>(start + arrow - 1), static_cast<int16_t>(arrow - 1)};
        EXPECT_GT(PixelsOf(*picture, max > 0 ? COLOR_BTNTEXT : COLOR_GRAYTEXT, box), 2) << start;
      }
      DestroyWindow(host);
    }
  }
}

TEST_F(UserControl, ScrollBarTellsItsParent) {
  auto at = [](HWND bar, int x) {
    POINT p{static_cast<int16_t>(x), 4};
    InjectClick(bar, &p);
  };
  // The thumb starts at position 0, beside the left arrow, so 30 pixels before the right end is
  // track beyond it and gives a page down. Clicks and keys alike close their action with
  // SB_ENDSCROLL.
  const ScrollCase cases[] = {
      {"left arrow", [&](HWND b) { at(b, 2); }, {SB_LINEUP, SB_ENDSCROLL}},
      {"right arrow", [&](HWND b) { RECT r; GetClientRect(b, &r); at(b, r.right - 2); }, {SB_LINEDOWN, SB_ENDSCROLL}},
      {"track right of the thumb", [&](HWND b) { RECT r; GetClientRect(b, &r); at(b, r.right - 30); },
       {SB_PAGEDOWN, SB_ENDSCROLL}},
      {"keys", [](HWND) { InjectKey(VK_HOME); InjectKey(VK_NEXT); }, {SB_TOP, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL}},
      {"dragging the thumb tracks, then sets the position",
       [](HWND b) {
         RECT r;
         GetClientRect(b, &r);
         // The left arrow box is as long as the bar is high, so this is 2 pixels into the thumb at
         // position 0. InjectMouse takes screen coordinates, hence the conversion that follows.
         POINT thumb{static_cast<int16_t>(r.bottom + 2), 4};  // the thumb is as long as the bar is high
         ClientToScreen(b, &thumb);
         InjectMouse(WM_LBUTTONDOWN, thumb, MK_LBUTTON);
         thumb.x = static_cast<int16_t>(thumb.x + 30);
         InjectMouse(WM_MOUSEMOVE, thumb, MK_LBUTTON);
         thumb.x = static_cast<int16_t>(thumb.x + 400);  // far past the end: the last position
         InjectMouse(WM_MOUSEMOVE, thumb, MK_LBUTTON);
         InjectMouse(WM_LBUTTONUP, thumb);
       },
       {SB_THUMBTRACK, SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}},
  };
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.name);
    HWND host = Host(kScrollBarClass, SBS_HORZ, 120, 10);
    SetScrollRange(control_, SB_CTL, 0, 10, FALSE);
    // The answer is the previous position, 0. The 20 is cut to the range's end, 10.
    EXPECT_EQ(SetScrollPos(control_, SB_CTL, 20, TRUE), 0);
    EXPECT_EQ(GetScrollPos(control_, SB_CTL), 10);  // kept in the range
    // Back to 0, because the cases aim their clicks and the drag at a thumb lying beside the left
    // arrow.
    SetScrollPos(control_, SB_CTL, 0, TRUE);
    // -1 lies outside the range, so a position left from an earlier case cannot pass for this
    // one's.
    lastThumb = -1;
    c.input(control_);
    PumpMessages();
    EXPECT_EQ(scrolls, c.codes);
    // SB_ENDSCROLL comes last, so the code before it tells whether the case was a drag. A table
    // entry that is not empty must therefore have at least two codes.
    if (!c.codes.empty() && c.codes[c.codes.size() - 2] == SB_THUMBPOSITION) {
      EXPECT_EQ(lastThumb, 10);
    }
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(host);
  }
}

}  // namespace
