// McList's windows: the two classes, making, sizing and destroying the frame and rows windows,
// measuring the columns, the scroll bars (both in percent) and the two window procedures.
#include <algorithm>

#include "zbqry01/classes/mcl_list.h"

namespace {

constexpr const char* kFrameClass = "MCLISTCLASS";
constexpr const char* kRowsClass = "MCLISTRECSCLASS";
constexpr win::LRESULT kFrameDlgCode = 0x85;
constexpr win::LRESULT kRowsDlgCode = 0x81;

// The library's data shared by every list: the class atoms and the live windows of each class.
struct McClassState {
  // An atom of 0 means that the class is not registered.
  win::ATOM frameAtom = 0;
  win::ATOM rowsAtom = 0;
  // Raised by CreateWindows and lowered on WM_NCDESTROY. UnregisterClasses leaves a class alone
  // while its count is above 0.
  int liveFrames = 0;
  int liveRows = 0;
};

McClassState& classState() {
  static McClassState state;
  return state;
}

// pos * 100 / span, 100 at or past the end, 0 for an empty span.
int percent(int32_t pos, int32_t span) {
  // This test comes first, so position 0 in a span of 0 or less gives 100.
  if (pos >= span) return 100;
  if (span <= 0) return 0;
  // Rounds down: 1 of 3 gives 33. The product is taken in 64 bits so that a large position cannot
  // overflow.
  return static_cast<int>(int64_t{pos} * 100 / span);
}

// Null until CreateWindows has stored the list in the window's extra bytes, and again after
// WM_NCDESTROY.
McList* listOf(win::HWND w) { return reinterpret_cast<McList*>(win::GetWindowLong(w, 0)); }

win::ATOM registerOne(win::HINSTANCE instance, const char* name, win::WNDPROC proc, win::UINT style) {
  win::WNDCLASS wc{};
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = 4;
  wc.hInstance = instance;
  // Windows accepts a system colour index plus one in place of a brush handle.
  wc.hbrBackground = static_cast<win::HBRUSH>(win::COLOR_WINDOW + 1);
  wc.lpszClassName = name;
  return win::RegisterClass(&wc);
}

int textExtent(win::HDC dc, const char* text) {
  // The low word of the packed result is the width, the high word the height.
  return win::LOWORD(win::GetTextExtent(dc, text, static_cast<int>(std::char_traits<char>::length(text))));
}

}  // namespace

// Calling this again is harmless, since a class that has its atom is skipped. After a failed
// registration the atom stays 0 and the next call tries again. The rows class asks for CS_DBLCLKS
// because WM_LBUTTONDBLCLK is not delivered without it. With CS_OWNDC the window keeps one device
// context, so whatever is selected into it stays until it is put back.
void McList::RegisterClasses(win::HINSTANCE instance) {
  McClassState& s = classState();
  if (!s.frameAtom)
    s.frameAtom = registerOne(instance, kFrameClass, &MCLISTWNDPROC, win::CS_HREDRAW | win::CS_VREDRAW);
  if (!s.rowsAtom)
    s.rowsAtom = registerOne(instance, kRowsClass, &MCLISTRECSWNDPROC,
                             win::CS_HREDRAW | win::CS_VREDRAW | win::CS_DBLCLKS | win::CS_OWNDC);
}

void McList::UnregisterClasses(win::HINSTANCE instance) {
  McClassState& s = classState();
  // The atom is cleared only if Windows really dropped the class, so a refused attempt can be
  // repeated.
  if (s.frameAtom && s.liveFrames == 0 && win::UnregisterClass(kFrameClass, instance)) s.frameAtom = 0;
  if (s.rowsAtom && s.liveRows == 0 && win::UnregisterClass(kRowsClass, instance)) s.rowsAtom = 0;
}

// Returns 1 only when this call made the rows window, and 0 both when it already existed and when
// a window could not be made.
int McList::CreateWindows() {
  if (rows) {
    win::UpdateWindow(rows);
    return 0;
  }
  // A control with this id that the owner already has, as in a dialog, becomes the frame.
  // Otherwise one is created.
  frame = owner ? win::GetDlgItem(owner, id) : nullptr;
  frameAdopted = frame != nullptr;
  if (!frame) {
    const win::DWORD frameStyle = HasStyle(MCLS_POPUP) ? (win::WS_POPUP | win::WS_CAPTION | win::WS_THICKFRAME)
                                                      : (win::WS_CHILD | win::WS_TABSTOP);
    frame = win::CreateWindow(kFrameClass, "", frameStyle, position.left, position.top,
                              position.right - position.left, position.bottom - position.top, owner,
                              reinterpret_cast<win::HMENU>(uintptr_t{id}), hInstance, nullptr);
  }
  if (!frame) return 0;
  ++classState().liveFrames;
  // Stored only after creation, so the messages sent during CreateWindow get default handling.
  win::SetWindowLong(frame, 0, reinterpret_cast<win::LONG_PTR>(this));
  win::RECT fc{};
  win::GetClientRect(frame, &fc);
  // The inset of one pixel on each side leaves room for the border that FrameProc paints.
  rows = win::CreateWindow(kRowsClass, "", win::WS_CHILD | win::WS_VSCROLL | win::WS_HSCROLL, 1, 1,
                           fc.right - 2, fc.bottom - 2, frame, nullptr, hInstance, nullptr);
  if (!rows) return 0;
  ++classState().liveRows;
  win::SetWindowLong(rows, 0, reinterpret_cast<win::LONG_PTR>(this));
  win::ShowWindow(frame, win::SW_SHOWNORMAL);
  win::UpdateWindow(frame);

  // This must come first, because the next line needs rowsPerPage. With current 12 and 10 rows to
  // a page, top becomes 3 and the current row is the last one shown.
  layoutRows();
  top = current < rowsPerPage ? 0 : current - rowsPerPage + 1;
  // Forces a full scan of the rows, whatever was measured for an earlier window.
  measured = false;
  MeasureColumns();
  UpdateScrollRanges();
  if (top > 0) SetVerticalThumbForEnd();
  // Shown only now, so that the first painting already has the final columns and scroll bars.
  win::ShowWindow(rows, win::SW_SHOWNORMAL);
  win::UpdateWindow(rows);
  OpenEditor(nullptr);
  return 1;
}

void McList::DestroyWindows() {
  // Each window's WM_NCDESTROY clears its handle and lowers the live count.
  if (rows) win::DestroyWindow(rows);
  if (frame) win::DestroyWindow(frame);
  rows = frame = editor = nullptr;
}

// The new size is recorded even without windows, and CreateWindows then uses it. With windows, the
// list also goes back to its first row.
void McList::Resize(int width, int height) {
  position.right = static_cast<int16_t>(position.left + width);
  position.bottom = static_cast<int16_t>(position.top + height);
  if (!frame || !rows) return;
  win::RECT wr{};
  win::GetWindowRect(frame, &wr);
  win::POINT origin{wr.left, wr.top};
  // GetWindowRect answers in screen coordinates, but MoveWindow places a child relative to its
  // parent. A popup is placed on the screen, so its origin stays as it is.
  if (win::HWND parent = win::GetParent(frame); parent && !HasStyle(MCLS_POPUP))
    win::ScreenToClient(parent, &origin);
  win::MoveWindow(frame, origin.x, origin.y, width, height, win::TRUE);
  // MoveWindow has by now sent WM_SIZE, and FrameProc has fitted the rows window to the new frame,
  // so the client area measured here is the new one.
  layoutRows();
  top = 0;
  MeasureColumns();
  UpdateScrollRanges();
}

void McList::layoutRows() {
  // Empty ranges hide both bars, so the page is measured without them. UpdateScrollRanges brings
  // back those that are needed and measures again.
  win::SetScrollRange(rows, win::SB_VERT, 0, 0, win::TRUE);
  win::SetScrollRange(rows, win::SB_HORZ, 0, 0, win::TRUE);
  // An empty list has no row to carry the focus, so its first line stands in.
  if (Count() == 0) focusRect = Rect::FromRECT(LineRect(0));
  win::RECT rc{};
  win::GetClientRect(rows, &rc);
  // Only whole rows count: a height of 105 with rows of 20 gives 5.
  rowsPerPage = rc.bottom / rowHeight;
}

// A negative n counts as 0. There is no upper limit here.
void McList::SetTopIndex(int32_t n) {
  top = std::max(n, 0);
  if (!rows) return;
  int lo = 0;
  int hi = 0;
  win::GetScrollRange(rows, win::SB_VERT, &lo, &hi);
  // Equal limits mean that the bar is off. With 50 rows, 10 to a page and top 20, the thumb goes
  // to 20 * 100 / 40 = 50.
  if (lo != hi) win::SetScrollPos(rows, win::SB_VERT, percent(top, Count() - rowsPerPage), win::TRUE);
  if (redraw) Repaint();
}

void McList::SetVerticalThumbForEnd() {
  if (!rows) return;
  // Between the two ends the thumb stands for the middle of the page: top 20 with 10 of 50 rows
  // visible gives 25 * 100 / 50 = 50.
  const int pos = top == 0 ? 0
                  : top + rowsPerPage >= Count() ? 100
                                                 : percent(top + rowsPerPage / 2, Count());
  win::SetScrollPos(rows, win::SB_VERT, pos, win::TRUE);
}

void McList::deriveColumnWidths(int clientWidth) {
  if (!HasStyle(MCLS_CONDITION) || !rows) return;
  win::HDC dc = win::GetDC(rows);
  win::HGDIOBJ old = win::SelectObject(dc, font);
  // Each column is as wide as its longest run of parentheses plus 10 pixels of space.
  openWidth = maxOpen * textExtent(dc, "(") + 10;
  closeWidth = maxClose * textExtent(dc, ")") + 10;
  markerWidth = textExtent(dc, maxConnector <= kMclNot ? "AND" : "AND NOT") + 10;
  win::SelectObject(dc, old);
  win::ReleaseDC(rows, dc);
  // At least 20 pixels are kept for the text where possible by narrowing the parenthesis columns.
  // With a client width of 200 and a marker of 60, each may take at most 60. The lower limit of 0
  // keeps a very narrow window from giving negative widths.
  if (markerWidth + openWidth + closeWidth + 20 > clientWidth) {
    const int32_t f = std::max((clientWidth - markerWidth - 20) / 2, 0);
    openWidth = std::min(openWidth, f);
    closeWidth = std::min(closeWidth, f);
  }
}

void McList::MeasureColumns() {
  if (Count() == 0 || !rows) {
    widest = longest = 0;
    // Makes the first call after rows are added scan them.
    measured = false;
    maxConnector = maxOpen = maxClose = 0;
    return;
  }
  // The scan of all rows is done once and remembered in measured. The split of the client width
  // below is repeated on each call, since the window may have changed size.
  if (!measured) {
    widest = longest = 0;
    maxConnector = maxOpen = maxClose = 0;
    win::HDC dc = win::GetDC(rows);
    win::HGDIOBJ old = win::SelectObject(dc, font);
    ListNode* node = rowList.First();
    for (int32_t i = 0; i < Count(); ++i, node = node->next) measureRow(dc, *static_cast<McRow*>(node->item));
    win::SelectObject(dc, old);
    win::ReleaseDC(rows, dc);
    measured = true;
  }
  win::RECT rc{};
  win::GetClientRect(rows, &rc);
  deriveColumnWidths(rc.right);
}

void McList::UpdateScrollRanges() {
  if (!rows || !redraw) return;
  const win::RECT text = TextArea(LineRect(0));
  // A list already scrolled sideways keeps its bar even if the text would now fit, or the user
  // could not scroll back. The vertical bar follows the same rule with top.
  const bool wide = text.right - text.left < widest || hOffset > 0;
  win::SetScrollRange(rows, win::SB_HORZ, 0, wide ? 100 : 0, win::TRUE);
  win::SetScrollRange(rows, win::SB_VERT, 0, Count() > rowsPerPage || top > 0 ? 100 : 0, win::TRUE);
  // Showing or hiding the horizontal bar changes the client height, so the page is counted again.
  win::RECT rc{};
  win::GetClientRect(rows, &rc);
  rowsPerPage = rc.bottom / rowHeight;
}

// The thumb position is a percentage, not a row number. Codes without a case leave top alone, but
// the thumb is still set to match it.
void McList::VScroll(unsigned code, int thumb) {
  if (!rows) return;
  const int32_t count = Count();
  const int32_t old = top;
  switch (code) {
    case win::SB_LINEUP: if (top > 0) --top; break;
    case win::SB_LINEDOWN: if (top + rowsPerPage < count) ++top; break;
    case win::SB_PAGEUP: if (top > 0) top = std::max(top - rowsPerPage, 0); break;
    case win::SB_PAGEDOWN:
      // Stops where the last page is full: with 25 rows, 10 to a page and top 10, top becomes 15,
      // not 20.
      if (top + rowsPerPage < count) top = std::min(top + rowsPerPage, count - rowsPerPage);
      break;
    case win::SB_THUMBTRACK: {
      const int32_t t = static_cast<int32_t>(int64_t{count - rowsPerPage} * thumb / 100);
      // With 25 rows and 10 to a page, thumb 50 gives 15 * 50 / 100 = 7. The checks drop the
      // negative result of a list shorter than a page.
      if (t != top && t >= 0 && t + rowsPerPage <= count) top = t;
      break;
    }
    case win::SB_TOP: top = 0; break;
    case win::SB_BOTTOM: if (top + rowsPerPage < count) top = count - rowsPerPage; break;
    default: break;
  }
  if (top != old) {
    // SB_TOP and SB_BOTTOM have higher numbers than SB_THUMBTRACK, so those two jumps do not move
    // the editor.
    if (code <= win::SB_THUMBTRACK) PositionEditor();
    Repaint();
  }
  // The bar may have been kept only because top was above 0, so its need is decided again.
  if (top == 0) UpdateScrollRanges();
  win::SetScrollPos(rows, win::SB_VERT, percent(top, count - rowsPerPage), win::TRUE);
}

int32_t McList::VisibleChars() const {
  const win::RECT text = TextArea(LineRect(0));
  // Rounds down: 200 pixels at 16 to a character give 12.
  return (text.right - text.left) / maxCharWidth;
}

void McList::HScroll(unsigned code, int thumb) {
  if (!rows) return;
  const int32_t v = VisibleChars();
  const int32_t old = hOffset;
  // Both are needed: the longest row's end counted as visible and the thumb at 100. Line down and
  // page down do nothing then.
  const bool atEnd = hOffset + v >= longest && win::GetScrollPos(rows, win::SB_HORZ) == 100;
  switch (code) {
    case win::SB_LINEUP: if (hOffset > 0) --hOffset; break;
    case win::SB_LINEDOWN: if (!atEnd) ++hOffset; break;
    case win::SB_PAGEUP: hOffset = std::max(hOffset - v, 0); break;
    // With longest 80, v 30 and offset 40, this gives 50, which leaves the last 30 characters in
    // view. The outer limit of 0 is for rows shorter than the view.
    case win::SB_PAGEDOWN: if (!atEnd) hOffset = std::max(std::min(longest - v, hOffset + v), 0); break;
    case win::SB_THUMBTRACK: {
      const int32_t t = static_cast<int32_t>(int64_t{longest - v} * thumb / 100);
      if (t != hOffset && t >= 0 && t + v <= longest) hOffset = t;
      break;
    }
    case win::SB_TOP: hOffset = 0; break;
    case win::SB_BOTTOM: hOffset = std::max(0, longest - v); break;
    default: break;
  }
  if (hOffset != old) {
    PositionEditor();
    Repaint();
  }
  win::SetScrollPos(rows, win::SB_HORZ, percent(hOffset, longest - v), win::TRUE);
  // As in VScroll, back at the start the bar may no longer be needed.
  if (hOffset == 0) UpdateScrollRanges();
}

void McList::Notify(uint16_t code) const {
  // Posted, not sent, so the owner acts on it only after the list has finished with the current
  // message.
  if (owner) win::PostMessage(owner, win::WM_COMMAND, win::MAKE_WM_COMMAND_WPARAM(id, code), 0);
}

void McList::Repaint() const {
  // The background has to be erased as well, because PaintRow fills only selected rows and old
  // text would show through.
  if (rows) win::InvalidateRect(rows, nullptr, win::TRUE);
}

win::RECT McList::LineRect(int32_t line) const {
  win::RECT rc{};
  if (rows) win::GetClientRect(rows, &rc);
  return {0, static_cast<int16_t>(line * rowHeight), rc.right, static_cast<int16_t>((line + 1) * rowHeight)};
}

win::RECT McList::TextArea(const win::RECT& row) const {
  win::RECT text = row;
  if (HasStyle(MCLS_CONDITION)) {
    text.left = static_cast<int16_t>(row.left + markerWidth + openWidth);
    text.right = static_cast<int16_t>(row.right - closeWidth);
  } else if (HasStyle(MCLS_SORT)) {
    text.left = static_cast<int16_t>(row.left + markerWidth);
  }
  return text;
}

void McList::InvalidateRow(int32_t index) const { InvalidateBand(index, index); }

void McList::InvalidateBand(int32_t a, int32_t b) const {
  if (!rows || a < 0) return;
  const int32_t lo = std::max(std::min(a, b), top);
  const int32_t hi = std::min(std::max(a, b), top + rowsPerPage);
  if (hi < lo) return;
  win::RECT band = LineRect(lo - top);
  band.bottom = LineRect(hi - top).bottom;
  win::InvalidateRect(rows, &band, win::TRUE);
}

win::LRESULT McList::FrameProc(win::HWND w, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  switch (message) {
    case win::WM_MOVE:
    case win::WM_SIZE:
      if (rows) {
        win::RECT rc{};
        win::GetClientRect(w, &rc);
        win::MoveWindow(rows, 1, 1, rc.right - 2, rc.bottom - 2, win::TRUE);
      }
      return win::DefWindowProc(w, message, wParam, lParam);
    case win::WM_SETFOCUS:
      // The frame does not keep the focus itself. Keys that still reach it are sent on to the rows
      // window below.
      if (rows) win::SetFocus(rows);
      return 0;
    case win::WM_PAINT: {
      win::PAINTSTRUCT ps{};
      win::HDC dc = win::BeginPaint(w, &ps);
      win::RECT rc{};
      win::GetClientRect(w, &rc);
      win::HBRUSH brush = win::CreateSolidBrush(win::GetSysColor(win::COLOR_WINDOWFRAME));
      win::FrameRect(dc, &rc, brush);
      win::DeleteObject(brush);
      win::EndPaint(w, &ps);
      return 0;
    }
    case win::WM_GETDLGCODE: return kFrameDlgCode;
    case win::WM_KEYDOWN:
    case win::WM_KEYUP:
    case win::WM_CHAR:
      return rows ? win::SendMessage(rows, message, wParam, lParam) : 0;
    case win::WM_NCDESTROY:
      --classState().liveFrames;
      frame = nullptr;
      // Messages that arrive after this find no list and get default handling.
      win::SetWindowLong(w, 0, 0);
      return win::DefWindowProc(w, message, wParam, lParam);
    default: return win::DefWindowProc(w, message, wParam, lParam);
  }
}

win::LRESULT McList::RowsProc(win::HWND w, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  // Holds a position only for the mouse messages. For the others it is not used.
  const Point point{win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)};
  switch (message) {
    case win::WM_SIZE: {
      win::RECT rc{};
      win::GetClientRect(w, &rc);
      rowsPerPage = rc.bottom / rowHeight;
      PositionEditor();
      return win::DefWindowProc(w, message, wParam, lParam);
    }
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS:
      OnFocus(message == win::WM_SETFOCUS);
      return 0;
    case win::WM_PAINT: {
      win::PAINTSTRUCT ps{};
      // PaintRows and PaintRow draw through these two members, which are valid only between
      // BeginPaint and EndPaint and are therefore cleared afterwards.
      hdc = win::BeginPaint(w, &ps);
      paint = &ps;
      PaintRows();
      win::EndPaint(w, &ps);
      paint = nullptr;
      hdc = nullptr;
      return 0;
    }
    case win::WM_GETDLGCODE: return kRowsDlgCode;
    case win::WM_COMMAND: return 0;
    case win::WM_KEYDOWN:
      return OnKeyDown(static_cast<unsigned>(wParam)) ? 0 : win::DefWindowProc(w, message, wParam, lParam);
    case win::WM_KEYUP:
      return OnKeyUp(static_cast<unsigned>(wParam)) ? 0 : win::DefWindowProc(w, message, wParam, lParam);
    case win::WM_CHAR:
      if (OnChar(static_cast<char>(wParam))) Notify(MCLN_SELCHANGE);
      return 0;
    case win::WM_HSCROLL:
      HScroll(win::GET_WM_SCROLL_CODE(wParam), win::GET_WM_SCROLL_POS(wParam));
      return 0;
    case win::WM_VSCROLL:
      VScroll(win::GET_WM_SCROLL_CODE(wParam), win::GET_WM_SCROLL_POS(wParam));
      // Sent for each scroll message, even if the top row did not change.
      Notify(MCLN_VSCROLL);
      return 0;
    case win::WM_LBUTTONDOWN:
      // SetFocus delivers WM_SETFOCUS before it returns, so OnFocus has run by the time the click
      // is handled.
      win::SetFocus(w);
      if (OnLButtonDown(point)) Notify(MCLN_SELCHANGE);
      else if (HasStyle(MCLS_STATIC)) Notify(MCLN_CLICK);
      return 0;
    case win::WM_MOUSEMOVE:
      if (OnMouseMove(point)) Notify(MCLN_SELCHANGE);
      else if (HasStyle(MCLS_STATIC)) Notify(MCLN_MOUSEMOVE);
      return 0;
    case win::WM_LBUTTONUP:
      OnLButtonUp();
      return 0;
    case win::WM_LBUTTONDBLCLK:
      Notify(MCLN_DBLCLK);
      return 0;
    case win::WM_NCDESTROY:
      // Counterpart of the increment in CreateWindows. It runs however the window comes to be
      // destroyed, also when its parent takes it along.
      --classState().liveRows;
      rows = nullptr;
      editor = nullptr;
      win::SetWindowLong(w, 0, 0);
      return win::DefWindowProc(w, message, wParam, lParam);
    default: return win::DefWindowProc(w, message, wParam, lParam);
  }
}

// Windows calls this directly, so noexcept makes an escaping exception end the program instead of
// unwinding through the system.
win::LRESULT MCLISTWNDPROC(win::HWND w, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept {
  if (message == win::WM_CREATE) win::SetWindowLong(w, 0, 0);
  McList* list = listOf(w);
  return list ? list->FrameProc(w, message, wParam, lParam) : win::DefWindowProc(w, message, wParam, lParam);
}

win::LRESULT MCLISTRECSWNDPROC(win::HWND w, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept {
  if (message == win::WM_CREATE) win::SetWindowLong(w, 0, 0);
  McList* list = listOf(w);
  return list ? list->RowsProc(w, message, wParam, lParam) : win::DefWindowProc(w, message, wParam, lParam);
}
