// Seek conditions: conditions attached to a cursor's columns, and the search for the first, last,
// next or previous row that meets them, by bisection over row numbers when the rows are sorted by
// the keys and by a row-by-row scan otherwise. Functions named sql... raise.
#pragma once

#include <cstdint>

#include "zmutl01/include/zb_sql.h"

// One condition of a column (an element of SqlColumn::seekConds).
struct SqlSeekCondition {
  uint16_t compareOp;    // kSeek...
  char* value;           // pool copy followed by a zero byte; null for NULL or empty
  int32_t valueLength;   // negative for NULL
  uint16_t keyPosition;  // 1..16 among the sort keys; 0 not a key
  uint16_t exactCase;    // 0: character values compared upper-cased
};

constexpr uint16_t kSeekLess = 0;
constexpr uint16_t kSeekLessEqual = 1;
constexpr uint16_t kSeekGreater = 2;
constexpr uint16_t kSeekGreaterEqual = 3;
constexpr uint16_t kSeekEqual = 4;
constexpr uint16_t kSeekNotEqual = 5;
constexpr uint16_t kSeekLike = 6;
constexpr uint16_t kSeekNotLike = 7;
constexpr uint16_t kSeekOneOf = 8;

// The column's conditions (an array of SqlSeekCondition), or null.
inline SqlSeekCondition* sqlConditionsOf(const SqlColumn* col) {
  return static_cast<SqlSeekCondition*>(col->seekConds);
}

// Results of sqlCompareValues: the column's value is less, equal or greater.
constexpr int kSeekCmpLess = 0;
constexpr int kSeekCmpEqual = 1;
constexpr int kSeekCmpGreater = 2;

constexpr uint16_t kSqlMsgNoSeekMatch = 4521;     // "No row matches seek conditions."
constexpr uint16_t kSqlMsgFieldTooLarge = 4522;   // "Field number supplied is too large."
constexpr uint16_t kSqlMsgCaseOnNonChar = 4523;   // "Case-insensitive search requested on ..."

constexpr uint16_t kSqlMaxSortKeys = 16;

// A sort key of the cursor's ORDER BY text.
struct SqlOrderKeys {
  uint16_t count = 0;
  char** texts = nullptr;        // with keep texts: each key's text in the cursor's pool
  int16_t* columns = nullptr;    // column index, -1 when the key names none
  uint16_t* descending = nullptr;
};

// Compares a column value (a, aLength) with a condition value (b, bLength) of the value type.
int sqlCompareValues(uint16_t type, const char* a, int32_t aLength, const char* b, int32_t bLength);
// Whether a comparison result (or, for LIKE and NOT LIKE, the pattern match) meets the operator.
bool sqlSeekTest(uint16_t op, const char* value, int32_t length, const SqlSeekCondition& cond,
                 uint16_t type);
// Splits the ORDER BY text into keys; the arrays are in the cursor's pool.
void sqlParseOrderBy(SqlCursor* cursor, uint16_t keepTexts, SqlOrderKeys* keys);
void sqlFreeOrderKeys(SqlCursor* cursor, SqlOrderKeys* keys);
// Whether the current row meets every condition.
bool sqlSeekRowMatches(SqlCursor* cursor);
