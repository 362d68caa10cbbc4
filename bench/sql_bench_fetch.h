// How the SELECT benchmarks run a query, as a client does: DBPREPARE, DBEXECUTE, then DBFETCH and
// DBGETDATA of every column of each row.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/dbf_results.h"
#include "zbdbf01/sql/statement/dbf_connection.h"

namespace dbfbench {

// Prepares, executes and fetches up to limit rows (0: all), reading every column of each; the rows
// fetched, or -1 on an error.
inline int64_t fetchRows(DbfConnection* connection, const char* sql, int64_t limit) {
  DrvStmtHandle h = 0;
  if (DBPREPARE(reinterpret_cast<DrvConnHandle>(connection), sql, -1, &h) > 1) return -1;
  if (DBEXECUTE(h) > 1) return -1;
  const int16_t columns = DBNUMCOLS(h);
  int64_t rows = 0;
  int32_t fetched = 0;
  uint8_t buffer[600];
  int16_t result = 0;
  while ((limit == 0 || rows < limit) && (result = DBFETCH(h, kFetchNext, 1, 0, &fetched)) == 0) {
    for (uint16_t c = 1; c <= columns; ++c) {
      int32_t length = sizeof buffer;
      DBGETDATA(h, c, buffer, &length);
      benchmark::DoNotOptimize(buffer[0]);
    }
    ++rows;
  }
  DBENDSTMT(h, kEndStmtDrop);
  return result > 1 ? -1 : rows;
}

}  // namespace dbfbench
