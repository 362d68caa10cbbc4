// The statement's condition on the current combination of rows.
#include "zbdbf01/expr/expr_eval.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_eval.h"
#include "zbdbf01/sql/select/sel_position.h"
#include "zbdbf01/sql/select/sel_quick_filter.h"

bool selFiltersGroups(const DbfStatement* statement) {
  // While kStmtGroupKeys is on, the rows are still input to the grouping and the WHERE applies;
  // otherwise a statement with GROUP BY is filtered by its HAVING.
  return statement->groupText != nullptr && !(statement->flags & kStmtGroupKeys);
}

void selCountRejected(DbfStatement* statement, uint32_t rows) {
  // A known count includes rows not tested yet, so each rejection lowers it: 100 rows with one
  // rejected leave 99.
  if (statement->rowCount != -1 && !(statement->flags & kStmtGrouped)) statement->rowCount -= static_cast<int32_t>(rows);
}

int16_t selFilterRow(DbfStatement* statement) {
  const bool groups = selFiltersGroups(statement);
  const uint8_t* condition = groups ? statement->havingCode : statement->whereCode;
  if (condition == nullptr) return kFilterPass;
  const ExprSkipPlan& skips = groups ? statement->havingSkips : statement->whereSkips;
  if (!groups) {
    // The quick filter covers the WHERE only and may settle the row without the evaluator; any
    // other answer falls through to the full evaluation.
    const SelQuickResult quick = selQuickFilter(statement);
    if (quick == SelQuickResult::kPass) return kFilterPass;
    if (quick == SelQuickResult::kReject) {
      selCountRejected(statement, 1);
      return kFilterReject;
    }
  }
  uint8_t result[520];
  const int16_t length = exprEvaluate(selContext(statement), condition, result, 0, skips.span());
  // NULL and undecided are treated alike, and the row is not counted as rejected.
  if (length <= 0) return kFilterUndecided;
  if (result[0] != 0) return kFilterPass;
  selCountRejected(statement, 1);
  // The second result byte tells the two kinds of rejection apart.
  return result[1] != 0 ? kFilterReject : kFilterOuterReject;
}
