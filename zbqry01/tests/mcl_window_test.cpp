// The list control's windows driven as a user would: keys, clicks and drags, scroll bars, the
// in-place editor and resizing. Each case checks the rows against the model and leaves a picture
// under build/screenshots (mclist_*.png).
#include <string>
#include <vector>

#include "platform/kernel/module.h"
#include "zbqry01/classes/mcl_list.h"
#include "zbqry01/tests/qry_test_support.h"

namespace {

// Drives the list control through real window messages and checks the rows, the selection and the
// notifications it sends. The fixture creates an owner window for each case, and show() puts one
// list in it; the helpers then inject input and pump messages, so the control has handled
// everything before a check reads its state. The owner's window procedure records the control's
// notification codes in a shared vector, which SetUp empties. Calls to the mcl functions set up
// the rows and read results back.
const int kOwnMarker = 0;
constexpr uint16_t kListId = 7;

// The vector lives across cases because a window procedure has no fixture to reach, so SetUp must
// clear it.
std::vector<uint16_t>& notifications() {
  static std::vector<uint16_t> codes;
  return codes;
}

// Keeps the codes in the order they arrive, filtered by the list's control id, and still passes
// every message on for the default handling.
win::LRESULT ownerProc(win::HWND w, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  if (message == win::WM_COMMAND && win::GET_WM_COMMAND_ID(wParam) == kListId)
    notifications().push_back(static_cast<uint16_t>(win::GET_WM_COMMAND_CMD(wParam)));
  return win::DefWindowProc(w, message, wParam, lParam);
}

// Builds on the pool and window script of BuilderRun. A case must call show() before any helper
// that uses list_, as lineCentre and the others read it without a null check.
class McListWindows : public qrytest::BuilderRun {
 protected:
  void SetUp() override {
    qrytest::BuilderRun::SetUp();
    // The address of a constant in this module finds the module's own instance, which the class,
    // the owner and the list are then created with.
    instance_ = win::ModuleOfAddress(&kOwnMarker);
    win::WNDCLASS wc{};
    wc.lpfnWndProc = &ownerProc;
    wc.hInstance = instance_;
    // Windows takes a system colour index plus one as a class background brush.
    wc.hbrBackground = static_cast<win::HBRUSH>(win::COLOR_BTNFACE + 1);
    wc.lpszClassName = "QRYTESTOWNER";
    win::RegisterClass(&wc);
    owner_ = win::CreateWindow("QRYTESTOWNER", "Lists", win::WS_OVERLAPPED | win::WS_CAPTION | win::WS_VISIBLE, 0, 0,
                               260, 200, nullptr, nullptr, instance_, nullptr);
    ASSERT_NE(owner_, nullptr);
    font_ = static_cast<win::HFONT>(win::GetStockObject(win::ANSI_VAR_FONT));
    notifications().clear();
  }
  void TearDown() override {
    // The list goes first, because the base TearDown ends the window script and frees the pool. A
    // case that never called show() has none.
    if (list_) mclDestroy(list_);
    qrytest::BuilderRun::TearDown();
  }
  McList* show(uint8_t style, Rect position = Rect{10, 10, 230, 150}) {
    // The last argument, 40, is the text limit, terminator included; the editing case sees at most
    // 39 characters typed.
    list_ = mclCreate(instance_, owner_, font_, &position, style, kListId, 40);
    EXPECT_NE(mclShow(list_), 0);
    win::PumpMessages();
    return list_;
  }
  // The client point in the middle of a visible line of the rows window.
  win::POINT lineCentre(int32_t line, int x = 40) const {
    return win::POINT{static_cast<int16_t>(x), static_cast<int16_t>(line * list_->rowHeight + list_->rowHeight / 2)};
  }
  void click(int32_t line, unsigned modifiers = 0) {
    // Only the Control modifier has an effect here. It is held down around the whole click and
    // released before the messages are pumped.
    if (modifiers & win::kModControl) win::InjectKeyDown(win::VK_CONTROL);
    win::POINT p = lineCentre(line);
    win::InjectClick(list_->rows, &p);
    if (modifiers & win::kModControl) win::InjectKeyUp(win::VK_CONTROL);
    win::PumpMessages();
  }
  void drag(int32_t fromLine, int32_t toLine, bool ctrl) {
    if (ctrl) win::InjectKeyDown(win::VK_CONTROL);
    win::POINT from = lineCentre(fromLine);
    win::POINT to = lineCentre(toLine);
    // InjectMouse is given screen points, unlike InjectClick above, which gets the client point
    // and the window.
    win::ClientToScreen(list_->rows, &from);
    win::ClientToScreen(list_->rows, &to);
    win::InjectMouse(win::WM_LBUTTONDOWN, from, win::MK_LBUTTON);
    win::InjectMouse(win::WM_MOUSEMOVE, to, win::MK_LBUTTON);
    // No button flag goes with the release, as the left button is no longer down. Ctrl is let go
    // only afterwards, so it is held for the whole drag.
    win::InjectMouse(win::WM_LBUTTONUP, to, 0);
    if (ctrl) win::InjectKeyUp(win::VK_CONTROL);
    win::PumpMessages();
  }
  void key(unsigned vk, unsigned modifiers = 0) {
    win::InjectKey(vk, modifiers);
    win::PumpMessages();
  }
  void scroll(win::UINT message, unsigned code, int thumb = 0) {
    // The message goes straight to the rows window, so no real scroll bar has to be hit. The thumb
    // value matters for SB_THUMBTRACK.
    win::SendMessage(list_->rows, message, win::MAKE_WM_SCROLL_WPARAM(code, thumb), 0);
    win::PumpMessages();
  }
  std::vector<int32_t> selected() const {
    // One element more than the row count keeps the buffer non-empty for an empty list; the resize
    // then cuts it to the number of rows reported.
    std::vector<int32_t> items(static_cast<size_t>(mclGetCount(list_)) + 1);
    items.resize(static_cast<size_t>(mclGetSelItems(list_, items.data(), static_cast<int32_t>(items.size()))));
    return items;
  }
  std::string textOf(int32_t n) const {
    char text[64];
    mclGetText(list_, n, text, sizeof text);
    return text;
  }
  void save(const std::string& name) {
    EXPECT_TRUE(win::SaveWindowPng(owner_, qrytest::screenshotPath("mclist_" + name).c_str())) << name;
  }
  // The width of the vertical scroll range: 0 when the rows fit the page, 100 when they do not,
  // since positions are percentages.
  int vRange() const {
    int lo = 0;
    int hi = 0;
    win::GetScrollRange(list_->rows, win::SB_VERT, &lo, &hi);
    return hi - lo;
  }

  win::HINSTANCE instance_ = nullptr;
  win::HWND owner_ = nullptr;
  win::HFONT font_ = 0;
  McList* list_ = nullptr;
};

TEST_F(McListWindows, PlainRowsSelectWithKeysAndMouse) {
  show(0);
  for (const char* t : {"CUSTOMER", "EMPLOYEE", "INVOICE", "ITEM", "ORDERS"}) mclAddString(list_, t);
  win::PumpMessages();
  EXPECT_GT(list_->rowsPerPage, 5);
  EXPECT_EQ(vRange(), 0);  // the rows fit: no bar
  click(1);
  EXPECT_EQ(mclGetCurSel(list_), 1);
  EXPECT_EQ(selected(), (std::vector<int32_t>{1}));
  // The click sends exactly one notification.
  EXPECT_EQ(notifications(), (std::vector<uint16_t>{MCLN_SELCHANGE}));
  key(win::VK_DOWN);
  EXPECT_EQ(mclGetCurSel(list_), 2);
  EXPECT_EQ(selected(), (std::vector<int32_t>{2}));
  // Type-ahead: the next row beginning with the letter after the current one, wrapping.
  key('I');
  // The search starts after the current row 2, so the first match is row 3. The next key passes
  // ORDERS, CUSTOMER and EMPLOYEE and comes round to row 2.
  EXPECT_EQ(textOf(mclGetCurSel(list_)), "ITEM");
  key('I');
  EXPECT_EQ(textOf(mclGetCurSel(list_)), "INVOICE");
  const size_t before = notifications().size();
  key('Z');  // no row begins with it
  EXPECT_EQ(textOf(mclGetCurSel(list_)), "INVOICE");
  // An unmatched letter must stay silent as well as leave the current row alone.
  EXPECT_EQ(notifications().size(), before);
  // A click below the last row selects nothing.
  click(8);
  EXPECT_EQ(mclGetCurSel(list_), 2);
  win::InjectDoubleClick(list_->rows, nullptr);
  win::PumpMessages();
  EXPECT_EQ(notifications().back(), MCLN_DBLCLK);
  key(win::VK_UP);
  save("plain");
}

TEST_F(McListWindows, ScrollingByBarsKeepsTopInRange) {
  show(0);
  // Forty rows are more than a page, and the long names give horizontal scrolling something to
  // move.
  for (int i = 0; i < 40; ++i) mclAddString(list_, ("A_COLUMN_NAME_LONGER_THAN_THE_LIST_" + std::to_string(i)).c_str());
  win::PumpMessages();
  const int32_t page = list_->rowsPerPage;
  ASSERT_GT(page, 0);
  EXPECT_EQ(vRange(), 100);
  EXPECT_EQ(mclGetTopIndex(list_), 40 - page);  // the end of the list in view after adding
  scroll(win::WM_VSCROLL, win::SB_TOP);
  EXPECT_EQ(list_->top, 0);
  notifications().clear();
  scroll(win::WM_VSCROLL, win::SB_LINEUP);  // at the top: nothing but the notification
  EXPECT_EQ(list_->top, 0);
  EXPECT_EQ(notifications(), (std::vector<uint16_t>{MCLN_VSCROLL}));
  scroll(win::WM_VSCROLL, win::SB_PAGEDOWN);
  EXPECT_EQ(list_->top, page);
  scroll(win::WM_VSCROLL, win::SB_THUMBTRACK, 50);
  // The thumb is a percentage of the highest top row, rounded down.
  EXPECT_EQ(list_->top, (40 - page) * 50 / 100);
  // The position is computed back from the rounded top row, so it can fall short of the thumb.
  // With a page of 9, the top is 31 * 50 / 100 = 15 and the position 15 * 100 / 31 = 48, not 50.
  EXPECT_EQ(win::GetScrollPos(list_->rows, win::SB_VERT), (40 - page) * 50 / 100 * 100 / (40 - page));
  scroll(win::WM_VSCROLL, win::SB_BOTTOM);
  EXPECT_EQ(list_->top, 40 - page);
  scroll(win::WM_VSCROLL, win::SB_LINEDOWN);
  // At the end a further step changes nothing: the highest top row is 40 - page, which leaves the
  // last page full.
  EXPECT_EQ(list_->top, 40 - page);
  EXPECT_EQ(win::GetScrollPos(list_->rows, win::SB_VERT), 100);
  // Horizontal scrolling counts characters.
  scroll(win::WM_HSCROLL, win::SB_LINEDOWN);
  scroll(win::WM_HSCROLL, win::SB_LINEDOWN);
  EXPECT_EQ(list_->hOffset, 2);
  scroll(win::WM_HSCROLL, win::SB_THUMBTRACK, 50);
  mclSetCurSel(list_, 40 - page + 2);
  scroll(win::WM_VSCROLL, win::SB_LINEUP);
  save("scrolled");
  scroll(win::WM_HSCROLL, win::SB_TOP);
  EXPECT_EQ(list_->hOffset, 0);
  // Selecting a row above the page brings it into view.
  mclSetCurSel(list_, 3);
  // The row becomes the top line, rather than landing somewhere further down the page.
  EXPECT_EQ(list_->top, 3);
}

// In spite of the style's name several rows can be selected at once: a drag takes the whole range,
// both ends included, and the current row follows to where the button was released.
TEST_F(McListWindows, DraggingExtendsTheSelectionOfASingleSelectList) {
  show(MCLS_SINGLESEL);
  for (int i = 0; i < 8; ++i) mclAddString(list_, ("COLUMN" + std::to_string(i)).c_str());
  drag(1, 4, false);
  EXPECT_EQ(selected(), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(mclGetCurSel(list_), 4);
  // The capture must be released with the button, or the rows window would go on receiving mouse
  // input meant for others.
  EXPECT_EQ(win::GetCapture(), nullptr);
  // A click clears a multiple selection first.
  click(6);
  EXPECT_EQ(selected(), (std::vector<int32_t>{6}));
}

TEST_F(McListWindows, SortRowsMoveWithCtrlKeysAndCtrlDrag) {
  show(MCLS_SORT | MCLS_MOVABLE);
  mclAddSortItem(list_, "LAST_NAME", kMclAscending);
  mclAddSortItem(list_, "FIRST_NAME", kMclAscending);
  mclAddSortItem(list_, "SALARY", kMclDescending);
  mclAddSortItem(list_, "HIRED", 0);
  // The last row stands for the end of the list. It is an ordinary item to the calls, but the
  // moves below must neither shift it nor pass it.
  mclAddSortItem(list_, "(end)", 0);
  click(0);
  key(win::VK_DOWN, win::kModControl);
  EXPECT_EQ(textOf(1), "LAST_NAME");
  // The current row travels with the moved item, so a repeated Ctrl+Down would carry the same item
  // further.
  EXPECT_EQ(mclGetCurSel(list_), 1);
  uint8_t direction = 0;
  char text[32];
  mclGetSortItem(list_, 0, text, sizeof text, &direction);
  EXPECT_STREQ(text, "FIRST_NAME");
  EXPECT_EQ(direction, kMclAscending);
  // Ctrl+Down on the second-to-last row moves nothing: the last row never moves.
  click(3);
  key(win::VK_DOWN, win::kModControl);
  EXPECT_EQ(textOf(3), "HIRED");
  EXPECT_EQ(textOf(4), "(end)");
  // Ctrl+drag of the first row onto the third.
  drag(0, 2, true);
  EXPECT_EQ(textOf(0), "LAST_NAME");
  EXPECT_EQ(textOf(1), "SALARY");
  EXPECT_EQ(textOf(2), "FIRST_NAME");
  EXPECT_EQ(mclGetCurSel(list_), 2);
  EXPECT_EQ(selected(), (std::vector<int32_t>{2}));
  // Onto the last row nothing moves.
  drag(2, 4, true);
  EXPECT_EQ(textOf(2), "FIRST_NAME");
  EXPECT_EQ(textOf(4), "(end)");
  // The cursor must be back to the arrow once a drag ends, even one that moved nothing.
  EXPECT_EQ(win::RecordedCursors().back(), win::LoadCursor(nullptr, win::IDC_ARROW));
  mclSetCurSel(list_, 1);
  save("sort");
}

TEST_F(McListWindows, ConditionRowsExtendWithShiftAndTakeParentheses) {
  show(MCLS_CONDITION | MCLS_SINGLESEL | MCLS_MOVABLE);
  // The last two numbers are offsets in the text: 8 is where EMP.DEPT ends and 11 where the 10
  // begins.
  mclAddCondition(list_, "EMP.DEPT = 10", 0, 0, 0, 8, 11);
  mclAddCondition(list_, "EMP.SALARY > 1000", kMclAnd, 0, 0, 10, 13);
  mclAddCondition(list_, "EMP.NAME LIKE 'S%'", kMclOr, 0, 0, 8, 14);
  mclAddCondition(list_, "EMP.HIRED < [d'1990-01-01']", kMclAndNot, 0, 0, 9, 12);
  // The empty condition is the closing row, which neither the selection nor a move may reach.
  mclAddCondition(list_, "", 0, 0, 0, 0, 0);
  click(1);
  key(win::VK_DOWN, win::kModShift);
  key(win::VK_DOWN, win::kModShift);
  EXPECT_EQ(selected(), (std::vector<int32_t>{1, 2, 3}));
  key(win::VK_DOWN, win::kModShift);  // never onto the last row
  EXPECT_EQ(selected(), (std::vector<int32_t>{1, 2, 3}));
  // The current row stays at the anchor while Shift extends the selection, so Shift+Up shrinks it
  // from the far end.
  EXPECT_EQ(mclGetCurSel(list_), 1);
  key(win::VK_UP, win::kModShift);
  EXPECT_EQ(selected(), (std::vector<int32_t>{1, 2}));
  // The opening parenthesis goes to the first selected row and the closing one to the last, here
  // rows 1 and 2.
  mclAddParens(list_);
  uint8_t connector = 0;
  uint8_t open = 0;
  uint8_t close = 0;
  char text[64];
  mclGetCondition(list_, 1, text, sizeof text, &connector, &open, &close, nullptr, nullptr);
  EXPECT_EQ(open, 1);
  mclGetCondition(list_, 2, text, sizeof text, &connector, &open, &close, nullptr, nullptr);
  EXPECT_EQ(close, 1);
  // The connector column takes the width of "AND NOT" once such a row is there.
  win::HDC dc = win::GetDC(list_->rows);
  // The text must be measured in the list's own font, or the width would not agree with the
  // control's.
  win::SelectObject(dc, font_);
  EXPECT_EQ(list_->markerWidth, win::LOWORD(win::GetTextExtent(dc, "AND NOT", 7)) + 10);
  win::ReleaseDC(list_->rows, dc);
  // Ctrl+Up on row 1 makes it the first row: the connectors trade, the parentheses stay.
  mclSetCurSel(list_, 1);
  key(win::VK_UP, win::kModControl);
  mclGetCondition(list_, 0, text, sizeof text, &connector, &open, &close, nullptr, nullptr);
  EXPECT_STREQ(text, "EMP.SALARY > 1000");
  // Connectors belong to positions, not to texts: the first row still has none, and row 1 keeps
  // its AND although the condition now there was added without one.
  EXPECT_EQ(connector, 0);
  EXPECT_EQ(open, 0);
  mclGetCondition(list_, 1, text, sizeof text, &connector, &open, &close, nullptr, nullptr);
  EXPECT_EQ(connector, kMclAnd);
  EXPECT_EQ(open, 1);
  mclSelItemRange(list_, true, 1, 2);
  save("condition");
}

TEST_F(McListWindows, EditingInPlaceWritesTheRowBack) {
  // In this style a click makes the row current and opens an edit window over it, loaded with the
  // row's text and given the focus.
  show(MCLS_EDIT);
  mclAddString(list_, "PRICE * 2");
  mclAddString(list_, "QTY");
  mclAddString(list_, "NAME");
  click(0);
  ASSERT_NE(list_->editor, nullptr);
  EXPECT_EQ(win::GetFocus(), list_->editor);
  char shown[32];
  win::GetWindowText(list_->editor, shown, sizeof shown);
  EXPECT_STREQ(shown, "PRICE * 2");
  // This is the 16-bit form of the message, with start and end packed in lParam. 0 to 0xFFFF
  // selects all the text, so the typing replaces it.
  win::SendMessage(list_->editor, win::EM_SETSEL, 0, win::MAKELONG(0, 0xFFFF));
  win::InjectText("PRICE * QTY");
  win::PumpMessages();
  ASSERT_NE(list_->editor, nullptr);
  // After typing the selection is empty and the caret is at the end, so the replacement is simply
  // inserted there.
  mclReplaceEditSel(list_, " + 1");
  win::GetWindowText(list_->editor, shown, sizeof shown);
  EXPECT_STREQ(shown, "PRICE * QTY + 1");
  save("edit");
  // Clicking another row moves the editor to it. The edited text of row 0 must survive this, which
  // the read of row 0 below confirms.
  click(2);
  ASSERT_NE(list_->editor, nullptr);
  EXPECT_EQ(mclGetCurSel(list_), 2);
  win::GetWindowText(list_->editor, shown, sizeof shown);
  EXPECT_STREQ(shown, "NAME");
  // The editor's limit is the list's text limit less one.
  win::SendMessage(list_->editor, win::EM_SETSEL, 0, win::MAKELONG(0, 0xFFFF));
  win::InjectText(std::string(60, 'x'));
  win::PumpMessages();
  EXPECT_EQ(win::GetWindowTextLength(list_->editor), 39);
  // Reading a row moves the current row, which closes the editor and stores its text.
  EXPECT_EQ(textOf(0), "PRICE * QTY + 1");
  EXPECT_EQ(list_->editor, nullptr);
  EXPECT_EQ(textOf(2), std::string(39, 'x'));
  EXPECT_EQ(textOf(1), "QTY");
}

TEST_F(McListWindows, ResizingRecountsRowsAndCutsParenthesisColumns) {
  show(MCLS_CONDITION);
  // Three parentheses on each side give both columns a width that the narrow resize has to cut.
  // The first row has no connector.
  for (int i = 0; i < 6; ++i) mclAddCondition(list_, ("C" + std::to_string(i) + " = 1").c_str(), i ? kMclAnd : 0, 3, 3, 0, 0);
  win::PumpMessages();
  const int32_t tall = list_->rowsPerPage;
  EXPECT_EQ(vRange(), 0);
  // Four lines of height cannot show six rows, so the scroll range must appear while the top row
  // stays at 0.
  mclResize(list_, 220, 4 * list_->rowHeight);
  win::PumpMessages();
  EXPECT_LT(list_->rowsPerPage, tall);
  EXPECT_EQ(vRange(), 100);
  EXPECT_EQ(list_->top, 0);
  // Too narrow for the columns: each parenthesis column is cut to half of what is left.
  mclResize(list_, 90, 10 * list_->rowHeight);
  win::PumpMessages();
  win::RECT rc{};
  win::GetClientRect(list_->rows, &rc);
  // For example, a client width of 90 with a marker column of 40 leaves (90 - 40 - 20) / 2 = 15
  // for each column. The lower bound of 0 keeps a very narrow window from giving a negative width.
  EXPECT_EQ(list_->openWidth, std::max((rc.right - list_->markerWidth - 20) / 2, 0));
  EXPECT_EQ(list_->closeWidth, list_->openWidth);
  save("resized");
}

TEST_F(McListWindows, ClicksToggleRowsOfAToggleList) {
  show(MCLS_TOGGLE);
  for (const char* t : {"SUM()", "AVG()", "MIN()", "MAX()"}) mclAddString(list_, t);
  click(1);
  click(3);
  EXPECT_EQ(selected(), (std::vector<int32_t>{1, 3}));
  click(1);
  EXPECT_EQ(selected(), (std::vector<int32_t>{3}));
  // The two clicks switch row 1 on and off again, so only row 3 stays selected, while the current
  // row is still 1: being current and being selected are separate here.
  click(1);
  click(1);  // the current row itself toggles too
  EXPECT_EQ(selected(), (std::vector<int32_t>{3}));
  EXPECT_EQ(mclGetCurSel(list_), 1);
  // Up at the first row moves nothing; the current row is selected alone.
  mclSetCurSel(list_, 0);
  key(win::VK_UP);
  EXPECT_EQ(mclGetCurSel(list_), 0);
  // The earlier selection of row 3 is gone as well.
  EXPECT_EQ(selected(), (std::vector<int32_t>{0}));
}

TEST_F(McListWindows, StaticListsReportClicksAndSelectNothing) {
  show(MCLS_STATIC | MCLS_CONDITION);
  mclAddCondition(list_, "A = 1", 0, 0, 0, 0, 0);
  mclAddCondition(list_, "B = 2", kMclOr, 0, 0, 0, 0);
  // Drops whatever showing and filling the list may have sent, so the exact comparison below
  // covers only the click and the move.
  notifications().clear();
  click(1);
  win::POINT p = lineCentre(0);
  win::ClientToScreen(list_->rows, &p);
  // A move with no button down is reported too, without starting a drag.
  win::InjectMouse(win::WM_MOUSEMOVE, p, 0);
  win::PumpMessages();
  EXPECT_EQ(selected(), std::vector<int32_t>{});
  EXPECT_EQ(notifications(), (std::vector<uint16_t>{MCLN_CLICK, MCLN_MOUSEMOVE}));
}

}  // namespace
