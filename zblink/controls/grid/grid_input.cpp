// Mouse and keyboard of the grid: a click moves the current cell, a drag on a border in the header
// row or the record-number column resizes that column or all rows (one drag at a time, shown by a
// caret bar), and the keys walk the cells record by record.
#include <algorithm>

#include "platform/keyboard/keyboard.h"
#include "platform/user/input.h"
#include "platform/user/window.h"
#include "zblink/controls/ctl_events.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/grid/grid.h"

namespace {

// A press captures the mouse, sets kGridCaptured and then either starts a border drag or moves the
// current cell. Moves during a drag shift only the caret bar, and the release applies the new size
// and lays the grid out again. The drag lives in one static record shared by the grids, whose
// kinds 1 and 2 match the low word that vbcGridHitColumnBorder returns. Keys and clicks both end
// in vbcGridSetCurrentCell, and keys are ignored while the capture flag is set.
enum : uint16_t { kDragNone = 0, kDragColumn = 1, kDragRow = 2 };

// The one border drag under way in the library.
struct BorderDrag {
  // While this is kDragNone the other fields mean nothing.
  uint16_t kind = kDragNone;
  // A column index, or the displayed row whose border was taken; the new height then goes to the
  // rows in common.
  int16_t index = 0;
  int16_t anchor = 0;  // the left edge of the column or the top edge of the row
  // The caret blink time is shared by the whole system, so the old value is kept here until the
  // drag ends.
  win::UINT savedBlink = 0;
};

BorderDrag& drag() {
  static BorderDrag state;
  return state;
}

win::HCURSOR borderPointer(uint16_t kind) {
  return vbcMousePointer(kind == kDragColumn ? kPointerCursor15200 : kind == kDragRow ? kPointerCursor15100 : kPointerArrow);
}

// The hit packs the kind in the low word and the index in the high one: 0x00030001 is the border
// of column 3.
void startDrag(VbcGridData data, win::HWND window, uint32_t hit, int16_t x, int16_t y) {
  BorderDrag& d = drag();
  d.kind = static_cast<uint16_t>(hit & 0xFFFF);
  d.index = static_cast<int16_t>(hit >> 16);
  win::RECT cell{};
  // A column is measured in the header row and a row in column 0, as only one edge of the
  // rectangle is needed.
  vbcGridCellRect(data, d.kind == kDragColumn ? 0 : d.index, d.kind == kDragColumn ? d.index : 0, &cell);
  d.anchor = static_cast<int16_t>(d.kind == kDragColumn ? cell.left : cell.top);
  // The bar is a solid caret two pixels thick that spans the client area across the drag
  // direction.
  if (d.kind == kDragColumn) win::CreateCaret(window, 0, 2, data.clientHeight());
  else win::CreateCaret(window, 0, data.clientWidth(), 2);
  win::SetCaretPos(d.kind == kDragColumn ? x : 0, d.kind == kDragColumn ? 0 : y);
  // The blink time must be read before it is changed. 65535 ms keeps the bar practically steady.
  d.savedBlink = win::GetCaretBlinkTime();
  win::SetCaretBlinkTime(0xFFFF);
  win::ShowCaret(window);
  win::RECT client{};
  win::GetClientRect(window, &client);
  // The pointer cannot go before the anchor, so the size measured from it does not turn negative
  // in normal use.
  if (d.kind == kDragColumn) client.left = d.anchor;
  else client.top = d.anchor;
  win::POINT corners[2] = {{client.left, client.top}, {client.right, client.bottom}};
  // ClipCursor takes screen coordinates.
  for (win::POINT& p : corners) win::ClientToScreen(window, &p);
  const win::RECT confine{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  win::ClipCursor(&confine);
}

// Ends the drag: the column takes the dragged width, or every row the dragged height.
void endDrag(VbcGridData data, win::HWND window, int16_t x, int16_t y) {
  // The shared record is copied and cleared first, so the calls below already find no drag under
  // way.
  BorderDrag d = drag();
  drag() = BorderDrag{};
  win::ClipCursor(nullptr);
  win::SetCaretBlinkTime(d.savedBlink);
  win::HideCaret(window);
  win::DestroyCaret();
  bool changed = false;
  if (d.kind == kDragColumn) {
    GridColumn* column = data.column(d.index);
    // The release point becomes the column's new line: anchor 40 and x 121 give a width of 81.
    // Zero is allowed and hides the column.
    const auto width = static_cast<int16_t>(std::max(x - d.anchor, 0));
    changed = column != nullptr && column->width != width;
    if (changed) column->width = width;
  } else {
    // Measured from the top of the dragged row: at row height 16, row 2 starts at 34, so a release
    // at y 54 makes the rows 20 high.
    const auto height = static_cast<int16_t>(std::clamp<int>(y - d.anchor, 1, kGridRowHeightMax));
    changed = data.rowHeight() != height;
    if (changed) data.setRowHeight(height);
  }
  if (!changed) return;
  // A new row height changes how many rows fit, so the layout may fetch or free cached rows here.
  vbcGridLayout(data, window);
  win::InvalidateRect(window, nullptr, win::TRUE);
}

bool keyHeld(win::UINT key) { return (win::GetAsyncKeyState(static_cast<int>(key)) & 0x8000) != 0; }

// The cell a key leads to from (r, c); false: the key does nothing there.
bool keyTarget(VbcGridData data, uint16_t key, int32_t& r, int16_t& c) {
  const int16_t last = static_cast<int16_t>(data.colCount() - 1);
  const bool ctrl = keyHeld(win::VK_CONTROL);
  const bool shift = keyHeld(win::VK_SHIFT);
  // Page Up and Shift+Enter step one cell back like the left arrow; they do not move by a page.
  const bool back = key == win::VK_LEFT || key == win::VK_PRIOR || (key == win::VK_RETURN && shift);
  const bool forward = key == win::VK_RIGHT || key == win::VK_NEXT || (key == win::VK_RETURN && !shift);
  // The record is not checked against the end of the result here.
  if (key == win::VK_DOWN) ++r;
  else if (key == win::VK_UP) {
    if (r == 0) return false;
    --r;
  } else if (back) {
    // Going back from column 0 wraps to the last column of the record before: with last = 3, (5,
    // 0) leads to (4, 3). At (0, 0) there is nowhere to go.
    if (c > 0) --c;
    else if (r == 0) return false;
    else --r, c = last;
  } else if (forward) {
    // Going forward from the last column wraps the other way, (5, 3) to (6, 0).
    if (c < last) ++c;
    else ++r, c = 0;
  } else if (key == win::VK_HOME) {
    c = 0;
    // Record 1 is the first data record; 0 is the header row.
    if (ctrl) r = 1;
  } else if (key == win::VK_END) {
    c = last;
    if (ctrl) r = 10;
  } else {
    return false;
  }
  return true;
}

}  // namespace

void vbcGridMouseMove(HCTL control, win::HWND, int16_t x, int16_t y) {
  VbcGridData data = vbcGridDataOf(control);
  if (!data.valid()) return;
  const BorderDrag& d = drag();
  if (d.kind == kDragNone) {
    // Without a drag the pointer only shows whether a press here would start one.
    win::SetCursor(borderPointer(static_cast<uint16_t>(vbcGridHitColumnBorder(data, x, y) & 0xFFFF)));
    return;
  }
  win::SetCursor(borderPointer(d.kind));
  win::SetCaretPos(d.kind == kDragColumn ? x : 0, d.kind == kDragColumn ? 0 : y);
}

void vbcGridMouseDown(HCTL control, win::HWND window, int16_t x, int16_t y) {
  VbcGridData data = vbcGridDataOf(control);
  if (!data.valid() || data.columns() == nullptr) return;
  win::SetFocus(window);
  // With the capture the release arrives even when the pointer has left the window, so a drag gets
  // its end.
  win::SetCapture(window);
  data.setFlags(data.flags() | kGridCaptured);
  // Borders are tested before cells, so a press close to a line resizes and leaves the current
  // cell alone.
  if (const uint32_t hit = vbcGridHitColumnBorder(data, x, y); hit != 0) {
    startDrag(data, window, hit, x, y);
    return;
  }
  const int16_t row = vbcGridRowAtY(data, y);
  const int16_t col = vbcGridColumnAtX(data, x, true);
  // Displayed row 1 holds record recNumber: with recNumber 21, a click in row 3 selects record 23.
  vbcGridSetCurrentCell(control, data, window, row == 0 ? 0 : data.recNumber() + row - 1, col);
}

void vbcGridMouseUp(HCTL control, win::HWND window, int16_t x, int16_t y) {
  VbcGridData data = vbcGridDataOf(control);
  // A release whose press did not set the flag is ignored.
  if (!data.valid() || (data.flags() & kGridCaptured) == 0) return;
  data.setFlags(static_cast<uint16_t>(data.flags() & ~kGridCaptured));
  win::ReleaseCapture();
  if (drag().kind != kDragNone) endDrag(data, window, x, y);
}

void vbcGridDoubleClick(HCTL control, win::HWND, int16_t x, int16_t y) {
  VbcGridData data = vbcGridDataOf(control);
  // The point is compared with the size stored by the last layout; beyond it no event is fired.
  if (data.valid() && x <= data.clientWidth() && y <= data.clientHeight()) vbcFirePlainEvent(control, kGridEventDblClick);
}

void vbcGridKeyDown(HCTL control, win::HWND window, uint16_t key) {
  VbcGridData data = vbcGridDataOf(control);
  if (!data.valid() || data.columns() == nullptr || (data.flags() & kGridCaptured) != 0) return;
  // This is a record number and not a displayed row, so keys also work when the current record is
  // scrolled out of view.
  int32_t r = data.rec();
  int16_t c = data.col();
  if (keyTarget(data, key, r, c)) vbcGridSetCurrentCell(control, data, window, r, c);
}
