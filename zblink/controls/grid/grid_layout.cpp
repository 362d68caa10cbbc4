// The grid's geometry: every column is `width` pixels and a 1-pixel line, every row `rowHeight`
// pixels and a line. Fixed columns sit at the left from x = 0; the scrolled ones start at
// fixedWidth with column leftCol. The vertical scroll bar works on record numbers scaled to its
// 15-bit range.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/user/controls.h"
#include "platform/user/window.h"
#include "zblink/api/utl_client.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/grid/grid.h"

namespace {

// The layout turns client size, row height and column widths into measures stored in the instance
// data, and the position and hit functions work from these. It must therefore run after a change
// of size, font, widths or row height. It adjusts the row cache first, then measures the columns,
// then finds the last visible column and the scroll limits, each step using the one before.
// Displayed row 0 is the header, and row r shows record recNumber + r - 1.
int16_t widthOf(VbcGridData data, int16_t c) { return data.columns()[c].width; }

// Brings the cache to `rows` rows: new rows are fetched, rows no longer shown are freed.
uint16_t resizeCache(VbcGridData data, int16_t rows) {
  // Without a cache the rows are allocated in one go; a null result is an error only when rows
  // were asked for.
  if (data.rows() == nullptr) return vbcGridAllocRows(data, rows) == nullptr && rows > 0 ? kMsgNoMemory : 0;
  const int16_t held = data.rowCount();
  GridRow* cache = data.rows();
  // Shrinking frees the surplus rows and lowers the count, but keeps the array at its size.
  if (rows < held) {
    vbcGridEmptyRows(data, rows);
    data.setRowCount(rows);
    return 0;
  }
  if (rows == held) return 0;
  if (!memResize(data.pool(), cache, static_cast<uint32_t>(rows) * sizeof(GridRow))) return kMsgNoMemory;
  // Resizing can move the array, so the pointer is stored again at once.
  data.setRows(cache);
  // The fetch loop stops at the first error, so the slots it does not reach must already be null.
  std::fill(cache + held, cache + rows, nullptr);
  vbcSetWaitCursor(true);
  uint16_t err = 0;
  // With recNumber 21, slot 5 gets record 25.
  for (int16_t r = held; r < rows && err == 0; ++r) cache[r] = vbcGridFetchRow(data, nullptr, data.recNumber() + r - 1, &err);
  vbcSetWaitCursor(false);
  // Rows past the end of the result stay empty: a taller window is no failure.
  if (vbcGridPastEnd(err)) err = 0;
  if (err != 0) {
    // On a real error the new slots are given back and the count stays at the old value, so the
    // cache is as tall as before.
    for (int16_t r = held; r < rows; ++r) vbcGridReleaseRow(data, cache[r]);
    return err;
  }
  data.setRowCount(rows);
  return 0;
}

// With widths 20, 50 and 70 and one fixed column, fixedWidth becomes 21 and totalWidth 21 + 51 +
// 71 = 143.
void measureColumns(VbcGridData data) {
  int16_t x = 0;
  data.setFixedWidth(0);
  for (int16_t c = 0; c < data.colCount(); ++c) {
    // Taken before this column is added, so it is the x where the first scrolled column starts.
    if (c == data.fixedCols()) data.setFixedWidth(x);
    x = static_cast<int16_t>(x + widthOf(data, c) + 1);
  }
  // When no column scrolls, the loop does not meet that index and the fixed part is the whole
  // width.
  if (data.fixedCols() >= data.colCount()) data.setFixedWidth(x);
  data.setTotalWidth(x);
}

// Finds the smallest leftCol from which the columns up to the last still fit. With widths 20
// (fixed), 50, 70, 60 and a client width of 170 the room is 149: 61 fits, 132 fits, 183 does not,
// so the answer is column 2.
int16_t computeMaxLeftCol(VbcGridData data) {
  const int16_t last = static_cast<int16_t>(data.colCount() - 1);
  const int room = data.clientWidth() - data.fixedWidth();
  // The last column counts even when it is wider than the room, so it can still be scrolled to.
  int16_t best = last;
  int used = 0;
  for (int16_t c = last; c >= data.fixedCols() && c >= 0; --c) {
    used += widthOf(data, c) + 1;
    if (used > room) break;
    best = c;
  }
  return std::max<int16_t>(std::min(best, last), 0);
}

// Sum of the columns' widths (with their lines when asked) from first to before end.
int sumWidths(VbcGridData data, int16_t first, int16_t end, bool lines) {
  int sum = 0;
  // Bounds outside the columns are cut off, and first at or after end gives 0.
  for (int16_t c = std::max<int16_t>(first, 0); c < end && c < data.colCount(); ++c) sum += widthOf(data, c) + (lines ? 1 : 0);
  return sum;
}

}  // namespace

uint16_t vbcGridLayout(VbcGridData data, win::HWND window) {
  win::RECT client{};
  // Without a window or columns there is nothing to measure, and the old values stay.
  if (window == nullptr || data.columns() == nullptr || !win::GetClientRect(window, &client)) return 0;
  // A client area lower than one row, as in a minimized window, leaves the cache alone and so
  // saves fetching the rows again.
  if (client.right < 0 || client.bottom < 0 || client.bottom < data.rowHeight()) return 0;
  data.setClientHeight(static_cast<int16_t>(client.bottom));
  // An error leaves here before the columns are measured, so their old measures stay.
  if (const uint16_t err = resizeCache(data, vbcGridRowsForHeight(static_cast<int16_t>(client.bottom), data.rowHeight())); err != 0)
    return err;
  data.setHeaderBottom(static_cast<int16_t>(data.rowHeight() + 1));
  measureColumns(data);
  // Needed before the next line, which compares column positions with it.
  data.setClientWidth(static_cast<int16_t>(client.right));
  data.setLastPaintedCol(vbcGridLastVisibleColumn(data));
  if (data.totalWidth() > data.clientWidth()) {
    // With a client width of 200, a total of 350 and 21 fixed pixels the maximum is 171.
    data.setHScrollMax(static_cast<int16_t>(data.fixedWidth() - data.clientWidth() + data.totalWidth()));
  } else {
    data.setHScrollMax(0);
    // When the grid fits, it goes back to its first scrolled column. The last painted column found
    // above stays right, as it is the last one from either start.
    data.setLeftCol(data.fixedCols());
  }
  data.setMaxLeftCol(computeMaxLeftCol(data));
  vbcGridSetScrollRanges(data, window);
  return 0;
}

void vbcGridSetScrollRanges(VbcGridData data, win::HWND window) {
  if (window == nullptr) return;
  if ((data.flags() & kGridHScroll) != 0 && data.hScrollMax() != 0) {
    win::SetScrollRange(window, win::SB_HORZ, 0, data.hScrollMax(), win::TRUE);
    win::SetScrollPos(window, win::SB_HORZ, data.leftCol() <= 1 ? 0 : sumWidths(data, 0, data.leftCol(), false), win::TRUE);
  } else {
    // An empty range makes Windows hide the bar.
    win::SetScrollRange(window, win::SB_HORZ, 0, 0, win::TRUE);
  }
  int32_t max = 0;
  if ((data.flags() & kGridVScroll) != 0) {
    // Until the end of the result is known, the range is twice the records counted so far, which
    // leaves room to scroll on.
    if (!data.atEnd()) max = 2 * data.recCount();
    else if (data.rowCount() - 1 < data.recCount()) max = data.recCount() - data.rowCount() + 2;
  }
  // Nothing to scroll through: the bar goes.
  if (max <= 1) {
    win::SetScrollRange(window, win::SB_VERT, 0, 0, win::TRUE);
    return;
  }
  // Range and position must use the same shift, or the thumb would not match the record. A shift
  // of 2, for example, brings 100000 down to 25000.
  const uint16_t shift = utlShiftCount(static_cast<uint32_t>(max));
  // The range starts at 1 because records are numbered from 1.
  win::SetScrollRange(window, win::SB_VERT, 1, max >> shift, win::TRUE);
  win::SetScrollPos(window, win::SB_VERT, data.recNumber() >> shift, win::TRUE);
}

uint16_t vbcGridSetFont(VbcGridData data, win::HWND window) {
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  // A memory DC is enough for measuring; without a font of its own the grid measures the system
  // font.
  win::HGDIOBJ old = win::SelectObject(dc, data.font() != 0 ? data.font() : win::GetStockObject(win::SYSTEM_FONT));
  win::TEXTMETRIC tm{};
  win::GetTextMetrics(dc, &tm);
  // The old font goes back in first, as a DC should not be deleted with the grid's font still
  // selected.
  win::SelectObject(dc, old);
  win::DeleteDC(dc);
  // One spare pixel above and one below the text, matching the inner box in paintCell: a font 16
  // high gives rows of 18.
  data.setRowHeight(static_cast<int16_t>(tm.tmHeight + 2));
  data.setCharWidth(tm.tmAveCharWidth);
  // Only columns flagged kColFontWidth follow the font, at five average characters; the others
  // keep their width.
  for (int16_t c = 0; data.columns() != nullptr && c < data.colCount(); ++c)
    if ((data.columns()[c].flags & kColFontWidth) != 0) data.columns()[c].width = static_cast<int16_t>(5 * tm.tmAveCharWidth);
  // Before there is a row cache only the metrics are set, and no layout or fetch takes place.
  if (data.rows() == nullptr) return 0;
  const uint16_t err = vbcGridLayout(data, window);
  if (window != nullptr) win::InvalidateRect(window, nullptr, win::TRUE);
  return err;
}

int16_t vbcGridColumnX(VbcGridData data, int16_t col) {
  if (col == 0) return 0;
  // Columns from 1 up to leftCol share this x, also those scrolled out to the left.
  if (col <= data.leftCol()) return data.fixedWidth();
  return static_cast<int16_t>(data.fixedWidth() + sumWidths(data, data.leftCol(), col, true));
}

// The answer may be a column that is cut off at the right: with fixedWidth 21, widths 50 and 70
// from leftCol 1 and a client width of 100, column 2 ends at 143 and is returned.
int16_t vbcGridLastVisibleColumn(VbcGridData data) {
  const int16_t last = static_cast<int16_t>(data.colCount() - 1);
  int16_t c = data.leftCol();
  int x = data.fixedWidth();
  while (c < last) {
    const int next = x + widthOf(data, c) + 1;
    if (next > data.clientWidth()) return c;
    x = next;
    ++c;
  }
  return std::max<int16_t>(std::min(c, last), 0);
}

// Left of fixedWidth the flag decides what x means: the fixed columns lying there, or the scrolled
// columns hidden to the left. With leftCol 3, column 2 being 70 wide and fixedWidth 21, x = -10
// without the flag gives column 2, as its left edge would be -50.
int16_t vbcGridColumnAtX(VbcGridData data, int16_t x, bool fixedSide) {
  const int16_t last = static_cast<int16_t>(data.colCount() - 1);
  if (x >= data.fixedWidth()) {
    int left = data.fixedWidth();
    for (int16_t c = data.leftCol(); c <= last; ++c) {
      left += widthOf(data, c) + 1;
      if (left > x) return c;
    }
    return last;
  }
  int edge = data.fixedWidth();
  const int16_t from = fixedSide ? static_cast<int16_t>(data.fixedCols() - 1) : static_cast<int16_t>(data.leftCol() - 1);
  // The loop stops one short of the first candidate, which is the fallback returned below.
  const int16_t to = fixedSide ? 1 : static_cast<int16_t>(data.fixedCols() + 1);
  for (int16_t c = from; c >= to; --c) {
    edge -= widthOf(data, c) + 1;
    if (edge <= x) return c;
  }
  return fixedSide ? 0 : data.fixedCols();
}

// At row height 18 a row takes 19 pixels: y 18 is the header and y 40 is row 2, which ends at 56.
// A point below the rows gives the last one.
int16_t vbcGridRowAtY(VbcGridData data, int16_t y) {
  if (y < data.headerBottom()) return 0;
  const int step = data.rowHeight() + 1;
  for (int16_t r = 1; r < data.rowCount(); ++r)
    if (r * step + data.rowHeight() >= y) return r;
  return static_cast<int16_t>(std::max(data.rowCount() - 1, 0));
}

// The rectangle includes the line at the right and at the bottom, so painting takes one pixel off
// each.
void vbcGridCellRect(VbcGridData data, int16_t row, int16_t col, win::RECT* rect) {
  rect->top = row * (data.rowHeight() + 1);
  rect->bottom = rect->top + data.rowHeight() + 1;
  int left = 0;
  // Fixed columns count from x = 0 and scrolled ones from fixedWidth; those before leftCol are
  // placed leftwards from there, where they are not visible.
  if (col < data.fixedCols()) left = sumWidths(data, 0, col, true);
  else if (col >= data.leftCol()) left = data.fixedWidth() + sumWidths(data, data.leftCol(), col, true);
  else left = data.fixedWidth() - sumWidths(data, col, data.leftCol(), true);
  rect->left = left;
  // A column that does not exist still gets a rectangle, one pixel wide.
  rect->right = left + (data.column(col) != nullptr ? widthOf(data, col) : 0) + 1;
}

// The row is a displayed one. Column 0 counts as shown whatever the scroll position.
bool vbcGridCellShown(VbcGridData data, int16_t row, int16_t col) {
  return row >= 0 && row < data.rowCount() && (col == 0 || (data.leftCol() <= col && col <= data.lastPaintedCol()));
}

void vbcGridInvalidateCell(VbcGridData data, win::HWND window, int16_t row, int16_t col) {
  if (window == nullptr || !vbcGridCellShown(data, row, col)) return;
  win::RECT rect{};
  vbcGridCellRect(data, row, col, &rect);
  win::InvalidateRect(window, &rect, win::FALSE);
}

// Returns 0, or the kind in the low word (1 column, 2 row) and the index in the high word, as
// startDrag unpacks it.
uint32_t vbcGridHitColumnBorder(VbcGridData data, int16_t x, int16_t y) {
  // Borders can be taken only in the header row or over the fixed columns.
  if (x >= data.fixedWidth() && y >= data.headerBottom()) return 0;
  if (y < data.headerBottom()) {
    int left = 0;
    for (int16_t c = 0; c < data.colCount(); c = vbcGridNextColumn(data, c)) {
      if (left > data.clientWidth() || left > x + 1) break;
      const int line = left + widthOf(data, c);
      // The line can be taken from three pixels before it to one after: left 21 and width 50 put
      // it at 71, so x 68 to 72 hit. A column of width 0 just behind is still reached at 73, so it
      // can be pulled open again.
      if (x >= line - 3 && x <= line + 1) return 1u | static_cast<uint32_t>(c) << 16;
      left = line + 1;
    }
    return 0;
  }
  const int step = data.rowHeight() + 1;
  for (int16_t r = 0; r < data.rowCount(); ++r) {
    const int top = r * step;
    if (top > data.clientHeight() || top > y + 1) break;
    const int line = top + data.rowHeight();
    if (y >= line - 3 && y <= line + 1) return 2u | static_cast<uint32_t>(r) << 16;
  }
  return 0;
}

// A last row that lacks only a few pixels counts as a full one. At row height 18, height 100 gives
// 5 rows, while 112 leaves 17 pixels over, at least 16, and gives 6. The header is among them.
int16_t vbcGridRowsForHeight(int16_t height, int16_t rowHeight) {
  int16_t rows = static_cast<int16_t>(height / (rowHeight + 1));
  if (height % (rowHeight + 1) >= rowHeight - 2) ++rows;
  return rows;
}

// After the last fixed column the walk jumps to the first scrolled one in view: with one fixed
// column and leftCol 4 it goes 0, 4, 5.
int16_t vbcGridNextColumn(VbcGridData data, int16_t c) {
  const int16_t next = static_cast<int16_t>(c + 1);
  return next == data.fixedCols() ? std::max(next, data.leftCol()) : next;
}

// With recNumber 21, record 23 is in row 3. A record scrolled away can give a negative row or one
// past the cache, so the result needs a range check before it is used as a row.
int32_t vbcGridCurrentRow(VbcGridData data) { return data.rec() == 0 ? 0 : data.rec() - data.recNumber() + 1; }
