// Scrolling by record numbers and by columns, and the current cell. A line scroll fetches one
// record and moves the row pointers; the other moves refetch the page from a new top record.
#include <algorithm>

#include "platform/user/controls.h"
#include "platform/user/window.h"
#include "zblink/api/utl_client.h"
#include "zblink/controls/ctl_events.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/grid/grid.h"
#include "zblink/include/zblink.h"

namespace {

// The top record that shows the last records of a result whose end is known.
int32_t bottomTop(VbcGridData data) { return std::max<int32_t>(data.recCount() - (data.rowCount() - 2), 1); }

void repaint(VbcGridData data, win::HWND window) {
  vbcGridSetScrollRanges(data, window);
  if (window != nullptr) win::InvalidateRect(window, nullptr, win::TRUE);
}

// One record more at the top (up) or at the bottom (down); the rows stay as they were when it
// cannot be fetched.
uint16_t scrollLine(VbcGridData data, win::HWND window, bool up) {
  // The new record is fetched before a row pointer changes, so a failed fetch leaves the page
  // whole. With the top at record 20 and 10 data rows, up asks for record 19 and down for record
  // 30, the first one below the page.
  const int d = data.dataRows();
  const int32_t recno = up ? data.recNumber() - 1 : data.recNumber() + d;
  vbcSetWaitCursor(true);
  uint16_t err = 0;
  GridRow fresh = vbcGridFetchRow(data, nullptr, recno, &err);
  vbcSetWaitCursor(false);
  // Without a record only the scroll ranges are set anew. An upward failure is reported to the
  // caller, while a downward one counts as having nothing more to show and returns 0.
  if (fresh == nullptr) {
    vbcGridSetScrollRanges(data, window);
    return up ? err : 0;
  }
  // The row leaving the page is released first, because the shift overwrites its pointer. The
  // ranges overlap, so moving towards higher rows has to copy from the back. Row 0, the header,
  // stays in place.
  GridRow* rows = data.rows();
  if (up) {
    vbcGridReleaseRow(data, rows[d]);
    std::move_backward(rows + 1, rows + d, rows + d + 1);
    rows[1] = fresh;
  } else {
    vbcGridReleaseRow(data, rows[1]);
    std::move(rows + 2, rows + d + 1, rows + 1);
    rows[d] = fresh;
  }
  data.setRecNumber(data.recNumber() + (up ? -1 : 1));
  repaint(data, window);
  return err;
}

// The last row shown becomes the new top. With 11 rows including the header and top record 1, the
// new top is record 10. Near the known end the loop probes record 21: if it exists the known count
// grows to 21 and the loop ends, otherwise the records are counted and the next pass settles on
// the last page.
int32_t pageDownTop(VbcGridData data) {
  const int32_t s = data.recNumber() + data.rowCount() - 2;
  while (s + data.rowCount() > data.recCount()) {
    if (data.atEnd()) return bottomTop(data);
    vbcSetWaitCursor(true);
    const int16_t rc = ZBFETCHRANDOM(data.hstmt(), s + data.rowCount());
    if (rc == ZB_NO_RECORD) vbcGridRecordCount(data);
    else data.setRecCount(s + data.rowCount());
    vbcSetWaitCursor(false);
    if (rc == ZB_NO_RECORD && !data.atEnd()) break;  // the count was interrupted
  }
  return s;
}

// The end must be known before the last page can be placed, so the records are counted first if
// necessary. A result that fits into the data rows starts at record 1.
int32_t bottomOfResult(VbcGridData data) {
  if (!data.atEnd()) {
    vbcSetWaitCursor(true);
    vbcGridRecordCount(data);
    vbcSetWaitCursor(false);
  }
  return data.rowCount() - 1 >= data.recCount() ? 1 : bottomTop(data);
}

// The ends of the range go straight to the last page or to record 1. In between, the 16-bit thumb
// is shifted to reach large record numbers, so it lands on multiples of a power of two: with a
// shift of 3, thumb 5 means record 40. While the end is unknown, the shift is chosen for twice the
// known count.
int32_t thumbTop(VbcGridData data, win::HWND window, int16_t thumb) {
  int minPos = 0, maxPos = 0;
  if (window != nullptr) win::GetScrollRange(window, win::SB_VERT, &minPos, &maxPos);
  if (thumb >= maxPos) return bottomOfResult(data);
  if (thumb <= minPos) return 1;
  const uint32_t scale = static_cast<uint32_t>(data.atEnd() ? data.recCount() : 2 * data.recCount());
  return static_cast<int32_t>(static_cast<uint32_t>(thumb) << utlShiftCount(scale));
}

// Fetches the page from top on; a top past the known end starts again at the last page.
uint16_t fetchPage(VbcGridData data, int32_t top) {
  vbcSetWaitCursor(true);
  uint16_t err = 0;
  bool restarted = false;
  data.setRecNumber(top);
  for (int r = 1; r <= data.dataRows(); ++r) {
    const int32_t recno = data.recNumber() + r - 1;
    err = vbcGridFetchInto(data, r, recno);
    // A page that runs past the end starts over once, filled up to the last record. With 11 rows
    // and 95 records, a top of 90 meets record 96 and restarts at 86. Setting r to 0 lets the
    // loop's increment resume at row 1. A page already starting at record 1 cannot move up
    // further, so it is not restarted.
    if (data.atEnd() && recno > data.recCount() && !restarted && data.recNumber() > 1) {
      restarted = true;
      err = 0;
      data.setRecNumber(bottomTop(data));
      r = 0;
      continue;
    }
    // Rows below the failure are emptied so that they do not keep records of the previous page.
    if (err != 0 || data.rows()[r] == nullptr) {
      vbcGridEmptyRows(data, r + 1);
      break;
    }
  }
  vbcSetWaitCursor(false);
  return err;
}

// The inner maximum keeps the upper bound from falling below the lower one, for which std::clamp
// is undefined.
int16_t clampLeft(VbcGridData data, int v) {
  return static_cast<int16_t>(std::clamp<int>(v, data.fixedCols(), std::max(data.fixedCols(), data.maxLeftCol())));
}

// Adds up column widths, each with one pixel more, until they reach the thumb. When that gives the
// present left column, a small drag should still move: with columns 50 wide, left column 2 and
// thumb 60, the sum stops at column 2, but 60 lies before its offset of 102, so column 1 is
// returned.
int16_t thumbColumn(VbcGridData data, int16_t thumb) {
  int offset = 0;
  for (int16_t c = 0; data.leftCol() > 1 && c < data.leftCol(); ++c) offset += data.columns()[c].width + 1;
  int16_t n = 0;
  for (int sum = 0; n < data.colCount() && sum < thumb; ++n) sum += data.columns()[n].width + 1;
  if (n == data.leftCol()) {
    if (offset < thumb) return static_cast<int16_t>(n + 1);
    if (thumb < data.hScrollMax() && thumb < offset && n > 0) return static_cast<int16_t>(n - 1);
  }
  return n;
}

}  // namespace

// Line scrolls fetch and repaint by themselves. The other codes only work out a new top, and an
// unchanged top skips the refetch below.
uint16_t vbcGridVScroll(VbcGridData data, win::HWND window, uint16_t code, int16_t thumb) {
  if (data.rows() == nullptr || data.rowCount() <= 1 || data.hstmt() == 0 || code > win::SB_BOTTOM) return 0;
  int32_t top = data.recNumber();
  switch (code) {
    case win::SB_LINEUP:
      return data.recNumber() <= 1 ? 0 : scrollLine(data, window, true);
    case win::SB_LINEDOWN:
      if (data.atEnd() && data.recNumber() + data.dataRows() > data.recCount()) return 0;
      return scrollLine(data, window, false);
    // The old top becomes the last row: with 11 rows, record 20 at the top gives a new top of 11.
    case win::SB_PAGEUP: top = data.recNumber() > data.rowCount() ? data.recNumber() - (data.rowCount() - 2) : 1; break;
    case win::SB_PAGEDOWN: top = pageDownTop(data); break;
    case win::SB_THUMBPOSITION: top = thumbTop(data, window, thumb); break;
    case win::SB_TOP: top = 1; break;
    case win::SB_BOTTOM: top = bottomOfResult(data); break;
    default: return 0;  // thumb tracking
  }
  if (top == data.recNumber()) return 0;
  const uint16_t err = fetchPage(data, top);
  repaint(data, window);
  return err;
}

// The record number moves to the new top only once at least one row has been fetched. If a later
// row fails, the rows from there on are emptied and the error is still returned.
uint16_t vbcGridRefreshRows(VbcGridData data, win::HWND window, int32_t top) {
  if (top == data.recNumber() || data.hstmt() == 0 || data.rows() == nullptr) return 0;
  if (top == 0 || (data.atEnd() && top > data.recCount())) return kMsgRecordNotFound;
  vbcSetWaitCursor(true);
  uint16_t err = 0;
  for (int r = 1; r <= data.dataRows(); ++r) {
    if ((err = vbcGridFetchInto(data, r, top + r - 1)) == 0) continue;
    if (r > 1) {
      vbcGridEmptyRows(data, r);
      data.setRecNumber(top);
    }
    break;
  }
  if (err == 0) data.setRecNumber(top);
  vbcSetWaitCursor(false);
  if (window != nullptr) win::InvalidateRect(window, nullptr, win::TRUE);
  return err;
}

void vbcGridHScroll(VbcGridData data, win::HWND window, uint16_t code, int16_t thumb) {
  if (data.columns() == nullptr) return;
  const int16_t left = data.leftCol();
  int v = left;
  switch (code) {
    case win::SB_LINEUP: v = left - 1; break;
    case win::SB_LINEDOWN: v = left + 1; break;
    case win::SB_PAGEUP:
      // This x lies one scrolling area to the left of the fixed columns: with 40 fixed of 240, it
      // is -160. A column wider than the area can yield the same left column again, hence the
      // single step below.
      v = vbcGridColumnAtX(data, static_cast<int16_t>(2 * data.fixedWidth() - data.clientWidth()), false);
      if (v == left) v = left - 1;
      break;
    case win::SB_PAGEDOWN:
      v = vbcGridColumnAtX(data, data.clientWidth(), false);
      if (v == left) v = left + 1;
      break;
    case win::SB_THUMBPOSITION: v = thumbColumn(data, thumb); break;
    case win::SB_TOP: v = data.fixedCols(); break;
    case win::SB_BOTTOM: v = data.maxLeftCol(); break;
    default: return;
  }
  const int16_t now = clampLeft(data, v);
  if (now == left) return;
  data.setLeftCol(now);
  if (window != nullptr) {
    // Fixed columns do not move, so only the area to their right is repainted.
    win::RECT scrolled{data.fixedWidth(), 0, data.clientWidth(), data.clientHeight()};
    win::InvalidateRect(window, &scrolled, win::TRUE);
  }
  vbcGridSetScrollRanges(data, window);
  data.setLastPaintedCol(vbcGridLastVisibleColumn(data));
}

int32_t vbcGridSetCurrentCell(HCTL control, VbcGridData data, win::HWND window, int32_t recno, int16_t col) {
  if (recno == data.rec() && col == data.col()) return 0;
  // The record may lie up to a page beyond the known count, since the refresh below can still
  // reach it. Afterwards it is limited to the count then known.
  recno = std::min(recno, data.recCount() + data.rowCount() - 2);
  recno = std::max<int32_t>(recno, 0);
  const bool focused = (data.flags() & kGridFocus) != 0;
  if (focused && window != nullptr) vbcGridInvalidateCell(data, window, static_cast<int16_t>(vbcGridCurrentRow(data)), data.col());
  // Record 0 is the header row, always shown.
  if (recno != 0 && recno < data.recNumber()) vbcGridRefreshRows(data, window, recno);
  else if (recno != 0 && recno >= data.recNumber() + data.rowCount() - 1)
    vbcGridRefreshRows(data, window, recno - (data.rowCount() - 2));
  recno = std::min(recno, data.recCount());
  if (window != nullptr) vbcGridInvalidateCell(data, window, static_cast<int16_t>(vbcGridCurrentRow(data)), data.col());
  data.setRec(recno);
  data.setCol(col);
  if (col > 0 && data.columns() != nullptr) {
    const int16_t before = data.leftCol();
    const int room = data.clientWidth() - data.fixedWidth();
    if (data.leftCol() > col) {
      data.setLeftCol(col);
    } else if (data.columns()[col].width > room) {
      data.setLeftCol(col);
    } else {
      // Moves the left column right until the target fits: with room for 200 and columns 2 to 5
      // each 80 wide, column 5 brings the left column from 2 to 4. It stops at the target at the
      // latest.
      auto span = [&] {
        int sum = 0;
        for (int16_t c = data.leftCol(); c <= col; ++c) sum += data.columns()[c].width;
        return sum;
      };
      while (data.leftCol() < col && span() > room) data.setLeftCol(static_cast<int16_t>(data.leftCol() + 1));
    }
    if (data.leftCol() != before) {
      data.setLastPaintedCol(vbcGridLastVisibleColumn(data));
      if (window != nullptr) win::InvalidateRect(window, nullptr, win::TRUE);
    }
  }
  if (window != nullptr) vbcGridInvalidateCell(data, window, static_cast<int16_t>(vbcGridCurrentRow(data)), col);
  vbcGridSetScrollRanges(data, window);
  // The click event fires last, so its handler finds the new cell already set, and its result
  // becomes the return value.
  return vbcFirePlainEvent(control, kGridEventClick);
}
