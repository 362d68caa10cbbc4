// The grid's geometry with the real fonts: rows per client height, column widths from the column
// types, formats, width and header lists, and the scroll ranges before and after the end of the
// result is known.
#include "grid_fixture.h"
#include "platform/gdi/gdi.h"
#include "zblink/api/utl_client.h"

namespace grid_layout_test {
namespace {

using grid_fixture::GridTest;

struct FontSize {
  int16_t height;  // tmHeight
  int16_t average;
};

FontSize fontSize(win::HFONT font) {
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HGDIOBJ old = win::SelectObject(dc, font != 0 ? font : win::GetStockObject(win::SYSTEM_FONT));
  win::TEXTMETRIC tm{};
  win::GetTextMetrics(dc, &tm);
  win::SelectObject(dc, old);
  win::DeleteDC(dc);
  return {tm.tmHeight, tm.tmAveCharWidth};
}

class GridLayout : public GridTest {
 protected:
  // Resizes the grid so that its client area is `height` pixels high.
  void clientHeight(int height) {
    win::RECT frame{}, client{};
    win::GetWindowRect(window_, &frame);
    win::GetClientRect(window_, &client);
    const int extra = (frame.bottom - frame.top) - client.bottom;
    win::MoveWindow(window_, 10, 10, frame.right - frame.left, height + extra, win::TRUE);
    win::GetClientRect(window_, &client);
    ASSERT_EQ(client.bottom, height);
  }
  int16_t width(int c) const { return data().columns()[c].width; }
};

// Rows are rowHeight + 1 pixels apart; a last row cut by at most 2 pixels still counts.
TEST_F(GridLayout, RowsPerClientHeight) {
  people(200);
  openGrid(300, 200);
  const int16_t h = static_cast<int16_t>(fontSize(0).height + 2);
  EXPECT_EQ(data().rowHeight(), h) << "the system font's height and 2";
  struct Case {
    int whole;  // whole rows
    int rest;   // pixels of one more row
    int rows;
  };
  const Case cases[] = {{5, 0, 5}, {5, h - 3, 5}, {5, h - 2, 6}, {5, h, 6}, {12, 1, 12}, {1, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.whole) + " rows and " + std::to_string(c.rest));
    ASSERT_NO_FATAL_FAILURE(clientHeight(c.whole * (h + 1) + c.rest));
    EXPECT_EQ(data().rowCount(), c.rows);
    expectRowsMatch(200);
  }
  const int16_t held = data().rowCount();
  ASSERT_NO_FATAL_FAILURE(clientHeight(h - 1));
  EXPECT_EQ(data().rowCount(), held) << "a window shorter than one row keeps the old layout";
}

// Growing taller near the end of a result whose end is not known yet shows the records there are
// and leaves the rows after them empty, without an error.
TEST_F(GridLayout, GrowingPastAnUnknownEnd) {
  people(15);
  const int16_t h = static_cast<int16_t>(fontSize(0).height + 2);
  openGrid(300, 12 * (h + 1) + 4);
  ASSERT_LT(data().recCount(), 15);
  ASSERT_FALSE(data().atEnd());
  ASSERT_NO_FATAL_FAILURE(clientHeight(20 * (h + 1)));
  EXPECT_EQ(data().rowCount(), 20);
  EXPECT_TRUE(data().atEnd());
  EXPECT_EQ(data().recCount(), 15);
  expectRowsMatch(15);
  EXPECT_TRUE(host_->basicErrors().empty()) << host_->basicErrors().front().id;
}

// Widths follow the font (five characters, or the column's width and a half), until a width list
// sets them in twips; the header row shows the column names or the header list.
TEST_F(GridLayout, ColumnWidthsFromTypesListsAndFont) {
  people(20);
  openGrid(400, 200, "      pFormatString = \"000000\"\n");
  const int16_t cw = fontSize(0).average;
  EXPECT_EQ(width(0), 5 * cw);
  EXPECT_EQ(width(1), 6 * cw) << "ID: a 4-byte integer, and half again";
  EXPECT_EQ(width(2), 19 * cw) << "NAME: 12 characters and the terminator, and half again";
  EXPECT_EQ(cell(data(), 0, 1), "ID");
  EXPECT_EQ(cell(data(), 0, 2), "NAME");
  EXPECT_EQ(cell(data(), 1, 0), "000001") << "the record number through its format";
  EXPECT_EQ(data().totalWidth(), 30 * cw + 3);
  EXPECT_EQ(data().fixedWidth(), 5 * cw + 1);

  win::HFONT wide = win::CreateFont(-20, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New");
  win::SendMessage(window_, win::WM_SETFONT, wide, 0);
  EXPECT_EQ(width(0), 5 * fontSize(wide).average) << "the record-number column follows the font";
  win::SendMessage(window_, win::WM_SETFONT, 0, 0);
  win::DeleteObject(wide);
  EXPECT_EQ(width(0), 5 * cw);

  ASSERT_EQ(host_->setProperty(grid_, "pColWidth", "1440,,720"), 0);
  EXPECT_EQ(width(0), 96);
  EXPECT_EQ(width(1), 6 * cw) << "an empty item keeps the column";
  EXPECT_EQ(width(2), 48);
  EXPECT_EQ(data().columns()[0].flags & kColFontWidth, 0);
  ASSERT_EQ(host_->setProperty(grid_, "pColHeader", "'Rec, No',,Name"), 0);
  EXPECT_EQ(cell(data(), 0, 0), "Rec, No") << "a quoted item keeps its comma";
  EXPECT_EQ(cell(data(), 0, 1), "ID");
  EXPECT_EQ(cell(data(), 0, 2), "Name");

  // A bigger font: taller rows; only columns that still follow the font widen.
  win::HFONT big = win::CreateFont(-24, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  ASSERT_NE(big, 0);
  const FontSize bigSize = fontSize(big);
  win::SendMessage(window_, win::WM_SETFONT, big, 0);
  EXPECT_EQ(data().rowHeight(), bigSize.height + 2);
  EXPECT_EQ(width(0), 96) << "set by the width list";
  EXPECT_EQ(width(1), 6 * cw) << "after a run only 16-bit integer columns follow the font";
  EXPECT_EQ(win::SendMessage(window_, win::WM_GETFONT, 0, 0), big);
  win::SendMessage(window_, win::WM_SETFONT, 0, 0);
  win::DeleteObject(big);
}

// The vertical bar spans twice the records seen until the end is known, then the last top record;
// large counts are halved into its 15-bit range.
TEST_F(GridLayout, VerticalRangeBeforeAndAfterTheEnd) {
  struct Case {
    int32_t records;
  };
  for (const Case& c : {Case{100}, Case{100000}}) {
    SCOPED_TRACE(c.records);
    people(c.records);
    openGrid(300, 200);
    const int32_t seen = data().recCount();
    EXPECT_FALSE(data().atEnd());
    EXPECT_EQ(seen, data().rowCount()) << "the run probes the record after the first page";
    EXPECT_EQ(vMax(), 2 * seen);
    vscroll(win::SB_BOTTOM);
    ASSERT_TRUE(data().atEnd());
    const int32_t max = c.records - data().rowCount() + 2;
    const uint16_t shift = utlShiftCount(static_cast<uint32_t>(max));
    EXPECT_EQ(vMax(), max >> shift);
    EXPECT_EQ(win::GetScrollPos(window_, win::SB_VERT), data().recNumber() >> shift);
    EXPECT_EQ(shift, c.records > 0x7FFF ? 2 : 0);
    stop();
  }
}

// Columns wider than the window scroll horizontally, one by one or to either end.
TEST_F(GridLayout, HorizontalScrolling) {
  people(20);
  openGrid(120, 150);
  VbcGridData d = data();
  ASSERT_GT(d.totalWidth(), d.clientWidth());
  EXPECT_EQ(d.hScrollMax(), d.fixedWidth() - d.clientWidth() + d.totalWidth());
  int lo = 0, hi = 0;
  win::GetScrollRange(window_, win::SB_HORZ, &lo, &hi);
  EXPECT_EQ(hi, d.hScrollMax());
  EXPECT_EQ(d.maxLeftCol(), 2);
  win::SendMessage(window_, win::WM_HSCROLL, win::MAKE_WM_SCROLL_WPARAM(win::SB_LINEDOWN, 0), 0);
  EXPECT_EQ(d.leftCol(), 2);
  EXPECT_EQ(win::GetScrollPos(window_, win::SB_HORZ), d.columns()[0].width + d.columns()[1].width);
  win::SendMessage(window_, win::WM_HSCROLL, win::MAKE_WM_SCROLL_WPARAM(win::SB_LINEDOWN, 0), 0);
  EXPECT_EQ(d.leftCol(), 2) << "not beyond the last left column";
  win::SendMessage(window_, win::WM_HSCROLL, win::MAKE_WM_SCROLL_WPARAM(win::SB_TOP, 0), 0);
  EXPECT_EQ(d.leftCol(), 1);
  EXPECT_EQ(win::GetScrollPos(window_, win::SB_HORZ), 0);
  // Moving the current cell into a column out of view scrolls it in.
  ASSERT_EQ(host_->setProperty(grid_, "pCol", "2"), 0);
  EXPECT_EQ(d.leftCol(), 2);
  EXPECT_EQ(d.lastPaintedCol(), 2);
}

// Property writes the grid refuses or ignores leave it as it was.
TEST_F(GridLayout, IgnoredPropertyWrites) {
  people(20);
  openGrid(300, 200);
  const int16_t height = data().rowHeight();
  const int16_t rows = data().rowCount();
  ASSERT_EQ(host_->setProperty(grid_, "pRowHeight", std::to_string(201 * 15)), 0);
  EXPECT_EQ(data().rowHeight(), height) << "above 200 pixels";
  ASSERT_EQ(host_->setProperty(grid_, "pRowHeight", std::to_string(height * 15)), 0);
  EXPECT_EQ(data().rowCount(), rows);
  ASSERT_EQ(host_->setProperty(grid_, "pRowHeight", "600"), 0);
  EXPECT_EQ(data().rowHeight(), 40);
  EXPECT_EQ(host_->property(grid_, "pRowHeight"), "600");
  EXPECT_EQ(data().rowCount(), vbcGridRowsForHeight(data().clientHeight(), 40));
  expectRowsMatch(20);
  ASSERT_EQ(host_->setProperty(grid_, "pCol", "1"), 0);
  ASSERT_EQ(host_->setProperty(grid_, "pCol", std::to_string(data().colCount())), 0);
  EXPECT_EQ(data().col(), 1) << "no such column";
}

}  // namespace
}  // namespace grid_layout_test
