// Break levels on the fetch path: opening groups as break values change, counting rows into
// them, finding the group of the current row, and saving and loading each group's totals.
#include <algorithm>
#include <cstring>

#include "zmutl01/cursor/row_index.h"
#include "zmutl01/cursor/row_log.h"
#include "zmutl01/cursor/sql_break.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_messages.h"
#include "zmutl01/include/zb_msk.h"

namespace {

// Keeps the groups of each break level in step with the cursor's rows. Going forward,
// sqlBreakOpenGroups adds groups to the levels inside the kept breakLevel and sqlBreakCountRow
// then counts the row into them; both skip a row that the newest level's groupedRows already
// covers. Going from a row to its groups, sqlBreakLocateGroups climbs from the newest level
// outwards, each level's group number serving as the row number for the next.
constexpr uint32_t kMaskTextMax = 256;

void raiseIf(uint16_t rc) {
  if (rc != 0) utlRaise(rc);
}

// A negative length would turn into a huge unsigned one here, so callers handle NULL first. A
// length of 300 in a column of width 40 compares at most 40 bytes.
uint32_t comparedBytes(int32_t length, uint16_t width) {
  return std::min<uint32_t>({static_cast<uint32_t>(length), kSqlShortValueMax, width});
}

// Both values as the mask shows them; formatting failures compare what came out.
bool sameThroughMask(const SqlColumn* col, const SqlBreakValue* saved) {
  char now[kMaskTextMax] = {};
  char before[kMaskTextMax] = {};
  int32_t nowLength = 0;
  int32_t beforeLength = 0;
  const int32_t nowValue = col->length < 0 ? col->length : static_cast<int32_t>(comparedBytes(col->length, col->width));
  const int32_t savedValue =
      saved->length < 0 ? saved->length : static_cast<int32_t>(comparedBytes(saved->length, col->width));
  BCVTOCHR(now, &nowLength, col->data, nowValue, col->mask);
  BCVTOCHR(before, &beforeLength, const_cast<SqlBreakValue*>(saved)->bytes(), savedValue, col->mask);
  // Both buffers start zeroed, so comparing them whole also catches texts of different length.
  return std::memcmp(now, before, kMaskTextMax) == 0;
}

}  // namespace

bool sqlBreakValueSame(SqlColumn* col) {
  const SqlBreakValue* saved = sqlBreakValueOf(col);
  if (col->mask != nullptr) return sameThroughMask(col, saved);
  // Lengths are compared in full although the bytes are not: two long values of equal length that
  // differ only past the compared part count as the same.
  if (saved->length != col->length) return false;
  if (col->length < 0) return true;
  return std::memcmp(const_cast<SqlBreakValue*>(saved)->bytes(), col->data, comparedBytes(col->length, col->width)) == 0;
}

std::vector<uint32_t> sqlBreakGroupCounts(const SqlCursor* c) {
  std::vector<uint32_t> counts;
  for (const SqlBreakLevel* level = c->breakChain; level != nullptr; level = level->breakChain)
    counts.push_back(level->loggedRows);
  return counts;
}

void sqlBreakSaveValues(SqlCursor* c) {
  for (uint16_t i = 0; c->columns != nullptr && i < c->columnCount; ++i) {
    SqlColumn* col = c->columns[i];
    SqlBreakValue* saved = sqlBreakValueOf(col);
    if (saved == nullptr) continue;
    saved->length = col->length;
    // Copies the full width whatever the length; SQLBREAKFIELD allocated exactly that much.
    if (col->data != nullptr) std::memcpy(saved->bytes(), col->data, col->width);
  }
}

void sqlBreakOpenGroups(SqlCursor* c) {
  const SqlBreakLevel* newest = c->breakChain;
  // Only a row no group has counted yet opens groups; a row read again keeps its own.
  if (newest == nullptr || c->currentRow <= newest->groupedRows) return;
  SqlBreakLevel* level = c->breakChain;
  // With breakCount 3 and breakLevel 1, k runs over 1 and 2: the two newest levels get a new group
  // and the outermost keeps its own.
  for (uint16_t k = c->breakLevel; k < c->breakCount && level != nullptr; ++k, level = level->breakChain) {
    raiseIf(sqlRowIndexInsert(level, kRowNoRecord, level->currentRow));
    ++level->loggedRows;
    ++level->rowCount;
    ++level->currentRow;
    ++level->nextRow;
  }
}

void sqlBreakCountRow(SqlCursor* c) {
  const SqlBreakLevel* newest = c->breakChain;
  if (newest == nullptr || c->currentRow <= newest->groupedRows) return;
  // The innermost group gains the row; each newly opened group, and the group of the first level
  // outside them, gains a finer group.
  const uint32_t levels = std::min<uint32_t>(c->breakCount - c->breakLevel + 1u, c->breakCount);
  // With breakCount 3, a breakLevel of 3 counts only in the innermost level, and 1 counts in all
  // three. At 0 the sum is 4, cut to 3, since no level lies outside the outermost.
  SqlBreakLevel* level = c->breakChain;
  for (uint32_t k = 0; k < levels && level != nullptr; ++k, level = level->breakChain) {
    raiseIf(sqlRowIndexAddChild(level));
  }
}

void sqlBreakWriteGroupRow(SqlBreakLevel* level, uint32_t group) {
  if (level->loggedAggs == nullptr || group == 0) return;
  sqlLogWriteGroupRow(level, group);
}

void sqlBreakLocateGroup(SqlBreakLevel* level, uint32_t row, bool save) {
  if (level->indexPath == nullptr) return;
  // Rows past groupedRows belong to no group yet and fall back to the last counted one: row 12
  // with 10 grouped rows is looked up as row 10.
  const uint32_t r = std::min(row, level->groupedRows);
  if (r == 0) {
    level->currentRow = 0;
    return;
  }
  uint32_t group = 0;
  const uint16_t rc = sqlRowIndexFindChild(level, r, &group);
  // The row lies between 1 and groupedRows, so an index that does not know it is damaged, which is
  // reported as an I/O error.
  raiseIf(rc == kRowNotLogged ? kUtlMsgIoError : rc);
  // Must come before the read below, while currentRow still names the group that the totals in
  // memory belong to.
  if (save) sqlBreakWriteGroupRow(level, level->currentRow);
  if (group != level->currentRow && !sqlReadRowFromLog(level, group)) raiseIf(kUtlMsgIoError);
}

uint16_t sqlBreakLocateGroups(SqlCursor* c) {
  uint16_t kept = c->breakCount;
  if (c->breakChain == nullptr) return kept;
  const bool save = (c->state & kSqlStateAggChanged) != 0;
  const SqlCursor* finer = c;
  for (SqlBreakLevel* level = c->breakChain; level != nullptr; level = level->breakChain) {
    const uint32_t before = level->currentRow;
    sqlBreakLocateGroup(level, finer->currentRow, save);
    // The outermost change wins: if levels 3 and 2 move to other groups and level 1 stays, kept
    // goes from 3 to 2 to 1.
    if (level->currentRow != before) kept = std::min(kept, static_cast<uint16_t>(level->breakLevel - 1));
    finer = level;
  }
  // Cleared only after every level has been handled, so a raise on the way leaves the flag set.
  c->state &= static_cast<uint16_t>(~kSqlStateAggChanged);
  return kept;
}
