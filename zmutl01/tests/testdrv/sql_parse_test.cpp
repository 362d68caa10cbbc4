// Clause analysis through libzmutl01.so: statements split into select items, aliases and clause
// texts, and WHERE texts split into join predicates and restriction.
#include <cstring>
#include <string>

#include "zmutl01/tests/testdrv/sql_fixture.h"

namespace {

using SqlParse = SqlDriverTest;

// Items as "text:flags|...", aliases joined by ",".
std::string itemsOf(const char* text, const SqlClauses* rec) {
  std::string out;
  for (uint16_t i = 0; i < rec->itemCount; ++i) {
    const SqlSelectItem& it = rec->items[i];
    if (i > 0) out += "|";
    out += std::string(text + it.offset, it.length) + ":" + std::to_string(it.flags);
  }
  return out;
}
std::string aliasesOf(const SqlClauses* rec) {
  std::string out;
  for (const char* p = rec->aliasTexts; p != nullptr && *p != '\0'; p += std::strlen(p) + 1)
    out += (out.empty() ? "" : ",") + std::string(p);
  return out;
}
std::string str(const char* p) { return p != nullptr ? p : "-"; }

// Parses a copy of the text in a pool of its own: the id, then check(text as the parse left it,
// record) when there is a record.
template <class Check>
void parseChecked(CmgConnection* conn, const std::string& sql, uint16_t id, Check check) {
  MemPool pool = MEMINIT(0);
  std::string text = sql;
  SqlClauses* rec = nullptr;
  EXPECT_EQ(SQLPARSE(conn, pool, &rec, text.data()), id) << str(rec != nullptr ? rec->restText : nullptr);
  EXPECT_NE(rec, nullptr);
  if (rec != nullptr) check(text.c_str(), *rec);
  MEMTERM(pool);
}

struct ParseCase {
  const char* sql;
  uint16_t id;
  const char* detail;  // restText after a failure
  const char* sent;    // the text as the parse leaves it
  const char* items;
  const char* aliases;
  const char* from;
  const char* where;
  const char* rest;
  const char* orderBy;
  const char* other;   // GROUP BY / HAVING / COMPUTE / OPTIONS as "g|h|c|o"
  uint16_t flags;
  uint16_t params;
};

TEST_F(SqlParse, StatementsSplitIntoItemsAndClauses) {
  ASSERT_NE(logon(), nullptr);
  const ParseCase cases[] = {
      {"select a x, b from t", 0, "-", "SELECT a,b FROM t", "a:4|b:0", "x", "t", "-", "-", "-", "-|-|-|-", 0, 0},
      {"SELECT x = a + b FROM t", 0, "-", "SELECT a + b FROM t", "a + b:5", "x", "t", "-", "-", "-", "-|-|-|-", 0, 0},
      {"SELECT a b c FROM t", 0, "-", "SELECT a b FROM t", "a b:4", "c", "t", "-", "-", "-", "-|-|-|-", 0, 0},
      // An alias is the item's last token: a name with more behind it belongs to the expression.
      {"SELECT a b(1), me.a, x y 1 FROM t", 0, "-", nullptr, "a b(1):1|me.a:2|x y 1:1", "", "t", "-", "-", "-", "-|-|-|-", 0, 0},
      {"SELECT COUNT(*) n FROM t", 0, "-", "SELECT COUNT(*) FROM t", "COUNT(*):5", "n", "t", "-", "-", "-", "-|-|-|-", 0, 0},
      {"SELECT t.a, t.* FROM t", 0, "-", "SELECT t.a, t.* FROM t", "t.a:2|t.*:10", "", "t", "-", "-", "-", "-|-|-|-", 0, 0},
      {"SELECT a FROM t WHERE b = ';' ; DROP TABLE t", 0, "-", "SELECT a FROM t WHERE b = ';' ", "a:0", "", "t", "b = ';'", "-", "-", "-|-|-|-", 0, 0},
      {"SELECT a FROM t UNION SELECT b FROM u ORDER BY 1", 0, "-", nullptr, "a:0", "", "t", "-", "UNION SELECT b FROM u", "1", "-|-|-|-", 0, 0},
      {"SELECT a, SUM(b) FROM t, u x GROUP BY a HAVING SUM(b) > 1", 0, "-", nullptr, "a:0|SUM(b):1", "", "t, u x", "-", "-", "-", "a|SUM(b) > 1|-|-", 0, 0},
      {"SELECT * FROM t -- note\nWHERE a = 1 COMPUTE SUM(a) OPTIONS x", 0, "-", "SELECT * FROM t \nWHERE a = 1 ", "*:8", "", "t", "a = 1", "-", "-", "-|-|SUM(a)|x", 0, 0},
      {"SELECT DISTINCT a FROM t FOR UPDATE OF a", 0, "-", nullptr, "a:0", "", "t", "-", "FOR UPDATE OF a", "-", "-|-|-|-", 4, 0},
      {"SELECT a INTO x FROM t", 0, "-", nullptr, ":8", "", "SELECT a INTO x FROM t", "-", "-", "-", "-|-|-|-", 1, 0},
      {"UPDATE t SET a = ? WHERE b = 'x?'", 0, "-", nullptr, ":8", "", "UPDATE t SET a = ? WHERE b = 'x?'", "-", "-", "-", "-|-|-|-", 1, 1},
      // Markers of the select list and of quoted texts are not counted.
      {"SELECT ?, 'a?b' FROM t WHERE c = ? AND d = ?d", 0, "-", nullptr, "?:1|'a?b':1", "", "t", "c = ? AND d = ?d", "-", "-", "-|-|-|-", 0, 2},
      {"SELECT a /* x /* y */ FROM t", 0, "-", "SELECT a   FROM t", "a:0", "", "t", "-", "-", "-", "-|-|-|-", 0, 0},
      // Owners and links may stand apart from the table by blanks; the alias still follows.
      {"SELECT a FROM scott . emp e, scott .dept, hr. staff s WHERE e.a = 1", 0, "-", nullptr, "a:0", "", "scott . emp e, scott .dept, hr. staff s", "e.a = 1", "-", "-", "-|-|-|-", 0, 0},
      // A quoted name is one part, blanks and all.
      {"SELECT a FROM \"my owner\".emp e, \"Order Details\" d WHERE e.a = 1", 0, "-", nullptr, "a:0", "", "\"my owner\".emp e, \"Order Details\" d", "e.a = 1", "-", "-", "-|-|-|-", 0, 0},
      // A part after a dot is a word up to a blank as the first part is, bytes above 0x7F and all.
      {"SELECT a FROM hr. st\x85" "ff s WHERE s.a = 1", 0, "-", nullptr, "a:0", "", "hr. st\x85" "ff s", "s.a = 1", "-", "-", "-|-|-|-", 0, 0},
      // An outer-join mark after a name is a bracketed group, as "(" is, not the alias.
      {"SELECT a FROM t(+) x, u (+) WHERE x.a = 1", 0, "-", nullptr, "a:0", "", "t(+) x, u (+)", "x.a = 1", "-", "-", "-|-|-|-", 0, 0},
      {"SELECT a FROM emp. WHERE a = 1", 0, "-", nullptr, "a:0", "", "emp.", "a = 1", "-", "-", "-|-|-|-", 0, 0},
      {"SELECT a FROM t @ remote x ORDER BY a", 0, "-", nullptr, "a:0", "", "t @ remote x", "-", "-", "a", "-|-|-|-", 0, 0},
      {"SELECT a FROM t x y", 4501, "Y", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
      {"SELECT a FROM t GROUP a", 4500, "BY", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
      {"SELECT a FROM t WHERE ORDER BY a", 4502, "-", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
      {"SELECT a FROM t /* open", 4503, "-", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
      {"SELECT a, FROM t", 4504, "SELECT a, FROM t", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
      {"/* only a comment */ ", 4505, "-", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
      {"SELECT a FROM t WHERE b = 'open", 2703, "'open", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.sql);
    MemPool pool = MEMINIT(0);
    std::string text = c.sql;
    SqlClauses* rec = nullptr;
    EXPECT_EQ(SQLPARSE(conn_, pool, &rec, text.data()), c.id);
    ASSERT_NE(rec, nullptr);
    if (c.id != 0) {
      EXPECT_EQ(str(rec->restText), c.detail);
    } else {
      if (c.sent != nullptr) {
        EXPECT_EQ(std::string(text.c_str()), c.sent);
      }
      EXPECT_EQ(itemsOf(text.c_str(), rec), c.items);
      EXPECT_EQ(aliasesOf(rec), c.aliases);
      EXPECT_EQ(str(rec->fromText), c.from);
      EXPECT_EQ(str(rec->whereText), c.where);
      EXPECT_EQ(str(rec->restText), c.rest);
      EXPECT_EQ(str(rec->orderByText), c.orderBy);
      EXPECT_EQ(str(rec->groupByText) + "|" + str(rec->havingText) + "|" + str(rec->computeText) + "|" +
                    str(rec->optionsText),
                c.other);
      EXPECT_EQ(rec->clauseFlags, c.flags);
      EXPECT_EQ(rec->paramCount, c.params);
    }
    MEMTERM(pool);
  }
}

// Dialects that read statements their own way: SQL Server keeps the case of words and has
// HOLDLOCK after a table; a source with MINUS starts the rest there.
TEST_F(SqlParse, DialectsKeepTheirOwnWords) {
  ini("ZBTST", "Info1", "SQL Server");
  ini("ZBTST", "Cap12.28", "1");
  ASSERT_NE(logon(), nullptr);
  struct Case {
    const char* sql;
    const char* sent;
    const char* from;
    const char* rest;
  };
  const Case cases[] = {
      {"select Total = a + b from T holdlock where x = 1", "SELECT a + b from T holdlock where x = 1", "T holdlock", "-"},
      {"select a from t minus select a from u", "select a from t minus select a from u", "t", "minus select a from u"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    parseChecked(conn_, c.sql, 0, [&](const char* text, const SqlClauses& rec) {
      EXPECT_EQ(std::string(text), c.sent);
      EXPECT_EQ(str(rec.fromText), c.from);
      EXPECT_EQ(str(rec.restText), c.rest);
    });
  }
}

// Informix marks outer tables with OUTER before the name, the first table included; the FROM
// text keeps every mark, or a reader of it (the query builder) would lose the outer join.
TEST_F(SqlParse, InformixOuterTablesKeepTheirMark) {
  ini("ZBTST", "Info1", "Informix");
  ASSERT_NE(logon(), nullptr);
  const char* const cases[][2] = {
      {"SELECT a FROM OUTER t, u WHERE t.k = u.k", "OUTER t, u"},
      {"SELECT a FROM t x, OUTER u y WHERE x.k = y.k", "t x, OUTER u y"},
      // OUTER with nothing after it is a table's own name.
      {"SELECT a FROM t, OUTER, u x WHERE x.k = 1", "t, OUTER, u x"},
      {"SELECT a FROM t, OUTER", "t, OUTER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    MemPool pool = MEMINIT(0);
    std::string text = c[0];
    SqlClauses* rec = nullptr;
    EXPECT_EQ(SQLPARSE(conn_, pool, &rec, text.data()), 0);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(str(rec->fromText), c[1]);
    MEMTERM(pool);
  }
}

// A bracketed group after OUTER is one reference, however it is spaced or nested.
TEST_F(SqlParse, InformixNestedOuterGroupsAreOneReference) {
  ini("ZBTST", "Info1", "Informix");
  ASSERT_NE(logon(), nullptr);
  const char* const cases[][3] = {
      {"SELECT e.a FROM EMP E, OUTER (DEPT D, LOC L) WHERE e.k = d.k", "EMP E, OUTER (DEPT D, LOC L)", "e.k = d.k"},
      {"SELECT e.a FROM EMP E, OUTER(DEPT D)", "EMP E, OUTER(DEPT D)", "-"},
      {"SELECT a FROM OUTER (d, OUTER (l, m)), t ORDER BY a", "OUTER (d, OUTER (l, m)), t", "-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    parseChecked(conn_, c[0], 0, [&](const char*, const SqlClauses& rec) {
      EXPECT_EQ(str(rec.fromText), c[1]);
      EXPECT_EQ(str(rec.whereText), c[2]);
    });
  }
}

// What an aliased select list leaves behind it is found where the rewrite put it, and an item
// that has only its alias has no text, in every dialect ("==" has no alias: it is no name).
TEST_F(SqlParse, TheRewriteKeepsClausesAndRefusesItemsWithoutText) {
  ASSERT_NE(logon(), nullptr);
  // Behind the empty item lies enough text for a 64 KB copy to fit in the statement.
  const std::string longWhere = "SELECT x =, a FROM t WHERE b = '" + std::string(70000, 'w') + "'";
  for (uint16_t dialect = 0; dialect <= 18; ++dialect) {
    SCOPED_TRACE(dialect);
    conn_->dialect = dialect;
    for (const std::string& sql : {std::string("SELECT x = FROM T"), std::string("SELECT x= "),
                                   std::string("SELECT a, b = FROM t"), longWhere}) {
      SCOPED_TRACE(sql.substr(0, 40));
      parseChecked(conn_, sql, 4504, [](const char*, const SqlClauses&) {});
    }
    struct Case {
      const char* sql;
      const char* sent;
      const char* where;
      const char* orderBy;
    } const cases[] = {
        {"SELECT A B WHERE X = 1", "SELECT A WHERE X = 1", "X = 1", "-"},
        {"SELECT N = A ORDER BY A", "SELECT A ORDER BY A", "-", "A"},
        // Only a name or a quoted text is an alias: a bracket before "=" opens an expression.
        {"SELECT (= A) WHERE X = 1", "SELECT (= A) WHERE X = 1", "X = 1", "-"},
        {"SELECT == WHERE X = 1", "SELECT == WHERE X = 1", "X = 1", "-"},
        {"SELECT A B, C D FROM T WHERE X = 1", "SELECT A,C FROM T WHERE X = 1", "X = 1", "-"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.sql);
      parseChecked(conn_, c.sql, 0, [&](const char* text, const SqlClauses& rec) {
        EXPECT_EQ(std::string(text), c.sent);
        EXPECT_EQ(str(rec.whereText), c.where);
        EXPECT_EQ(str(rec.orderByText), c.orderBy);
      });
    }
  }
}

TEST_F(SqlParse, BlockCommentsNestWhereTheSourceSaysSo) {
  ini("ZBTST", "Cap12.9", "4");
  ASSERT_NE(logon(), nullptr);
  MemPool pool = MEMINIT(0);
  std::string text = "SELECT a /* x /* y */ still */ FROM t";
  SqlClauses* rec = nullptr;
  EXPECT_EQ(SQLPARSE(conn_, pool, &rec, text.data()), 0);
  EXPECT_EQ(std::string(text.c_str()), "SELECT a   FROM t");
  MEMTERM(pool);
}

// The query builder's way in: a table list of its own and a cursor stub.
TEST_F(SqlParse, WhereTextsSplitIntoJoinsAndRestriction) {
  ASSERT_NE(logon(), nullptr);
  MemPool pool = MEMINIT(0);
  auto* tables = static_cast<JoinTableArray*>(MEMALLOCZ(pool, sqlJoinTableArraySize(2)));
  tables->tableCount = 2;
  char aNames[] = "X\0Y\0K\0N\0";
  char bNames[] = "X\0K\0W\0";
  char aName[] = "A", bName[] = "B";
  tables->tables[0] = {aName, nullptr, aNames};
  tables->tables[1] = {bName, nullptr, bNames};
  struct JoinCase {
    const char* where;
    const char* join;
    const char* rest;
  };
  const JoinCase cases[] = {
      {"a.x = b.x AND a.y = 1", "a.x = b.x", "a.y = 1"},
      {"a.y = 1 AND a.x = b.x", "a.x = b.x", "a.y = 1"},
      {"a.x = b.x OR a.y = 1", "", "a.x = b.x OR a.y = 1"},
      {"x BETWEEN 1 AND 5 AND a.k = b.k", "a.k = b.k", "x BETWEEN 1 AND 5"},
      {"(a.x = b.x) AND a.y = 1", "(a.x = b.x)", "a.y = 1"},
      {"a.x = b.x AND a.k = b.k", "a.x = b.x AND\na.k = b.k", ""},
      {"y = w AND n = 2", "y = w", "n = 2"},
      // An unqualified name two tables have belongs to the first: a restriction of A.
      {"k = 3 AND a.x = b.x", "a.x = b.x", "k = 3"},
      // Oracle's outer-join mark on either side; a function call is still read as one.
      {"a.x = b.x(+) AND a.y = 1", "a.x = b.x(+)", "a.y = 1"},
      {"a.y = 1 AND a.x (+) = b.x", "a.x (+) = b.x", "a.y = 1"},
      {"UPPER(a.n) = b.w AND a.y = 1", "UPPER(a.n) = b.w", "a.y = 1"},
      {"a.x IN (SELECT k FROM z) AND a.k = b.k", "a.k = b.k", "a.x IN (SELECT k FROM z)"},
      // Every byte value may stand in a literal.
      {"a.n = '\xFF\xFF' AND a.k = b.k", "a.k = b.k", "a.n = '\xFF\xFF'"},
      // Joins that stand closer than " AND" and a line feed keep the text between them, so that
      // they fit the caller's buffer (as long as the WHERE text).
      {"a.x=b.x AND(a.k=b.k)AND(a.n=b.w)", "a.x=b.x AND(a.k=b.k)AND(a.n=b.w)", ""},
      {"a.x = b.x AND,a.k = b.k", "a.x = b.x AND,a.k = b.k", ""},
      // A bracket that continues a term holds the joins inside it: "NOT (...)" is one term.
      {"a.y = 1 AND NOT (a.x = b.x AND a.y = 2)", "NOT (a.x = b.x AND a.y = 2)", "a.y = 1"},
      // Two joins with no AND written between them are no two conditions: nothing moves, however
      // the text is spaced (an AND would be added between them).
      {"a.x = b.x AND a.k b.k )a.x b.x", "", "a.x = b.x AND a.k b.k )a.x b.x"},
      {"a.x = b.x AND a.k b.k )      a.x b.x", "", "a.x = b.x AND a.k b.k )      a.x b.x"},
      // Connectors without terms: nothing to join, nothing read outside the terms.
      {"OR", "", "OR"},
      {"OR OR", "", "OR OR"},
      {"( OR )", "", "( OR )"},
      {"BETWEEN AND x", "", "BETWEEN AND x"},
  };
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.where);
    std::string where = c.where;
    // The buffer as callers make it, with a guard byte behind.
    std::string join(where.size() + 2, '#');
    char* detail = nullptr;
    EXPECT_EQ(SQLJOINEXPRESSIONS(nullptr, conn_, pool, where.data(), join.data(), &detail, tables), 0);
    EXPECT_EQ(join.back(), '#');
    EXPECT_EQ(std::string(join.c_str()), c.join);
    EXPECT_EQ(std::string(where.c_str()), c.rest);
  }
  std::string bad = "a.x = 'open";
  std::string join(bad.size() + 1, '#');
  char* detail = nullptr;
  EXPECT_EQ(SQLJOINEXPRESSIONS(nullptr, conn_, pool, bad.data(), join.data(), &detail, tables), 2703);
  EXPECT_EQ(str(detail), "'open");
  EXPECT_EQ(bad, "a.x = 'open");
  MEMTERM(pool);
}

}  // namespace
