// Builds SELECT statements for the executor's tests the way the compiler leaves them: table uses
// of the FROM list, result columns (a name of the first table is a field column, anything else is
// compiled code), WHERE and HAVING code, ORDER BY and GROUP BY texts, DISTINCT, UNION members.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zbdbf01/expr/expr_compile.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_eval.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"

namespace seltest {

struct Query {
  std::vector<std::string> tables{};  // DOS names
  std::vector<std::string> items{};   // select items
  std::string where{};
  std::string groupBy{};
  std::string having{};
  std::string orderBy{};
  bool distinct = false;
  bool ansi = false;
};

inline uint8_t* compileCode(DbfStatement* s, const std::string& text, uint16_t flags,
                            char* type = nullptr, uint16_t* length = nullptr,
                            uint16_t* codeLength = nullptr) {
  const char* position = text.c_str();
  ExprCodeBuffer buffer;
  char t = 0;
  uint16_t l = 0;
  exprCompile(selContext(s), &position, buffer, &t, &l, kExprSqlDialect, flags);
  if (type != nullptr) *type = t;
  if (length != nullptr) *length = l;
  if (codeLength != nullptr) *codeLength = static_cast<uint16_t>(buffer.size());
  return exprSaveCode(s->pool, buffer.code());
}

inline char* keep(DbfStatement* s, const std::string& text) {
  return text.empty() ? nullptr : MEMALLOCSTR(s->pool, text.c_str());
}

// A field of the first table by name, or -1.
inline int fieldOf(const DbfTableUse* use, const std::string& name) {
  for (uint16_t f = 0; f < use->table->fieldCount; ++f) {
    if (name == use->table->fields[f].name) return f;
  }
  return -1;
}

inline void addColumns(DbfStatement* s, const std::vector<std::string>& items) {
  s->columns = static_cast<DbfColumn*>(MEMALLOCZ(s->pool, (items.size() + 1) * sizeof(DbfColumn)));
  s->columnCount = static_cast<uint16_t>(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    DbfColumn& c = s->columns[i];
    const int field = fieldOf(s->tableUses, items[i]);
    if (field >= 0) {
      const DbfField& f = s->tableUses->table->fields[field];
      c.tableUse = s->tableUses;
      c.fieldIndex = static_cast<uint16_t>(field);
      c.typeLetter = f.type;
      c.length = f.width;
      c.decimals = f.decimals;
      continue;
    }
    c.code = compileCode(s, items[i], 0, &c.typeLetter, &c.length, &c.codeLength);
    c.itemFlags = kItemExpression;
  }
}

// The statement of a query; raises what opening and compiling raise.
inline DbfStatement* build(DbfConnection* connection, const Query& q) {
  DbfStatement* s = dbfNewStatement(connection, kStmtSelect);
  if (utlCatch([&] {
        for (const std::string& t : q.tables) {
          DbfTableUse* u = dbfAddTableUse(s, t.c_str(), false);
          u->selectFlags |= kUseWantLive;
        }
        if (q.ansi) s->flags |= kStmtAnsiSql;
        else s->flags &= static_cast<uint16_t>(~kStmtAnsiSql);
        addColumns(s, q.items);
        if (!q.where.empty()) s->whereCode = reinterpret_cast<uint8_t*>(compileCode(s, q.where, EXF_WHERE));
        if (!q.having.empty()) s->havingCode = reinterpret_cast<uint8_t*>(compileCode(s, q.having, 0));
        s->groupText = keep(s, q.groupBy);
        s->orderText = keep(s, q.orderBy);
        if (q.distinct) s->flags |= kStmtDistinct;
      })) {
    dbfEndStatement(s);
    utlReRaise();
  }
  return s;
}

// Makes member a UNION member of first (UNION ALL when all).
inline void unite(DbfStatement* first, DbfStatement* member, bool all) {
  DbfStatement* last = first;
  while (last->nextPart != nullptr) last = last->nextPart;
  last->nextPart = member;
  member->outer = last;
  member->flags |= all ? kStmtUnionAll : kStmtUnionMerge;
}

}  // namespace seltest
