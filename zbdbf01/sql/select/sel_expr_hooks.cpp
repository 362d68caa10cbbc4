// The statement hooks of the expression engine (see sel_expr_hooks.h). Code names table uses by
// their place in the FROM list, subqueries by their index in the statement's subquery list, and
// enclosing statements by how many levels out they are; these hooks resolve the numbers.
#include "zbdbf01/sql/select/sel_expr_hooks.h"

#include "zbdbf01/expr/expr_compile.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_compile.h"
#include "zbdbf01/sql/select/sel_subquery.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_owners.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

// The parameter array is shared by a statement, its subqueries and its UNION members, and may be
// enlarged while any of them is compiled: it lives in the pool of the outermost statement, which
// they all end before.
MemPool sharedPool(DbfStatement* statement) {
  while (statement->outer != nullptr) statement = statement->outer;
  return statement->pool;
}

// The statement a column name reaches beyond its own: the one enclosing the statement. A UNION
// member's record names the member before it as its outer statement, but the members are
// siblings: a name a member lacks is not a column of the member before it, so the search passes
// over the UNION to whatever encloses it.
DbfStatement* enclosingOf(DbfStatement* statement) {
  while ((statement->partFlags & kPartUnionMember) && statement->outer != nullptr) {
    statement = statement->outer;
  }
  return statement->outer;
}

DbfTableUse* useAt(DbfStatement* statement, uint16_t position) {
  return dbfUseAt(statement, position);
}

ExprStatementFields fieldsOf(DbfStatement* statement) {
  return ExprStatementFields{&statement->flags,          &statement->clauseFlags,
                             &statement->aggregates,     &statement->aggregateCount,
                             &statement->aggregateAreaSize, &statement->params,
                             &statement->paramCount};
}

uint16_t columnCountOf(DbfStatement* statement) { return statement->columnCount; }

ExprColumnInfo columnOf(DbfStatement* statement, uint16_t index) {
  const DbfColumn& c = statement->columns[index];
  const uint16_t use = c.tableUse != nullptr ? dbfUsePosition(statement, c.tableUse) : 0;
  return ExprColumnInfo{c.code, c.codeLength, use, c.fieldIndex, c.length, c.typeLetter};
}

uint16_t compileSubquery(DbfStatement* statement, const char* text) {
  const char* position = text;
  DbfStatement* subquery =
      selCompileSelect(statement->connection, &position, kPartWhole, statement);
  dbf::OnRaise free([&] { dbfEndStatement(subquery); });
  const auto count = static_cast<uint32_t>(statement->subqueryCount + 1u);
  if (count > 0xFFFF) utlRaise(kMsgNotEnoughMemory);
  dbfGrowArray(statement->pool, statement->subqueries, count);
  free.disarm();
  statement->subqueries[statement->subqueryCount] = subquery;
  return statement->subqueryCount++;
}

DbfStatement* subqueryOf(DbfStatement* statement, uint16_t number) {
  return number < statement->subqueryCount ? statement->subqueries[number] : nullptr;
}

void freeSubquery(DbfStatement* statement, uint16_t number) {
  if (number >= statement->subqueryCount || statement->subqueries[number] == nullptr) return;
  dbfEndStatement(statement->subqueries[number]);
  statement->subqueries[number] = nullptr;
}

}  // namespace

const ExprStatementOps kSelStatementOps = {
    .pool = sharedPool,
    .outer = enclosingOf,
    .tableUse = useAt,
    .fields = fieldsOf,
    .columnCount = columnCountOf,
    .column = columnOf,
    .compileSubquery = compileSubquery,
    .subquery = subqueryOf,
    .freeSubquery = freeSubquery,
    .subqueryExists = selSubqueryExists,
    .subqueryCompare = selSubqueryCompare,
    .subqueryValue = selSubqueryValue,
};

SelCode selCompileExpression(DbfStatement* statement, const char** position, uint16_t flags) {
  ExprCodeBuffer buffer;
  SelCode result{};
  exprCompile(selExprContext(statement), position, buffer, &result.type, &result.resultLength,
              kExprSqlDialect, flags);
  result.code = exprSaveCode(statement->pool, buffer.code());
  result.length = static_cast<uint16_t>(buffer.size());
  return result;
}

SelCode selCompileText(DbfStatement* statement, const char* text, uint16_t flags) {
  const char* position = text;
  return selCompileExpression(statement, &position, flags);
}
