// What the query logic's tests share: a fresh Windows directory whose "ZBX.INI" names the real
// dBASE driver ("dBASEFile", a file source on a folder of tables the test writes) and the
// scriptable test driver ("Test", whose dialect and columns a test sets); a builder run on a
// fresh pool; message boxes answered and recorded.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zbdbf01/tests/cmg/dbf_tables.h"
#include "zbdbf01/tests/dos_folder.h"
#include "zbqry01/classes/bld_memory.h"
#include "zbqry01/query/qry_env.h"
#include "zmutl01/include/zb_cmg.h"
#include "zmutl01/tests/support/temp_windir.h"
#include "zmutl01/tests/support/window_script.h"

namespace qrytest {

class QueryTest : public ::testing::Test, protected zbtest::TempWindir {
 protected:
  QueryTest() : TempWindir("zbq", "win") {}

  void SetUp() override {
    script_ = std::make_unique<zbtest::WindowScript>();
    win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDOK; });
    ini("SQLCONNECT", "dBASEFile", "ZBDBF");
    ini("SQLCONNECT", "Test", "ZBTST");
    ini("ZBDBF", "CharSet", "ANSI");
    ini("ZBDBF", "Extension", "DBF");
    ini("ZBTST", "Journal", "0");
    pool_ = MEMINIT(0);
    ASSERT_NE(pool_, nullptr);
    ASSERT_TRUE(bldEnterRun(pool_));
    ctx_ = CMGINIT2(8, nullptr, 0, nullptr, nullptr);
    ASSERT_NE(ctx_, nullptr);
  }

  void TearDown() override {
    if (conn_ != nullptr) CMGLOGOFF(conn_);
    if (ctx_ != nullptr) CMGTERM(ctx_);
    inFolder_.reset();
    script_.reset();
    bldResetLibraryState();
    MEMTERM(pool_);
  }

  // EMP (EMPNO, ENAME, DEPTNO, SAL, COMM) and DEPT (DEPTNO, DNAME, LOC) with a few rows, and a
  // logon to the dBASE driver in their folder.
  void logonDbase() {
    dbftest::writeDbf(folder_ / "EMP.DBF",
                      {{{"EMPNO", 'N', 4}, {"ENAME", 'C', 10}, {"DEPTNO", 'N', 2}, {"SAL", 'N', 7, 2},
                        {"COMM", 'N', 7, 2}},
                       {{"7369", "SMITH", "20", "800.00", ""},
                        {"7499", "ALLEN", "30", "1600.00", "300.00"},
                        {"7839", "KING", "10", "5000.00", ""}}});
    dbftest::writeDbf(folder_ / "DEPT.DBF",
                      {{{"DEPTNO", 'N', 2}, {"DNAME", 'C', 14}, {"LOC", 'C', 13}},
                       {{"10", "ACCOUNTING", "NEW YORK"}, {"20", "RESEARCH", "DALLAS"}, {"30", "SALES", "CHICAGO"}}});
    ASSERT_EQ(inFolder_.emplace(folder_.c_str()).error(), 0);
    conn_ = CMGLOGON(ctx_, nullptr, "LOGN=dBASEFile", kLogonDialogs);
    ASSERT_NE(conn_, nullptr) << ctx_->errorId;
    env_.connection = conn_;
  }

  // A logon to the test driver, whose every table has the given columns
  // (name:native:length:decimals:nullable,...), then set to the dialect.
  void logonTest(uint16_t dialect, const char* columns = "A:1:10:0:1,B:1:10:0:1,C:3:8:2:1",
                 char outerJoinStyle = 0) {
    ini("ZBTST", "Columns", columns);
    ini("ZBTST", "Types", "CHARACTER:1:254:1,NUMERIC:3:20:3,DATE:8:26:8");
    conn_ = CMGLOGON(ctx_, "Test", nullptr, 0);
    ASSERT_NE(conn_, nullptr) << ctx_->errorId;
    conn_->dialect = dialect;
    conn_->outerJoinStyle = outerJoinStyle;
    env_.connection = conn_;
  }

  // Ids of the message boxes shown so far (the number after "#"), and forgetting them.
  static std::vector<int> shownIds() {
    std::vector<int> ids;
    for (const win::MessageBoxCall& box : win::RecordedMessageBoxes()) {
      const size_t hash = box.text.rfind('#');
      ids.push_back(hash == std::string::npos ? -1 : std::stoi(box.text.substr(hash + 1)));
    }
    return ids;
  }
  static void forgetBoxes() {
    win::ResetScriptForTesting();
    win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDOK; });
  }

  std::unique_ptr<zbtest::WindowScript> script_;
  MemPool pool_ = nullptr;
  CmgContext* ctx_ = nullptr;
  CmgConnection* conn_ = nullptr;
  std::optional<dbftest::InFolder> inFolder_;
  QueryEnv env_;
};

}  // namespace qrytest
