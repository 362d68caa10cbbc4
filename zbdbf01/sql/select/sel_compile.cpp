// The SELECT compiler (see sel_compile.h). The order of the work:
//   1. SELECT [ALL | DISTINCT]; the select list is passed over up to FROM;
//   2. the FROM list: tables opened with their options and indexes (the columns need them);
//   3. the select list: columns from fields, or compiled expressions;
//   4. the clauses cut into their texts; a UNION member's place is noted and passed over;
//   5. WHERE, then the GROUP BY check, then HAVING;
//   6. the UNION member, compiled after this statement's own conditions so that "?" markers are
//      numbered in the order the text writes them, then the ORDER BY check and the reconciling of
//      the member's columns;
//   7. FOR UPDATE OF.
// Nesting (subqueries, UNION members) is bounded, so that no text can exhaust the stack.
// A failure anywhere frees the statement with everything it made (tables, subqueries, members).
#include "zbdbf01/sql/select/sel_compile.h"

#include <string_view>

#include "zbdbf01/expr/expr_compile.h"
#include "zbdbf01/expr/expr_messages.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_clauses.h"
#include "zbdbf01/sql/select/sel_compile_messages.h"
#include "zbdbf01/sql/select/sel_conditions.h"
#include "zbdbf01/sql/select/sel_for_update.h"
#include "zbdbf01/sql/select/sel_from.h"
#include "zbdbf01/sql/select/sel_select_list.h"
#include "zbdbf01/sql/select/sel_sort_keys.h"
#include "zbdbf01/sql/select/sel_text.h"
#include "zbdbf01/sql/select/sel_union_member.h"
#include "zbdbf01/storage/dbf_owners.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

// Statements nest through subqueries and UNION members, each a level of the compiler's recursion:
// a text nesting deeper is refused before it can exhaust the stack.
constexpr int kMaxNesting = 100;

void checkNesting(const DbfStatement* outer) {
  int level = 1;  // of the statement about to be made
  for (const DbfStatement* s = outer; s != nullptr; s = s->outer) {
    if (++level >= kMaxNesting) utlRaise(kMsgNestedTooDeeply);
  }
}

// Moves over the select list to its FROM (left unread); 3900 when the text ends first.
void skipToFrom(SelText& text) {
  int depth = 0;
  for (;;) {
    const char* before = text.position();
    const std::string_view token = text.next();
    if (token.empty()) utlRaiseError(kMsgMissingClause, "FROM");
    if (depth == 0 && token == "FROM") {
      text.moveTo(before);
      return;
    }
    if (token == "(") ++depth;
    if (token == ")") --depth;
  }
}

void begin(DbfStatement* statement, uint16_t partFlags, DbfStatement* outer) {
  statement->outer = outer;
  statement->partFlags = partFlags;
  if (outer != nullptr) {
    statement->paramCount = outer->paramCount;
    statement->params = outer->params;
  }
  if (partFlags & kPartUnion) statement->flags |= kStmtUnionMerge;
  if (partFlags & kPartUnionAll) statement->flags |= kStmtUnionAll;
}

void keepClauseTexts(DbfStatement* statement, const SelClauses& clauses) {
  if (clauses.group) statement->groupText = dbfStatementText(statement, *clauses.group);
  if (clauses.order) statement->orderText = dbfStatementText(statement, *clauses.order);
}

void compile(DbfStatement* statement, SelText& text, uint16_t partFlags, DbfStatement* outer) {
  begin(statement, partFlags, outer);
  text.next();  // SELECT
  if (!text.accept("ALL") && text.accept("DISTINCT")) statement->flags |= kStmtDistinct;
  const char* list = text.position();
  skipToFrom(text);
  text.next();  // FROM
  selCompileFromList(statement, text, partFlags);
  selCompileSelectList(statement, list, partFlags);
  const SelClauses clauses = selCutClauses(text, partFlags);
  keepClauseTexts(statement, clauses);
  if (clauses.where) selCompileWhere(statement, *clauses.where);
  if (clauses.group) selCheckGroupBy(statement);
  if (clauses.having) selCompileHaving(statement, *clauses.having);
  if (clauses.unionAt != nullptr) {
    selCompileUnionMember(statement, clauses.unionAt, clauses.unionFlags, partFlags);
  }
  if (clauses.order) selCheckOrderBy(statement);
  if (statement->nextPart != nullptr) selReconcileUnion(statement);
  statement->rowCount = -1;
  if (clauses.forUpdate) selCompileForUpdate(statement, *clauses.forUpdate, partFlags);
}

}  // namespace

DbfStatement* selCompileSelect(DbfConnection* connection, const char** position,
                               uint16_t partFlags, DbfStatement* outer) {
  checkNesting(outer);
  DbfStatement* statement = dbfMakeStatement(connection, kStmtSelect);
  dbf::OnRaise free([&] { dbfEndStatement(statement); });
  SelText text(position);
  compile(statement, text, partFlags, outer);
  free.disarm();
  return statement;
}
