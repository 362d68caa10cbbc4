// The record window of a record query (see ctl_window.h).
#include "zblink/controls/ctl_window.h"

#include <algorithm>
#include <cstdlib>

#include "zblink/controls/ctl_binding.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_events.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_scroll.h"
#include "zblink/include/zblink.h"

namespace {

// States that start a row afresh: the user's changes are forgotten.
bool resetsChanged(uint16_t state) {
  // States outside this list, such as kRowStateChanged and kRowStateMoving, leave the changed word
  // alone, so passing through them loses no mark.
  return state == kRowStateEmpty || state == kRowStateLoading || state == kRowStateShown || state == kRowStateNew || state == kRowStateQbe;
}

VbcRow* rowAt(HCTL control, int16_t row) {
  VbcQueryData query = vbcQueryData(control);
  if (!query.valid() || !query.rows() || row < 0 || row >= query.rowCount()) return nullptr;
  return &query.rows()[row];
}

// Records the count once the end of the data was met: 31002 at the end (or no error), else 31040.
uint16_t settleCount(HCTL control) {
  VbcQueryData query = vbcQueryData(control);
  // The error is read before ZBFETCHNUMRECS, a call of the same API that could replace it.
  const int16_t err = ZBERR();
  if (!query.countKnown() && err == ZB_NO_RECORD) {
    const int32_t count = ZBFETCHNUMRECS(query.hstmt());
    if (count >= 0) query.setCountKnown(count);
  }
  return err == ZB_NO_RECORD || err == 0 ? uint16_t{kMsgRecordNotFound} : uint16_t{kMsgDbError};
}

void clearRows(HCTL control, int16_t from, int16_t to) {
  for (int16_t r = from; r <= to; ++r) vbcResetRowControls(control, r, kRowStateEmpty);
}

// Copies source row to destination row; the destination takes the source's state and record.
// pRowIndex names the source only while the values are copied: a failed copy leaves the current
// row where the program had it, with the destination emptied.
uint16_t moveRow(HCTL control, int16_t destination, int16_t source) {
  VbcQueryData query = vbcQueryData(control);
  VbcRow* to = rowAt(control, destination);
  VbcRow* from = rowAt(control, source);
  if (!to || !from) return 0;
  const uint16_t state = vbcGetRowState(control, source);
  vbcSetRowState(control, destination, kRowStateMoving);
  const int16_t savedIndex = query.rowIndex();
  query.setRowIndex(source);
  uint16_t id = 0;
  for (uint16_t c = 0; c < query.columnCount() && id == 0; ++c) {
    const HCTL target = to->cells[c];
    if (!target) continue;
    vbcSetFieldFlags(target, static_cast<uint16_t>(vbcFieldFlags(target) | FF_MOVING));
    // A source row without a control in this column has no value to copy, so the target is emptied
    // instead of keeping the text of its old record.
    id = from->cells[c] ? vbcFieldMoveRow(target, from->cells[c]) : vbcFieldClear(target);
    vbcSetFieldFlags(target, static_cast<uint16_t>(vbcFieldFlags(target) & ~FF_MOVING));
  }
  query.setRowIndex(savedIndex);
  // The source keeps its own record number and state, so the last source of a shift repeats a
  // record until the caller reloads or empties it.
  to->recordNumber = id != 0 ? -1 : from->recordNumber;
  vbcSetRowState(control, destination, id != 0 ? uint16_t{kRowStateEmpty} : state);
  return id;
}

// Loads record into row, or clears the row when it is past the end: 0, 31002 at the end, an id.
// A record past the count known is at the end without asking: the last error of the C API then
// belongs to an earlier call (a NULL value read, say) and says nothing of this record.
uint16_t loadRecord(HCTL control, int16_t row, int32_t record) {
  VbcQueryData query = vbcQueryData(control);
  if ((query.countKnown() && record > query.recCount()) || record < 1) return kMsgRecordNotFound;
  if (ZBFETCHRANDOM(query.hstmt(), record) != 0) return settleCount(control);
  // The count is raised before eFetch fires, so a handler that reads it already finds this record
  // included.
  if (query.recCount() < record) query.setRecCount(record);
  if (const uint16_t id = vbcQueryFetchRow(control, row)) return id;
  if (VbcRow* r = rowAt(control, row)) r->recordNumber = record;
  return 0;
}

// Fetches k records into the freed rows, rising from first into the bottom rows (direction +1) or
// falling into the top rows (-1).
uint16_t fetchFreedRows(HCTL control, int32_t first, int32_t k, int direction) {
  const int16_t rows = static_cast<int16_t>(vbcQueryData(control).rowCount());
  for (int32_t j = 0; j < k; ++j) {
    // With 5 rows and k = 2, direction +1 and first 6 put records 6 and 7 into rows 3 and 4;
    // direction -1 and first 2 put record 2 into row 1 and record 1 into row 0.
    const auto row = static_cast<int16_t>(direction > 0 ? rows - k + j : k - 1 - j);
    const uint16_t id = loadRecord(control, row, first + direction * j);
    if (id == kMsgRecordNotFound) {
      if (direction > 0) clearRows(control, row, static_cast<int16_t>(rows - 1));
      else clearRows(control, 0, row);
      // Running out at a row below row 0 counts as success; the id is passed on when row 0 itself
      // got no record.
      return row == 0 ? id : 0;
    }
    if (id != 0) {
      if (id != kVbcQuiet && direction > 0) clearRows(control, static_cast<int16_t>(row + 1), static_cast<int16_t>(rows - 1));
      return id;
    }
  }
  return 0;
}

// Whether the row at position lies within the records counted so far.
bool withinCount(VbcQueryData query, int32_t position) { return position <= query.recCount() - query.recNumber(); }

}  // namespace

// vbcSetRowState gives all controls of a row the same state, so the first control found speaks for
// the row. Without one the answer is 0, the same as kRowStateEmpty.
uint16_t vbcGetRowState(HCTL control, int16_t row) {
  VbcRow* r = rowAt(control, row);
  const uint16_t columns = vbcQueryData(control).columnCount();
  for (uint16_t c = 0; r && c < columns; ++c)
    if (r->cells[c]) return vbcFieldWord(r->cells[c], kOffFieldRecState);
  return 0;
}

void vbcSetRowState(HCTL control, int16_t row, uint16_t state) {
  VbcRow* r = rowAt(control, row);
  const uint16_t columns = vbcQueryData(control).columnCount();
  for (uint16_t c = 0; r && c < columns; ++c) {
    if (!r->cells[c]) continue;
    vbcSetFieldWord(r->cells[c], kOffFieldRecState, state);
    if (resetsChanged(state)) vbcSetFieldWord(r->cells[c], kOffChanged, 0);
  }
}

void vbcSetAllRowStates(HCTL control, uint16_t state) {
  for (int16_t r = 0; r < vbcQueryData(control).rowCount(); ++r) vbcSetRowState(control, r, state);
}

int16_t vbcQueryRowLeave(HCTL control, int16_t row) {
  VbcRow* r = rowAt(control, row);
  if (!r) return 0;
  const auto left = static_cast<int16_t>(vbcFireRecLeave(control, r->recordNumber, row));
  // After -1 the Query is not asked for its statement, so this test comes first. A handler that
  // ended the statement overrides its own abort: the result is -1 even when left is 1.
  if (left == -1) return -1;
  if (vbcQueryData(control).hstmt() == 0) {
    vbcReportControlError(control, kMsgQueryInvalid);
    return -1;
  }
  return left;
}

uint16_t vbcLeaveAllRows(HCTL control) {
  uint16_t result = 0;
  for (int16_t r = static_cast<int16_t>(vbcQueryData(control).rowCount() - 1); r >= 0; --r) {
    VbcRow* row = rowAt(control, r);
    const int32_t left = row ? vbcFireRecLeave(control, row->recordNumber, r) : 0;
    // No row has been emptied yet at this point, so an abort by a row further up also keeps the
    // rows whose handlers had already agreed.
    if (left == 1) return kMsgAborted;
    if (left == -1) return kVbcQuiet;
    // Ended by the handler: the rows are left all the same.
    if (vbcQueryData(control).hstmt() == 0) {
      result = kVbcQuiet;
      break;
    }
  }
  // A row left holds no record: its controls keep their texts but no longer react to typing.
  for (int16_t r = 0; r < vbcQueryData(control).rowCount(); ++r) {
    vbcSetRowState(control, r, kRowStateEmpty);
    rowAt(control, r)->recordNumber = -1;
  }
  return result;
}

// A column that fails ends the work at once: eFetch is not fired, the row stays in
// kRowStateLoading and its record number is unchanged. Setting that number after success is the
// caller's task.
uint16_t vbcQueryFetchRow(HCTL control, int16_t row) {
  vbcSetRowState(control, row, kRowStateLoading);
  VbcRow* r = rowAt(control, row);
  const VbcQueryData query = vbcQueryData(control);
  for (uint16_t c = 0; r && c < query.columnCount(); ++c)
    if (r->cells[c])
      if (const uint16_t id = vbcFieldFromColumn(query.hstmt(), r->cells[c])) return id;
  if (vbcFireFetch(control, row) == -1) return kVbcQuiet;
  if (vbcQueryData(control).hstmt() == 0) {
    vbcReportControlError(control, kMsgQueryInvalid);
    return kVbcQuiet;
  }
  // Set last, because kRowStateShown also zeroes the changed word: values a handler puts into the
  // controls during eFetch do not count as the user's edits.
  vbcSetRowState(control, row, kRowStateShown);
  return 0;
}

uint16_t vbcSetRowControlsState(HCTL control, int16_t row, uint16_t bits) {
  VbcRow* r = rowAt(control, row);
  const VbcQueryData query = vbcQueryData(control);
  uint16_t id = 0;
  for (uint16_t c = 0; r && c < query.columnCount() && id == 0; ++c) {
    const HCTL field = r->cells[c];
    if (!field) continue;
    vbcSetFieldFlags(field, static_cast<uint16_t>(vbcFieldFlags(field) | bits));
    id = vbcFieldFromColumn(query.hstmt(), field);
    // The bits are taken off after a failure too. A bit that was already on before the call is off
    // afterwards.
    vbcSetFieldFlags(field, static_cast<uint16_t>(vbcFieldFlags(field) & ~bits));
  }
  return id;
}

uint16_t vbcResetRowControls(HCTL control, int16_t row, uint16_t state) {
  VbcRow* r = rowAt(control, row);
  if (!r) return 0;
  vbcSetRowState(control, row, state);
  uint16_t id = 0;
  for (uint16_t c = 0; c < vbcQueryData(control).columnCount(); ++c)
    if (r->cells[c] && id == 0) id = vbcFieldClear(r->cells[c]);
  r->recordNumber = -1;
  r->rowMarks[0] = r->rowMarks[1] = -1;
  return id;
}

namespace {

// Loads records 1, 2 and so on into rows 0, 1 and so on until the window is full or the data ends.
// Three records in a window of 5 fill rows 0 to 2, leave i at 3, empty rows 3 and 4 and return 0.
uint16_t fillWindowRows(HCTL control) {
  VbcQueryData query = vbcQueryData(control);
  if (!query.valid() || !query.rows()) return kMsgQueryInvalid;
  query.setRecNumber(0);
  query.setRowIndex(0);
  const auto rows = static_cast<int16_t>(query.rowCount());
  uint16_t failure = 0;
  int16_t i = 0;
  for (; i < rows && !query.has(kQueryNewRecord); ++i) {
    if (ZBFETCHRANDOM(query.hstmt(), i + 1) != 0) {
      failure = settleCount(control);
      break;
    }
    if (query.recNumber() == 0) query.setRecNumber(1);
    if (const uint16_t id = vbcQueryFetchRow(control, i)) {
      if (id != kVbcQuiet) clearRows(control, static_cast<int16_t>(i + 1), static_cast<int16_t>(rows - 1));
      return id;
    }
    query = vbcQueryData(control);
    if (query.recCount() < i + 1) query.setRecCount(i + 1);
    rowAt(control, i)->recordNumber = i + 1;
  }
  clearRows(control, i, static_cast<int16_t>(rows - 1));
  if (query.has(kQueryNewRecord)) {
    query.setRecNumber(0);
    return 0;
  }
  query.setRecNumber(query.recCount() != 0 ? 1 : 0);
  query.setBits(kQueryActive);
  return failure == kMsgRecordNotFound ? 0 : failure;
}

uint16_t moveWindowRows(HCTL control, int32_t n) {
  VbcQueryData query = vbcQueryData(control);
  if (!query.valid() || !query.rows()) return kMsgQueryInvalid;
  const int32_t rows = query.rowCount();
  uint16_t pending = 0;
  int32_t target = query.recNumber() + n;
  if (target > query.recCount()) {
    // While the count is unknown, recCount covers just the records met so far, so the target is
    // probed before it is taken as past the end.
    if (!query.countKnown() && ZBFETCHRANDOM(query.hstmt(), target) == 0) {
      // The record exists beyond what was seen so far.
    } else {
      if (!query.countKnown())
        if (const uint16_t id = settleCount(control); id != kMsgRecordNotFound) return id;
      // A move past the end is cut to the last record but still reported: from record 3 with 10
      // records, n = 20 becomes 7, and the caller gets 31002 after the window has moved.
      target = query.recCount();
      n = query.recCount() - query.recNumber();
      pending = kMsgRecordNotFound;
    }
  }
  // Moves upward are not cut: from record 3, n = -2 reaches record 1, while n = -3 gives 0 and
  // leaves the window where it is.
  if (target <= 0) return kMsgRecordNotFound;
  if (n == 0) return pending;
  const int32_t distance = std::abs(n);
  const int32_t kept = std::max<int32_t>(0, rows - distance);
  int32_t empty = 0, leavingEmpty = 0;
  for (int32_t i = 0; i < rows; ++i) {
    if (query.rows()[i].recordNumber != -1) continue;
    ++empty;
    // Moving down, the top rows leave; moving up, the bottom ones. An empty row inside the count,
    // such as one opened by vbcQueryNewRow, drops out of the count once it leaves.
    const bool leaves = n > 0 ? i < rows - kept : i >= kept;
    if (leaves && withinCount(query, i)) ++leavingEmpty;
  }
  for (int32_t j = 0; j < rows - kept; ++j) {
    const auto row = static_cast<int16_t>(n > 0 ? j : rows - 1 - j);
    const int16_t left = vbcQueryRowLeave(control, row);
    // All leaving rows are asked before the first copy, so an abort finds the window unshifted.
    if (left == 1) return kMsgAborted;
    if (left == -1) return 0;
  }
  query = vbcQueryData(control);
  if (n > 0) {
    // Copying starts at the top so that no source is overwritten before it is read: with 5 rows
    // and n = 2, rows 2, 3 and 4 go to 0, 1 and 2. For a negative n the loop below starts at the
    // bottom for the same reason.
    for (int32_t i = 0; i < kept; ++i)
      if (const uint16_t id = moveRow(control, static_cast<int16_t>(i), static_cast<int16_t>(i + n))) return id;
  } else {
    for (int32_t i = rows - 1; i >= distance; --i)
      if (const uint16_t id = moveRow(control, static_cast<int16_t>(i), static_cast<int16_t>(i + n))) return id;
  }
  // The first record to fetch. With 5 rows and recNumber 1, n = 2 gives 1 + 2 + 3 = 6, meant for
  // row 3. With recNumber 3, n = -2 gives 3 - 2 + 1 = 2, meant for row 1.
  int32_t first = query.recNumber() + n + (n > 0 ? rows - std::min(distance, rows) : std::min(distance, rows) - 1);
  if (n > 0) {
    // Empty rows take up a position but no record number: with one of them in the window, the 6 of
    // the example becomes 5.
    first -= empty;
    target -= leavingEmpty;
  }
  if (leavingEmpty != 0) query.setRecCount(query.recCount() - leavingEmpty);
  query.setRecNumber(target);
  const uint16_t id = fetchFreedRows(control, first, rows - kept, n > 0 ? 1 : -1);
  return id != 0 ? id : pending;
}

}  // namespace

// The scroll bars bound to the Query follow every fill and move of its window.
uint16_t vbcQueryFillWindow(HCTL control) {
  const uint16_t id = fillWindowRows(control);
  if (id == 0 && vbcResetScrollBarsOfQuery(control) == 0) vbcSyncScrollBarsOfQuery(control);
  return id;
}

uint16_t vbcQueryMoveWindow(HCTL control, int32_t n) {
  const uint16_t id = moveWindowRows(control, n);
  // 31002 is included because a move cut at the last record has still slid the window.
  if (id == 0 || id == kMsgRecordNotFound) vbcSyncScrollBarsOfQuery(control);
  return id;
}

uint16_t vbcQueryNewRow(HCTL control, int16_t row, int16_t direction) {
  VbcQueryData query = vbcQueryData(control);
  if (!query.valid() || !query.rows()) return kMsgQueryInvalid;
  const auto rows = static_cast<int16_t>(query.rowCount());
  const int16_t edge = direction < 0 ? static_cast<int16_t>(rows - 1) : 0;
  const bool leaves = direction > 0 ? query.countKnown() && query.recCount() > rows - 1 : query.recNumber() != 0;
  if (leaves) {
    const int16_t left = vbcQueryRowLeave(control, edge);
    if (left == 1) return kMsgAborted;
    if (left == -1) return kVbcQuiet;
    query = vbcQueryData(control);
    // An edge row that was counted but holds no record is taken out of the count again. With
    // direction +1 it stood above the others, so the position drops too, before the general step
    // below adds one.
    if (rowAt(control, edge)->recordNumber == -1 && withinCount(query, edge)) {
      query.setRecCount(query.recCount() - 1);
      if (direction > 0) query.setRecNumber(query.recNumber() - 1);
    }
  }
  if (direction < 0) {
    for (int16_t i = edge; i > row; --i)
      if (const uint16_t id = moveRow(control, i, static_cast<int16_t>(i - 1))) return id;
  } else {
    for (int16_t i = 0; i < row; ++i)
      if (const uint16_t id = moveRow(control, i, static_cast<int16_t>(i + 1))) return id;
  }
  if (const uint16_t id = vbcResetRowControls(control, row, kRowStateClearingNew)) return id;
  vbcSetRowState(control, row, kRowStateNew);
  // The new row counts at once, though it has no record yet. If it leaves the window in that
  // state, moveWindowRows or the edge test above takes the one off again.
  query.setRecCount(query.recCount() + 1);
  if (direction > 0 || query.recNumber() == 0) query.setRecNumber(query.recNumber() + 1);
  rowAt(control, row)->recordNumber = -1;
  return 0;
}

// Corrects numbers and counts first, then closes the gap by shifting rows, then fetches one record
// into the freed row if there is one. Row 0 is freed when nothing follows the window and it can
// slide back by one, else the bottom row.
uint16_t vbcQueryDeleteRow(HCTL control) {
  VbcQueryData query = vbcQueryData(control);
  if (!query.valid() || !query.rows()) return kMsgQueryInvalid;
  const auto rows = static_cast<int16_t>(query.rowCount());
  const int16_t current = query.rowIndex();
  VbcRow* table = query.rows();
  const bool held = table[current].recordNumber != -1;
  // The record the bottom row should show after the deletion: from record 1 with 5 rows it is 5,
  // less one for each counted empty row below the current one.
  int32_t last = query.recNumber() + rows - 1;
  for (int16_t i = static_cast<int16_t>(current + 1); i < rows; ++i) {
    if (i > query.recCount() - query.recNumber()) continue;
    if (table[i].recordNumber == -1) --last;
    else if (held) --table[i].recordNumber;
  }
  uint16_t settled = 0;
  if (query.recCount() > last) {
    if (query.countKnown() || !held) query.setRecCount(query.recCount() - 1);
  } else if (query.countKnown()) {
    // Nothing lies below the window, so the record before it is the candidate: with 5 rows from
    // record 4 and 7 records, last becomes 3, and the window then shows records 3 to 6 of the 6
    // left.
    last = query.recNumber() - 1;
    query.setRecCount(query.recCount() - 1);
  } else if (ZBFETCHRANDOM(query.hstmt(), last) != 0) {
    settled = settleCount(control);
    last = query.recNumber() - 1;
  }
  const bool back = query.recNumber() > last && query.recNumber() > 1;
  const int16_t freed = back ? 0 : static_cast<int16_t>(rows - 1);
  if (back) query.setRecNumber(last);
  else if (query.recCount() == 0) query.setRecNumber(last);
  if (query.hstmt() == 0) return kMsgQueryInvalid;
  if (settled != 0 && settled != kMsgRecordNotFound) return kMsgDbError;
  if (freed == 0 && query.recCount() == current) {
    vbcResetRowControls(control, current, kRowStateEmpty);
  } else {
    for (int16_t i = current; i != freed; i = static_cast<int16_t>(i + (freed > current ? 1 : -1)))
      if (const uint16_t id = moveRow(control, i, static_cast<int16_t>(i + (freed > current ? 1 : -1)))) return id;
    vbcResetRowControls(control, freed, kRowStateEmpty);
  }
  if (last <= 0) return query.recCount() == 0 ? kMsgRecordNotFound : 0;
  if (!back && query.recNumber() > last) return 0;
  // No record at that number leaves the freed row empty, which is not a failure.
  if (ZBFETCHRANDOM(query.hstmt(), last) != 0) return ZBERR() == ZB_NO_RECORD ? 0 : kMsgDbError;
  if (const uint16_t id = vbcQueryFetchRow(control, freed)) return id;
  if (VbcRow* r = rowAt(control, freed)) r->recordNumber = last;
  return 0;
}

int32_t vbcInsertPosition(HCTL control, int16_t row) {
  VbcQueryData query = vbcQueryData(control);
  // Empty rows in between are skipped: for row 3 below records 4, 5 and an empty row, the answer
  // is 6. With no record above, it is recNumber.
  for (int16_t i = static_cast<int16_t>(row - 1); i >= 0; --i)
    if (query.rows()[i].recordNumber != -1) return query.rows()[i].recordNumber + 1;
  return query.recNumber();
}

int32_t vbcCountEmptyRows(HCTL control) {
  VbcQueryData query = vbcQueryData(control);
  int32_t count = 0;
  for (int32_t i = 0; query.rows() && i < query.rowCount(); ++i)
    count += query.rows()[i].recordNumber == -1 && (!query.countKnown() || withinCount(query, i));
  return count;
}
