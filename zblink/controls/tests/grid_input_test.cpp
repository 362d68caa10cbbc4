// The grid's keyboard and mouse: the current cell each key leads to, clicks on cells and on the
// header row, double clicks, and border drags with their caret, capture and confined pointer.
#include "grid_fixture.h"
#include "platform/keyboard/keyboard.h"
#include "platform/user/input.h"
#include "platform/user/script.h"
#include "zblink/controls/ctl_library.h"

namespace grid_input_test {
namespace {

using grid_fixture::GridTest;

class GridInput : public GridTest {
 protected:
  void current(int32_t rec, int16_t col) {
    ASSERT_EQ(host_->setProperty(grid_, "pRec", std::to_string(rec)), 0);
    ASSERT_EQ(host_->setProperty(grid_, "pCol", std::to_string(col)), 0);
    ASSERT_EQ(data().rec(), rec);
    ASSERT_EQ(data().col(), col);
  }
  void press(win::UINT key, unsigned modifiers) {
    win::SetFocus(window_);
    if (modifiers & win::kModShift) win::InjectKeyDown(win::VK_SHIFT);
    if (modifiers & win::kModControl) win::InjectKeyDown(win::VK_CONTROL);
    win::InjectKey(key);
    win::PumpMessages();
    if (modifiers & win::kModShift) win::InjectKeyUp(win::VK_SHIFT);
    if (modifiers & win::kModControl) win::InjectKeyUp(win::VK_CONTROL);
    win::PumpMessages();
  }
  win::POINT screen(int x, int y) const {
    win::POINT p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    win::ClientToScreen(window_, &p);
    return p;
  }
  // Presses are a while apart, so that none makes a double click with the one before.
  void mouse(win::UINT message, int x, int y) {
    if (message == win::WM_LBUTTONDOWN) win::AdvanceClockForTesting(2000);
    win::InjectMouse(message, screen(x, y), message == win::WM_LBUTTONDOWN ? win::MK_LBUTTON : 0);
    win::PumpMessages();
  }
  win::RECT cellRect(int row, int col) const {
    win::RECT r{};
    vbcGridCellRect(data(), static_cast<int16_t>(row), static_cast<int16_t>(col), &r);
    return r;
  }
};

// Each key from a current cell (ID, NAME: the last column is 2).
TEST_F(GridInput, KeyboardTable) {
  people(50);
  openGrid(300, 200);
  struct Case {
    int32_t rec;
    int16_t col;
    win::UINT key;
    unsigned mods;
    int32_t toRec;
    int16_t toCol;
  };
  const Case cases[] = {
      {1, 0, win::VK_DOWN, 0, 2, 0},          {0, 1, win::VK_UP, 0, 0, 1},
      {3, 1, win::VK_UP, 0, 2, 1},            {2, 1, win::VK_LEFT, 0, 2, 0},
      {2, 0, win::VK_LEFT, 0, 1, 2},          {0, 1, win::VK_LEFT, 0, 0, 0},
      {2, 0, win::VK_PRIOR, 0, 1, 2},         {1, 0, win::VK_RETURN, win::kModShift, 0, 2},
      {1, 2, win::VK_RIGHT, 0, 2, 0},         {4, 2, win::VK_RETURN, 0, 5, 0},
      {1, 1, win::VK_NEXT, 0, 1, 2},          {0, 2, win::VK_RIGHT, 0, 1, 0},
      {5, 2, win::VK_HOME, 0, 5, 0},          {5, 2, win::VK_HOME, win::kModControl, 1, 0},
      {5, 0, win::VK_END, 0, 5, 2},           {3, 0, win::VK_END, win::kModControl, 10, 2},
      {3, 1, win::VK_F2, 0, 3, 1},            {3, 1, win::VK_INSERT, 0, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("from " + std::to_string(c.rec) + "," + std::to_string(c.col) + " key " + std::to_string(c.key) +
                 " mods " + std::to_string(c.mods));
    ASSERT_NO_FATAL_FAILURE(current(c.rec, c.col));
    press(c.key, c.mods);
    EXPECT_EQ(data().rec(), c.toRec);
    EXPECT_EQ(data().col(), c.toCol);
  }
  // Down from the last row shown brings the next record into view.
  const int32_t lastShown = data().recNumber() + data().dataRows() - 1;
  ASSERT_NO_FATAL_FAILURE(current(lastShown, 1));
  press(win::VK_DOWN, 0);
  EXPECT_EQ(data().rec(), lastShown + 1);
  EXPECT_EQ(data().recNumber() + data().dataRows() - 1, lastShown + 1) << "it became the last data row";
  expectRowsMatch(50);
}

// Ctrl+End goes to record 10 even when the result has fewer: the record is clamped.
TEST_F(GridInput, CtrlEndOnAShortResult) {
  people(4);
  openGrid(300, 200);
  ASSERT_NO_FATAL_FAILURE(current(1, 0));
  press(win::VK_END, win::kModControl);
  EXPECT_EQ(data().rec(), 4);
  EXPECT_EQ(data().col(), 2);
}

// A click makes its cell current and fires Click; a click on the header row makes record 0
// current; a double click fires DblClick. The capture ends with the button.
TEST_F(GridInput, ClicksMoveTheCurrentCell) {
  people(50);
  openGrid(300, 200);
  vscroll(win::SB_LINEDOWN);
  host_->clearRecords();
  const win::RECT target = cellRect(3, 2);
  mouse(win::WM_LBUTTONDOWN, target.left + 3, target.top + 3);
  EXPECT_EQ(win::GetCapture(), window_);
  EXPECT_NE(data().flags() & kGridCaptured, 0);
  EXPECT_EQ(data().rec(), data().recNumber() + 2);
  EXPECT_EQ(data().col(), 2);
  mouse(win::WM_LBUTTONUP, target.left + 3, target.top + 3);
  EXPECT_EQ(win::GetCapture(), nullptr);
  EXPECT_EQ(data().flags() & kGridCaptured, 0);
  EXPECT_EQ(host_->property(grid_, "Text"), grid_fixture::nameCell(data().rec()));

  const win::RECT header = cellRect(0, 1);
  mouse(win::WM_LBUTTONDOWN, header.left + 4, header.top + 4);
  mouse(win::WM_LBUTTONUP, header.left + 4, header.top + 4);
  EXPECT_EQ(data().rec(), 0);
  EXPECT_EQ(data().col(), 1);
  EXPECT_EQ(host_->property(grid_, "Text"), "ID") << "no current record: the column's header";
  ASSERT_TRUE(win::SaveWindowPng(window_, ScreenshotPath("grid_header_current").c_str()));

  win::POINT inside{static_cast<int16_t>(target.left + 3), static_cast<int16_t>(target.top + 3)};
  win::AdvanceClockForTesting(2000);
  win::InjectDoubleClick(window_, &inside);
  win::PumpMessages();
  size_t clicks = 0, doubles = 0;
  for (const vbhost::FiredEvent& e : host_->firedEvents()) {
    clicks += e.control == "Grid1" && e.event == "Click";
    doubles += e.control == "Grid1" && e.event == "DblClick";
  }
  EXPECT_EQ(clicks, 3u) << "one per move of the current cell";
  EXPECT_EQ(doubles, 1u);
}

// Dragging a column border in the header row: the border pointer, a caret bar that follows, the
// pointer confined right of the column's left edge, and the new width at the button's release.
TEST_F(GridInput, ColumnBorderDrag) {
  people(20);
  openGrid(300, 200);
  const win::UINT blink = win::GetCaretBlinkTime();
  const win::RECT name = cellRect(0, 2);
  const int border = name.right - 1;
  mouse(win::WM_MOUSEMOVE, border - 2, 5);
  ASSERT_FALSE(win::RecordedCursors().empty());
  EXPECT_EQ(win::RecordedCursors().back(), vbcMousePointer(kPointerCursor15200));
  mouse(win::WM_LBUTTONDOWN, border, 5);
  EXPECT_EQ(win::GetCapture(), window_);
  EXPECT_EQ(win::GetCaretBlinkTime(), 0xFFFFu);
  win::RECT clip{};
  win::GetClipCursor(&clip);
  EXPECT_EQ(clip.left, screen(name.left, 0).x) << "the pointer stays right of the column's left edge";
  mouse(win::WM_MOUSEMOVE, border + 25, 40);
  win::POINT caret{};
  win::GetCaretPos(&caret);
  EXPECT_EQ(caret.x, border + 25);
  EXPECT_EQ(win::RecordedCursors().back(), vbcMousePointer(kPointerCursor15200));
  const int16_t rowHeight = data().rowHeight();
  mouse(win::WM_LBUTTONUP, border + 25, 40);
  EXPECT_EQ(data().columns()[2].width, border + 25 - name.left);
  EXPECT_EQ(data().rowHeight(), rowHeight);
  EXPECT_EQ(win::GetCapture(), nullptr);
  EXPECT_EQ(win::GetCaretBlinkTime(), blink);
  win::GetClipCursor(&clip);
  EXPECT_EQ(clip.left, 0) << "the pointer is free again";
  EXPECT_EQ(data().totalWidth(), data().columns()[0].width + data().columns()[1].width + border + 25 - name.left + 3);

  // Onto the column's left edge: width 0. The record-number column resizes like the others.
  const win::RECT id = cellRect(0, 1);
  mouse(win::WM_LBUTTONDOWN, id.right - 1, 5);
  mouse(win::WM_LBUTTONUP, id.left, 5);
  EXPECT_EQ(data().columns()[1].width, 0);
  const win::RECT rec = cellRect(0, 0);
  mouse(win::WM_LBUTTONDOWN, rec.right - 2, 5);
  mouse(win::WM_LBUTTONUP, rec.right + 20, 5);
  EXPECT_EQ(data().columns()[0].width, rec.right + 20);
  win::SendMessage(window_, win::WM_SETFONT, 0, 0);
  EXPECT_EQ(data().columns()[0].width, 5 * data().charWidth()) << "a column that follows the font loses its dragged width";
  EXPECT_EQ(data().columns()[2].width, border + 25 - name.left) << "NAME no longer follows the font";
}

// Dragging a row border in the record-number column sets the height of every row.
TEST_F(GridInput, RowBorderDrag) {
  people(40);
  openGrid(300, 200);
  const win::RECT second = cellRect(2, 0);
  mouse(win::WM_MOUSEMOVE, 5, second.bottom - 1);
  EXPECT_EQ(win::RecordedCursors().back(), vbcMousePointer(kPointerCursor15100));
  mouse(win::WM_LBUTTONDOWN, 5, second.bottom - 1);
  win::RECT clip{};
  win::GetClipCursor(&clip);
  EXPECT_EQ(clip.top, screen(0, second.top).y) << "the pointer stays below the row's top edge";
  mouse(win::WM_MOUSEMOVE, 5, second.top + 30);
  win::POINT caret{};
  win::GetCaretPos(&caret);
  EXPECT_EQ(caret.y, second.top + 30);
  mouse(win::WM_LBUTTONUP, 5, second.top + 30);
  EXPECT_EQ(data().rowHeight(), 30);
  EXPECT_EQ(data().rowCount(), vbcGridRowsForHeight(data().clientHeight(), 30));
  expectRowsMatch(40);
}

}  // namespace
}  // namespace grid_input_test
