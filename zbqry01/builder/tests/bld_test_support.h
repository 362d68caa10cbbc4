// What the builder's run tests share: a dBASE connection on a fresh folder holding two tables
// (EMP and DEPT), a pool for the caller's outputs, the window script guard, and clause dialogs
// that tests put in place of the ones not built yet.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/dos/file.h"
#include "platform/user/user.h"
#include "zbdbf01/tests/cmg/dbf_cmg_fixture.h"
#include "zbdbf01/tests/cmg/dbf_tables.h"
#include "zbdbf01/tests/dos_folder.h"
#include "zbqry01/classes/bld_memory.h"
#include "zmutl01/tests/support/window_script.h"

namespace qrytest {

// The first child of the window of the given class (the overview is the main window's dialog).
inline win::HWND childOfClass(win::HWND parent, const char* className) {
  for (win::HWND w = win::GetWindow(parent, win::GW_CHILD); w != nullptr; w = win::GetWindow(w, win::GW_HWNDNEXT)) {
    char name[32] = {};
    win::GetClassName(w, name, sizeof name);
    if (std::strcmp(name, className) == 0) return w;
  }
  return nullptr;
}

class BuilderDbf : public DbfCmgTest {
 protected:
  void SetUp() override {
    DbfCmgTest::SetUp();
    ini("ZBDBF", "Extension", "DBF");
    script_ = std::make_unique<zbtest::WindowScript>();
    data_ = folder_ / "data";
    std::filesystem::create_directories(data_);
    dbftest::writeDbf(data_ / "EMP.DBF", {{{"EMPNO", 'N', 4}, {"NAME", 'C', 10}, {"DEPTNO", 'N', 2}, {"SAL", 'N', 6}},
                                          {{"   1", "ADAMS", "10", "  1200"}, {"   2", "BLAKE", "20", "  2850"},
                                           {"   3", "CLARK", "10", "  2450"}}});
    dbftest::writeDbf(data_ / "DEPT.DBF", {{{"DEPTNO", 'N', 2}, {"DNAME", 'C', 12}},
                                           {{"10", "ACCOUNTING"}, {"20", "RESEARCH"}}});
    ASSERT_EQ(inFolder_.emplace(data_.c_str()).error(), 0);
    ASSERT_NE(context(), nullptr);
    conn_ = CMGLOGON(ctx_, nullptr, "LOGN=dBASEFile", kLogonDialogs);
    ASSERT_NE(conn_, nullptr) << ctx_->errorId << " " << error(ctx_);
    pool_ = MEMINIT(0);
    ASSERT_NE(pool_, nullptr);
  }
  void TearDown() override {
    if (conn_ != nullptr) CMGLOGOFF(conn_);
    script_.reset();
    bldResetLibraryState();
    if (pool_ != nullptr) MEMTERM(pool_);
    DbfCmgTest::TearDown();
    inFolder_.reset();
  }
  // The DOS current folder, to show that a run leaves it where it was.
  static std::string currentFolder() {
    char directory[4096] = {};
    dos::GetCurrentDirectory(0, directory, sizeof directory);
    return std::string(1, static_cast<char>('A' + dos::GetCurrentDrive())) + ":\\" + directory;
  }

  std::unique_ptr<zbtest::WindowScript> script_;
  std::filesystem::path data_;
  std::optional<dbftest::InFolder> inFolder_;
  CmgConnection* conn_ = nullptr;
  MemPool pool_ = nullptr;
};

}  // namespace qrytest
