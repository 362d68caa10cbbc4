// SQL statements end to end for the driver's tests: the connection is made on drive T: (the
// test folder) and statements go through DBPREPARE, DBEXECUTE, DBCOUNT and DBENDSTMT; the first
// error of a failed step is read back with DBERROR.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dbf_test_support.h"
#include "dos_folder.h"
#include "zbdbf01/dbf_results.h"

namespace dbftest {

class DbfSqlTest : public DbfTest {
 protected:
  void SetUp() override {
    DbfTest::SetUp();
    ASSERT_EQ(onT_.emplace("T:\\").error(), 0);  // the connection is made on T:
  }
  void TearDown() override {
    DbfTest::TearDown();
    onT_.reset();
  }
  static DrvConnHandle handle(DbfConnection* c) { return reinterpret_cast<DrvConnHandle>(c); }

  struct Run {
    int16_t prepared = 0;
    int16_t executed = 0;
    int32_t count = 0;
    int32_t error = 0;  // the first error's message id
  };
  // Prepares, executes, counts and ends one statement.
  static Run run(DbfConnection* c, const std::string& sql) {
    Run r;
    DrvStmtHandle s = 0;
    r.prepared = DBPREPARE(handle(c), sql.c_str(), -1, &s);
    if (s == 0) {
      r.error = firstError(c, 0);
      return r;
    }
    r.executed = DBEXECUTE(s);
    r.count = DBCOUNT(s);
    if (r.executed == 3) r.error = firstError(c, s);
    DBENDSTMT(s, 4);
    return r;
  }
  static int32_t firstError(DbfConnection* c, DrvStmtHandle s) {
    int16_t kind = 0;
    int32_t native = 0;
    char text[300];
    uint16_t length = sizeof text - 1;
    if (DBERROR(handle(c), s, &kind, &native, text, &length) != 0) return 0;
    return native;
  }
  // Runs each statement and checks it succeeded with the rows-affected count given.
  static void script(DbfConnection* c, const std::vector<std::pair<std::string, int32_t>>& steps) {
    for (const auto& [sql, count] : steps) {
      SCOPED_TRACE(sql);
      const Run r = run(c, sql);
      EXPECT_EQ(r.prepared, 0) << r.error;
      EXPECT_EQ(r.executed, 0) << r.error;
      EXPECT_EQ(r.count, count);
    }
  }

  std::optional<InFolder> onT_;
};

}  // namespace dbftest
