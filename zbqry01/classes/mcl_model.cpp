// McList's rows: construction, the current-row cache, adding, inserting, replacing, deleting,
// moving rows, selection, parentheses and sort directions. Nothing here notifies the owner.
#include <algorithm>
#include <cstring>

#include "zbqry01/classes/mcl_list.h"

namespace {

// Entry i names the connector bit 1 << i, so this order has to stay in step with the kMcl bit
// constants.
const char* const kConnectorNames[] = {"AND", "OR", "NOT", "AND NOT", "OR NOT"};

// Calls f(index, row) for every row in order, without moving the list's position.
template <class F>
void walkRows(const RowList& list, F f) {
  // The next node is read after f returns, so f may change a row but must not unlink it or free
  // its node.
  ListNode* node = list.First();
  for (int32_t i = 0; i < list.Count(); ++i, node = node->next) f(i, *static_cast<McRow*>(node->item));
}

// The row at an index, the list left positioned on it.
McRow& rowAt(RowList& list, int32_t index) {
  // The index must name an existing row, since the result is dereferenced unchecked. Callers also
  // rely on the position left behind, as Update and LinkOut act on it.
  list.SeekIndex(index);
  return *list.Row();
}

}  // namespace

// The lowest set bit wins: 0x06 has bits 1 and 2 set and answers "OR". Zero, or only bits above
// the fifth, answers an empty string.
const char* mclConnectorName(uint8_t connector) {
  for (int bit = 0; bit < 5; ++bit)
    if (connector & (1u << bit)) return kConnectorNames[bit];
  return "";
}

int RowList::Append(void* row) {
  SeekIndex(Count() - 1);
  return InsertAfter(row);
}

// An index outside the list is ignored. LinkOut hands the row back without freeing it, so it is
// freed here.
void RowList::RemoveAt(int32_t n) {
  if (n < 0 || n >= Count()) return;
  SeekIndex(n);
  bldFree(LinkOut());
}

// The font is measured on the owner's device context, because the rows window does not exist yet.
// Row height and widest character are held to at least 1, even when the zeroed metrics stay
// unfilled. Only sort lists get a marker column.
McList::McList(win::HINSTANCE instance, win::HWND ownerWindow, win::HFONT fontHandle, const Rect& rect,
               uint8_t styleBits, uint16_t controlId, int32_t textLimit)
    : style(styleBits), hInstance(instance), id(controlId), owner(ownerWindow), position(rect),
      maxText(textLimit), font(fontHandle) {
  RegisterClasses(instance);
  win::HDC dc = win::GetDC(owner);
  win::HGDIOBJ old = font ? win::SelectObject(dc, font) : 0;
  win::TEXTMETRIC tm{};
  win::GetTextMetrics(dc, &tm);
  rowHeight = std::max(tm.tmHeight + tm.tmExternalLeading, 1);
  avgCharWidth = tm.tmAveCharWidth;
  maxCharWidth = std::max<int32_t>(tm.tmMaxCharWidth, 1);
  if (HasStyle(MCLS_SORT)) markerWidth = win::LOWORD(win::GetTextExtent(dc, "A", 1)) + 10;
  if (font) win::SelectObject(dc, old);
  win::ReleaseDC(owner, dc);
}

// The undo row is in no list, so clearing the rows would not release it and it is freed on its
// own.
McList::~McList() {
  DestroyWindows();
  bldFree(undoRow);
  undoRow = nullptr;
  rowList.Clear();
  curText.Destroy();
}

void McList::LoadCurrentRow() {
  if (current < 0) return;
  const McRow& row = rowAt(rowList, current);
  curText.AssignText(row.text());
  curSelected = row.selected != 0;
}

// Brings the row up to date with the cache: the text only after an edit, the selection flag each
// time. It must run before current changes or the rows' flags are read, and it leaves the list
// positioned on the current row.
void McList::StoreCurrentRow() {
  if (current < 0) return;
  McRow* row = &rowAt(rowList, current);
  if (editorDirty) {
    const int32_t n = curText.Length();
    // The text is rewritten in place when it fits the present length, not the block's first size.
    // A row of 5 cut to 3 keeps its block, and a later edit back to 5 takes a new one.
    if (n <= row->length) {
      if (n > 0) std::memcpy(row->text(), curText.Data(), static_cast<size_t>(n));
      row->text()[n] = '\0';
      row->length = n;
    } else if (McRow* grown = MakeRow(curText.Data(), row->direction, row->connector, row->open,
                                      row->close, row->leftLength, row->rightOffset)) {
      rowList.Update(grown);
      row = grown;
    }
    editorDirty = false;
    // The old text may have been the widest, and the maxima can only grow without a new walk.
    measured = false;
  }
  // A grown row starts unselected, so the flag is set after the block may have been exchanged.
  row->selected = curSelected ? 1 : 0;
}

void McList::SetCurrent(int32_t n) {
  CloseEditor();
  if (Count() == 0 || n == current) return;
  StoreCurrentRow();
  // In a list of 4 rows, 10 becomes 3 and any negative index becomes -1. The old row was stored
  // just before, while current still named it.
  current = n < 0 ? -1 : std::min(n, Count() - 1);
  LoadCurrentRow();
}

// Without a rows window the request is ignored and the flag keeps its value. Turning redraw on
// catches up with all earlier changes in one refresh.
void McList::SetRedraw(bool on) {
  if (!rows) return;
  redraw = on;
  if (!on) return;
  Refresh();
}

void McList::Refresh() {
  MeasureColumns();
  UpdateScrollRanges();
  Repaint();
}

void McList::AfterChange() {
  if (!Live()) return;
  Refresh();
  OpenEditor(nullptr);
}

// Answers an unselected row that belongs to the caller until a list takes it, or null when the
// text is too long or memory runs out. A null text counts as empty.
McRow* McList::MakeRow(const char* text, uint8_t direction, uint8_t connector, uint8_t open, uint8_t close,
                       int32_t leftLength, int32_t rightOffset) {
  const size_t n = text ? std::strlen(text) : 0;
  if (n > static_cast<size_t>(kMclRowTextMax)) return nullptr;
  auto* row = static_cast<McRow*>(bldAlloc(static_cast<uint32_t>(sizeof(McRow) + n + 1)));
  if (!row) return nullptr;
  *row = McRow{0, HasStyle(MCLS_SORT) ? direction : uint8_t{0},
               HasStyle(MCLS_CONDITION) ? connector : uint8_t{0}, HasStyle(MCLS_CONDITION) ? open : uint8_t{0},
               HasStyle(MCLS_CONDITION) ? close : uint8_t{0}, leftLength, rightOffset, static_cast<int32_t>(n)};
  if (n > 0) std::memcpy(row->text(), text, n);
  row->text()[n] = '\0';
  return row;
}

// A new row widens the measurements at once: the rest of the list needs no walk.
void McList::measureRow(win::HDC dc, const McRow& row) {
  // The low word of the extent is the width; the height in the high word must not enter the
  // maximum.
  widest = std::max<int32_t>(widest, win::LOWORD(win::GetTextExtent(dc, row.text(), row.length)));
  longest = std::max(longest, row.length);
  maxConnector = std::max(maxConnector, row.connector);
  maxOpen = std::max(maxOpen, row.open);
  maxClose = std::max(maxClose, row.close);
}

// Takes over the row, and frees it if the list refuses it, so the caller must not touch it after a
// -1. The new last row becomes current.
int32_t McList::AddRow(McRow* row) {
  if (!row) return -1;
  CloseEditor();
  StoreCurrentRow();
  if (rowList.Append(row) != 0) {
    bldFree(row);
    return -1;
  }
  current = Count() - 1;
  LoadCurrentRow();
  // Shows the last page: 12 rows at 5 a page give top 7, while 3 rows give 0.
  top = std::max(0, Count() - rowsPerPage);
  // Valid maxima are widened even while redraw is off; invalid ones are left for the next full
  // walk.
  if (rows && measured) {
    win::HDC dc = win::GetDC(rows);
    win::HGDIOBJ old = win::SelectObject(dc, font);
    measureRow(dc, *row);
    win::SelectObject(dc, old);
    win::ReleaseDC(rows, dc);
  }
  AfterChange();
  SetVerticalThumbForEnd();
  return current;
}

// The new row takes the current row's index: with current 3 it becomes row 3 and the old one row
// 4. With current -1 or 0 it becomes row 0. A refused row is freed here.
int32_t McList::InsertRow(McRow* row) {
  if (!row) return -1;
  CloseEditor();
  StoreCurrentRow();
  if (current <= 0) {
    rowList.SetPosition(nullptr);
  } else {
    rowList.SeekIndex(current);
  }
  if (rowList.InsertBefore(row) != 0) {
    bldFree(row);
    return -1;
  }
  current = std::max(current, 0);
  LoadCurrentRow();
  measured = false;
  AfterChange();
  return current;
}

// Of the old row only the sort direction survives, and the new row is selected whatever the old
// one was.
int McList::ReplaceString(const char* text) {
  if (current < 0) return 0;
  CloseEditor();
  McRow& old = rowAt(rowList, current);
  McRow* row = MakeRow(text, old.direction, 0, 0, 0, 0, 0);
  if (!row) return 0;
  row->selected = 1;
  return PutCurrentRow(row);
}

int McList::ReplaceCondition(const char* text, uint8_t connector, int32_t leftLength, int32_t rightOffset) {
  if (current < 0) return 0;
  CloseEditor();
  McRow& old = rowAt(rowList, current);
  // The parentheses are carried over, so replacing a condition does not upset the balance of the
  // whole list.
  McRow* row = MakeRow(text, 0, connector, old.open, old.close, leftLength, rightOffset);
  if (!row) return 0;
  // The cached flag is used because the row's own may not have been written back yet.
  row->selected = curSelected ? 1 : 0;
  return PutCurrentRow(row);
}

// The list must already be positioned on the current row, which the callers do through rowAt. A
// pending edit belonged to the replaced row and is dropped.
int McList::PutCurrentRow(McRow* row) {
  rowList.Update(row);
  editorDirty = false;
  LoadCurrentRow();
  measured = false;
  AfterChange();
  return 1;
}

// The row is stored first, so that an undo brings back its edited text. Only one deleted row is
// kept: the earlier one is freed.
void McList::DeleteCurrent() {
  if (Count() == 0 || current < 0) return;
  CloseEditor();
  StoreCurrentRow();
  bldFree(undoRow);
  rowList.SeekIndex(current);
  undoRow = static_cast<McRow*>(rowList.LinkOut());
  current = -1;
  measured = false;
  // Count() is already the reduced count. With 5 rows a page and 11 left, top 6 returns to 0
  // because 6 + 5 reaches 11, while top 5 stays.
  if (top > 0 && top + rowsPerPage >= Count()) top = 0;
  AfterChange();
}

// Rows on one side of a deleted row give up unmatched parentheses it stood for: forward, rows
// from the deleted row's place on lose surplus ")"; backward, rows before it lose surplus "(".
void McList::takeSurplus(bool forward, int32_t start, int32_t excess) {
  const int32_t count = Count();
  for (int32_t i = start; excess > 0 && i >= 0 && i < count; i += forward ? 1 : -1) {
    McRow& row = rowAt(rowList, i);
    uint8_t& mine = forward ? row.close : row.open;
    const uint8_t other = forward ? row.open : row.close;
    // Only a row's own imbalance is used, so a balanced row is passed over. With excess 2, a row
    // with no "(" and three ")" gives up two and keeps one.
    if (mine > other) {
      const int32_t take = std::min<int32_t>(mine - other, excess);
      mine = static_cast<uint8_t>(mine - take);
      excess -= take;
    }
  }
}

// Answers 0 only for an empty list. The current row is stored first because the search reads the
// flags in the rows, and the earlier undo row is gone even when no row is selected.
int McList::DeleteFirstSelected() {
  if (Count() == 0) return 0;
  CloseEditor();
  StoreCurrentRow();
  bldFree(undoRow);
  undoRow = nullptr;
  int32_t first = -1;
  walkRows(rowList, [&](int32_t i, const McRow& row) {
    if (first < 0 && row.selected) first = i;
  });
  if (first >= 0) {
    McRow& r = rowAt(rowList, first);
    const int32_t open = r.open;
    const int32_t close = r.close;
    undoRow = static_cast<McRow*>(rowList.LinkOut());
    // A first row has nothing before it to connect to.
    if (first == 0 && Count() > 0) rowAt(rowList, 0).connector = 0;
    if (HasStyle(MCLS_CONDITION)) {
      // The rows left of it end at first - 1; the rows right of it now begin at first.
      if (close > open) takeSurplus(false, first - 1, close - open);
      if (open > close) takeSurplus(true, first, open - close);
    }
  }
  rowList.SetPosition(nullptr);
  current = -1;
  measured = false;
  AfterChange();
  return 1;
}

void McList::ResetContent() {
  if (Count() == 0) return;
  CloseEditor();
  rowList.Clear();
  current = -1;
  top = 0;
  measured = false;
  if (!rows) return;
  Refresh();
}

// The row goes in before the list's position, which storing has set to the current row if there is
// one. With current 2 the restored row becomes row 2, so the cache is loaded again. If the
// insertion fails, the undo row is kept.
int McList::UndoDelete() {
  if (!undoRow) return 0;
  CloseEditor();
  StoreCurrentRow();
  if (rowList.InsertBefore(undoRow) != 0) return 0;
  undoRow = nullptr;
  LoadCurrentRow();
  measured = false;
  AfterChange();
  return 1;
}

void McList::swapParens(McRow& a, McRow& b) {
  std::swap(a.open, b.open);
  std::swap(a.close, b.close);
}

// Moves the current row k places up or down: it changes places with its neighbour each step. On
// condition lists the parentheses stay at their places in the list, and the row that becomes
// first hands its connector to the row it passes and takes none.
void McList::moveRows(int32_t k, bool up) {
  StoreCurrentRow();
  // A k beyond the end of the list is cut short: from index 1, moving up by 3 makes one step. With
  // no current row neither direction starts.
  for (int32_t m = current; k > 0 && (up ? m > 0 : m >= 0) && (up ? m : m + 1) < Count(); --k, m += up ? -1 : 1) {
    rowList.SeekIndex(m);
    ListNode* moving = rowList.GetPosition().node;
    ListNode* other = up ? moving->prev : moving->next;
    auto& M = *static_cast<McRow*>(moving->item);
    auto& N = *static_cast<McRow*>(other->item);
    if (HasStyle(MCLS_CONDITION)) {
      // Up: M becomes first when it is at index 1; down: M is first and N takes its place.
      McRow* first = up ? (m == 1 ? &M : nullptr) : (m == 0 ? &N : nullptr);
      // With A first and "AND B" second, either direction leaves B first without a connector and A
      // second with AND.
      if (first) {
        McRow& second = first == &M ? N : M;
        second.connector = first->connector;
        first->connector = 0;
      }
      // The parentheses change rows here and the rows change places below, so "(A" and "B)" become
      // "(B" and "A)".
      swapParens(M, N);
    }
    std::swap(moving->item, other->item);
  }
}

void McList::MoveRowsUp(int32_t k) { moveRows(k, true); }
void McList::MoveRowsDown(int32_t k) { moveRows(k, false); }

// Without a buffer the capacity does not limit the count.
int32_t McList::GetSelCount() { return GetSelItems(nullptr, 0); }

int32_t McList::GetSelItems(int32_t* items, int32_t capacity) {
  StoreCurrentRow();
  int32_t n = 0;
  walkRows(rowList, [&](int32_t i, const McRow& row) {
    if (!row.selected) return;
    if (items && n < capacity) items[n] = i;
    // With a buffer the count stops at the capacity: 5 selected rows and room for 3 answer 3.
    if (!items || n < capacity) ++n;
  });
  return n;
}

void McList::ClearSelection() {
  StoreCurrentRow();
  int32_t first = -1;
  int32_t last = -1;
  walkRows(rowList, [&](int32_t i, McRow& row) {
    if (!row.selected) return;
    row.selected = 0;
    if (first < 0) first = i;
    last = i;
  });
  // Left set, the cached flag would select the current row again at the next store.
  curSelected = false;
  if (first >= 0) InvalidateBand(first, last);
}

void McList::SelItemRange(bool select, int32_t first, int32_t last) {
  if (Count() == 0 || first > Count() || last < first) return;
  StoreCurrentRow();
  first = std::max(first, 0);
  last = std::min(last, Count() - 1);
  walkRows(rowList, [&](int32_t i, McRow& row) {
    if (i >= first && i <= last) row.selected = select ? 1 : 0;
  });
  // The walk changed the rows behind the cache; without this load the next store would write the
  // old flag back.
  LoadCurrentRow();
  InvalidateBand(first, last);
}

// A static list selects nothing but still scrolls the row into view. With top 0, 5 rows a page and
// current 7, top becomes 3, so row 7 is the last line.
void McList::SelectCurrent() {
  if (current < 0) return;
  if (!HasStyle(MCLS_STATIC)) {
    curSelected = true;
    rowAt(rowList, current).selected = 1;
  }
  int32_t newTop = top;
  if (rowsPerPage > 0 && current >= top + rowsPerPage) newTop = current - rowsPerPage + 1;
  else if (current < top) newTop = current;
  SetTopIndex(newTop);
}

void McList::SelectString(const char* text) {
  if (Count() == 0) return;
  CloseEditor();
  StoreCurrentRow();
  int32_t found = -1;
  walkRows(rowList, [&](int32_t i, const McRow& row) {
    if (found < 0 && text && std::strcmp(row.text(), text) == 0) found = i;
  });
  // No match, or a null text, falls back to row 0. The flag is set before loading so that the
  // cache picks it up.
  current = std::max(found, 0);
  rowAt(rowList, current).selected = 1;
  LoadCurrentRow();
  if (rowsPerPage > 0 && current >= top + rowsPerPage) SetTopIndex(current - rowsPerPage + 1);
}

namespace {

// The first and the last selected row; false when none is selected.
bool selectedEnds(RowList& list, McRow*& first, McRow*& last) {
  // Reads the flags in the rows, so callers store the current row first. With one row selected
  // both pointers name it, and a pair then encloses that row alone.
  first = last = nullptr;
  walkRows(list, [&](int32_t, McRow& row) {
    if (!row.selected) return;
    if (!first) first = &row;
    last = &row;
  });
  return first != nullptr;
}

}  // namespace

void McList::AddParens() {
  if (Count() == 0) return;
  CloseEditor();
  StoreCurrentRow();
  McRow* first = nullptr;
  McRow* last = nullptr;
  // A count is one byte: a pair that cannot be counted is not added.
  if (!selectedEnds(rowList, first, last) || first->open == 0xFF || last->close == 0xFF) return;
  ++first->open;
  ++last->close;
  measured = false;
  AfterChange();
  LoadCurrentRow();
}

int McList::CanDeleteParens() {
  StoreCurrentRow();
  McRow* first = nullptr;
  McRow* last = nullptr;
  return selectedEnds(rowList, first, last) && first->open > 0 && last->close > 0 ? 1 : 0;
}

void McList::DeleteParens() {
  // The check also stores the current row, so the search below finds the same two rows and neither
  // count can drop below zero.
  if (!CanDeleteParens()) return;
  McRow* first = nullptr;
  McRow* last = nullptr;
  selectedEnds(rowList, first, last);
  --first->open;
  --last->close;
  measured = false;
  if (!Live()) return;
  Refresh();
}

// The direction is not cached, so it goes straight into the row. No measuring follows, since the
// marker width was fixed at construction.
void McList::SetSortDirection(uint8_t direction) {
  if (current < 0) return;
  McRow& row = rowAt(rowList, current);
  if (row.direction == direction) return;
  row.direction = direction;
  InvalidateRow(current);
}

uint8_t McList::GetSortDirection() {
  if (current < 0) return 0;
  return rowAt(rowList, current).direction;
}

// Reads the cache, so an edit not yet stored is included. With size 4, "ABCDEF" is copied as "ABC"
// and 6 is answered; a null buffer just asks for the length.
int32_t McList::CopyCurrentText(char* buffer, int32_t size) const {
  const int32_t n = curText.Length();
  if (buffer && size > 0) {
    const int32_t copied = std::min(n, size - 1);
    if (copied > 0) std::memcpy(buffer, curText.Data(), static_cast<size_t>(copied));
    buffer[copied] = '\0';
  }
  return n;
}
