// Painting the whole client area: cells (grey in the fixed row and column, the parent's brush
// elsewhere), their texts, the grid lines, the inverted current cell and grey beyond the grid.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/user/messages.h"
#include "platform/user/queue.h"
#include "platform/user/window.h"
#include "zblink/controls/grid/grid.h"

namespace {

// Painting runs in layers: cell backgrounds and texts, then the lines, then the inverted current
// cell, then the closing lines and the grey rest. The order matters, since later layers cover
// earlier ones, and the window's background is not erased beforehand. Brushes and text colour are
// gathered once per paint and handed down. Positions come from the measures of the last
// vbcGridLayout, so that must have run for the current size.
struct GridPens {
  // Comes from the parent or from stock, so it is not deleted here.
  win::HBRUSH background;
  win::HBRUSH black;
  win::HBRUSH grey;
  win::COLORREF text;
};

win::RECT gridRect(int left, int top, int right, int bottom) {
  return win::RECT{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                   static_cast<int16_t>(bottom)};
}

void fillBox(win::HDC dc, int left, int top, int right, int bottom, win::HBRUSH brush) {
  // Empty or inverted boxes are dropped, so callers need not check whether the grid is larger than
  // the client area.
  if (right <= left || bottom <= top) return;
  const win::RECT box = gridRect(left, top, right, bottom);
  win::FillRect(dc, &box, brush);
}

GridPens parentPens(win::HWND window, win::HDC dc) {
  GridPens pens{};
  win::HWND parent = win::GetParent(window);
  // The parent may also set the text colour in the DC while it answers, so the colour is read only
  // after this call.
  const win::LRESULT brush = parent != nullptr ? win::SendMessage(parent, win::WM_CTLCOLOR, reinterpret_cast<win::WPARAM>(dc),
                                                                  reinterpret_cast<win::LPARAM>(window))
                                               : 0;
  // Without a parent or an answer the cells are white.
  pens.background = brush != 0 ? static_cast<win::HBRUSH>(brush) : static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH));
  pens.text = win::GetTextColor(dc);
  pens.black = static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH));
  pens.grey = static_cast<win::HBRUSH>(win::GetStockObject(win::LTGRAY_BRUSH));
  return pens;
}

void paintCell(VbcGridData data, win::HDC dc, const GridPens& pens, int16_t r, int16_t c) {
  win::RECT cell{};
  vbcGridCellRect(data, r, c, &cell);
  cell.right -= 1;   // the column's line
  cell.bottom -= 1;  // the row's line
  // Columns of width 0 and rows below the client area cost no drawing.
  if (cell.right <= cell.left || cell.top >= data.clientHeight()) return;
  const bool fixed = r < data.fixedRows() || c < data.fixedCols();
  win::FillRect(dc, &cell, fixed ? pens.grey : pens.background);
  const GridRow row = data.row(r);
  // The row after the cached ones has no data, and a slot past the end of the result is null; such
  // cells keep just their background.
  const char* text = r < data.rowCount() && row != nullptr ? row[c] : nullptr;
  if (text == nullptr) return;
  win::RECT inner = gridRect(cell.left + 2, cell.top + 1, cell.right - 1, cell.bottom - 1);
  // Headers stay left-aligned even over a right-aligned column.
  const bool right = (data.columns()[c].flags & kColRight) != 0 && r > 0;
  // DT_NOPREFIX prints an ampersand in the data as it is instead of underlining the next
  // character.
  win::DrawText(dc, text, -1, &inner,
                win::DT_SINGLELINE | win::DT_NOPREFIX | win::DT_WORDBREAK | (right ? win::DT_RIGHT : win::DT_LEFT));
}

// The line under each row and right of each column.
void paintLines(VbcGridData data, win::HDC dc, const GridPens& pens, int gridBottom, int gridRight) {
  const int step = data.rowHeight() + 1;
  // Runs one row past the cache, as the cells do, for the partly visible row at the bottom.
  for (int16_t r = 0; r <= data.rowCount(); ++r) {
    const int y = r * step + data.rowHeight();
    fillBox(dc, 0, y, data.fixedWidth(), y + 1, pens.black);
    // The lines stop at the grid's right edge when it ends before the client area does.
    fillBox(dc, data.fixedWidth(), y, std::min<int>(gridRight, data.clientWidth()), y + 1,
            r < data.fixedRows() ? pens.black : pens.grey);
  }
  for (int16_t c = 0; c <= data.lastPaintedCol(); c = vbcGridNextColumn(data, c)) {
    // The last column's line is left to the closing line that vbcGridPaint draws.
    if (c == data.lastPaintedCol()) break;
    win::RECT cell{};
    vbcGridCellRect(data, 0, c, &cell);
    const int x = cell.right - 1;
    fillBox(dc, x, 0, x + 1, data.headerBottom(), pens.black);
    // Below the header the line is black only beside fixed columns, which sets them off from the
    // data.
    fillBox(dc, x, data.headerBottom(), x + 1, gridBottom, c < data.fixedCols() ? pens.black : pens.grey);
  }
}

}  // namespace

void vbcGridPaint(VbcGridData data, win::HWND window, win::HDC dc) {
  if (data.columns() == nullptr || data.colCount() == 0) return;
  const GridPens pens = parentPens(window, dc);
  // 0 records that no font was selected, so nothing is put back at the end.
  const win::HGDIOBJ oldFont = data.font() != 0 ? win::SelectObject(dc, data.font()) : 0;
  // Otherwise each text would paint its own background over the cell's fill.
  win::SetBkMode(dc, win::TRANSPARENT);
  win::SetTextColor(dc, pens.text);
  // The row at index rowCount is painted too, so that a strip below the last cached row shows
  // empty cells.
  for (int16_t r = 0; r <= data.rowCount(); ++r)
    for (int16_t c = 0; c <= data.lastPaintedCol(); c = vbcGridNextColumn(data, c)) paintCell(data, dc, pens, r, c);
  win::RECT last{};
  // That extra row and the last painted column mark where the grid ends.
  vbcGridCellRect(data, data.rowCount(), data.lastPaintedCol(), &last);
  const int gridBottom = last.bottom;
  const int gridRight = last.right;
  paintLines(data, dc, pens, gridBottom, gridRight);
  const int32_t current = vbcGridCurrentRow(data);
  // The header corner is not shown as current, and a current cell scrolled out of view is skipped.
  if (!(current == 0 && data.col() == 0) && current >= 0 && current < data.rowCount() &&
      vbcGridCellShown(data, static_cast<int16_t>(current), data.col())) {
    win::RECT cell{};
    vbcGridCellRect(data, static_cast<int16_t>(current), data.col(), &cell);
    cell.right -= 1;
    cell.bottom -= 1;
    // Inverting works on what is already in the DC, so the cell must have been painted before, and
    // just once.
    win::InvertRect(dc, &cell);
  }
  // The closing lines, and grey beyond the grid.
  fillBox(dc, 0, gridBottom - 1, gridRight, gridBottom, pens.black);
  fillBox(dc, gridRight - 1, 0, gridRight, gridBottom, pens.black);
  fillBox(dc, 0, gridBottom, data.clientWidth(), data.clientHeight(), pens.grey);
  // Ends at gridBottom, as the strip below was filled over the full width just above.
  fillBox(dc, gridRight, 0, data.clientWidth(), gridBottom, pens.grey);
  if (oldFont != 0) win::SelectObject(dc, oldFont);
}
