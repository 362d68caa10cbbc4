// Keeping the totals: the aggregate form of a value, and values into and out of the nodes.
#include "zmutl01/cursor/sql_agg.h"

#include <algorithm>
#include <cstring>

#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/cursor/sql_internal.h"
#include "zmutl01/foundation/utl_collate.h"
#include "zmutl01/foundation/utl_number.h"
#include "zmutl01/foundation/utl_string.h"
#include "zmutl01/include/zb_bcv.h"

namespace {

constexpr uint32_t kDoubleBytes = 8;
constexpr uint32_t kDateTimeChars = 26;

uint32_t putDouble(uint8_t* work, double v) {
  std::memcpy(work, &v, sizeof v);
  return kDoubleBytes;
}

double getDouble(const uint8_t* bytes) {
  double v = 0;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

// dBASE without ANSI compatibility counts a NULL as an empty value of its type.
bool nullTakesPart(const SqlCursor* c) {
  if (c->conn->dialect != kDialectDbase) return false;
  int32_t answer = 1;
  return DBGETOPTION(c->conn->driver, c->stmt, kOptAnsiCompatible, &answer) == 0 && answer == 0;
}

uint32_t nullForm(const SqlCursor* c, const SqlColumn* col, uint8_t* work) {
  if (!nullTakesPart(c)) return 0;
  if (col->type == kValueDateTime) {
    std::memset(work, 0, kDateTimeChars);
    work[0] = kSqlAggNullDateTime;
    return kDateTimeChars;
  }
  if ((col->flags & kSqlColShortChar) != 0) {
    work[0] = 0;
    return 1;
  }
  return putDouble(work, 0.0);
}

// Precision digits from the first (high nibble first with an odd precision), the sign nibble
// after the last, then the scale; a negative scale multiplies instead.
double packedToDouble(const uint8_t* bytes, uint32_t available, int32_t displaySize) {
  const uint32_t precision = sqlDecimalPrecision(displaySize);
  const uint32_t first = precision % 2 == 0 ? 1 : 0;
  auto nibble = [&](uint32_t k) -> uint32_t {
    if (k / 2 >= available) return 0;
    return k % 2 == 0 ? bytes[k / 2] >> 4 : bytes[k / 2] & 0x0F;
  };
  double v = 0.0;
  for (uint32_t k = first; k < first + precision; ++k) v = v * 10.0 + nibble(k);
  if (nibble(first + precision) == 0x0D) v = -v;
  const int8_t scale = sqlDecimalScale(displaySize);
  for (int k = 0; k < scale; ++k) v *= 0.1;
  for (int k = scale; k < 0; ++k) v *= 10.0;
  return v;
}

template <class T>
double numberAt(const char* data) {
  T v{};
  std::memcpy(&v, data, sizeof v);
  return static_cast<double>(v);
}

uint32_t textForm(const SqlColumn* col, uint8_t* work, bool trimBlanks) {
  uint32_t n = std::min<uint32_t>({static_cast<uint32_t>(col->length), kSqlShortValueMax, col->width});
  if (trimBlanks) {
    while (n > 0 && col->data[n - 1] == ' ') --n;
  }
  std::memcpy(work, col->data, n);
  work[n] = 0;
  return n + 1;
}

uint32_t valueCapacity(const SqlAggNode* node) { return node->size - 4u; }

// -1, 0 or 1: the stored extreme against a new value, as the column's kind of value orders them.
int16_t compareExtreme(const SqlColumn* col, const uint8_t* stored, const uint8_t* form, uint32_t n) {
  if ((col->flags & kSqlColFixed) != 0) {
    const double a = getDouble(stored);
    const double b = getDouble(form);
    return utlCompareDouble(&a, &b);
  }
  if ((col->flags & kSqlColShortChar) != 0) {
    return utlStrCompareBlankPadded(reinterpret_cast<const char*>(stored),
                                    reinterpret_cast<const char*>(form));
  }
  return utlMemCompare(stored, form, static_cast<uint16_t>(n));
}

}  // namespace

uint32_t SqlAggNode::count() const {
  uint32_t n = 0;
  std::memcpy(&n, const_cast<SqlAggNode*>(this)->piece(), sizeof n);
  return n;
}

void SqlAggNode::setCount(uint32_t n) { std::memcpy(piece(), &n, sizeof n); }

uint32_t sqlAggColumnValue(SqlCursor* c, SqlColumn* col, uint8_t* work) {
  if (col->length == kSqlLengthNull) return nullForm(c, col, work);
  if (col->length < 0 || col->data == nullptr) return 0;
  const auto have = static_cast<uint32_t>(std::min<int32_t>(col->length, col->width));
  switch (col->type) {
    case kValueChar: return textForm(col, work, true);
    case kValueChar2: return textForm(col, work, false);
    case kValueDecimal:
      return putDouble(work, packedToDouble(reinterpret_cast<uint8_t*>(col->data), have, col->displaySize));
    case kValueLong: return putDouble(work, numberAt<int32_t>(col->data));
    case kValueShort: return putDouble(work, numberAt<int16_t>(col->data));
    case kValueSingle: return putDouble(work, numberAt<float>(col->data));
    case kValueDouble: return putDouble(work, numberAt<double>(col->data));
    case kValueDateTime:
      if (have < kDateTimeChars) return 0;
      std::memcpy(work, col->data, kDateTimeChars);
      work[kDateTimeChars] = 0;
      return kDateTimeChars;
    default: return 0;
  }
}

void sqlAggAddValue(SqlColumn* col, SqlAggNode* node, const uint8_t* form, uint32_t n) {
  const uint32_t before = node->count();
  node->setCount(before + 1);
  if (node->aggType == kSqlAggCount) return;
  const uint32_t capacity = valueCapacity(node);
  if (before == 0) {
    std::memset(node->value(), 0, capacity);
    std::memcpy(node->value(), form, std::min(n, capacity));
    return;
  }
  if (node->aggType == kSqlAggSum || node->aggType == kSqlAggAverage) {
    if (n == kDoubleBytes && capacity >= kDoubleBytes) putDouble(node->value(), getDouble(node->value()) + getDouble(form));
    return;
  }
  const int16_t order = compareExtreme(col, node->value(), form, std::min(n, capacity));
  const bool replace = node->aggType == kSqlAggMax ? order < 0 : order > 0;
  if (!replace) return;
  std::memset(node->value(), 0, capacity);
  std::memcpy(node->value(), form, std::min(n, capacity));
}

void sqlAggRemoveValue(SqlCursor* cursor, SqlAggNode* node, const uint8_t* form, uint32_t n) {
  const uint32_t before = node->count();
  if (before == 0) return;
  node->setCount(before - 1);
  if (before == 1 || node->aggType == kSqlAggCount) return;
  if (node->aggType == kSqlAggSum || node->aggType == kSqlAggAverage) {
    if (n == kDoubleBytes && valueCapacity(node) >= kDoubleBytes) putDouble(node->value(), getDouble(node->value()) - getDouble(form));
    return;
  }
  // A number's bytes may hold zeros: compare all eight, texts up to their end.
  const bool same = node->size == 4 + kDoubleBytes && n == kDoubleBytes
                        ? std::memcmp(node->value(), form, kDoubleBytes) == 0
                        : utlStrCmp(reinterpret_cast<const char*>(node->value()),
                                    reinterpret_cast<const char*>(form)) == 0;
  // The extreme may have left the set: every total is counted again from the first row.
  if (same) sqlAggClear(cursor);
}

namespace {

// Calls each(column, form, n) for every column with aggregates, in result order, until it answers
// false.
template <class Each>
void forAggregatedColumns(SqlCursor* c, Each each) {
  uint8_t work[kSqlAggFormMax];
  for (uint16_t i = 0; i < c->columnCount; ++i) {
    SqlColumn* col = c->columns[i];
    if (col->aggs != nullptr && !each(col, work, sqlAggColumnValue(c, col, work))) return;
  }
}

}  // namespace

void sqlAggAddRow(SqlCursor* c, SqlAggRowSource source) {
  if (c->aggRows == kSqlRowUnknown || c->columns == nullptr) return;
  c->state |= kSqlStateAggChanged;
  // breakLevel tells what the last row step opened, which is news only to that step's own row.
  const uint16_t kept = source == SqlAggRowSource::kRowStep ? c->breakLevel : c->breakCount;
  forAggregatedColumns(c, [kept](SqlColumn* col, const uint8_t* form, uint32_t n) {
    for (SqlAggNode* node = sqlColumnAggs(col); node != nullptr; node = node->nextInColumn) {
      // A group the row step opened starts from this row.
      if (node->level != nullptr && node->level->breakLevel > kept) node->setCount(0);
      if (n != 0) sqlAggAddValue(col, node, form, n);
    }
    return true;
  });
  ++c->aggRows;
}

void sqlAggRemoveRow(SqlCursor* c) {
  // A row past the totalled ones (a seek moves without totalling) is in none of the totals.
  if (c->aggRows == kSqlRowUnknown || c->columns == nullptr || c->currentRow > c->aggRows) return;
  c->state |= kSqlStateAggChanged;
  // Once a removal cleared every total, the row's other values are not taken out.
  forAggregatedColumns(c, [c](SqlColumn* col, const uint8_t* form, uint32_t n) {
    for (SqlAggNode* node = sqlColumnAggs(col); node != nullptr && n != 0; node = node->nextInColumn) {
      sqlAggRemoveValue(c, node, form, n);
      if (c->aggRows == 0) return false;
    }
    return true;
  });
  if (c->aggRows != 0) --c->aggRows;
}

void sqlAggReplaceValue(SqlCursor* c, SqlColumn* col, const uint8_t* oldForm, uint32_t m,
                        const uint8_t* newForm, uint32_t n) {
  if (c->aggRows == kSqlRowUnknown || c->currentRow > c->aggRows) return;
  c->state |= kSqlStateAggChanged;
  for (SqlAggNode* node = sqlColumnAggs(col); node != nullptr; node = node->nextInColumn) {
    if (m != 0) sqlAggRemoveValue(c, node, oldForm, m);
    if (c->aggRows == 0) return;
    if (n != 0) sqlAggAddValue(col, node, newForm, n);
  }
}

void sqlAggClear(SqlCursor* c) {
  bool any = false;
  for (uint16_t i = 0; c->columns != nullptr && i < c->columnCount; ++i) {
    for (SqlAggNode* node = sqlColumnAggs(c->columns[i]); node != nullptr; node = node->nextInColumn) {
      node->setCount(0);
      any = true;
    }
  }
  if (!any) {
    c->aggRows = kSqlRowUnknown;
    return;
  }
  c->state &= static_cast<uint16_t>(~kSqlStateAggChanged);
  for (SqlCursor* r = c; r != nullptr; r = r->breakChain) r->aggRows = 0;
}
