// Control breaks: nested break levels that group a cursor's rows by the values of their break
// fields, each with its own row log whose index entries are the groups (the entry's child count:
// rows of the next finer level) and whose records hold the groups' aggregate totals.
// Functions named sql... raise through the utility library's error exit unless said otherwise.
#pragma once

#include <cstdint>
#include <vector>

#include "zmutl01/include/zb_sql.h"

// Break storage of a column (breakValue): level number, saved length, then width value bytes.
struct SqlBreakValue {
  uint16_t level;
  int32_t length;  // kSqlLengthNull for NULL
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(this + 1); }
};
inline SqlBreakValue* sqlBreakValueOf(const SqlColumn* column) {
  return static_cast<SqlBreakValue*>(column->breakValue);
}

// The newest break level, or null.
inline SqlBreakLevel* sqlNewestLevel(const SqlCursor* cursor) { return cursor->breakChain; }

// Opens a new group in each level from breakLevel + 1 to breakCount.
void sqlBreakOpenGroups(SqlCursor* cursor);
// Counts the current row into the groups of the breakCount - breakLevel + 1 newest levels when
// the newest level has not accounted for it yet.
void sqlBreakCountRow(SqlCursor* cursor);
// Moves each level to the group holding the cursor's current row, saving changed totals first.
// Returns the break level the move kept: one less than the outermost level whose group changed,
// breakCount when none did.
uint16_t sqlBreakLocateGroups(SqlCursor* cursor);
// Moves one level to the group holding row of its next finer level; with save set, the level's
// current group's totals are written first.
void sqlBreakLocateGroup(SqlBreakLevel* level, uint32_t row, bool save);
// Writes the group's current aggregate values as its new record.
void sqlBreakWriteGroupRow(SqlBreakLevel* level, uint32_t group);
// The number of groups of every break level, newest level first.
std::vector<uint32_t> sqlBreakGroupCounts(const SqlCursor* cursor);
// Saves every break column's current value (before the next row is read).
void sqlBreakSaveValues(SqlCursor* cursor);
// True when the column's current value equals its saved break value.
bool sqlBreakValueSame(SqlColumn* column);
// Removes every break level; flag bit 0 also deletes the cursor's grand totals. Does not raise.
void sqlDropBreakLevels(SqlCursor* cursor, uint16_t flags);
constexpr uint16_t kSqlBreakDropGrandTotals = 0x0001;
