// The query builder's parser and generator on a 200-line SELECT: two tables with a join, 60
// select items, 80 WHERE conditions with parentheses and parameters, GROUP BY, HAVING and ORDER
// BY. One iteration reads the formatted text into the model (whose tables and columns are known,
// as when an edited text is applied) and writes it again in one line. The columns come from the
// scriptable test driver, loaded from the folder of libzmutl01.so.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "bench/test_driver_session.h"
#include "zbqry01/query/qry_generate.h"
#include "zbqry01/query/qry_operators.h"
#include "zbqry01/query/qry_parse.h"

namespace {

std::string columnsSetting() {
  std::string s;
  for (int i = 1; i <= 60; ++i) s += (i > 1 ? "," : "") + std::string("C") + std::to_string(i) + ":1:10:0:1";
  return s + ",K:3:8:0:1";
}

// The text in the formatted layout: one clause keyword or item per line.
std::string longSelect() {
  std::string s = "SELECT\r\n";
  for (int i = 1; i <= 60; ++i) s += "\tE.C" + std::to_string(i) + (i < 60 ? ",\r\n" : "\r\n");
  s += "FROM\r\n\tEMP E,\r\n\tDEPT D\r\nWHERE\r\n\t\tE.K = D.K\r\n\tAND\t";
  for (int i = 1; i <= 80; ++i) {
    const std::string c = "E.C" + std::to_string(i % 60 + 1);
    if (i > 1) s += i % 7 == 0 ? "\r\n\tOR\t" : "\r\n\tAND\t";
    if (i % 10 == 1) s += "(";
    s += i % 5 == 0 ? c + " BETWEEN 'A' AND 'M'" : i % 9 == 0 ? c + " = ?P" + std::to_string(i) : c + " <> 'x'";
    if (i % 10 == 0) s += ")";
  }
  s += "\r\nGROUP BY\r\n";
  for (int i = 1; i <= 20; ++i) s += "\tE.C" + std::to_string(i) + (i < 20 ? ",\r\n" : "\r\n");
  s += "HAVING\r\n\tCOUNT(*) > 1\r\nORDER BY\r\n";
  for (int i = 1; i <= 30; ++i) s += "\tE.C" + std::to_string(i) + (i % 2 == 0 ? " DESC" : "") + (i < 30 ? ",\r\n" : "");
  return s;
}

void BM_ParseAndRegenerate200Lines(benchmark::State& state) {
  zbbench::TestDriverSession session("bqp", "0x3F", "A:1:1", 0, false);
  zbtest::TempWindir::ini("ZBTST", "Columns", columnsSetting().c_str());
  zbtest::TempWindir::ini("ZBTST", "Types", "CHARACTER:1:254:1,NUMERIC:3:20:3");
  if (!session.logon(state)) return;
  MemPool pool = MEMINIT(0);
  bldEnterRun(pool);
  {
    QueryEnv env;
    env.connection = session.conn;
    OperatorList operators;
    operators.LoadOperators(session.conn->dialect);
    env.operators = &operators;
    QueryModel model(&env);
    const std::string text = longSelect();
    std::string out;
    if (!qryParseSql(model, text.c_str(), false).parsed) {
      state.SkipWithError("the text does not parse");
      return;
    }
    for (auto _ : state) {
      model.ClearClauses();
      benchmark::DoNotOptimize(qryParseSql(model, text.c_str(), false).parsed);
      qryGenerateSql(model, SqlLayout::kOneLine, out);
      benchmark::DoNotOptimize(out.data());
    }
    state.counters["lines"] = static_cast<double>(std::count(text.begin(), text.end(), '\n') + 1);
    state.counters["conditions"] = static_cast<double>(model.where.Count());
  }
  bldResetLibraryState();
  MEMTERM(pool);
}
BENCHMARK(BM_ParseAndRegenerate200Lines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
