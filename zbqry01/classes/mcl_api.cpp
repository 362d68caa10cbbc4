// The list control's programming interface: each function works on one control, makes row n
// current first where it takes one, and (for the adding and selecting functions) holds the
// redraw back so that a call ends with one measurement and one repaint.
#include "zbqry01/classes/mcl_list.h"

namespace {

// Runs work with redraw switched off when it is on, and switches it on again afterwards.
template <class Work>
auto withRedrawHeld(McList* list, Work work) {
  // When redraw is already off, the caller is batching several calls, so it stays off here and the
  // caller switches it on. Without a rows window there is nothing to hold.
  const bool held = list->redraw && list->rows;
  if (held) list->redraw = false;
  auto result = work();
  if (held) list->SetRedraw(true);
  return result;
}

}  // namespace

McList* mclCreate(win::HINSTANCE instance, win::HWND owner, win::HFONT font, const Rect* position,
                  uint8_t style, uint16_t id, int32_t maxText) {
  // A null position gives a rectangle of zeros. The caller owns the control and ends it with
  // mclDestroy.
  return new McList(instance, owner, font, position ? *position : Rect{}, style, id, maxText);
}

void mclDestroy(McList* list) { delete list; }

int mclShow(McList* list) { return list->CreateWindows(); }
void mclDestroyWindows(McList* list) { list->DestroyWindows(); }
void mclResize(McList* list, int width, int height) { list->Resize(width, height); }
void mclSetRedraw(McList* list, bool on) { list->SetRedraw(on); }

int32_t mclAddString(McList* list, const char* text) {
  // The zeros stand for direction, connector, open, close, leftLength and rightOffset, in that
  // order; a plain string has none of them.
  return withRedrawHeld(list, [&] { return list->AddRow(list->MakeRow(text, 0, 0, 0, 0, 0, 0)); });
}

int32_t mclInsertString(McList* list, int32_t n, const char* text) {
  return withRedrawHeld(list, [&] {
    // InsertRow takes no index and works from the current row, so SetCurrent has to come first.
    list->SetCurrent(n);
    return list->InsertRow(list->MakeRow(text, 0, 0, 0, 0, 0, 0));
  });
}

int32_t mclReplaceString(McList* list, int32_t n, const char* text) {
  list->SetCurrent(n);
  // The result is the last row's index, not n, and 0 on failure. In a list of one row success
  // gives 0 as well.
  return list->ReplaceString(text) ? list->Count() - 1 : 0;
}

int32_t mclDeleteString(McList* list, int32_t n) {
  list->SetCurrent(n);
  list->DeleteCurrent();
  // The answer is the number of rows left, not an index.
  return list->Count();
}

int32_t mclDeleteFirstSelected(McList* list) {
  list->DeleteFirstSelected();
  return list->Count();
}

int mclUndoDelete(McList* list) { return list->UndoDelete(); }
int mclCanUndo(const McList* list) { return list->undoRow ? 1 : 0; }
void mclResetContent(McList* list) { list->ResetContent(); }
int32_t mclGetCount(const McList* list) { return list->Count(); }
int32_t mclGetCurSel(const McList* list) { return list->current; }

void mclSetCurSel(McList* list, int32_t n) {
  withRedrawHeld(list, [&] {
    // The old selection is cleared before row n becomes current and is selected, so that n ends up
    // as the one selected row.
    list->ClearSelection();
    list->SetCurrent(n);
    list->SelectCurrent();
    // withRedrawHeld stores what the work returns, so work without a result still has to return a
    // value.
    return 0;
  });
}

int32_t mclGetTopIndex(const McList* list) { return list->top; }
void mclSetTopIndex(McList* list, int32_t n) { list->SetTopIndex(n); }
int32_t mclGetItemHeight(const McList* list) { return list->rowHeight; }

int32_t mclGetText(McList* list, int32_t n, char* buffer, int32_t size) {
  // Reading a text must not move the user's row, so the current index is saved here and set again
  // before returning. The condition and sort getters below do not do this and leave row n current.
  const int32_t saved = list->current;
  list->SetCurrent(n);
  // No such row (a negative index, an empty list): the empty text.
  int32_t length = 0;
  if (list->current < 0) {
    if (buffer && size > 0) buffer[0] = '\0';
  } else {
    length = list->CopyCurrentText(buffer, size);
  }
  list->SetCurrent(saved);
  return length;
}

// With no buffer just the length comes back, which mclReadCondition uses to size its string.
int32_t mclGetTextLen(McList* list, int32_t n) { return mclGetText(list, n, nullptr, 0); }
int32_t mclGetSelCount(McList* list) { return list->GetSelCount(); }

int32_t mclGetSelItems(McList* list, int32_t* items, int32_t capacity) {
  return list->GetSelItems(items, capacity);
}

void mclSelItemRange(McList* list, bool select, int32_t first, int32_t last) {
  list->SelItemRange(select, first, last);
}

void mclSelectString(McList* list, const char* text) {
  withRedrawHeld(list, [&] {
    // Clearing first means that rows selected before the search do not stay selected beside its
    // result.
    list->ClearSelection();
    list->SelectString(text);
    return 0;
  });
}

int32_t mclAddCondition(McList* list, const char* text, uint8_t connector, uint8_t open, uint8_t close,
                        int32_t leftLength, int32_t rightOffset) {
  return withRedrawHeld(list, [&] {
    // The 0 after the text is the sort direction, which a condition row does not use.
    return list->AddRow(list->MakeRow(text, 0, connector, open, close, leftLength, rightOffset));
  });
}

int32_t mclInsertCondition(McList* list, int32_t n, const char* text, uint8_t connector, uint8_t open,
                           uint8_t close, int32_t leftLength, int32_t rightOffset) {
  return withRedrawHeld(list, [&] {
    list->SetCurrent(n);
    return list->InsertRow(list->MakeRow(text, 0, connector, open, close, leftLength, rightOffset));
  });
}

int32_t mclReplaceCondition(McList* list, int32_t n, const char* text, uint8_t connector,
                            int32_t leftLength, int32_t rightOffset) {
  list->SetCurrent(n);
  // The parentheses are not passed, so this call cannot set them; the result follows
  // mclReplaceString's rule.
  return list->ReplaceCondition(text, connector, leftLength, rightOffset) ? list->Count() - 1 : 0;
}

int32_t mclGetCondition(McList* list, int32_t n, char* buffer, int32_t size, uint8_t* connector,
                        uint8_t* open, uint8_t* close, int32_t* leftLength, int32_t* rightOffset) {
  list->SetCurrent(n);
  // For a missing row the buffer and the outputs stay untouched, unlike mclGetText, which writes
  // an empty text. Callers need to preset them.
  if (list->current < 0) return 0;
  // rowList has a position of its own that walks such as ExtendSelection's move, so the current
  // row is loaded before Row() is read.
  list->LoadCurrentRow();
  const McRow& row = *list->rowList.Row();
  // Each output is optional; a null pointer skips it.
  if (connector) *connector = row.connector;
  if (open) *open = row.open;
  if (close) *close = row.close;
  if (leftLength) *leftLength = row.leftLength;
  if (rightOffset) *rightOffset = row.rightOffset;
  return list->CopyCurrentText(buffer, size);
}

bool mclReadCondition(McList* list, int32_t n, McCondition* row) {
  *row = McCondition{};
  // The length query puts the current row back, but the mclGetCondition call that follows leaves n
  // current. A missing row is no failure: its length is 0, row keeps its defaults and the result
  // is true.
  const int32_t length = mclGetTextLen(list, n);
  if (length < 0) return false;
  std::string& text = row->text;
  // One character more than the length gives the terminator room; the final resize takes it off
  // again.
  text.assign(static_cast<size_t>(length) + 1, '\0');
  mclGetCondition(list, n, text.data(), length + 1, &row->connector, &row->open, &row->close, &row->leftLength,
                  &row->rightOffset);
  text.resize(static_cast<size_t>(length));
  return true;
}

int32_t mclAddSortItem(McList* list, const char* text, uint8_t direction) {
  // The direction takes the place right after the text, and the condition fields stay 0.
  return withRedrawHeld(list, [&] { return list->AddRow(list->MakeRow(text, direction, 0, 0, 0, 0, 0)); });
}

int32_t mclInsertSortItem(McList* list, int32_t n, const char* text, uint8_t direction) {
  return withRedrawHeld(list, [&] {
    list->SetCurrent(n);
    return list->InsertRow(list->MakeRow(text, direction, 0, 0, 0, 0, 0));
  });
}

int32_t mclGetSortItem(McList* list, int32_t n, char* buffer, int32_t size, uint8_t* direction) {
  list->SetCurrent(n);
  // As in mclGetCondition, a missing row returns 0 and leaves buffer and direction as they were.
  if (list->current < 0) return 0;
  list->LoadCurrentRow();
  if (direction) *direction = list->rowList.Row()->direction;
  return list->CopyCurrentText(buffer, size);
}

void mclSetSortDirection(McList* list, int32_t n, uint8_t direction) {
  // SetSortDirection acts on the current row, so n is made current first and remains so
  // afterwards.
  list->SetCurrent(n);
  list->SetSortDirection(direction);
}

uint8_t mclGetSortDirection(McList* list, int32_t n) {
  list->SetCurrent(n);
  return list->GetSortDirection();
}

void mclAddParens(McList* list) { list->AddParens(); }
void mclDeleteParens(McList* list) { list->DeleteParens(); }
int mclCanDeleteParens(McList* list) { return list->CanDeleteParens(); }
// Gives 0 when no in-place editor is open.
win::LRESULT mclReplaceEditSel(McList* list, const char* text) { return list->ReplaceEditSel(text); }
int mclIsSortList(const McList* list) { return list->HasStyle(MCLS_SORT) ? 1 : 0; }
