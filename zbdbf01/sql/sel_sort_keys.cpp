// Sort keys of ORDER BY and GROUP BY lists and their checks at prepare time (see sel_sort_keys.h).
#include "zbdbf01/sql/sel_sort_keys.h"

#include <span>
#include <string>

#include "zbdbf01/expr/expr_compile.h"
#include "zbdbf01/sql/dbf_statement.h"
#include "zbdbf01/sql/sel_code_match.h"
#include "zbdbf01/sql/sel_compile_messages.h"
#include "zbdbf01/sql/sel_expr_hooks.h"
#include "zbdbf01/sql/sel_text.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

// Tested before each item is compiled, so a list of exactly 63 keys passes and the comma that
// leads to a 64th raises.
constexpr size_t kMaxClauseKeys = 63;

// Drops the end byte, which would otherwise stop a key from matching in the middle of longer code.
// Empty code stays empty, as size() - 1 would wrap.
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

std::vector<SelSortKey> selCompileSortKeys(DbfStatement* statement) {
  const bool grouping = (statement->flags & kStmtGroupKeys) != 0;
  const char* position = grouping ? statement->groupText : statement->orderText;
  const uint16_t flags = grouping ? (EXF_GROUPITEM | EXF_ORDERITEM) : EXF_ORDERITEM;
  // The tokenizer and the compiler both work through position, so text.next() goes on where the
  // compiled expression stopped.
  SelText text(&position);
  std::vector<SelSortKey> keys;
  for (;;) {
    if (keys.size() == kMaxClauseKeys) utlRaise(kMsgTooManySortKeys);
    ExprCodeBuffer code;
    char type = 0;
    uint16_t length = 0;
    exprCompile(selExprContext(statement), &position, code, &type, &length, kExprSqlDialect, flags);
    SelSortKey& key = keys.emplace_back();
    key.code.assign(code.data(), code.data() + code.size());
    std::string token(text.next());
    if (token == "DESC" || token == "ASC") {
      key.descending = token == "DESC";
      token = text.next();
    }
    // For "A DESC, B" the first round stores A, takes DESC and then the comma. The second stores
    // B, meets the end and returns both keys.
    if (token.empty()) return keys;
    if (token != ",") utlRaiseError(kMsgOrderBySyntax, token.c_str());
  }
}

void selCheckGroupBy(DbfStatement* statement) {
  // kStmtGroupKeys makes selCompileSortKeys read the GROUP BY list, so it must be cleared again
  // before the ORDER BY list is compiled. kStmtGrouped stays cleared after this check.
  statement->flags |= kStmtGroupKeys;
  statement->flags &= static_cast<uint16_t>(~kStmtGrouped);
  std::vector<SelSortKey> keys = selCompileSortKeys(statement);
  statement->flags &= static_cast<uint16_t>(~kStmtGroupKeys);
  std::vector<std::vector<uint8_t>> codes;
  for (SelSortKey& key : keys) codes.push_back(std::move(key.code));
  for (uint16_t c = 0; c < statement->columnCount; ++c) {
    const std::vector<uint8_t> column = selColumnCode(statement, statement->columns[c]);
    if (selCodeHasOp(column, EXOP_AGGREGATE)) continue;
    // The column's code is looked for inside the keys, not the other way round: with GROUP BY A +
    // B a plain column A passes, while with GROUP BY A a column A + B raises. Columns that hold an
    // aggregate were skipped above.
    if (!foundIn(column, codes)) utlRaise(kMsgGroupByMissingField);
  }
}

void selCheckOrderBy(DbfStatement* statement) {
  if (statement->nextPart != nullptr && !onlyPositions(statement->orderText)) {
    utlRaise(kMsgOrderByPosition);
  }
  // Compiled even without DISTINCT, so that errors in the list show up at this point.
  const std::vector<SelSortKey> keys = selCompileSortKeys(statement);
  if (!(statement->flags & kStmtDistinct)) return;
  std::vector<std::vector<uint8_t>> columns;
  for (uint16_t c = 0; c < statement->columnCount; ++c) {
    std::vector<uint8_t> code = selColumnCode(statement, statement->columns[c]);
    // The column code comes without an end byte. It is added because these codes are the ones
    // searched, while each key loses its own below.
    code.push_back(EXOP_END);
    columns.push_back(std::move(code));
  }
  for (const SelSortKey& key : keys) {
    // A key may be a part of a column's code: SELECT DISTINCT A + B can be ordered by A.
    if (!foundIn(withoutEnd(key.code), columns)) utlRaise(kMsgDistinctOrderBy);
  }
}
