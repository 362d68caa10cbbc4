// McList's input: arrow keys (moving the current row, moving rows with Ctrl, extending the range
// with Shift on condition lists), type-ahead, the mouse (selecting, toggling, drag selection, a
// Ctrl+drag that moves a row) and the in-place editor of MCLS_EDIT lists.
#include <algorithm>
#include <string>

#include "platform/keyboard/keyboard.h"
#include "zbqry01/classes/mcl_list.h"

namespace {

// Turns keys and mouse events into changes of the current row, the selection and the row order.
// The current row is held in loaded fields such as curText and curSelected, so code that walks
// rowList stores it first and loads it again afterwards. A selection range runs from anchor to
// dragEnd. A button press sets both and notes a Ctrl+drag, moves shift dragEnd, and the release
// carries out the row move. In edit lists a press opens the editor, whose text returns to the row
// when it closes.
bool keyHeld(unsigned key) { return win::GetKeyState(static_cast<int>(key)) < 0; }

void showCursor(const char* id) { win::SetCursor(win::LoadCursor(nullptr, id)); }

// The visible line of a client y: a boundary pixel belongs to the row above it.
int32_t lineOfY(int y, int32_t rowHeight) { return y > 0 ? (y - 1) / rowHeight : 0; }

}  // namespace

bool McList::shiftExtends() const { return HasStyle(MCLS_CONDITION) && keyHeld(win::VK_SHIFT); }

bool McList::OnKeyDown(unsigned key) {
  switch (key) {
    case win::VK_CONTROL:
      // During a capture OnMouseMove chooses the cursor, so the key leaves it alone.
      if (HasStyle(MCLS_MOVABLE) && !capturing) showCursor(win::IDC_SIZENS);
      return true;
    case win::VK_UP: arrowKey(true); return true;
    case win::VK_DOWN: arrowKey(false); return true;
    default: return false;
  }
}

bool McList::OnKeyUp(unsigned key) {
  if (key != win::VK_CONTROL) return false;
  showCursor(win::IDC_ARROW);
  return true;
}

// Up and Down are mirror images: the first and the last row change places, and so do the
// rows above and below.
void McList::arrowKey(bool up) {
  const int32_t count = Count();
  const bool extend = shiftExtends();
  const bool ctrl = keyHeld(win::VK_CONTROL);
  // The last row keeps its place when rows are moved. Of five rows, Ctrl+Up is refused on row 4
  // itself and Ctrl+Down on row 3, which would change places with it.
  const int32_t lastMovable = up ? count - 1 : count - 2;
  const int32_t edge = up ? 0 : count - 1;
  bool moveStep = true;
  if (ctrl && (!HasStyle(MCLS_MOVABLE) || current == lastMovable)) moveStep = false;
  else if ((count == 0 || current == edge) && !extend) moveStep = false;
  if (!moveStep) {
    // A refused step still collapses the selection onto the current row and notifies below.
    ClearSelection();
  } else {
    // Marks the old row for repainting while current still names it.
    InvalidateRow(current);
    if (!extend) ClearSelection();
    if (ctrl) {
      if (up) MoveRowsUp(1);
      else MoveRowsDown(1);
      // The moved row stays loaded: it is the current row at its new index.
      current += up ? -1 : 1;
      // The band reaches one row to either side of the new index, so it covers both rows that
      // changed places, whichever way the move went.
      InvalidateBand(current - 1, current + 1);
    } else if (extend) {
      // Shift moves the far end of the range and leaves the current row where it is.
      const int32_t end = up ? dragEnd - 1 : dragEnd + 1;
      // Downward the range stops before the last row: with five rows and dragEnd 3, end would be 4
      // and nothing happens.
      if (up ? dragEnd == 0 : end >= count - 1) return;
      if (end < top) VScroll(win::SB_LINEUP, 0);
      else if (end >= top + rowsPerPage) VScroll(win::SB_LINEDOWN, 0);
      if (ExtendSelection(end)) Notify(MCLN_SELCHANGE);
      // Returns before the common ending, which would select the current row again and send a
      // second notification.
      return;
    } else if (current >= 0 || !up) {
      // With no current row Down goes to row 0, while Up leaves current at -1.
      SetCurrent(current < 0 ? 0 : current + (up ? -1 : 1));
    }
  }
  // A move without Shift starts a new range here, so a later Shift+arrow extends from this row.
  if (!extend) anchor = dragEnd = current;
  SelectCurrent();
  InvalidateRow(current);
  Notify(MCLN_SELCHANGE);
}

bool McList::ExtendSelection(int32_t newEnd) {
  if (Count() == 0 || newEnd == dragEnd) return false;
  // The loop changes the stored rows directly. Pending changes of the loaded row are written
  // first, or LoadCurrentRow would replace them with older values.
  StoreCurrentRow();
  const int32_t oldLo = std::min(anchor, dragEnd);
  const int32_t oldHi = std::max(anchor, dragEnd);
  const int32_t newLo = std::min(anchor, newEnd);
  const int32_t newHi = std::max(anchor, newEnd);
  // Walks the old and new ranges together. With anchor 2, dragEnd 5 and newEnd 3 it covers rows 2
  // to 5, selects 2 and 3 and clears 4 and 5. The limits keep an anchor of -1 or an end past the
  // list out of the seek.
  const int32_t from = std::max(std::min(oldLo, newLo), 0);
  const int32_t to = std::min(std::max(oldHi, newHi), Count() - 1);
  rowList.SeekIndex(from);
  for (int32_t i = from; i <= to; ++i, rowList.Next()) {
    McRow& row = *rowList.Row();
    if (i >= newLo && i <= newHi) row.selected = 1;
    else if (i >= oldLo && i <= oldHi) row.selected = 0;
  }
  LoadCurrentRow();
  // The rows whose state can change lie between the old and the new end, even when the range flips
  // over the anchor.
  InvalidateBand(dragEnd, newEnd);
  dragEnd = newEnd;
  return true;
}

bool McList::OnChar(char c) {
  const int32_t count = Count();
  if (count == 0) return false;
  const char wanted = win::AnsiUpperChar(c);
  // The search begins below the current row, so repeating a letter steps through the rows that
  // start with it.
  const int32_t start = current < 0 || current == count - 1 ? 0 : current + 1;
  StoreCurrentRow();
  rowList.SeekIndex(start);
  int32_t found = -1;
  // Visits each row at most once: with four rows and row 2 current the order is 3, 0, 1, 2. The
  // current row is never a match, so a letter that fits no other row returns false.
  for (int32_t k = 0, i = start; k < count && found < 0; ++k, i = (i + 1) % count) {
    const McRow& row = *rowList.Row();
    if (i != current && row.length > 0 && win::AnsiUpperChar(row.text()[0]) == wanted) found = i;
    // Next stops at the last node, so the list is sent back to its first node in step with i
    // returning to 0.
    if (!rowList.Next()) rowList.SetPosition(nullptr);
  }
  LoadCurrentRow();
  if (found < 0) return false;
  const int32_t old = current;
  ClearSelection();
  SetCurrent(found);
  SelectCurrent();
  InvalidateRow(old);
  InvalidateRow(found);
  return true;
}

bool McList::OnLButtonDown(Point p) {
  if (Count() == 0 || HasStyle(MCLS_STATIC) || !rows) return false;
  win::RECT rc{};
  win::GetClientRect(rows, &rc);
  if (p.x < 0 || p.y < 0 || p.x >= rc.right || p.y >= rc.bottom) return false;
  const int32_t row = top + lineOfY(p.y, rowHeight);
  // Row top + rowsPerPage is allowed because it may show partly below the last full row.
  if (row >= Count() || row > top + rowsPerPage) return false;
  // The last row cannot be dragged, matching the arrow keys.
  ctrlDrag = keyHeld(win::VK_CONTROL) && HasStyle(MCLS_MOVABLE) && row != Count() - 1;
  if (HasStyle(MCLS_SINGLESEL) && GetSelCount() > 1) {
    ClearSelection();
    StoreCurrentRow();
    // With no current row the branch below runs even for a click on the former current row, so it
    // is selected afresh.
    current = -1;
    Repaint();
  }
  bool changed = false;
  if (row != current) {
    if (current >= 0) {
      InvalidateRow(current);
      // The flag is cleared while the old row is still the loaded one. Toggle lists skip this, so
      // earlier rows keep their selection.
      if (!HasStyle(MCLS_TOGGLE)) curSelected = false;
    }
    SetCurrent(row);
    curSelected = HasStyle(MCLS_TOGGLE) ? !curSelected : true;
    StoreCurrentRow();
    if (HasStyle(MCLS_EDIT)) OpenEditor(&p);
    else InvalidateRow(row);
    changed = true;
  } else if (HasStyle(MCLS_TOGGLE)) {
    curSelected = !curSelected;
    StoreCurrentRow();
    InvalidateRow(row);
    changed = true;
  } else if (focusRect.left < 0) {
    InvalidateRow(row);
  }
  // In an edit list the editor handles the rest of the click, so the mouse is not captured and no
  // range begins.
  if (!HasStyle(MCLS_EDIT)) {
    win::SetCapture(rows);
    capturing = true;
    anchor = dragEnd = current;
  }
  return changed;
}

bool McList::OnMouseMove(Point p) {
  showCursor(ctrlDrag ? win::IDC_SIZENS : win::IDC_ARROW);
  if (!ctrlDrag && !(capturing && HasStyle(MCLS_SINGLESEL | MCLS_TOGGLE))) return false;
  if (!rows || Count() == 0 || rowsPerPage <= 0) return false;
  win::RECT rc{};
  win::GetClientRect(rows, &rc);
  if (p.x < 0 || p.x >= rc.right) return false;
  bool scrolled = false;
  int32_t line = 0;
  if (p.y < 0) {
    // Above the list: one line up when rows are hidden there, the point taken as the top row.
    if (top > 0) {
      VScroll(win::SB_LINEUP, 0);
      scrolled = true;
    }
  } else if (p.y >= rc.bottom) {
    // Scrolls while rows are hidden below; either way the last full line stands for the pointer.
    if (top + rowsPerPage < Count()) {
      VScroll(win::SB_LINEDOWN, 0);
      scrolled = true;
    }
    line = rowsPerPage - 1;
  } else {
    line = lineOfY(p.y, rowHeight);
  }
  const int32_t e = std::min({top + line, top + rowsPerPage - 1, Count() - 1});
  if (e == dragEnd) return false;
  if (ctrlDrag) {
    // A drop onto the last row is refused; dragEnd stays at the previous target, which a release
    // would then use.
    if (e == Count() - 1) return false;
    if (dragEnd != current && !scrolled) DrawDropMarker(dragEnd);
    dragEnd = e;
    // Row current gets no marker, since a drop there moves nothing.
    if (e != current) DrawDropMarker(e);
    return false;
  }
  if (!HasStyle(MCLS_TOGGLE | MCLS_CONDITION)) {
    InvalidateRow(current);
    curSelected = false;
    SetCurrent(e);
    curSelected = true;
    StoreCurrentRow();
    InvalidateRow(e);
  }
  // Also sets dragEnd to e, so further moves within the same row return early.
  ExtendSelection(e);
  return true;
}

void McList::OnLButtonUp() {
  if (capturing) win::ReleaseCapture();
  capturing = false;
  if (!ctrlDrag) return;
  ctrlDrag = false;
  // Releasing on the starting row leaves the order alone. With anchor 2 and dragEnd 5 the row
  // moves down by 3 and current becomes 5.
  if (dragEnd != anchor && current >= 0) {
    if (anchor > dragEnd) MoveRowsUp(anchor - dragEnd);
    else MoveRowsDown(dragEnd - anchor);
    // The moved row stays loaded: it is the current row at its new index.
    current += dragEnd - anchor;
    ClearSelection();
    SelectCurrent();
    InvalidateBand(anchor, dragEnd);
  }
  showCursor(win::IDC_ARROW);
}

void McList::OpenEditor(const Point* point) {
  if (!HasStyle(MCLS_EDIT) || !rows || Count() == 0 || current < 0 || editor) return;
  win::RECT rc{};
  win::GetClientRect(rows, &rc);
  win::RECT area = TextArea(LineRect(current - top));
  // Keeps the editor inside the visible width when the text area reaches past it.
  area.right = std::min(area.right, rc.right);
  editor = win::CreateWindow(win::kEditClass, "", win::WS_CHILD | win::WS_VISIBLE | win::ES_AUTOHSCROLL,
                             area.left, area.top, area.right - area.left, rowHeight, rows,
                             reinterpret_cast<win::HMENU>(uintptr_t{kMclEditorId}), hInstance, nullptr);
  if (!editor) return;
  // The limit excludes the terminator, hence maxText - 1. A limit of 0 makes the edit control fall
  // back to its own maximum.
  win::SendMessage(editor, win::EM_LIMITTEXT, static_cast<win::WPARAM>(std::max(maxText - 1, 0)), 0);
  win::SendMessage(editor, win::WM_SETFONT, static_cast<win::WPARAM>(font), 0);
  win::SetWindowText(editor, curText.Data() ? curText.Data() : "");
  win::SetFocus(editor);
  const int y = rowHeight / 2;
  if (point) {
    // Passes the click on in the editor's coordinates, so the caret lands where the user pointed.
    // No release is sent because the real button is still down.
    win::SendMessage(editor, win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM_POINT(point->x - area.left, y));
  } else {
    // Without a point a complete click at x = 0 puts the caret at the start of the text.
    win::SendMessage(editor, win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM_POINT(0, y));
    win::SendMessage(editor, win::WM_LBUTTONUP, 0, win::MAKELPARAM_POINT(0, y));
  }
  PositionEditor();
}

void McList::PositionEditor() {
  if (!editor) return;
  if (current < top || current >= top + rowsPerPage) {
    // Focus returns to the rows before the editor is parked out of sight, so that keys do not go
    // to an invisible window. The editor and its text are kept for when the row scrolls back.
    if (win::GetFocus() == editor) win::SetFocus(rows);
    win::MoveWindow(editor, -10, -10, 0, 0, win::TRUE);
    return;
  }
  win::RECT rc{};
  win::GetClientRect(rows, &rc);
  win::RECT area = TextArea(LineRect(current - top));
  area.right = std::min(area.right, rc.right);
  win::MoveWindow(editor, area.left, area.top, area.right - area.left, rowHeight, win::TRUE);
}

void McList::CloseEditor() {
  if (!editor) return;
  const int n = win::GetWindowTextLength(editor);
  std::string text(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
  // Cut to the count actually copied, which drops the terminator and leaves an empty text when
  // nothing was read.
  text.resize(static_cast<size_t>(std::max(win::GetWindowText(editor, text.data(), n + 1), 0)));
  const char* loaded = curText.Data() ? curText.Data() : "";
  // Just a real change that could also be stored marks the list dirty; if the assignment fails,
  // the change is not recorded.
  if (text != loaded && curText.AssignText(text.c_str())) {
    editorDirty = true;
    StoreCurrentRow();
  }
  win::HWND closing = editor;
  // Cleared before the window goes, because DestroyWindow sends messages while it runs; a nested
  // CloseEditor then finds no editor and returns at once.
  editor = nullptr;
  win::DestroyWindow(closing);
}

win::LRESULT McList::ReplaceEditSel(const char* text) {
  if (!editor) return 0;
  // The 0 means that the edit control cannot undo the replacement.
  return win::SendMessage(editor, win::EM_REPLACESEL, 0, reinterpret_cast<win::LPARAM>(text));
}
