// McList's painting: the visible rows of the rows window, each with its connector, parentheses or
// sort icon, its highlight and its text from the horizontal offset on, and the focus rectangle.
#include <string>

#include "zbqry01/classes/mcl_list.h"

namespace {

constexpr win::UINT kRowTextFormat = win::DT_NOPREFIX | win::DT_SINGLELINE | win::DT_VCENTER;

// DrawText clips to the cell it is given, so a connector or run of parentheses wider than its
// column is cut off, not spilled into the next one.
void drawCell(win::HDC dc, const std::string& text, int left, int right, const win::RECT& row) {
  win::RECT cell{static_cast<int16_t>(left), row.top, static_cast<int16_t>(right), row.bottom};
  win::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &cell, kRowTextFormat);
}

}  // namespace

void McList::PaintRows() {
  const bool focusShown = !HasStyle(MCLS_EDIT | MCLS_STATIC) && win::GetFocus() == rows;
  if (Count() == 0 || !redraw) {
    // The background was erased: an empty list with the focus shows its dotted first line again.
    if (Count() == 0 && focusShown && focusRect.left >= 0) {
      const win::RECT r = focusRect.ToRECT();
      win::DrawFocusRect(hdc, &r);
    }
    return;
  }
  StoreCurrentRow();
  // The loop below moves the list's own position, which other code relies on, so it is saved here
  // and put back after painting.
  const ListPosition saved = rowList.GetPosition();
  win::HGDIOBJ oldFont = win::SelectObject(hdc, font);
  rowList.SeekIndex(top);
  // paintLine is a member because PaintRow takes the row's place on screen from it, while index is
  // the row's place in the list.
  for (paintLine = 0; paintLine < rowsPerPage && top + paintLine < Count(); ++paintLine) {
    PaintRow(*rowList.Row(), top + paintLine);
    rowList.Next();
  }
  win::SelectObject(hdc, oldFont);
  rowList.SetPosition(&saved);
}

void McList::PaintRow(const McRow& row, int32_t index) {
  const win::RECT line = LineRect(paintLine);
  // paint is set only while WM_PAINT is handled. With it null there is no update area to test and
  // the row is drawn in any case.
  if (paint && !Rect::Intersects(Rect::FromRECT(line), Rect::FromRECT(paint->rcPaint))) return;
  const bool focusDue = index == current && !HasStyle(MCLS_EDIT | MCLS_STATIC) && win::GetFocus() == rows;
  const int oldRop = win::SetROP2(hdc, win::R2_COPYPEN);
  const int oldMode = win::SetBkMode(hdc, win::TRANSPARENT);
  const win::COLORREF oldColor = win::SetTextColor(hdc, win::GetSysColor(win::COLOR_WINDOWTEXT));
  if (HasStyle(MCLS_CONDITION) && row.length > 0) {
    drawCell(hdc, mclConnectorName(row.connector), line.left, line.left + markerWidth, line);
    const int openLeft = line.left + markerWidth;
    drawCell(hdc, std::string(row.open, '('), openLeft, openLeft + openWidth, line);
    drawCell(hdc, std::string(row.close, ')'), line.right - closeWidth, line.right, line);
  } else if (HasStyle(MCLS_SORT) && (row.direction & (kMclAscending | kMclDescending))) {
    const char* name = (row.direction & kMclAscending) ? "SQLBLD_ORD_ASC" : "SQLBLD_ORD_DESC";
    // The icon is drawn at the row's corner; only what falls inside the row shows.
    const int saved = win::SaveDC(hdc);
    win::IntersectClipRect(hdc, line.left, line.top, line.left + markerWidth, line.bottom);
    win::DrawIcon(hdc, line.left, line.top, win::LoadIcon(hInstance, name));
    // This also takes the clipping off again. Without it the highlight and text below would be
    // confined to the marker column.
    win::RestoreDC(hdc, saved);
  }
  // The highlight and the focus rectangle use this area too, so they leave out the connector, icon
  // and parenthesis columns.
  win::RECT text = TextArea(line);
  if (row.selected) {
    win::HBRUSH brush = win::CreateSolidBrush(win::GetSysColor(win::COLOR_HIGHLIGHT));
    win::FillRect(hdc, &text, brush);
    win::DeleteObject(brush);
    win::SetTextColor(hdc, win::GetSysColor(win::COLOR_HIGHLIGHTTEXT));
  }
  // A row scrolled past its end draws no text. With length 5 and hOffset 3, two characters are
  // drawn, starting at index 3.
  if (row.length > 0 && row.length >= hOffset)
    win::DrawText(hdc, row.text() + hOffset, row.length - hOffset, &text, kRowTextFormat);
  win::SetBkMode(hdc, oldMode);
  win::SetTextColor(hdc, oldColor);
  win::SetROP2(hdc, oldRop);
  if (focusDue) {
    // Kept so that DrawFocus can later draw over exactly the same pixels.
    focusRect = Rect::FromRECT(text);
    win::DrawFocusRect(hdc, &text);
  }
}

// DrawFocusRect inverts pixels, so the same call shows the rectangle and, repeated, removes it. A
// negative left means that none is recorded.
void McList::DrawFocus() {
  if (!rows || focusRect.left < 0) return;
  win::HDC dc = win::GetDC(rows);
  const win::RECT r = focusRect.ToRECT();
  win::DrawFocusRect(dc, &r);
  win::ReleaseDC(rows, dc);
}

void McList::OnFocus(bool gained) {
  if (HasStyle(MCLS_EDIT | MCLS_STATIC)) return;
  if (gained) {
    if (focusRect.left >= 0) DrawFocus();
    else if (Count() > 0) InvalidateRow(current);
    return;
  }
  if (focusRect.left >= 0) DrawFocus();
  // The next gain of focus then goes through a repaint. An empty list keeps its rectangle, as it
  // has no row from which PaintRow could set it again.
  if (Count() > 0) focusRect.left = -1;
}

// Calling this twice for the same row and the same top removes the marker again, because the
// drawing inverts. Rows outside the page are ignored.
void McList::DrawDropMarker(int32_t index) const {
  if (!rows || index < top || index >= top + rowsPerPage) return;
  win::HDC dc = win::GetDC(rows);
  const win::RECT r = LineRect(index - top);
  win::DrawFocusRect(dc, &r);
  win::ReleaseDC(rows, dc);
}
