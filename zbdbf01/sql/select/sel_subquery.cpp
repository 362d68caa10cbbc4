// Subqueries of a SELECT (see sel_subquery.h). A subquery compared with IN, ANY, ALL or a
// comparison is sorted by its first column; the search over it compares values the way that sort
// ordered them (numbers and dates as numbers, texts blank-padded in the collation the sort used),
// so a binary search finds every match the order allows.
#include "zbdbf01/sql/select/sel_subquery.h"

#include <cstring>
#include <string>

#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/expr/expr_code.h"
#include "zbdbf01/expr/expr_compile.h"
#include "zbdbf01/expr/expr_eval.h"
#include "zbdbf01/expr/expr_messages.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_eval.h"
#include "zbdbf01/sql/select/sel_group.h"
#include "zbdbf01/sql/select/sel_materialize.h"
#include "zbdbf01/sql/select/sel_position.h"
#include "zbdbf01/sql/select/sel_rowmap.h"
#include "zbdbf01/sql/select/sel_compile.h"
#include "zbdbf01/sql/select/sel_state.h"
#include "zmutl01/foundation/utl_collate.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

DbfStatement* subqueryOf(DbfStatement* statement, uint16_t number) {
  const ExprContext context = selContext(statement);
  return context.ops->subquery(statement, number);
}

bool needsReset(const DbfStatement* statement) {
  return (statement->flags & kStmtHasSubquery) || (statement->clauseFlags & kClauseCorrelated);
}

void clearResults(DbfStatement* statement) {
  statement->rowCount = -1;
  statement->flags |= kStmtExecutePending;
  statement->flags &= static_cast<uint16_t>(~kStmtGrouped);
  statement->rowsDelivered = 0;
  selSetRowCounters(statement, 0, false);
  statement->currentRow = 0;
  statement->groupCount = 0;
}

// Whether code, run in a statement depth levels below the subquery being judged, reads a column
// of a statement outside that subquery (directly or through its own subqueries).
bool readsOutside(const DbfStatement* statement, uint16_t depth);

bool codeReadsOutside(const DbfStatement* statement, const uint8_t* code, uint16_t depth) {
  if (code == nullptr) return false;
  const std::span<const uint8_t> span(code, exprCodeLength({code, kExprCodeMax}));
  for (const uint8_t* at = code; at != nullptr && *at != EXOP_END; at = exprNextOp(span, at)) {
    if (*at == EXOP_OUTERREF && exprWord(at + 1) > depth) return true;
    if (*at != EXOP_EXISTS && *at != EXOP_SUBQUERY) continue;
    const uint16_t number = exprWord(at + 1);
    if (number >= statement->subqueryCount || readsOutside(statement->subqueries[number], depth + 1)) return true;
  }
  return false;
}

bool readsOutside(const DbfStatement* statement, uint16_t depth) {
  // UNION members count levels of their own, and sort keys are compiled only when they run: such
  // subqueries are taken as reading outside.
  if (statement->nextPart != nullptr || statement->groupText != nullptr) return true;
  if (statement->orderText != nullptr && std::strcmp(statement->orderText, "1") != 0) return true;
  if (codeReadsOutside(statement, statement->whereCode, depth) ||
      codeReadsOutside(statement, statement->havingCode, depth)) {
    return true;
  }
  for (uint16_t i = 0; i < statement->columnCount; ++i) {
    if (codeReadsOutside(statement, statement->columns[i].code, depth)) return true;
  }
  for (uint16_t i = 0; i < statement->aggregateCount; ++i) {
    if (codeReadsOutside(statement, statement->aggregates[i].code, depth)) return true;
  }
  return false;
}

// Whether a subquery's result may be kept for the rest of its statement's run: it reads nothing
// of the statements around it, and no statement it belongs to changes tables while it runs (the
// scans of UPDATE, INSERT, DELETE and PACK see their own changes).
bool keepable(const DbfStatement* subquery) {
  for (const DbfStatement* s = subquery; s != nullptr; s = s->outer) {
    if ((s->flags & kStmtForUpdate) || (s->partFlags & (kPartUpdate | kPartInsert | kPartPack))) return false;
  }
  return !readsOutside(subquery, 0);
}

// Makes the subquery's result anew unless it keeps one; true when the result made may be kept
// (the caller marks it kept once it has what it needs).
bool resetOne(DbfStatement* subquery, bool sortByFirstColumn) {
  if (subquery->flags & kStmtKeptResult) return false;
  const bool keep = keepable(subquery);
  if (needsReset(subquery)) selResetSubqueries(subquery);
  for (DbfStatement* part = subquery; part != nullptr; part = part->nextPart) clearResults(part);
  for (DbfStatement* part = subquery; part != nullptr; part = part->nextPart) {
    if (part->aggregateCount > 0) selRunPart(part);
    if (needsReset(part)) selResetSubqueries(part);
  }
  if (!sortByFirstColumn) return keep;
  if (subquery->orderText == nullptr || std::strcmp(subquery->orderText, "1") != 0) {
    subquery->orderText = MEMALLOCSTR(subquery->pool, "1");
    if (subquery->orderText == nullptr) utlRaise(kMsgOutOfMemory);
  }
  selMaterialize(subquery);
  subquery->flags &= static_cast<uint16_t>(~kStmtExecutePending);
  return keep;
}

void markKept(DbfStatement* subquery, bool keep) {
  if (keep) subquery->flags |= kStmtKeptResult;
}

// ---- comparing a row's first column with a value ---------------------------------------------

// The first column of the subquery's current row, as the evaluator pushes it.
struct RowValue {
  uint8_t bytes[520];
  int16_t length;
  char type;
};

void firstColumn(DbfStatement* subquery, RowValue& out) {
  const DbfColumn& column = subquery->columns[0];
  if (column.code != nullptr) {
    out.length = selEvaluate(subquery, column.code, out.bytes);
    out.type = column.typeLetter;
    return;
  }
  out.length = exprFieldValue(column.tableUse, column.fieldIndex,
                              (subquery->flags & kStmtAnsiSql) != 0, out.bytes, &out.type);
}

double asDouble(const uint8_t* bytes) {
  double d = 0;
  std::memcpy(&d, bytes, sizeof d);
  return d;
}

// Sign of (row - x); a NULL row counts as smaller.
int compareRow(const RowValue& row, const ExprValue& x) {
  if (row.length <= 0) return -1;
  switch (x.kind) {
    case EXK_NUMBER:
    case EXK_DATE: {
      const double r = row.type == 'L' ? row.bytes[0] : asDouble(row.bytes);
      return r < x.number ? -1 : r > x.number ? 1 : 0;
    }
    case EXK_LOGICAL: {
      const int r = row.bytes[0] != 0, v = x.logical != 0;
      return r - v;
    }
    default: {
      const std::string r(reinterpret_cast<const char*>(row.bytes), static_cast<size_t>(row.length));
      const std::string v(x.text, x.length);
      return utlStrCompareBlankPadded(r.c_str(), v.c_str());
    }
  }
}

// Row r of the subquery's first column; false when the row cannot be positioned.
bool rowAt(DbfStatement* subquery, uint32_t r, RowValue& row) {
  if (selPositionRow(subquery, r, 0) == 0) return false;
  row = RowValue{};
  firstColumn(subquery, row);
  return true;
}

// Compares row r of the subquery with x; false when the row cannot be positioned.
bool compareAt(DbfStatement* subquery, uint32_t r, const ExprValue& x, int* result) {
  RowValue row;
  if (!rowAt(subquery, r, row)) return false;
  *result = compareRow(row, x);
  return true;
}

// Whether row r holds no value: a blank number, date or logical (an empty text stays a value,
// the smallest).
bool nullAt(DbfStatement* subquery, uint32_t r) {
  RowValue row;
  return rowAt(subquery, r, row) && row.length <= 0 && row.type != 'C' && row.type != 'M';
}

// The rows 1-based [first, last] whose first column has a value: the sort keeps the NULL rows
// (blank numbers and dates) together at one end, and a comparison is decided over the others.
// Empty (first > last) when there is none.
struct ValueRows {
  uint32_t first = 1;
  uint32_t last = 0;
};

ValueRows valueRows(DbfStatement* subquery) {
  ValueRows rows;
  if (subquery->rowCount <= 0) return rows;
  rows.last = static_cast<uint32_t>(subquery->rowCount);
  const bool leading = nullAt(subquery, 1);
  if (!leading && !nullAt(subquery, rows.last)) return rows;
  // The boundary between the NULL block and the values, by halving.
  uint32_t low = 1, high = rows.last;  // the block's end lies in [low, high]
  if (leading) {
    while (low < high) {  // the first row with a value, or last + 1
      const uint32_t middle = low + (high - low) / 2;
      if (nullAt(subquery, middle)) low = middle + 1; else high = middle;
    }
    rows.first = nullAt(subquery, low) ? low + 1 : low;
    return rows;
  }
  while (low < high) {  // the last row with a value, or 0
    const uint32_t middle = low + (high - low + 1) / 2;
    if (nullAt(subquery, middle)) high = middle - 1; else low = middle;
  }
  rows.last = nullAt(subquery, low) ? low - 1 : low;
  return rows;
}

bool binaryFind(DbfStatement* subquery, const ValueRows& rows, const ExprValue& x) {
  uint32_t low = rows.first, high = rows.last;
  while (low <= high && high != 0) {
    const uint32_t middle = low + (high - low) / 2;
    int c = 0;
    if (!compareAt(subquery, middle, x, &c)) return false;
    if (c == 0) return true;
    if (c < 0) {
      low = middle + 1;
    } else {
      if (middle == 1) return false;
      high = middle - 1;
    }
  }
  return false;
}


}  // namespace

bool selHasUncorrelatedSubqueries(const DbfStatement* statement) {
  return (statement->flags & kStmtHasSubquery) && !(statement->clauseFlags & kClauseCorrelated);
}

void selResetSubqueries(DbfStatement* statement) {
  const bool groups = selFiltersGroups(statement);
  const uint8_t* code = groups ? statement->havingCode : statement->whereCode;
  if (code == nullptr) return;
  const std::span<const uint8_t> span(code, exprCodeLength({code, kExprCodeMax}));
  for (const uint8_t* at = code; at != nullptr && *at != EXOP_END; at = exprNextOp(span, at)) {
    if (*at != EXOP_EXISTS && *at != EXOP_SUBQUERY) continue;
    DbfStatement* subquery = subqueryOf(statement, exprWord(at + 1));
    // EXISTS is answered when evaluated; only a sorted result is complete here.
    const bool keep = resetOne(subquery, *at == EXOP_SUBQUERY);
    markKept(subquery, keep && *at == EXOP_SUBQUERY);
  }
}

bool selSubqueryExists(DbfStatement* statement, uint16_t number) {
  DbfStatement* subquery = subqueryOf(statement, number);
  if (subquery->flags & kStmtKeptResult) return (subquery->flags & kStmtKeptFound) != 0;
  const bool keep = resetOne(subquery, false);
  const bool found = selPositionRow(subquery, 1, 0) != 0;
  for (DbfStatement* part = subquery; part != nullptr; part = part->nextPart) clearResults(part);
  markKept(subquery, keep);
  if (keep && found) subquery->flags |= kStmtKeptFound;
  return found;
}

void selForgetKeptResults(DbfStatement* statement) {
  for (DbfStatement* part = statement; part != nullptr; part = part->nextPart) {
    part->flags &= static_cast<uint16_t>(~(kStmtKeptResult | kStmtKeptFound));
    for (uint16_t i = 0; i < part->subqueryCount; ++i) {
      if (part->subqueries[i] != nullptr) selForgetKeptResults(part->subqueries[i]);
    }
  }
}

int16_t selSubqueryValue(DbfStatement* statement, uint16_t number, uint8_t* out, char* type) {
  DbfStatement* subquery = subqueryOf(statement, number);
  markKept(subquery, resetOne(subquery, false));
  if (selPositionRow(subquery, 1, 0) == 0) return 0;
  RowValue row{};
  firstColumn(subquery, row);
  if (selPositionRow(subquery, 2, 0) != 0) utlRaise(kMsgSubqueryRows);
  *type = row.type;
  if (row.length > 0) std::memcpy(out, row.bytes, static_cast<size_t>(row.length) + 1);
  return row.length < 0 ? 0 : row.length;
}

bool selSubqueryCompare(DbfStatement* statement, uint16_t number, const ExprValue& x,
                        ExprSubqueryMode mode, uint8_t comparison) {
  DbfStatement* subquery = subqueryOf(statement, number);
  // A correlated subquery depends on the outer row: its rows are made again for each.
  if (statement->clauseFlags & kClauseCorrelated) markKept(subquery, resetOne(subquery, true));
  const bool searched = mode == ExprSubqueryMode::kIn ||
                        (mode != ExprSubqueryMode::kAll && comparison == EXOP_EQ) ||
                        (mode == ExprSubqueryMode::kAll && comparison == EXOP_NE);
  if (subquery->rowCount <= 0) return searched && mode == ExprSubqueryMode::kAll;  // <> ALL of nothing
  const ValueRows rows = valueRows(subquery);
  if (searched) {
    const bool found = rows.first <= rows.last && binaryFind(subquery, rows, x);
    return mode == ExprSubqueryMode::kAll ? !found : found;
  }
  if (rows.first > rows.last) return false;  // x > ALL of nothing does not hold
  int first = 0, last = 0;
  if (!compareAt(subquery, rows.first, x, &first) || !compareAt(subquery, rows.last, x, &last)) return false;
  // The row's value against x; the comparison is x against the row's value.
  const int xFirst = -first, xLast = -last;
  const bool any = mode != ExprSubqueryMode::kAll;
  if (comparison == EXOP_EQ) return xFirst == 0 && xLast == 0;           // = ALL
  if (comparison == EXOP_NE) return xFirst != 0 || xLast != 0;           // <> ANY
  const bool greater = comparison == EXOP_GT || comparison == EXOP_GE;
  // > ANY: the smallest; > ALL: the largest; < ANY: the largest; < ALL: the smallest.
  const int c = (greater == any) ? xFirst : xLast;
  return exprComparisonHolds(comparison, c);
}
