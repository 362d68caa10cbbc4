// The checks of ORDER BY and GROUP BY lists at prepare time (see sel_sort_keys.h).
#include "zbdbf01/sql/select/sel_sort_keys.h"

#include <span>
#include <string>

#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_code_match.h"
#include "zbdbf01/sql/select/sel_compile_messages.h"
#include "zbdbf01/sql/select/sel_sort_plan.h"
#include "zbdbf01/sql/select/sel_text.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

std::span<const uint8_t> withoutEnd(const std::vector<uint8_t>& code) {
  return std::span<const uint8_t>(code).first(code.empty() ? 0 : code.size() - 1);
}

// Whether code (without end byte) stands in one of the others at an instruction boundary.
template <class Codes>
bool foundIn(std::span<const uint8_t> part, const Codes& codes) {
  for (const auto& code : codes) {
    if (selFindCode(code, part)) return true;
  }
  return false;
}

// Whether every token of the list is a comma or a column position (a digit, or "." and a digit).
bool onlyPositions(const char* list) {
  const char* position = list;
  SelText text(&position);
  for (std::string_view token = text.next(); !token.empty(); token = text.next()) {
    const bool number = (token[0] >= '0' && token[0] <= '9') ||
                        (token[0] == '.' && token.size() > 1 && token[1] >= '0' && token[1] <= '9');
    if (!number && token != ",") return false;
  }
  return true;
}

}  // namespace

void selCheckGroupBy(DbfStatement* statement) {
  statement->flags &= static_cast<uint16_t>(~kStmtGrouped);
  // The keys compile as grouping keys, as the grouping pass compiles them.
  struct GroupKeys {
    DbfStatement* s;
    explicit GroupKeys(DbfStatement* statement) : s(statement) { s->flags |= kStmtGroupKeys; }
    ~GroupKeys() { s->flags &= static_cast<uint16_t>(~kStmtGroupKeys); }
  } groupKeys(statement);
  const std::vector<std::vector<uint8_t>> codes = SelSortPlan(statement, true).clauseKeyCodes();
  for (uint16_t c = 0; c < statement->columnCount; ++c) {
    const std::vector<uint8_t> column = selColumnCode(statement, statement->columns[c]);
    if (selCodeHasOp(column, EXOP_AGGREGATE)) continue;
    if (!foundIn(column, codes)) utlRaise(kMsgGroupByMissingField);
  }
}

void selCheckOrderBy(DbfStatement* statement) {
  if (statement->nextPart != nullptr && !onlyPositions(statement->orderText)) {
    utlRaise(kMsgOrderByPosition);
  }
  const std::vector<std::vector<uint8_t>> keys = SelSortPlan(statement, false).clauseKeyCodes();
  if (!(statement->flags & kStmtDistinct)) return;
  std::vector<std::vector<uint8_t>> columns;
  for (uint16_t c = 0; c < statement->columnCount; ++c) {
    std::vector<uint8_t> code = selColumnCode(statement, statement->columns[c]);
    code.push_back(EXOP_END);
    columns.push_back(std::move(code));
  }
  for (const std::vector<uint8_t>& key : keys) {
    if (!foundIn(withoutEnd(key), columns)) utlRaise(kMsgDistinctOrderBy);
  }
}
