// The generator and the parser together: canonical SQL read and written again in both layouts,
// models written and read again, the parser's errors, ORDER BY directions, and the operator
// lists per dialect.
#include <cstring>
#include <memory>
#include <string>

#include "zbqry01/query/qry_generate.h"
#include "zbqry01/query/qry_operators.h"
#include "zbqry01/query/qry_parse.h"
#include "zbqry01/query/tests/qry_fixture.h"

namespace {

class QuerySql : public qrytest::QueryTest {
 protected:
  void use(uint16_t dialect, char outerJoinStyle = 0) {
    if (conn_ == nullptr) logonTest(dialect);
    conn_->dialect = dialect;
    conn_->outerJoinStyle = outerJoinStyle;
    operators_.LoadOperators(dialect);
    env_.operators = &operators_;
    model_ = std::make_unique<QueryModel>(&env_);
  }
  void TearDown() override {
    model_.reset();
    if (conn_ != nullptr) conn_->extensionList = nullptr;
    operators_.Clear();
    QueryTest::TearDown();
  }
  std::string generate(const QueryModel& m, SqlLayout layout) {
    std::string out = "(nothing)";
    qryGenerateSql(m, layout, out);
    return out;
  }
  // A fresh model (tables kept, out of use) with the text parsed into it.
  ParseResult parse(const std::string& text, bool report = false) {
    model_->ClearClauses();
    return qryParseSql(*model_, text.c_str(), report);
  }

  OperatorList operators_;
  std::unique_ptr<QueryModel> model_;
};

struct RoundTrip {
  const char* name;
  uint16_t dialect;
  char outerJoinStyle;
  const char* sql;
  const char* canonical;  // null: the text itself
};

TEST_F(QuerySql, CanonicalSqlIsWrittenBackAsItWasInBothLayouts) {
  static char kText[] = "TXT";
  const RoundTrip cases[] = {
      {"plain", 4, 0, "SELECT A, B FROM EMP", nullptr},
      {"aliases", 4, 0, "SELECT E.A, D.B FROM EMP E, DEPT D WHERE E.A = D.A", nullptr},
      {"self join", 4, 0, "SELECT E.A, M.A FROM EMP E, EMP M WHERE E.B = M.A", nullptr},
      {"distinct", 4, 0, "SELECT DISTINCT A FROM EMP", nullptr},
      {"joins with a top-level OR", 4, 0,
       "SELECT E.A, D.B FROM EMP E, DEPT D WHERE  E.A = D.A AND (E.B > 1000 OR E.C > 0) ORDER BY E.A", nullptr},
      {"not", 4, 0, "SELECT A FROM EMP WHERE NOT A = 1 AND NOT B = 2", nullptr},
      {"nested parentheses", 4, 0, "SELECT A FROM EMP WHERE  ((A = 1 OR B = 2) AND C = 3) OR A IS NULL", nullptr},
      {"between", 4, 0, "SELECT A FROM EMP WHERE  A BETWEEN 1 AND 5 AND B = 2", nullptr},
      {"not between", 4, 0, "SELECT A FROM EMP WHERE A NOT BETWEEN 1 AND 5", nullptr},
      {"is not null", 4, 0, "SELECT A FROM EMP WHERE A IS NOT NULL", nullptr},
      {"in", 4, 0, "SELECT A FROM EMP WHERE A IN (1, 2, 3)", nullptr},
      {"exists", 4, 0, "SELECT A FROM EMP WHERE EXISTS (SELECT B FROM DEPT WHERE B = 1)", nullptr},
      {"parameter", 4, 0, "SELECT A FROM EMP WHERE A = ?P ORDER BY ?Q", nullptr},
      {"group by and having", 4, 0,
       "SELECT A, COUNT(*) FROM EMP GROUP BY A HAVING  COUNT(*) > 1\r\n\tAND SUM(B) < 10", nullptr},
      {"desc", 4, 0, "SELECT A, B FROM EMP ORDER BY A DESC, B", nullptr},
      {"desc words inside items", 4, 0, "SELECT A FROM EMP ORDER BY A || DESCR DESC, 'ascending'", nullptr},
      {"asc is the default", 4, 0, "SELECT A FROM EMP ORDER BY A ASC", "SELECT A FROM EMP ORDER BY A"},
      {"items after the star are kept", 4, 0, "SELECT *, A FROM EMP", "SELECT A, B, C, A FROM EMP"},
      {"owner", 8, 0, "SELECT A FROM SCOTT.EMP", nullptr},
      {"dbase options kept", 4, 0, "SELECT A FROM EMP (SOME OPTIONS) E", nullptr},
      {"holdlock", 5, 0, "SELECT A FROM EMP E HOLDLOCK, DEPT HOLDLOCK", nullptr},
      {"outer", 16, 0, "SELECT C.A, O.B FROM CUSTOMER C, OUTER ORDERS O WHERE C.A = O.A", nullptr},
      {"(+) on the right", 8, 2, "SELECT E.A, D.B FROM EMP E, DEPT D WHERE E.A = D.A(+)", nullptr},
      {"a name that holds the letters of the outer-join mark", 8, 2,
       "SELECT E.A, D.B FROM EMP E, DEPT D WHERE E.A = D.OUTER_JOINED", nullptr},
      {"(+) on the left", 8, 2, "SELECT E.A, D.B FROM EMP E, DEPT D WHERE E.A(+) = D.A",
       "SELECT E.A, D.B FROM EMP E, DEPT D WHERE D.A = E.A(+)"},
      {"*=", 5, 1, "SELECT E.A, D.B FROM EMP E, DEPT D WHERE E.A *= D.A", nullptr},
      {"(+) with text after it stays as written", 8, 2, "SELECT E.A, D.B FROM EMP E, DEPT D WHERE E.A = D.A(+) || 'x'",
       "SELECT E.A, D.B FROM EMP E, DEPT D WHERE E.A = D.A (+) || 'x'"},
      {"^= is one operator", 8, 0, "SELECT A FROM EMP WHERE A ^= 1", nullptr},
      {"^< and ^> are operators", 10, 0, "SELECT A FROM EMP WHERE  A ^< 1 OR B ^> 2", nullptr},
      {"SQL Server: an alias and WHERE without FROM", 5, 0, "SELECT A B WHERE X = 1", nullptr},
      {"SQL Server: a star without a table", 5, 0, "SELECT *", nullptr},
      {"SQL Server: an item that reads as name = expression keeps its alias in front", 5, 0,
       "SELECT Total = t = a + b FROM T", nullptr},
      {"a bracketed group after a table in a dialect without options", 8, 0, "SELECT A FROM T (NoLock) X", nullptr},
      {"spreadsheet options keep their case", 7, 0, "SELECT A FROM EMP (Sheet='b') E", nullptr},
      {"a name with bytes above 0x7F is one name", 4, 0, "SELECT A FROM T\x85X, \xA7U V", nullptr},
      {"joins that stand closer than the joins' separator", 4, 0,
       "SELECT E.A, D.B FROM EMP E, DEPT D WHERE E.A = D.A AND(E.B = D.B)",
       "SELECT E.A, D.B FROM EMP E, DEPT D WHERE  E.A = D.A AND E.B = D.B"},
      {"(+) on the left with an operator on the right stays as written", 8, 2,
       "SELECT E.A, D.B FROM EMP E, DEPT D WHERE E.A(+) = D.B LIKE 'x'",
       "SELECT E.A, D.B FROM EMP E, DEPT D WHERE E.A (+) = D.B LIKE 'x'"},
      {"(+) on the left with a line break in its side", 8, 2, "SELECT E.A, D.B FROM EMP E, DEPT D WHERE E.\nA(+) = D.A",
       "SELECT E.A, D.B FROM EMP E, DEPT D WHERE D.A = E. A(+)"},
      {"a self-join's default alias that is no SQL name is quoted", 8, 0, "SELECT A FROM \xAE\xAE X, \xAE\xAE",
       "SELECT A FROM \xAE\xAE X, \xAE\xAE \"\xAE\xAE\""},
      {"a third use of a name that needs quotes gets the next number", 8, 0, "SELECT A FROM \xAE\xAE, \xAE\xAE, \xAE\xAE",
       "SELECT A FROM \xAE\xAE, \xAE\xAE \"\xAE\xAE" "1\", \xAE\xAE \"\xAE\xAE" "2\""},
      {"an owner spelled as a clause word is quoted", 8, 0, "SELECT * FROM T, INTO.F",
       "SELECT T.A, T.B, T.C, \"INTO\".F.A, \"INTO\".F.B, \"INTO\".F.C FROM T, INTO.F"},
      {"an operator first in a bracketed join is no operator", 8, 0, "SELECT A FROM EMP I, DEPT D WHERE (<= I.A = D.B)",
       "SELECT A FROM EMP I, DEPT D WHERE <= I.A = D.B"},
      {"(+) on the left with parameters on both sides stays as written", 8, 2,
       "SELECT A FROM E, D WHERE ?X || E.A(+) = D.A || ?Y", "SELECT A FROM E, D WHERE ?X || E.A (+) = D.A || ?Y"},
      {"a self-join after Informix's OUTER keeps the name's case, its alias is in upper case", 16, 0,
       "SELECT A FROM OUTER p X, OUTER p", "SELECT A FROM OUTER p X, OUTER p P"},
      {"a quoted name with a blank", 8, 0, "SELECT A FROM \"MY EMP\" E", nullptr},
      {"an aliased first item that starts with ALL keeps its alias in front", 5, 0, "SELECT Total = ALL + 1 FROM T",
       nullptr},
      {"text file options", 3, 0,
       "SELECT A FROM C:\\DATA\\EMP.TXT(HEADERLINE=1, CHARSET=ANSI, DELIMITER=';', CHAR(10), NUMBER(8,2), "
       "DATE(\"MM/DD/YY\")) X",
       nullptr},
  };
  ini("ZBTST", "Result", "A:1:1,B:1:1,C:1:1");
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    use(c.dialect, c.outerJoinStyle);
    conn_->extensionList = c.dialect == 3 ? kText : nullptr;
    // A text source's driver completes the options of a table (here: as they were written).
    if (c.dialect == 3) ini("ZBTST", "FromText", std::strchr(c.sql, ':') - 1);
    const std::string canonical = c.canonical != nullptr ? c.canonical : c.sql;
    const ParseResult r = parse(c.sql);
    EXPECT_TRUE(r.parsed) << r.error << " " << r.notRepresentable << r.notSelect;
    if (!r.parsed) continue;
    EXPECT_EQ(generate(*model_, SqlLayout::kOneLine), canonical);
    const std::string formatted = generate(*model_, SqlLayout::kFormatted);
    ASSERT_TRUE(parse(formatted).parsed) << formatted;
    EXPECT_EQ(generate(*model_, SqlLayout::kOneLine), canonical) << formatted;
    EXPECT_EQ(generate(*model_, SqlLayout::kFormatted), formatted);
  }
}

// A FROM entry's name and alias as the clause analysis reads them: each part of a name is a word
// up to a blank, a control character or a bracket (quoted names whole), the alias what follows.
TEST_F(QuerySql, TableNamesAndAliasesAreReadAsTheClauseAnalysisReadsThem) {
  struct Case {
    const char* name;
    uint16_t dialect;
    const char* sql;
    const char* tables;  // "name=display" of each table in use, joined by ";"
    bool fileSource = false;
  } const cases[] = {
      {"a quoted name with blanks", 8, "SELECT A FROM \"MY EMP\" E", "\"MY EMP\"=E"},
      {"a bracket inside a quoted name starts no options", 4, "SELECT A FROM \"MY (EMP)\" (SOME OPTIONS) E",
       "\"MY (EMP)\"=E"},
      {"Informix's OUTER with nothing after it is a table's name", 16, "SELECT A FROM T, OUTER, U X",
       "T=T;OUTER=OUTER;U=X"},
      {"the name after Informix's OUTER is read as any name", 16, "SELECT A FROM C, OUTER . E\x85X O, OUTER HR . EMP",
       "C=C;.E\x85X=O;HR.EMP=HR.EMP"},
      {"a part after a dot goes on to a blank", 8, "SELECT A FROM HR. ST\x85" "FF S", "HR.ST\x85" "FF=S"},
      {"an alias that ends with a dot is no part of the name", 16, "SELECT A FROM X 001.", "X=001."},
      {"a quoted alias on a file source is one word", 4, "SELECT A FROM EMP.DBF \"A\x05" "B\"", "EMP.DBF=\"A\x05" "B\"",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use(c.dialect);
    static char kExtensions[] = "DBF";
    conn_->extensionList = c.fileSource ? kExtensions : nullptr;
    const ParseResult r = parse(c.sql);
    EXPECT_TRUE(r.parsed) << r.error;
    if (!r.parsed) continue;
    std::string tables;
    for (int32_t i = 0; i < model_->tables.Count(); ++i) {
      model_->tables.SeekIndex(i);
      const TableItem* t = model_->tables.Item();
      if (!t->inUse) continue;
      tables += std::string(tables.empty() ? "" : ";") + t->name.Data() + "=" + t->DisplayName();
    }
    EXPECT_EQ(tables, c.tables);
  }
}

TEST_F(QuerySql, ParameterUsesFollowTheFlag) {
  use(4);
  ASSERT_TRUE(parse("SELECT A FROM EMP WHERE A = ?P AND B = ?P ORDER BY ?Q").parsed);
  ASSERT_EQ(model_->params.Count(), 2);
  EXPECT_EQ(model_->params.HasName("P")->useCount, 2);
  EXPECT_EQ(model_->params.HasName("Q")->useCount, 1);
  env_.flags = kBldFlagNoParameters;
  use(4);
  ASSERT_TRUE(parse("SELECT A FROM EMP WHERE A = ?P").parsed);
  EXPECT_EQ(model_->params.Count(), 0);
  EXPECT_EQ(generate(*model_, SqlLayout::kOneLine), "SELECT A FROM EMP WHERE A = ?P");
}

TEST_F(QuerySql, ConditionsAreCutWithConnectorsParenthesesAndSides) {
  use(4);
  ASSERT_TRUE(parse("SELECT A FROM EMP WHERE (A = 1 OR B IS NOT NULL) AND NOT C BETWEEN 1 AND 5").parsed);
  struct Want {
    uint8_t connector, open, close;
    const char* text;
    uint16_t left, right;
  } const want[] = {{0, 1, 0, "A = 1", 1, 4}, {2, 0, 1, "B IS NOT NULL", 1, 9}, {8, 0, 0, "C BETWEEN 1 AND 5", 1, 10},
                    // Nothing after the operator but a connector: the right side is empty, at the end.
                    {0, 0, 0, "A =", 1, 3}};
  ASSERT_EQ(model_->where.Count(), 3);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    if (i == 3) {
      ASSERT_TRUE(parse("SELECT A FROM EMP WHERE A =  NOT B = 1").parsed);
    }
    const ConditionItem* c = model_->where.ConditionAt(i >= 3 ? 0 : i);
    EXPECT_EQ(c->connector, want[i].connector);
    EXPECT_EQ(c->open, want[i].open);
    EXPECT_EQ(c->close, want[i].close);
    EXPECT_STREQ(c->text, want[i].text);
    EXPECT_EQ(c->leftLength, want[i].left);
    EXPECT_EQ(c->rightOffset, want[i].right);
  }
  // A word after a dot is a part of a name, as the join splitter reads it, not a connector.
  ASSERT_TRUE(parse("SELECT A FROM EMP WHERE A = E.OR AND B = 1").parsed);
  ASSERT_EQ(model_->where.Count(), 2);
  EXPECT_STREQ(model_->where.ConditionAt(0)->text, "A = E.OR");
  EXPECT_STREQ(model_->where.ConditionAt(1)->text, "B = 1");
  ASSERT_TRUE(parse("SELECT A FROM EMP ORDER BY A || DESCR, 'ascending' DESC, B").parsed);
  ASSERT_EQ(model_->orderBy.Count(), 3);
  EXPECT_STREQ(model_->orderBy.SortAt(0)->text, "A || DESCR");
  EXPECT_EQ(model_->orderBy.SortAt(0)->direction, kSortAscending);
  EXPECT_STREQ(model_->orderBy.SortAt(1)->text, "'ascending'");
  EXPECT_EQ(model_->orderBy.SortAt(1)->direction, kSortDescending);
}

// Models built by hand, written, and read back into equal models.
TEST_F(QuerySql, ModelsSurviveWritingAndReading) {
  use(4);
  ASSERT_EQ(model_->tables.AddTable("EMP", "E", false, 0), 1);
  ASSERT_EQ(model_->tables.AddTable("DEPT", "D", false, 0), 1);
  model_->tables.MarkAmbiguous();
  model_->distinct = true;
  model_->select.AppendText("E.A");
  model_->select.AppendText("D.B NAME");
  model_->joins.AppendBlock(ConditionItem::Make(0, 0, 0, 3, 6, "E.A = D.A", 9));
  model_->where.AppendBlock(ConditionItem::Make(0, 1, 0, 3, 6, "E.B > 1", 7));
  model_->where.AppendBlock(ConditionItem::Make(kConnOrNot, 0, 1, 3, 6, "E.C = 2", 7));
  model_->where.AppendBlock(ConditionItem::Make(kConnAnd, 0, 0, 3, 6, "E.A < ?LIMIT", 12));
  model_->groupBy.AppendText("E.A");
  model_->groupBy.AppendText("D.B");
  model_->having.AppendBlock(ConditionItem::Make(0, 0, 0, 8, 11, "COUNT(*) > 2", 12));
  model_->orderBy.AppendBlock(SortItem::Make(kSortDescending, "E.A", 3));
  for (SqlLayout layout : {SqlLayout::kOneLine, SqlLayout::kFormatted}) {
    SCOPED_TRACE(static_cast<int>(layout));
    const std::string sql = generate(*model_, layout);
    QueryModel back(&env_);
    back.CopyTablesAndParams(*model_);
    ASSERT_TRUE(qryParseSql(back, sql.c_str(), false).parsed) << sql;
    EXPECT_EQ(back.distinct, true);
    EXPECT_EQ(back.tables.inUseCount, 2);
    const auto sameTexts = [](const BlockList& a, const BlockList& b) {
      ASSERT_EQ(a.Count(), b.Count());
      for (int32_t i = 0; i < a.Count(); ++i) EXPECT_STREQ(a.TextAt(i), b.TextAt(i));
    };
    const auto sameConditions = [](const BlockList& a, const BlockList& b) {
      ASSERT_EQ(a.Count(), b.Count());
      for (int32_t i = 0; i < a.Count(); ++i) {
        const ConditionItem* x = a.ConditionAt(i);
        const ConditionItem* y = b.ConditionAt(i);
        EXPECT_STREQ(x->text, y->text);
        EXPECT_EQ(x->connector, y->connector);
        EXPECT_EQ(x->open, y->open);
        EXPECT_EQ(x->close, y->close);
        EXPECT_EQ(x->leftLength, y->leftLength);
        EXPECT_EQ(x->rightOffset, y->rightOffset);
      }
    };
    sameTexts(back.select, model_->select);
    sameTexts(back.groupBy, model_->groupBy);
    sameConditions(back.joins, model_->joins);
    sameConditions(back.where, model_->where);
    sameConditions(back.having, model_->having);
    ASSERT_EQ(back.orderBy.Count(), 1);
    EXPECT_STREQ(back.orderBy.SortAt(0)->text, "E.A");
    EXPECT_EQ(back.orderBy.SortAt(0)->direction, kSortDescending);
    EXPECT_EQ(back.params.HasName("LIMIT")->useCount, 1);
  }
}

TEST_F(QuerySql, TheExampleQueryInBothLayouts) {
  use(4);
  ASSERT_EQ(model_->tables.AddTable("EMP", "E", false, 0), 1);
  ASSERT_EQ(model_->tables.AddTable("DEPT", "D", false, 0), 1);
  model_->select.AppendText("E.NAME");
  model_->select.AppendText("D.DNAME");
  model_->joins.AppendBlock(ConditionItem::Make(0, 0, 0, 8, 11, "E.DEPTNO = D.DEPTNO", 19));
  model_->where.AppendBlock(ConditionItem::Make(0, 0, 0, 5, 8, "E.SAL > 1000", 12));
  model_->where.AppendBlock(ConditionItem::Make(kConnOr, 0, 0, 6, 9, "E.COMM > 0", 10));
  model_->orderBy.AppendBlock(SortItem::Make(kSortAscending, "E.NAME", 6));
  EXPECT_EQ(generate(*model_, SqlLayout::kOneLine),
            "SELECT E.NAME, D.DNAME FROM EMP E, DEPT D WHERE  E.DEPTNO = D.DEPTNO AND (E.SAL > 1000 OR E.COMM > 0) "
            "ORDER BY E.NAME");
  EXPECT_EQ(generate(*model_, SqlLayout::kFormatted),
            "SELECT\r\n\tE.NAME,\r\n\tD.DNAME\r\nFROM\r\n\tEMP E,\r\n\tDEPT D\r\nWHERE\r\n\t\tE.DEPTNO = D.DEPTNO"
            "\r\n\tAND\t(E.SAL > 1000\r\n\tOR\tE.COMM > 0)\r\nORDER BY\r\n\tE.NAME");
  // With AND, or with the OR inside parentheses, no parentheses are added.
  model_->where.ConditionAt(1)->connector = kConnAnd;
  EXPECT_NE(generate(*model_, SqlLayout::kOneLine).find("AND E.SAL > 1000 AND E.COMM > 0 ORDER"), std::string::npos);
  // No table: SQL Server selects without one; another dialect leaves the text alone.
  model_->tables.ClearInUse();
  model_->joins.Clear();
  EXPECT_EQ(generate(*model_, SqlLayout::kOneLine), "(nothing)");
  conn_->dialect = kDialectSqlServer;
  EXPECT_EQ(generate(*model_, SqlLayout::kOneLine),
            "SELECT E.NAME, D.DNAME WHERE  E.SAL > 1000 AND E.COMM > 0 ORDER BY E.NAME");
}

TEST_F(QuerySql, ParserErrors) {
  struct Case {
    const char* sql;
    uint16_t dialect;
    int id;
  } const cases[] = {
      {"SELECT A", 4, 9014},
      {"SELECT Q.* FROM EMP", 4, 9020},
      {"SELECT A FROM EMP ORDER BY (A", 4, 9021},
      {"SELECT A FROM EMP ORDER BY A)", 4, 9021},
      {"SELECT A FROM EMP ORDER BY A DESC (B, C", 4, 9021},
      {"SELECT A FROM EMP ORDER BY A DESC B), C", 4, 9021},
      {"SELECT A FROM EMP GROUP BY (A", 4, 9022},
      {"SELECT A FROM EMP WHERE A BETWEEN 1", 4, 9023},
      {"SELECT A FROM EMP GROUP BY A HAVING A BETWEEN 1", 4, 9024},
      {"SELECT A FROM EMP WHERE A =", 4, 9025},
      {"SELECT A FROM EMP GROUP BY A HAVING A =", 4, 9026},
      {"SELECT A FROM EMP WHERE N = NOT", 4, 9025},
      {"SELECT A FROM EMP WHERE A = 1 AND", 4, 9025},
      {"SELECT A FROM EMP GROUP BY A HAVING A = 1 OR NOT", 4, 9026},
      {"SELECT A FROM EMP WHERE (A = 1 AND )", 4, 9025},
      {"SELECT A FROM EMP WHERE ( )", 4, 9027},
      {"SELECT A FROM EMP WHERE (A = 1", 4, 9027},
      {"SELECT A FROM EMP WHERE UPPER(A = 1", 4, 9027},
      {"SELECT A FROM EMP WHERE (A IN)T (1, 2)", 4, 9027},
      {"SELECT A FROM EMP WHERE (B >)   7", 4, 9027},
      {"SELECT A FROM EMP WHERE A = UPPER(B", 4, 9027},
      {"SELECT A FROM EMP GROUP BY A HAVING COUNT(A > 1", 4, 9028},
      {"SELECT A FROM EMP GROUP BY A HAVING (A = 1", 4, 9028},
      {"SELECT A FROM EMP WHERE A = 'x", 4, 2703},
      {"SELECT A FROM EMP (HEADERLINE=1", 4, 9047},
      {"SELECT ?P FROM EMP", 4, 9049},
      {"SELECT A FROM ?T", 4, 9049},
      {"SELECT A FROM EMP WHERE A = ? AND B = 1", 4, 9050},
      {"SELECT A FROM EMP ORDER BY ?", 4, 9050},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    use(c.dialect);
    forgetBoxes();
    const ParseResult r = parse(c.sql, true);
    EXPECT_FALSE(r.parsed);
    EXPECT_EQ(r.error, c.id);
    EXPECT_EQ(shownIds(), std::vector<int>{c.id});
  }
  // Without an operator list nothing is parsed.
  use(4);
  operators_.Clear();
  forgetBoxes();
  EXPECT_EQ(parse("SELECT A FROM EMP", true).error, 9061);
  EXPECT_EQ(shownIds(), std::vector<int>{9061});
}

TEST_F(QuerySql, StatementsTheModelCannotHold) {
  use(4);
  for (const char* sql : {"SELECT A FROM T UNION SELECT B FROM U", "SELECT A FROM T FOR UPDATE"}) {
    SCOPED_TRACE(sql);
    const ParseResult r = parse(sql);
    EXPECT_TRUE(r.notRepresentable);
    EXPECT_FALSE(r.parsed);
  }
  for (const char* sql : {"EXEC P", "SELECT A INTO B FROM T", "DELETE FROM EMP"}) {
    SCOPED_TRACE(sql);
    EXPECT_TRUE(parse(sql).notSelect);
  }
  // A join the model cannot hold is kept as text rather than dropped.
  {
    const ParseResult r = parse("SELECT E.A FROM EMP E, DEPT D WHERE E.A = UPPER(D.A");
    EXPECT_TRUE(r.notRepresentable);
    EXPECT_FALSE(r.parsed);
  }
  // A FROM entry without a table name would come back as a table named "," or one with no name,
  // and a qualifier with nothing after it would take the numbered alias written after it.
  for (const uint16_t dialect : {4, 8}) {
    use(dialect);
    for (const char* sql : {"SELECT A FROM A,,,B", "SELECT A FROM ,A", "SELECT A FROM ()", "SELECT A FROM (+) E, D",
                            "SELECT A FROM ., .", "SELECT A FROM EMP., EMP.", "SELECT A FROM @", "SELECT A FROM ), )"}) {
      SCOPED_TRACE(sql);
      const ParseResult r = parse(sql);
      EXPECT_TRUE(r.notRepresentable) << dialect << " " << r.error;
      EXPECT_FALSE(r.parsed) << dialect;
    }
  }
  // Joins are joined by AND alone: one behind a NOT keeps the statement as text.
  for (const uint16_t dialect : {8, 16}) {
    use(dialect);
    const ParseResult r = parse("SELECT B FROM EE, D WHERE A = D.A AND NOT D.B = A");
    EXPECT_TRUE(r.notRepresentable) << dialect;
    EXPECT_FALSE(r.parsed) << dialect;
  }
  // Two tables shown by the same name cannot be told apart, and a quote inside a name pairs with
  // the statement's other quotes otherwise once a numbered alias or options are written.
  use(8);
  for (const char* sql : {"SELECT A FROM EMP E, DEPT E", "SELECT A FROM P, X, P X", "SELECT A FROM P\"Q, R\"S",
                          "SELECT A FROM Z'R, Z'R", "SELECT A FROM T@\"N (SOME OPTIONS) E"}) {
    SCOPED_TRACE(sql);
    const ParseResult r = parse(sql);
    EXPECT_TRUE(r.notRepresentable) << r.error;
    EXPECT_FALSE(r.parsed);
  }
  // The tokenizer's own quote characters pair inside a name whatever the source quotes with; an
  // outer-join mark after a group is the entry's alias to the clause analysis; conditions that
  // keep an OR at their top beside joins would come back in the brackets written around them.
  for (const char* sql : {"SELECT A FROM EMP, A`B C", "SELECT A FROM T () (+), T",
                          "SELECT A FROM P, D WHERE P.A = D.A AND X SELECT = OR B"}) {
    SCOPED_TRACE(sql);
    const ParseResult r = parse(sql);
    EXPECT_TRUE(r.notRepresentable) << r.error;
    EXPECT_FALSE(r.parsed);
  }
  // A join whose bracket closes before its operator would lose its "(" (the joins' own brackets
  // are not written), and one that holds a clause word inside its brackets would end the WHERE
  // clause there; a first item that starts with ALL would lose the word to the statement.
  for (const char* sql : {"SELECT E.A FROM EMP E, DEPT D WHERE E.A = D.A AND (E.B + D.B) = 1",
                          "SELECT E.A FROM EMP E, DEPT D WHERE (E.A = D.A GROUP E.B)", "SELECT ALL ALL + 1 FROM EMP"}) {
    SCOPED_TRACE(sql);
    const ParseResult r = parse(sql);
    EXPECT_TRUE(r.notRepresentable) << r.error;
    EXPECT_FALSE(r.parsed);
  }
  use(16);
  // A table named OUTER with an alias would be read as the outer table of the alias's name.
  for (const char* sql : {"SELECT A FROM OUTER, OUTER", "SELECT A FROM OUTER, T OUTER, OUTER",
                          "SELECT A FROM C, OUTER (O, P)", "SELECT E.A FROM EMP E, OUTER (DEPT D, LOC L) WHERE E.A = D.A",
                          "SELECT E.A FROM EMP E, OUTER(DEPT D)"}) {
    SCOPED_TRACE(sql);
    const ParseResult r = parse(sql);
    EXPECT_TRUE(r.notRepresentable) << r.error;
    EXPECT_EQ(r.error, 0);
  }
}

// Options are written once however often a text goes through the builder, on a file source and
// on a database source of a dialect with options.
TEST_F(QuerySql, TableOptionsAreWrittenOnceEachRound) {
  static char kExtensions[] = "TXT";
  struct Case {
    uint16_t dialect;
    bool fileSource;
    const char* sql;
  } const cases[] = {
      {7, false, "SELECT A FROM EMP (options)"},
      {7, true, "SELECT A FROM EMP (options)"},
      {4, false, "SELECT A FROM EMP (options) E"},
      {7, false, "SELECT A FROM EMP (Format='(a)', Close=')')"},
      // A dialect without options on a file source: the group stays with the name.
      {5, true, "SELECT A FROM EMP (x)"},
      {3, false, "SELECT A FROM EMP(HEADERLINE=0, DELIMITER='x')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dialect) + " " + c.sql);
    use(c.dialect);
    conn_->extensionList = c.fileSource ? kExtensions : nullptr;
    if (c.dialect == 3) ini("ZBTST", "FromText", "EMP(HEADERLINE=0, DELIMITER='x')");
    ASSERT_TRUE(parse(c.sql).parsed);
    const std::string once = generate(*model_, SqlLayout::kOneLine);
    EXPECT_EQ(once, c.sql);
    for (int round = 0; round < 2; ++round) {
      QueryModel* live = model_.release();
      EXPECT_EQ(qryApplySqlText(live, generate(*live, SqlLayout::kOneLine).c_str(), false), ApplyResult::kApplied);
      model_.reset(live);
      EXPECT_EQ(generate(*model_, SqlLayout::kOneLine), once) << round;
    }
  }
}

// An aliased wildcard takes its alias with it: every later item keeps its own.
TEST_F(QuerySql, AliasesStayWithTheirItemsAfterAnAliasedWildcard) {
  use(4);
  ASSERT_TRUE(parse("SELECT E.* X, D.B DN, D.C FROM EMP E, DEPT D").parsed);
  ASSERT_EQ(model_->select.Count(), 5);
  EXPECT_STREQ(model_->select.TextAt(2), "E.C");
  EXPECT_STREQ(model_->select.TextAt(3), "D.B DN");
  EXPECT_STREQ(model_->select.TextAt(4), "D.C");
}

// An OR NOT at the top of the WHERE conditions is an OR: joined to a join condition the
// conditions are bracketed, or the query would mean something else. Without joins, and with the
// OR NOT inside brackets of its own, nothing is added.
TEST_F(QuerySql, AnOrNotAtTheTopIsBracketedBehindJoins) {
  use(4);
  ASSERT_EQ(model_->tables.AddTable("EMP", "E", false, 0), 1);
  ASSERT_EQ(model_->tables.AddTable("DEPT", "D", false, 0), 1);
  model_->select.AppendText("E.A");
  struct Case {
    const char* name;
    bool joins;
    uint8_t firstOpen, lastClose;
    const char* oneLine;
    const char* formatted;
  } const cases[] = {
      {"joins", true, 0, 0, "SELECT E.A FROM EMP E, DEPT D WHERE  E.A = D.A AND (E.B = 1 OR NOT E.C = 2)",
       "SELECT\r\n\tE.A\r\nFROM\r\n\tEMP E,\r\n\tDEPT D\r\nWHERE\r\n\t\tE.A = D.A\r\n\tAND\t(E.B = 1\r\n\t"
       "OR NOT\tE.C = 2)"},
      {"no joins", false, 0, 0, "SELECT E.A FROM EMP E, DEPT D WHERE  E.B = 1 OR NOT E.C = 2",
       "SELECT\r\n\tE.A\r\nFROM\r\n\tEMP E,\r\n\tDEPT D\r\nWHERE\r\n\t\tE.B = 1\r\n\tOR NOT\tE.C = 2"},
      {"bracketed already", true, 1, 1, "SELECT E.A FROM EMP E, DEPT D WHERE  E.A = D.A AND (E.B = 1 OR NOT E.C = 2)",
       "SELECT\r\n\tE.A\r\nFROM\r\n\tEMP E,\r\n\tDEPT D\r\nWHERE\r\n\t\tE.A = D.A\r\n\tAND\t(E.B = 1\r\n\t"
       "OR NOT\tE.C = 2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model_->joins.Clear();
    model_->where.Clear();
    if (c.joins) model_->joins.AppendBlock(ConditionItem::Make(0, 0, 0, 3, 6, "E.A = D.A", 9));
    model_->where.AppendBlock(ConditionItem::Make(0, c.firstOpen, 0, 3, 6, "E.B = 1", 7));
    model_->where.AppendBlock(ConditionItem::Make(kConnOrNot, 0, c.lastClose, 3, 6, "E.C = 2", 7));
    EXPECT_EQ(generate(*model_, SqlLayout::kOneLine), c.oneLine);
    EXPECT_EQ(generate(*model_, SqlLayout::kFormatted), c.formatted);
    // Read back, the OR NOT is still the second condition's and the join stays a join.
    for (const SqlLayout layout : {SqlLayout::kOneLine, SqlLayout::kFormatted}) {
      QueryModel back(&env_);
      back.CopyTablesAndParams(*model_);
      ASSERT_TRUE(qryParseSql(back, generate(*model_, layout).c_str(), false).parsed);
      EXPECT_EQ(back.joins.Count(), c.joins ? 1 : 0);
      ASSERT_EQ(back.where.Count(), 2);
      EXPECT_EQ(back.where.ConditionAt(1)->connector, kConnOrNot);
    }
  }
}

TEST_F(QuerySql, AFailedEditLeavesTheLiveModelAlone) {
  use(4);
  QueryModel* live = model_.release();
  ASSERT_EQ(qryApplySqlText(live, "SELECT A, B FROM EMP WHERE A = 1 ORDER BY B", false), ApplyResult::kApplied);
  const QueryModel* before = live;
  ParseResult detail;
  EXPECT_EQ(qryApplySqlText(live, "SELECT A FROM EMP WHERE (A = 1 ORDER BY B", false, &detail), ApplyResult::kRejected);
  EXPECT_EQ(detail.error, 9027);
  EXPECT_EQ(live, before);
  EXPECT_EQ(generate(*live, SqlLayout::kOneLine), "SELECT A, B FROM EMP WHERE A = 1 ORDER BY B");
  EXPECT_EQ(qryApplySqlText(live, "DELETE FROM EMP", false), ApplyResult::kKeepAsText);
  EXPECT_EQ(generate(*live, SqlLayout::kOneLine), "SELECT A, B FROM EMP WHERE A = 1 ORDER BY B");
  EXPECT_EQ(qryApplySqlText(live, "SELECT C FROM EMP", false), ApplyResult::kApplied);
  EXPECT_EQ(generate(*live, SqlLayout::kOneLine), "SELECT C FROM EMP");
  model_.reset(live);
}

TEST_F(QuerySql, OperatorListsPerDialect) {
  struct Case {
    uint16_t dialect;
    int offered;
    int recognised;
    const char* has;
    const char* hasNot;
  } const cases[] = {
      {4, 15, 19, "#", "Matches"},       {16, 17, 18, "Matches", "^="}, {11, 17, 18, "Contains", "Exists"},
      {8, 15, 17, "^=", "#"},            {10, 15, 17, "^<", "!="},       {5, 15, 18, "!>", "#"},
      {6, 15, 15, "Between", "!="},      {99, 15, 16, "!=", "^="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialect);
    OperatorList list;
    list.LoadOperators(c.dialect);
    EXPECT_EQ(list.OfferedCount(), c.offered);
    EXPECT_EQ(list.Count(), c.recognised);
    EXPECT_TRUE(list.Recognises(c.has));
    EXPECT_FALSE(list.Recognises(c.hasNot));
  }
  use(10);
  EXPECT_TRUE(qryIsOperatorToken(env_, "not"));
  EXPECT_TRUE(qryIsOperatorToken(env_, "between"));
  EXPECT_FALSE(qryIsOperatorToken(env_, "*="));
  conn_->outerJoinStyle = 1;
  EXPECT_TRUE(qryIsOperatorToken(env_, "*="));
  uint8_t code = 0;
  EXPECT_EQ(bldConnectorCode("or", &code), 1);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(bldConnectorCode("XOR", &code), 0);
  EXPECT_EQ(code, 255);
  // The source's functions as the connection manager lists them; none for an unknown dialect.
  BlockList names;
  conn_->dialect = kDialectDbase;
  qryLoadFunctionNames(conn_, names);
  ASSERT_GT(names.Count(), 0);
  EXPECT_TRUE(std::string(names.TextAt(0)).ends_with("()")) << names.TextAt(0);
  conn_->dialect = 99;
  qryLoadFunctionNames(conn_, names);
  EXPECT_EQ(names.Count(), 0);
}

}  // namespace
