// The row index: maps row numbers (from 1) to the log positions of the rows' records. It is a
// counted B-tree (entries are found by their place, not by a key) whose nodes live in the same
// temporary file as the row log; the root lives only in memory. The path from the root to the
// leaf of the last row looked up stays in memory (SqlCursor::indexPath), so neighbouring rows are
// found without touching the file. Each entry also carries a child count, kept as running sums;
// a break level counts in it the rows of the next finer level that the group holds.
//
// Node, 776 bytes, little-endian, at a position of its own in the log file:
//
//   leaf                                   inner
//   offset size content                    offset size content
//   0      4    1                          0      4    0
//   4      4    n entries, at most 96      4      4    n children, at most 64
//   8      384  96 record positions        8      256  64 running entry counts
//   392    384  96 running child counts    264    256  64 running child counts
//                                          520    256  64 child node positions
//
// A running count k holds the sum over entries (children) 0 to k. In memory each node image is
// followed by a 32-bit path slot, the child the path follows from it. Nodes never merge.
//
// Every function takes a cursor or break level and returns 0, a message id, or kRowNotLogged
// when the row asked for has no entry (never logged, or the log is off): callers test for it and
// go to the driver instead.
#pragma once

#include <cstdint>

#include "zmutl01/include/zb_sql.h"

constexpr uint32_t kRowIndexNodeSize = 776;
constexpr uint32_t kRowIndexImageSize = kRowIndexNodeSize + 4;  // with the path slot
constexpr uint32_t kRowIndexLeafMax = 96;
constexpr uint32_t kRowIndexInnerMax = 64;
constexpr uint32_t kRowNoRecord = 0xFFFFFFFFu;  // entry of a break-level group without a record
constexpr uint16_t kRowNotLogged = 0xFFFF;      // result: the row has no entry in the index

// Frees the path and makes an empty leaf root; pathRow none, nextRow 1. 0 or 1503.
uint16_t sqlRowIndexReset(SqlCursor* cursor);
// Entries in the index (the rows it maps).
uint32_t sqlRowIndexCount(const SqlCursor* cursor);
// The log position of row's record.
uint16_t sqlRowIndexLookup(SqlCursor* cursor, uint32_t row, uint32_t* position);
// A new entry at `position` that becomes row after + 1 (after 0: before the first row); later rows'
// numbers grow by one. Its child count is 0.
uint16_t sqlRowIndexInsert(SqlCursor* cursor, uint32_t position, uint32_t after);
// Points an existing row at another record.
uint16_t sqlRowIndexSet(SqlCursor* cursor, uint32_t row, uint32_t position);
// Removes the row's entry and gives its log position; later rows' numbers drop by one;
// groupedRows drops by the entry's child count; the next older break level loses one child row.
uint16_t sqlRowIndexDelete(SqlCursor* cursor, uint32_t row, uint32_t* position);
// Adds one child row to the group at the level's currentRow (1 when 0) and to groupedRows.
uint16_t sqlRowIndexAddChild(SqlBreakLevel* level);
// Takes n child rows from the group at currentRow; a group left with none is removed, and the
// level's loggedRows, nextRow and (when known) rowCount drop by one.
uint16_t sqlRowIndexRemoveChildren(SqlBreakLevel* level, uint32_t n);
// The entry whose running child counts reach child (from 1): the group of a break level that holds
// that row of the next finer level; where neighbouring counts are equal the earlier entry wins.
// The path is left on it. kRowNotLogged when child is 0 or beyond the children counted.
uint16_t sqlRowIndexFindChild(SqlCursor* cursor, uint32_t child, uint32_t* row);
// Loads the path to the leaf holding *position (a row, or 0 for "before the first row") and turns
// it into the entry's number within that leaf.
uint16_t sqlRowIndexDescend(SqlCursor* cursor, uint32_t* position);
// Writes the path's images below `level`'s parent back, bottom-up from `level`, adding the deltas
// to each parent's running counts from its path slot on.
uint16_t sqlRowIndexAddUp(SqlCursor* cursor, uint32_t level, int32_t entries, int32_t children);
