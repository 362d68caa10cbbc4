// Checking queries with the driver (prepared, never run, only SELECTs), and every kind of SQL the
// builder writes run on the real dBASE driver through the cursor engine, parameters bound.
#include "zbqry01/query/qry_check.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "zbqry01/query/qry_generate.h"
#include "zbqry01/query/qry_operators.h"
#include "zbqry01/query/qry_parse.h"
#include "zbqry01/query/tests/qry_fixture.h"

namespace {

// Validates SQL texts and parsed queries against a driver, then proves that what the builder
// generates gives the expected rows on dBASE. A test logs on first; where it needs a parsed query
// it then calls prepareModel, which reads the connection's dialect to load the operators and
// builds the model on env_. Results are judged from three sides: the return value, the message
// boxes recorded since the last forgetBoxes, and for the journaling drivers the log of calls they
// received.
class QueryCheck : public qrytest::QueryTest {
 protected:
  void prepareModel() {
    operators_.LoadOperators(conn_->dialect);
    env_.operators = &operators_;
    model_ = std::make_unique<QueryModel>(&env_);
  }
  // The model was built on the address of env_, which points to operators_, so it is released
  // before the operators and before the base class takes the rest down.
  void TearDown() override {
    model_.reset();
    operators_.Clear();
    QueryTest::TearDown();
  }
  // A log that does not exist yields an empty string, so a statement that never reached the driver
  // simply shows no call names.
  std::string journal(const char* section) const {
    std::ifstream in(folder_ / "win" / (std::string(section) + ".log"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  OperatorList operators_;
  std::unique_ptr<QueryModel> model_;
};

TEST_F(QueryCheck, OnlyPlainSelectsArePreparedAndNothingRuns) {
  ini("ZBTST", "Journal", "1");
  ini("ZBTST", "ErrorText", "no such table");
  logonTest(kDialectDbase);
  // The ids in shown are compared in order and in full. The empty statement is refused without a
  // box, unlike the non-SELECT texts, which show 9090. The aliased item A X appears twice because
  // only rejectAliases decides between 9052 and acceptance.
  struct Case {
    const char* sql;
    bool rejectAliases;
    int result;
    std::vector<int> shown;
    bool prepared;
  } const cases[] = {
      {"SELECT A FROM EMP", false, 1, {}, true},
      {"DELETE FROM EMP", false, 0, {9090}, false},
      {"DROP TABLE EMP", false, 0, {9090}, false},
      {"SELECT A INTO B FROM EMP", false, 0, {9090}, false},
      {"SELECT A X FROM EMP", true, 0, {9052}, false},
      {"SELECT A X FROM EMP", false, 1, {}, true},
      {"", false, 0, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    forgetBoxes();
    // The log is removed for each case; otherwise the DBPREPARE left by the first SELECT would
    // still be found when DELETE is examined.
    std::filesystem::remove(folder_ / "win" / "ZBTST.log");
    EXPECT_EQ(qryValidateWithDatabase(env_, c.sql, c.rejectAliases), c.result);
    EXPECT_EQ(shownIds(), c.shown);
    EXPECT_EQ(journal("ZBTST").find("DBPREPARE") != std::string::npos, c.prepared) << journal("ZBTST");
    EXPECT_EQ(journal("ZBTST").find("DBEXECUTE"), std::string::npos);
  }
  // Warnings count as valid; an error shows the driver's message.
  ini("ZBTST", "FailPREPARE", "1");
  EXPECT_EQ(qryValidateWithDatabase(env_, "SELECT A FROM EMP", false), 1);
  ini("ZBTST", "FailPREPARE", "3");
  forgetBoxes();
  EXPECT_EQ(qryValidateWithDatabase(env_, "SELECT A FROM EMP", false), 0);
  ASSERT_EQ(win::RecordedMessageBoxes().size(), 1u);
  // The text looked for is the ErrorText configured at the start of the test, so it must have
  // travelled from the driver into the box.
  EXPECT_NE(win::RecordedMessageBoxes()[0].text.find("no such table"), std::string::npos)
      << win::RecordedMessageBoxes()[0].text;
}

TEST_F(QueryCheck, ADriverThatRunsWhatItPreparesIsNotAsked) {
  ini("SQLCONNECT", "NoPrepare", "ZBTNP");
  ini("ZBTNP", "Journal", "1");
  // This logon bypasses the fixture's helpers, so env_ has to be pointed at the new connection by
  // hand before validating.
  conn_ = CMGLOGON(ctx_, "NoPrepare", nullptr, 0);
  ASSERT_NE(conn_, nullptr);
  env_.connection = conn_;
  EXPECT_EQ(qryValidateWithDatabase(env_, "SELECT A FROM EMP", false), 0);
  EXPECT_EQ(shownIds(), std::vector<int>{9092});
  // Searching for the shorter DBEXEC also matches DBEXECUTE and any other call name that begins
  // this way.
  EXPECT_EQ(journal("ZBTNP").find("DBEXEC"), std::string::npos) << journal("ZBTNP");
}

TEST_F(QueryCheck, TheCheckCommand) {
  logonDbase();
  prepareModel();
  // Parameters cannot be checked by preparing; an understood query needs select items.
  ASSERT_TRUE(qryParseSql(*model_, "SELECT ENAME FROM EMP WHERE SAL > ?MINSAL", false).parsed);
  EXPECT_EQ(qryCheckQuery(*model_, true, nullptr), 0);
  model_->ClearClauses();
  ASSERT_TRUE(qryParseSql(*model_, "SELECT ENAME FROM EMP", false).parsed);
  // Emptying the select list leaves the FROM clause in place, which gives an understood query
  // without select items. The boxes of this check and the previous one accumulate and are compared
  // together below.
  model_->select.Clear();
  EXPECT_EQ(qryCheckQuery(*model_, true, nullptr), 0);
  EXPECT_EQ(shownIds(), (std::vector<int>{9059, 9051}));
  // A valid query says so; a text not understood is checked as it stands.
  model_->select.AppendText("ENAME");
  forgetBoxes();
  // FROM EMP is still in the model from the last parse, so putting ENAME back makes the query
  // complete again.
  EXPECT_EQ(qryCheckQuery(*model_, true, nullptr), 1);
  ASSERT_EQ(win::RecordedMessageBoxes().size(), 1u);
  EXPECT_EQ(win::RecordedMessageBoxes()[0].text, "Query checked out successfully");
  model_->ClearClauses();
  EXPECT_EQ(qryCheckQuery(*model_, false, "SELECT NOSUCH FROM EMP"), 0);
}

// Rows of a statement run through the cursor engine: the first column's texts, trimmed and sorted.
std::vector<std::string> run(CmgConnection* conn, const std::string& sql, const std::vector<std::string>& values) {
  // The cursor is opened with parsing, given its parameters, executed and then fetched row by row.
  // A failed open is reported and returns no rows.
  SqlCursor* c = SQLOPEN(conn, 0, sql.c_str(), kSqlOpenParse, 24, 12);
  EXPECT_NE(c, nullptr) << sql << " " << conn->manager->errorId;
  if (c == nullptr) return {};
  // Parameters are bound by position starting at 1, so the values of a case must follow the order
  // of its markers: for BETWEEN ?LOW AND ?HIGH, 700 is parameter 1 and 2000 is parameter 2.
  for (size_t i = 0; i < values.size(); ++i)
    SQLSETPARAM(c, "", kSqlParamNumber, static_cast<uint16_t>(i + 1), nullptr, values[i].c_str());
  EXPECT_EQ(SQLEXECUTE(c), 0) << sql << " " << conn->manager->errorId;
  std::vector<std::string> rows;
  // Reading ends at an error or when the cursor does not land on the requested row. The bound of
  // 99 rows keeps a faulty fetch from looping forever.
  for (uint32_t r = 1; r < 100; ++r) {
    SQLFETCH(c, r);
    if (conn->manager->errorId != 0 || c->currentRow != r) break;
    const SqlColumn* col = c->columns[0];
    std::string text = col->length > 0 ? std::string(col->data, static_cast<size_t>(col->length)) : "";
    while (!text.empty() && text.back() == ' ') text.pop_back();
    rows.push_back(text);
  }
  SQLCLOSE(c);
  // Sorting makes the comparison independent of row order, so expected rows must be listed
  // alphabetically: the query ordered by SAL DESC still expects ALLEN, KING, SMITH. ORDER BY is
  // thus shown to run, but its effect is not checked.
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST_F(QueryCheck, WhatTheBuilderWritesRunsOnTheDbaseDriver) {
  logonDbase();
  prepareModel();
  struct Case {
    const char* sql;
    std::vector<std::string> values;
    std::vector<std::string> rows;
  } const cases[] = {
      {"SELECT ENAME, SAL FROM EMP ORDER BY SAL DESC", {}, {"ALLEN", "KING", "SMITH"}},
      {"SELECT D.DNAME, E.ENAME FROM EMP E, DEPT D WHERE E.DEPTNO = D.DEPTNO ORDER BY E.ENAME",
       {},
       {"ACCOUNTING", "RESEARCH", "SALES"}},
      {"SELECT ENAME FROM EMP WHERE SAL > ?MINSAL AND (DEPTNO = 10 OR DEPTNO = 30)", {"1000"}, {"ALLEN", "KING"}},
      {"SELECT ENAME FROM EMP WHERE SAL BETWEEN ?LOW AND ?HIGH AND NOT ENAME LIKE 'A%'", {"700", "2000"}, {"SMITH"}},
      {"SELECT DNAME FROM DEPT WHERE DEPTNO IN (10, 20)", {}, {"ACCOUNTING", "RESEARCH"}},
      {"SELECT DISTINCT LOC FROM DEPT", {}, {"CHICAGO", "DALLAS", "NEW YORK"}},
      {"SELECT A.ENAME, B.ENAME FROM EMP A, EMP B WHERE A.DEPTNO = B.DEPTNO", {}, {"ALLEN", "KING", "SMITH"}},
      {"SELECT DNAME, D.* FROM DEPT D WHERE DNAME <> 'SALES'", {}, {"ACCOUNTING", "RESEARCH"}},
      {"SELECT LOC, COUNT(*) FROM DEPT GROUP BY LOC HAVING COUNT(*) > 0 ORDER BY LOC",
       {},
       {"CHICAGO", "DALLAS", "NEW YORK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    // One model serves every case, so the clauses of the previous statement are cleared before the
    // next is parsed.
    model_->ClearClauses();
    const ParseResult r = qryParseSql(*model_, c.sql, true);
    ASSERT_TRUE(r.parsed) << r.error;
    // Both layouts must return the same rows, which shows that the line breaks and spacing of the
    // formatted text do not change its meaning.
    for (SqlLayout layout : {SqlLayout::kOneLine, SqlLayout::kFormatted}) {
      std::string sql;
      ASSERT_TRUE(qryGenerateSql(*model_, layout, sql));
      EXPECT_EQ(run(conn_, sql, c.values), c.rows) << sql;
      // Statements with markers are left out because validation works by preparing, which cannot
      // check parameters.
      if (c.values.empty()) {
        EXPECT_EQ(qryValidateWithDatabase(env_, sql.c_str(), false), 1);
      }
    }
  }
  EXPECT_TRUE(shownIds().empty());
}

}  // namespace
