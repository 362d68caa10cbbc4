// Running totals over result columns: sum, minimum, maximum, count and average, either over every
// row reached so far (grand totals) or per group of a break level. The fetch path and the row
// changes keep them current; a break level saves and restores its nodes' totals per group.
// Functions named sql... raise through the utility library's error exit unless said otherwise.
#pragma once

#include <cstdint>

#include "zmutl01/include/zb_sql.h"

enum SqlAggKind : uint16_t {
  kSqlAggSum = 0,
  kSqlAggMin = 1,
  kSqlAggMax = 2,
  kSqlAggCount = 3,
  kSqlAggAverage = 4,
};
constexpr uint16_t kSqlAggAnyKind = 0xFFFF;    // SQLAGGDELETE: every kind of the level
constexpr uint32_t kSqlAggFormMax = 256;       // bytes of a work buffer for an aggregate form
constexpr uint8_t kSqlAggNullDateTime = 0xFF;  // first byte of a NULL date-time that counts

// One aggregate of one column, allocated zero-filled in the cursor's pool. Behind the header lie
// `size` bytes that are saved and restored as one piece: the 32-bit count (0: no value yet), then
// the value (nothing for a count; a double for numbers, sums and averages; a zero-ended text for
// character and date-time columns).
struct SqlAggNode {
  SqlAggNode* nextInColumn;  // the column's aggs list, newest first
  SqlAggNode* nextInLevel;   // the level's loggedAggs list, newest first
  SqlBreakLevel* level;      // null for a grand total
  uint16_t aggType;          // SqlAggKind
  uint8_t callerByte;        // kept for the caller, never read
  uint16_t size;             // bytes of count and value

  uint8_t* piece() { return reinterpret_cast<uint8_t*>(this + 1); }
  uint8_t* value() { return piece() + 4; }
  uint32_t count() const;
  void setCount(uint32_t n);
};

inline SqlAggNode* sqlColumnAggs(const SqlColumn* column) {
  return static_cast<SqlAggNode*>(column->aggs);
}
inline SqlAggNode* sqlLevelAggs(const SqlBreakLevel* level) {
  return static_cast<SqlAggNode*>(level->loggedAggs);
}

// The aggregate form of the column's current value in work (kSqlAggFormMax bytes): its byte count,
// 0 when the value takes no part.
uint32_t sqlAggColumnValue(SqlCursor* cursor, SqlColumn* column, uint8_t* work);
// How a row comes to be added: a row step of the fetch starts the groups it opened (the levels
// above the cursor's breakLevel) from this row; a row inserted or read again joins the current
// groups and must not wipe what they hold.
enum class SqlAggRowSource { kRowStep, kJoinsGroups };
// The current row's values into (out of) every aggregate.
void sqlAggAddRow(SqlCursor* cursor, SqlAggRowSource source = SqlAggRowSource::kRowStep);
void sqlAggRemoveRow(SqlCursor* cursor);
// A value of the current row changed from old (m bytes) to new (n bytes): only for an accumulated
// row.
void sqlAggReplaceValue(SqlCursor* cursor, SqlColumn* column, const uint8_t* oldForm, uint32_t m,
                        const uint8_t* newForm, uint32_t n);
void sqlAggAddValue(SqlColumn* column, SqlAggNode* node, const uint8_t* form, uint32_t n);
void sqlAggRemoveValue(SqlCursor* cursor, SqlAggNode* node, const uint8_t* form, uint32_t n);
// Unlinks and frees the column's nodes of that level and kind (kSqlAggAnyKind: all of them).
void sqlAggDeleteNodes(SqlCursor* cursor, SqlColumn* column, const SqlBreakLevel* level, uint16_t kind);
// Zeroes every aggregate; aggRows 0 (kSqlRowUnknown when the cursor has none). Does not raise.
void sqlAggClear(SqlCursor* cursor);
