// The compiler of the changing statements (see change_statements.h). INSERT, UPDATE, DELETE and PACK are
// rewritten as SELECT texts and compiled by the SELECT compiler, so that tables, indexes,
// conditions and expressions are handled in one place:
//
//   INSERT INTO spec [(cols)] VALUES (v1, ..., vn)  SELECT cols|*, v1, ..., vn FROM spec
//   UPDATE spec SET c1 = e1, ... [WHERE ...]        SELECT c1, e1, ... FROM spec [WHERE ...]
//                                                   FOR UPDATE OF XXX
//   DELETE FROM spec [WHERE ...]                    SELECT 1 FROM spec [WHERE ...] FOR UPDATE OF XXX
//   PACK table [rest]                               SELECT * FROM full-name [rest]
//
// CREATE and DROP are compiled in ddl_compile.cpp.
#include <string>
#include <string_view>
#include <vector>

#include "zbdbf01/expr/expr_code.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_compile.h"
#include "zbdbf01/sql/select/sel_compile_messages.h"
#include "zbdbf01/sql/select/sel_file_name.h"
#include "zbdbf01/sql/select/sel_text.h"
#include "zbdbf01/sql/change/change_statements.h"
#include "zbdbf01/sql/change/change_compile_internal.h"
#include "zbdbf01/sql/statement/stmt_messages.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

// The raw text between two positions of the statement, blanks around it dropped.
std::string between(const char* from, const char* to) {
  std::string_view s(from, static_cast<size_t>(to - from));
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

// Passes over a parenthesised group whose "(" was read, to its matching ")"; false at the end.
bool skipGroup(SelText& text) {
  for (int depth = 1; depth > 0;) {
    const std::string_view t = text.next();
    if (t.empty()) return false;
    if (t == "(") ++depth;
    if (t == ")") --depth;
  }
  return true;
}

// Whether the "(" ahead opens a group of table options (NAME = ...) or of index names (X.NDX).
bool tableGroupAhead(SelText& text) {
  const char* start = text.position();
  if (text.next() != "(") {
    text.moveTo(start);
    return false;
  }
  const char* inside = text.position();
  const std::string word(text.next());
  const bool option = !word.empty() && selIsWordStart(word[0]) && text.next() == "=";
  text.moveTo(inside);
  const std::string file(text.fileName());
  const size_t n = file.size();
  const bool index = n > 4 && file[n - 4] == '.' && file.compare(n - 2, 2, "DX") == 0;
  text.moveTo(start);
  return option || index;
}

// Skips the table-spec group ahead, if any; `missing` is raised when the text ends inside it.
void skipTableGroup(SelText& text, uint16_t missing) {
  if (!tableGroupAhead(text)) return;
  text.next();
  if (!skipGroup(text)) utlRaise(missing);
}

// Items separated by commas at depth 0 up to the ")" of depth 0; `separator` is raised when an
// item is followed by anything else (the end of the text).
std::vector<std::string> listItems(SelText& text, uint16_t separator) {
  std::vector<std::string> items;
  const char* start = text.position();
  int depth = 0;
  for (;;) {
    const char* before = text.position();
    const std::string_view t = text.next();
    if (t.empty()) utlRaise(separator);
    if (t == "(") ++depth;
    if (t == ")" && depth-- == 0) {
      items.push_back(between(start, before));
      return items;
    }
    if (t == "," && depth == 0) {
      items.push_back(between(start, before));
      start = text.position();
    }
  }
}

std::string joined(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
  return out;
}

// The inner SELECT of a statement: compiled from its rewritten text and owned by the statement.
DbfStatement* compileInner(DbfStatement* statement, const std::string& text, uint16_t partFlags) {
  const char* position = text.c_str();
  DbfStatement* inner = selCompileSelect(statement->connection, &position, partFlags, nullptr);
  // The statements a statement made end with it (dbfEndStatement).
  statement->subqueries = static_cast<DbfStatement**>(MEMALLOC(statement->pool, sizeof(DbfStatement*)));
  if (statement->subqueries == nullptr) {
    dbfEndStatement(inner);
    utlRaise(kMsgNotEnoughMemory);
  }
  statement->subqueries[0] = inner;
  statement->subqueryCount = 1;
  statement->change->inner = inner;
  return inner;
}

// Types as the value checks compare them.
char comparedType(char type, bool memoAsText, bool moneyAsNumber) {
  if (type == kTypeFloat) return kTypeNumber;
  if (memoAsText && type == kTypeMemo) return kTypeChar;
  if (moneyAsNumber && (type == '$' || type == 'S')) return kTypeNumber;
  return type;
}

// A value that is a parameter marker takes the type and length of its target column.
bool adoptTargetType(DbfStatement* inner, DbfColumn& value, const DbfColumn& target, char type) {
  if (value.typeLetter != kTypeParam) return false;
  value.typeLetter = type;
  value.length = target.length;
  const uint8_t* code = value.code;
  if (code != nullptr && code[0] == EXOP_PARAM) {
    const uint16_t index = static_cast<uint16_t>(code[1] | (code[2] << 8));
    if (index < inner->paramCount) {
      inner->params[index].type = type;
      inner->params[index].length = target.length;
    }
  }
  return true;
}

// The value checks of INSERT (pairs i, n + i) and UPDATE (pairs 2k - 1, 2k).
struct PairRules {
  uint16_t targetNotField, valueIsField, typeMismatch;
  bool valueMemoAsText, moneyAsNumber;
};

void checkPair(DbfStatement* inner, DbfColumn& target, DbfColumn& value, const PairRules& r) {
  if (target.code != nullptr || target.tableUse == nullptr) utlRaise(r.targetNotField);
  if (r.valueIsField != 0 && value.code == nullptr) utlRaise(r.valueIsField);
  const char tt = comparedType(target.typeLetter, true, r.moneyAsNumber);
  if (adoptTargetType(inner, value, target, r.moneyAsNumber ? tt : target.typeLetter)) return;
  const char vt = comparedType(value.typeLetter, r.valueMemoAsText, false);
  if (tt == vt || vt == kTypeAny || (tt == kTypeLogical && (vt == kTypeLogical || vt == kTypeNumber))) return;
  utlRaise(r.typeMismatch);
}

void compileInsert(DbfStatement* statement, SelText& text) {
  if (!text.accept("INTO")) utlRaise(kMsgInsertNoInto);
  const char* specStart = text.position();
  if (text.fileName().empty()) utlRaise(kMsgInsertNoTable);
  skipTableGroup(text, kMsgInsertNoValues);
  const std::string spec = between(specStart, text.position());
  std::string columns = "*";
  if (text.accept("(")) columns = joined(listItems(text, kMsgInsertColumnSeparator), ",");
  if (!text.accept("VALUES")) utlRaise(kMsgInsertNoValues);
  if (!text.accept("(")) utlRaise(kMsgInsertNoLeft);
  const std::vector<std::string> values = listItems(text, kMsgInsertValueSeparator);
  const std::string select = "SELECT " + columns + "," + joined(values, ",") + " FROM " + spec + " " + text.position();
  DbfStatement* inner = compileInner(statement, select, kPartInsert);
  const auto n = static_cast<uint16_t>(values.size());
  if (inner->columnCount != 2 * n) utlRaise(kMsgInsertValueCount);
  statement->change->valueCount = n;
  for (uint16_t i = 0; i < n; ++i) {
    checkPair(inner, inner->columns[i], inner->columns[n + i],
              {kMsgInsertExpressionColumn, kMsgInsertColumnValue, kMsgInsertType, false, false});
  }
}

// One assignment's expression: up to a comma or WHERE at depth 0, or the end.
std::string assignedExpression(SelText& text, const std::string& column, bool* more) {
  const char* start = text.position();
  int depth = 0;
  for (;;) {
    const char* before = text.position();
    const std::string_view t = text.next();
    if (t.empty() || (depth == 0 && (t == "," || t == "WHERE"))) {
      if (depth != 0) utlRaiseError(kMsgUpdateParentheses, column.c_str());
      *more = t == ",";
      if (t == "WHERE") text.moveTo(before);
      return between(start, before);
    }
    if (t == "(") ++depth;
    if (t == ")" && --depth < 0) utlRaiseError(kMsgUpdateParentheses, column.c_str());
  }
}

void compileUpdate(DbfStatement* statement, SelText& text) {
  const char* specStart = text.position();
  if (text.fileName().empty()) utlRaise(kMsgUpdateNoTable);
  skipTableGroup(text, kMsgUpdateNoSet);
  if (text.peek() != "SET" && !text.next().empty()) skipTableGroup(text, kMsgUpdateNoSet);
  const std::string spec = between(specStart, text.position());
  if (!text.accept("SET")) utlRaise(kMsgUpdateNoSet);
  std::vector<std::string> items;
  for (bool more = true; more;) {
    const char* columnStart = text.position();
    const std::string name(text.next());
    if (name.empty() || name == "WHERE") utlRaise(kMsgUpdateNoColumn);
    if (text.accept(".")) text.next();
    const std::string column = between(columnStart, text.position());
    if (!text.accept("=")) utlRaiseError(kMsgUpdateNoEquals, column.c_str());
    items.push_back(column);
    items.push_back(assignedExpression(text, column, &more));
  }
  const std::string select = "SELECT " + joined(items, ",") + " FROM " + spec + " " + text.position() +
                             " FOR UPDATE OF XXX";
  DbfStatement* inner = compileInner(statement, select, kPartUpdate);
  if (inner->columnCount != items.size()) utlRaise(kMsgUpdateStar);
  statement->change->valueCount = static_cast<uint16_t>(items.size() / 2);
  for (uint16_t k = 0; k + 1 < inner->columnCount; k += 2) {
    checkPair(inner, inner->columns[k], inner->columns[k + 1],
              {kMsgUpdateExpressionColumn, 0, kMsgUpdateType, true, true});
  }
}

void compileDelete(DbfStatement* statement, SelText& text) {
  const char* rest = text.position();
  if (!text.accept("FROM")) utlRaise(kMsgDeleteNoFrom);
  if (text.peekFileName().empty()) utlRaise(kMsgDeleteNoTable);
  compileInner(statement, std::string("SELECT 1 ") + rest + " FOR UPDATE OF XXX", kPartWhole);
}

void compilePack(DbfStatement* statement, SelText& text) {
  const std::string name(text.fileName());
  if (name.empty()) utlRaise(kMsgCreateNoTable);
  statement->change->tableName = stmtTableFile(statement, name);
  compileInner(statement, std::string("SELECT * FROM ") + statement->change->tableName + " " + text.position(),
               kPartPack);
}

struct StatementWord {
  std::string_view word;
  uint16_t kind;
  void (*compile)(DbfStatement*, SelText&);
};
constexpr StatementWord kWords[] = {
    {"INSERT", kStmtInsert, compileInsert}, {"UPDATE", kStmtUpdate, compileUpdate},
    {"DELETE", kStmtDelete, compileDelete}, {"PACK", kStmtPack, compilePack},
    {"CREATE", kStmtCreateTable, stmtCompileCreate}, {"DROP", kStmtDropTable, stmtCompileDrop},
};

}  // namespace

DbfStatement* selCompileStatement(DbfConnection* connection, const char* sql) {
  const std::string copy(sql);
  const char* position = copy.c_str();
  SelText text(&position);
  const std::string word(text.next());
  const StatementWord* found = nullptr;
  for (const StatementWord& w : kWords) {
    if (w.word == word) found = &w;
  }
  if (found == nullptr) utlRaise(kMsgOnlySelectSupported);
  DbfStatement* statement = dbfMakeStatement(connection, found->kind);
  if (utlCatch([&] {
        statement->change = static_cast<DbfChange*>(MEMALLOCZ(statement->pool, sizeof(DbfChange)));
        if (statement->change == nullptr) utlRaise(kMsgNotEnoughMemory);
        found->compile(statement, text);
      })) {
    const uint16_t id = utlPendingErrorId();
    const std::string detail = utlPendingErrorText() != nullptr ? utlPendingErrorText() : "";
    dbfEndStatement(statement);
    utlRaiseError(id, detail.empty() ? nullptr : detail.c_str());
  }
  return statement;
}
