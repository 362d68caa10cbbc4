// Tests of the C API as a client program sees it: they link libzblink.so and call its exports
// only. Each test has a fresh Windows directory with a "ZBX.INI" whose source "dBASEFile" is the
// real dBASE driver (loaded by the connection manager by name) on a fresh folder of tables the
// test writes; "Test" is the connection manager's scriptable test driver. The task identity is
// switched to act as several programs; every program a test used is ended in TearDown.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/task.h"
#include "zbdbf01/tests/cmg/dbf_tables.h"
#include "zbdbf01/tests/dos_folder.h"
#include "zblink/include/zblink.h"
#include "zmutl01/tests/support/temp_windir.h"

namespace apitest {

class ApiTest : public ::testing::Test, protected zbtest::TempWindir {
 protected:
  ApiTest() : TempWindir("zbl", "win") {}

  void SetUp() override {
    ini("SQLCONNECT", "dBASEFile", "ZBDBF");
    ini("SQLCONNECT", "Test", "ZBTST");
    ini("ZBDBF", "CharSet", "ANSI");
    ini("ZBDBF", "Extension", "DBF");  // a file source, as installed
    ini("ZBDBF", "Locking", "RECORD");
    ASSERT_EQ(inFolder_.emplace(folder_.c_str()).error(), 0);
    actAs(0);
  }

  void TearDown() override {
    for (win::HTASK task : tasks_) {
      win::SetCurrentTaskForTesting(task);
      ZBTRACEOFF();
      for (int16_t h = 1; h < 80; ++h) ZBENDSQL(h);
      ZBLIBTERM();
    }
    win::SetCurrentTaskForTesting(0);
    inFolder_.reset();
  }

  // Acts as the program of the task from now on (0: the process's own).
  void actAs(win::HTASK task) {
    tasks_.insert(task);
    win::SetCurrentTaskForTesting(task);
  }

  int16_t connect(const char* text = "LOGN=dBASEFile") {
    const int16_t h = ZBCONNECT(text);
    EXPECT_NE(h, 0) << ZBERR() << " " << errorText();
    return h;
  }

  static std::string errorText() {
    char buffer[512];
    ZBERRMSGBUF(buffer);
    return buffer;
  }

  // A dBASE table in the data folder, written byte by byte (not by the driver).
  void table(const char* file, const dbftest::TestTable& t) const { dbftest::writeDbf(folder_ / file, t); }

  // A table NUMS of n rows: ID 1..n, NAME "name<i>".
  void numbers(int n) const {
    dbftest::TestTable t{{{"ID", 'N', 5}, {"NAME", 'C', 20}}, {}};
    for (int i = 1; i <= n; ++i) t.rows.push_back({std::to_string(i), "name" + std::to_string(i)});
    table("NUMS.DBF", t);
  }

  // The live rows of a table as python3-dbfread reads them: fields joined by "|", trailing blanks
  // of texts cut, empty values as "".
  std::vector<std::string> peerRows(const char* file) const {
    const std::string script =
        "import dbfread,sys\n"
        "t=dbfread.DBF(sys.argv[1],encoding='latin-1',char_decode_errors='replace')\n"
        "for r in t:\n"
        " print('|'.join('' if v is None else str(v).rstrip() for v in r.values()))\n";
    const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + (folder_ / file).string() + "' 2>&1";
    std::vector<std::string> rows;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char line[4096];
    while (pipe && std::fgets(line, sizeof line, pipe.get()) != nullptr) {
      std::string text(line);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      rows.push_back(text);
    }
    return rows;
  }

  std::string windir() const { return (folder_ / "win").string(); }

  static std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::optional<dbftest::InFolder> inFolder_;
  std::set<win::HTASK> tasks_;
};

}  // namespace apitest
