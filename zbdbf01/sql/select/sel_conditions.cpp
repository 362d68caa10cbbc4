// WHERE and HAVING (see sel_conditions.h).
#include "zbdbf01/sql/select/sel_conditions.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "zbdbf01/expr/expr_compile.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_code_match.h"
#include "zbdbf01/sql/select/sel_compile_messages.h"
#include "zbdbf01/sql/select/sel_expr_hooks.h"
#include "zbdbf01/sql/select/sel_text.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

// What stands in a HAVING code where a GROUP BY item was found: one-byte instructions that name
// no field.
constexpr uint8_t kFiller = EXOP_ADD;

SelCode logicalCondition(DbfStatement* statement, const std::string& text, uint16_t flags) {
  const SelCode code = selCompileText(statement, text.c_str(), flags);
  if (code.type != kTypeLogical) utlRaise(kMsgWhereNotLogical);
  return code;
}

// The GROUP BY items, cut at the commas outside parentheses and quotes.
std::vector<std::string> groupItems(const char* groupText) {
  std::vector<std::string> items;
  const char* position = groupText;
  SelText text(&position);
  const char* start = position;
  int depth = 0;
  for (;;) {
    const char* before = text.position();
    const std::string_view token = text.next();
    if (token.empty() || (depth == 0 && token == ",")) {
      items.emplace_back(start, before);
      if (token.empty()) return items;
      start = text.position();
      continue;
    }
    if (token == "(") ++depth;
    if (token == ")") --depth;
  }
}

// Blanks out every GROUP BY item found in a copy of the HAVING code; a field reference left over
// is a field named outside aggregates and GROUP BY items.
void checkHavingGrouped(DbfStatement* statement, const SelCode& having) {
  std::vector<uint8_t> copy(having.code, having.code + having.length);
  for (const std::string& item : groupItems(statement->groupText)) {
    ExprCodeBuffer scratch;
    const char* position = item.c_str();
    char type = 0;
    uint16_t length = 0;
    exprCompile(selExprContext(statement), &position, scratch, &type, &length, kExprSqlDialect,
                EXF_GROUPITEM | EXF_ORDERITEM);
    const std::span<const uint8_t> part = scratch.code().first(scratch.size() - 1);
    for (std::optional<size_t> at = selFindCode(copy, part); at;
         at = selFindCode(copy, part, *at + part.size())) {
      std::fill_n(copy.begin() + static_cast<std::ptrdiff_t>(*at), part.size(), kFiller);
    }
  }
  if (selCodeHasOp(copy, EXOP_FIELD)) utlRaise(kMsgHavingNotGrouped);
}

// The short-circuit plan of a condition's code, copied into the statement's pool.
ExprSkipPlan skipPlan(DbfStatement* statement, const SelCode& condition) {
  const std::vector<ExprSkip> skips = exprShortCircuits({condition.code, condition.length});
  if (skips.empty()) return {nullptr, 0};
  void* block = nullptr;
  dbfGrowBlock(statement->pool, &block, static_cast<uint32_t>(skips.size() * sizeof(ExprSkip)));
  std::copy(skips.begin(), skips.end(), static_cast<ExprSkip*>(block));
  return {static_cast<const ExprSkip*>(block), static_cast<uint16_t>(skips.size())};
}

}  // namespace

void selCompileWhere(DbfStatement* statement, const std::string& text) {
  const SelCode where = logicalCondition(statement, text, EXF_WHERE);
  statement->whereCode = where.code;
  statement->whereCodeLength = where.length;
  statement->whereSkips = skipPlan(statement, where);
  statement->clauseFlags |= kClauseWhere;
  if (where.code[0] == EXOP_CURRENTOF) {
    statement->clauseFlags |= kClauseCurrentOf;
    const auto* name = reinterpret_cast<const char*>(where.code + 3);
    statement->cursorName = dbfStatementText(statement, {name, exprWord(where.code + 1)});
  }
  if (statement->tableCount < 2) return;
  uint16_t position = 0;
  for (DbfTableUse* use = statement->tableUses; use != nullptr; use = use->next, ++position) {
    if (exprRefsTable({where.code, where.length}, position)) use->selectFlags |= kUseOuterOptional;
  }
}

void selCompileHaving(DbfStatement* statement, const std::string& text) {
  if (statement->groupText == nullptr) utlRaise(kMsgHavingWithoutGroup);
  const SelCode having = logicalCondition(statement, text, 0);
  statement->havingCode = having.code;
  statement->havingCodeLength = having.length;
  statement->havingSkips = skipPlan(statement, having);
  statement->clauseFlags |= kClauseHaving;
  checkHavingGrouped(statement, having);
}
