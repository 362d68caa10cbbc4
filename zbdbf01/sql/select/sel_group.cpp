// Grouping and aggregates (see sel_group.h and sel_grouping.h).
#include "zbdbf01/sql/select/sel_group.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zbdbf01/expr/expr_code.h"
#include "zbdbf01/expr/expr_compile.h"
#include "zbdbf01/expr/expr_date.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_eval.h"
#include "zbdbf01/sql/select/sel_grouping.h"
#include "zbdbf01/sql/select/sel_materialize.h"
#include "zbdbf01/sql/select/sel_messages.h"
#include "zbdbf01/sql/select/sel_position.h"
#include "zbdbf01/sql/select/sel_rowmap.h"
#include "zbdbf01/sql/select/sel_sort_plan.h"
#include "zmutl01/foundation/utl_collate.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

// Computes a statement part's aggregates by one of two paths that selRunPart chooses between.
// Without grouping or DISTINCT, aggregateScan walks the rows and passes each value on. With them,
// selRunPart opens the group file and runs selMaterialize, while selGroupRecords takes sorted
// records and finds the group breaks. Both paths feed selAccumulate, which keeps a count and a
// running value in the statement's aggregates, so these must be reset before a run. Group results
// leave through selWriteGroup; a result without GROUP BY stays in the aggregates.
constexpr uint16_t kNoAggregate = 0xFFFF;

// Dates count as numeric here: their values are handled as 8-byte doubles like N and F.
bool isNumeric(char type) { return type == 'N' || type == 'F' || type == 'D'; }

// Looks at the first op alone, so an expression with a string further on does not qualify.
bool startsWithString(const DbfAggregate& aggregate) {
  return aggregate.code != nullptr && aggregate.code[0] == EXOP_STRING;
}

// Under ANSI compatibility a blank value is not accumulated.
bool blankValue(const DbfAggregate& aggregate, const uint8_t* value) {
  const uint16_t size = aggregate.length;
  if (isNumeric(aggregate.type)) {
    // A plain double 0.0 is eight zero bytes too, so this test suits only the sort-key form;
    // selAccumulate does not ask it about numbers in any other form.
    return std::all_of(value, value + 8, [](uint8_t b) { return b == 0xFF; }) ||
           std::all_of(value, value + 8, [](uint8_t b) { return b == 0; });
  }
  if (value[0] == 0) return true;
  if (aggregate.type == 'M') return false;
  return std::all_of(value, value + size, [](uint8_t b) { return b == ' '; });
}

double readDouble(const uint8_t* bytes) {
  double d = 0;
  std::memcpy(&d, bytes, sizeof d);
  return d;
}

// MIN and MAX over texts: -1, 0 or 1 of a against b over the value size.
int textOrder(const DbfStatement* statement, const uint8_t* a, const uint8_t* b, uint16_t size) {
  if (statement->flags & kStmtAnsiSql) {
    // The copies give both texts the terminating zero that the value areas need not have.
    const std::string x(reinterpret_cast<const char*>(a), size);
    const std::string y(reinterpret_cast<const char*>(b), size);
    return utlStrCompareBlankPadded(x.c_str(), y.c_str());
  }
  if (utlCollationIsNational()) return utlMemCompareCollate(a, b, size);
  // memcmp promises only the sign of its result, so it is brought to -1, 0 or 1.
  const int c = std::memcmp(a, b, size);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Merges the second and later values; selAccumulate has stored the first one itself. AVG keeps a
// plain sum here and is divided later, and a COUNT falls through unchanged because its count is
// already raised.
void combine(DbfStatement* statement, DbfAggregate& aggregate, const uint8_t* value) {
  if (aggregate.kind & (kAggSum | kAggAvg)) {
    const double sum = readDouble(aggregate.value) + readDouble(value);
    std::memcpy(aggregate.value, &sum, sizeof sum);
    return;
  }
  const bool min = (aggregate.kind & kAggMin) != 0;
  if (!min && !(aggregate.kind & kAggMax)) return;
  if (isNumeric(aggregate.type)) {
    const double a = readDouble(aggregate.value), v = readDouble(value);
    if (min ? v < a : v > a) std::memcpy(aggregate.value, value, 8);
  } else if (aggregate.type == 'C' || aggregate.type == 'M') {
    const int c = textOrder(statement, value, aggregate.value, aggregate.length);
    // Texts that compare equal can still differ in bytes, and on a tie the later one replaces the
    // earlier. Numbers above keep the earlier one.
    if (min ? c <= 0 : c >= 0) std::memcpy(aggregate.value, value, aggregate.length);
  }
}

// Divides every AVG by its count; 3972 for an AVG without values.
void divideAverages(DbfStatement* statement) {
  for (uint16_t k = 0; k < statement->aggregateCount; ++k) {
    DbfAggregate& aggregate = statement->aggregates[k];
    if (!(aggregate.kind & kAggAvg)) continue;
    // Tested before the division: a sum of 10 over 4 values gives 2.5, a count of 0 raises. Groups
    // written to the work file do not come through here, since encodeAggregate divides theirs.
    if (aggregate.count == 0) utlRaise(kMsgAverageOfNothing);
    const double mean = readDouble(aggregate.value) / aggregate.count;
    std::memcpy(aggregate.value, &mean, sizeof mean);
  }
}

// A column passes when its code reaches an aggregate op or its end before any field op, so a
// constant column passes too. A column without code fails the whole test.
bool allAggregateColumns(const DbfStatement* statement) {
  for (uint16_t c = 0; c < statement->columnCount; ++c) {
    const DbfColumn& column = statement->columns[c];
    if (column.code == nullptr) return false;
    const uint8_t* code = column.code;
    const std::span<const uint8_t> span(code, exprCodeLength({code, kExprCodeMax}));
    for (const uint8_t* at = code; at != nullptr && *at != EXOP_END; at = exprNextOp(span, at)) {
      if (*at == EXOP_FIELD) return false;
      if (*at == EXOP_AGGREGATE) break;
    }
  }
  return true;
}

// The one row of an aggregate query: its uses stand on blank rows, so no record is read for it.
void setSingleRow(DbfStatement* statement) {
  for (DbfTableUse* use = statement->tableUses; use != nullptr; use = use->next) {
    use->currentRecord = kRecordBlankOuterRow;
  }
  selStoreRow(statement, 1);
  selSetRowCounters(statement, 1, true);
}

// A count of 0 makes the next selAccumulate store its value instead of combining it, which is why
// MIN and MAX need no starting value.
void resetCounts(DbfStatement* statement) {
  for (uint16_t k = 0; k < statement->aggregateCount; ++k) {
    statement->aggregates[k].count = 0;
    std::memset(statement->aggregates[k].value, 0, statement->aggregates[k].length);
  }
}

// Aggregates without GROUP BY and without DISTINCT: one scan, accumulating every row.
void aggregateScan(DbfStatement* statement) {
  resetCounts(statement);
  // A result of aggregates alone needs no row of the scan again: nothing goes into the row map.
  struct CountedScan {
    DbfStatement* s;
    bool on;
    // Clears the flag on the early return for no rows as well. If the flag was already set on
    // entry, on is false and it stays set for whoever set it.
    ~CountedScan() {
      if (on) s->flags &= static_cast<uint16_t>(~kStmtCountedScan);
    }
  } counted{statement, allAggregateColumns(statement) && !(statement->flags & kStmtCountedScan)};
  if (counted.on) statement->flags |= kStmtCountedScan;
  const bool ansi = (statement->flags & kStmtAnsiSql) != 0;
  uint8_t value[2048];
  uint32_t rows = 0;
  for (; selPositionRow(statement, rows + 1, 0) != 0; ++rows) {
    for (uint16_t k = 0; k < statement->aggregateCount; ++k) {
      const DbfAggregate& aggregate = statement->aggregates[k];
      // One byte more than the value is cleared, so an aggregate's length may be at most 2047 to
      // fit the buffer.
      std::memset(value, 0, aggregate.length + 1u);
      const int16_t length = selEvaluate(statement, aggregate.code, value);
      // Under ANSI compatibility an empty result is left out, except that an aggregate other than
      // AVG whose expression starts with a string op still takes it.
      if (length <= 0 && ansi && ((aggregate.kind & kAggAvg) || !startsWithString(aggregate))) {
        continue;
      }
      if (aggregate.type == 'C' || aggregate.type == 'M') {
        const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
        // MIN and MAX compare and copy the full length, so a text of 4 bytes in a length of 10
        // gets blanks in bytes 4 to 9 in place of the zeros set above.
        std::fill(value + std::min<size_t>(n, aggregate.length), value + aggregate.length, ' ');
      }
      selAccumulate(statement, k, value);
    }
  }
  if (rows == 0) return;  // an aggregate query over no rows has no result row
  divideAverages(statement);
  if (allAggregateColumns(statement)) setSingleRow(statement);
  statement->currentRow = 0;
}

}  // namespace

void selAccumulate(DbfStatement* statement, uint16_t k, const uint8_t* value) {
  DbfAggregate& aggregate = statement->aggregates[k];
  uint8_t converted[8];
  // Grouping passes deliver N, F and D values as sort keys, the plain scan as doubles; texts have
  // the same form in both.
  const bool keyForm = (statement->groupText != nullptr || (statement->flags & kStmtDistinctAggregate)) &&
                       isNumeric(aggregate.type);
  // A COUNT looks for blanks only when its expression starts with a string op; the other kinds
  // always do under ANSI.
  const bool countTests = !(aggregate.kind & kAggCount) || startsWithString(aggregate);
  if ((statement->flags & kStmtAnsiSql) && countTests && keyForm && blankValue(aggregate, value)) return;
  // Numbers outside key form are not tested, because 0.0 would look blank; aggregateScan has
  // already dropped empty ones by their length.
  if ((statement->flags & kStmtAnsiSql) && countTests && !keyForm && !isNumeric(aggregate.type) &&
      blankValue(aggregate, value)) {
    return;
  }
  if (keyForm) {
    // Converted in a copy, because value points into the sorted record, which the pass still
    // compares with the next one.
    std::memcpy(converted, value, 8);
    exprKeyToDouble(converted);
    value = converted;
  }
  if (++aggregate.count == 1) {
    if (!(aggregate.kind & kAggCount)) std::memcpy(aggregate.value, value, aggregate.length);
    return;
  }
  combine(statement, aggregate, value);
}

void selRunPart(DbfStatement* statement) {
  const bool grouping = statement->groupText != nullptr || (statement->flags & kStmtDistinctAggregate);
  if (grouping) {
    // A part can run again, so the group file of an earlier run is closed before a new one is
    // opened.
    selCloseGroupFile(statement);
    statement->flags &= static_cast<uint16_t>(~kStmtGrouped);
    statement->flags |= kStmtGroupKeys;
    resetCounts(statement);
    selOpenGroupFile(statement);
    // Key form is wanted only while selMaterialize runs; the destructor ends it when this block is
    // left.
    struct Clear {
      DbfStatement* s;
      ~Clear() { s->flags &= static_cast<uint16_t>(~kStmtGroupKeys); }
    } clear{statement};
    selMaterialize(statement);
  }
  if (grouping) {
    const bool inUnion = statement->nextPart != nullptr ||
                         (statement->flags & (kStmtUnionMerge | kStmtUnionAll));
    // DISTINCT aggregates without GROUP BY leave their one result in memory, so execution is
    // finished here, unless the part belongs to a UNION, where it is marked grouped like a GROUP
    // BY.
    if (statement->groupText != nullptr || inUnion) {
      statement->flags |= kStmtGrouped;
    } else {
      statement->flags &= static_cast<uint16_t>(~kStmtExecutePending);
    }
    return;
  }
  if (statement->aggregateCount == 0) return;
  aggregateScan(statement);
  statement->flags &= static_cast<uint16_t>(~kStmtExecutePending);
}

// ---- the grouping pass ---------------------------------------------------------------------

namespace {

class GroupingPass {
 public:
  GroupingPass(DbfStatement* statement, SelSortPlan& plan)
      : statement_(statement), plan_(plan), hasGroupBy_(statement->groupText != nullptr) {}

  // One pass over the records in order; distinct is the DISTINCT aggregate that is this pass's
  // extra key (or none), last says whether no DISTINCT pass follows.
  void run(SelSorter& input, uint16_t distinct, bool last, SelSorter* next) {
    // Each pass numbers its groups from 0 again, so group n of every pass falls on the same file
    // record. This needs the same GROUP BY order in all passes.
    statement_->groupsRead = 0;
    std::vector<uint8_t> previous;
    const uint16_t size = plan_.recordSize();
    for (const uint8_t* record = input.next(); record != nullptr; record = input.next()) {
      if (next != nullptr) std::memcpy(next->append(), record, size);
      bool first = previous.empty();
      if (!first && hasGroupBy_ && std::memcmp(previous.data(), record, plan_.clauseEnd()) != 0) {
        writeGroup(previous.data(), distinct, last);
        // A new group starts afresh for DISTINCT too: if group A ends with value 5 and group B
        // begins with 5, the 5 counts in both.
        first = true;
      }
      if (distinct != kNoAggregate) {
        const uint16_t at = plan_.aggregateOffset(distinct);
        const uint16_t length = statement_->aggregates[distinct].length;
        // Equal values lie next to each other in this order, so 3, 3, 7 accumulates two values.
        if (first || std::memcmp(previous.data() + at, record + at, length) != 0) {
          selAccumulate(statement_, distinct, record + at);
        }
      }
      // Plain aggregates wait for the last pass; taken in each pass, their values would count
      // several times.
      if (last) accumulatePlain(record);
      previous.assign(record, record + size);
    }
    // No break follows the last group, so it is written here. Without GROUP BY nothing is written
    // and the totals stay in the aggregates.
    if (hasGroupBy_ && !previous.empty()) writeGroup(previous.data(), distinct, last);
  }

 private:
  void writeGroup(const uint8_t* record, uint16_t distinct, bool last) {
    // The record handed in is the last of its group, and its tail holds the record numbers.
    // Earlier passes give none, so selWriteGroup stores just their DISTINCT aggregate.
    selWriteGroup(statement_, last ? record + plan_.tailOffset() : nullptr, distinct);
  }

  void accumulatePlain(const uint8_t* record) {
    for (uint16_t k = 0; k < statement_->aggregateCount; ++k) {
      if (statement_->aggregates[k].kind & kAggDistinct) continue;
      selAccumulate(statement_, k, record + plan_.aggregateOffset(k));
    }
  }

  DbfStatement* statement_;
  SelSortPlan& plan_;
  bool hasGroupBy_;
};

}  // namespace

void selGroupRecords(DbfStatement* statement, SelSortPlan& plan, SelSorter& sorter) {
  std::vector<uint16_t> distincts;
  for (uint16_t k = 0; k < statement->aggregateCount; ++k) {
    if (statement->aggregates[k].kind & kAggDistinct) distincts.push_back(k);
  }
  GroupingPass pass(statement, plan);
  SelSorter* input = &sorter;
  std::unique_ptr<SelSorter> owned;
  // Makes one pass per DISTINCT aggregate, and one pass when there are none: three DISTINCT
  // aggregates take three passes, the first over the incoming sorter.
  for (size_t p = 0; p == 0 || p < distincts.size(); ++p) {
    const uint16_t distinct = distincts.empty() ? kNoAggregate : distincts[p];
    const bool last = p + 1 >= distincts.size();
    std::unique_ptr<SelSorter> next;
    if (!last) {
      // The key must be set before the next sorter is made, since that sorter takes its key block
      // from the plan.
      plan.setDistinctKey(distincts[p + 1]);
      next = std::make_unique<SelSorter>(plan.keyBlock(), input->recordCount());
    }
    pass.run(*input, distinct, last, next.get());
    if (next != nullptr) next->finish();
    // Releases the sorter just read and keeps the next one alive for the coming pass.
    owned = std::move(next);
    input = owned.get();
  }
  if (statement->groupText == nullptr) {
    // With no records there is no result row, and an AVG does not raise.
    if (sorter.recordCount() > 0) {
      divideAverages(statement);
      if (allAggregateColumns(statement)) setSingleRow(statement);
    }
    return;
  }
  // After the last pass groupsRead equals the number of groups written; it is saved before being
  // set back to 0.
  statement->groupCount = statement->groupsRead;
  statement->rowCount = static_cast<int32_t>(statement->groupCount);
  statement->groupsRead = 0;
  statement->rowsDelivered = 0;
  selSetRowCounters(statement, 0, false);
}
