// Tests of the Connect and Query controls on a real host: each test has a fresh Windows directory
// whose "ZBX.INI" lists the data sources the controls' program slot reads ("dBASEFile", the real
// dBASE driver on a fresh folder of tables; "Test", the connection manager's scriptable driver, whose
// journal shows every logon string it got), a host of version 2.0 for the test's task, and the
// control library started for that task. Forms are loaded from their text form.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/task.h"
#include "platform/tests/form_round_trip.h"
#include "platform/tests/user_test_support.h"
#include "platform/user/script.h"
#include "platform/vbhost/host.h"
#include "platform/vbhost/host_internal.h"
#include "zbdbf01/tests/cmg/dbf_tables.h"
#include "zbdbf01/tests/dbf_process_support.h"
#include "zbdbf01/tests/dos_folder.h"
#include "zblink/controls/ctl_connect.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/include/zblink.h"
#include "zmutl01/tests/support/temp_windir.h"

namespace ctltest {

constexpr uint16_t kHostVersion = 0x0200;

// The form text of a DB_Text control array of `count` elements bound to `query` by `expression`;
// `more` holds further property lines for each element. With a left edge (twips) the elements
// stand one below the other, `width` wide, from below the form's top row of controls.
inline std::string textArray(const char* name, const char* query, const char* expression, int count,
                             const std::string& more = "", int left = -1, int width = 2400) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    s += std::string("   Begin DB_Text ") + name + "\n      Index = " + std::to_string(i) + "\n      pQueryName = \"" +
         query + "\"\n      pQueryExpr = \"" + expression + "\"\n" + more;
    if (left >= 0)
      s += "      Left = " + std::to_string(left) + "\n      Top = " + std::to_string(900 + 420 * i) + "\n      Width = " +
           std::to_string(width) + "\n      Height = 360\n";
    s += "   End\n";
  }
  return s;
}

class FormTest : public UserTest, protected zbtest::TempWindir {
 protected:
  FormTest() : TempWindir("ctl", "win") {}

  void SetUp() override {
    UserTest::SetUp();
    // The host shows every error it hands to Basic in a message box: answered at once.
    win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return win::IDOK; });
    ini("ZBMCONNECT", "dBASEFile", "ZBDBF");
    ini("ZBMCONNECT", "Test", "ZBTST");
    ini("ZBDBF", "CharSet", "ANSI");
    ini("ZBDBF", "Extension", "DBF");
    ini("ZBDBF", "Locking", "RECORD");
    ASSERT_EQ(inFolder_.emplace(folder_.c_str()).error(), 0);
  }

  void TearDown() override {
    stop();
    inFolder_.reset();
    UserTest::TearDown();
  }

  // The host and the library for the current task: design environment (runTime 0) or a
  // compiled program, the host in design or run mode.
  void start(bool designMode, int16_t runTime = 0) {
    host_ = std::make_unique<vbhost::Host>(kHostVersion, designMode);
    ASSERT_EQ(VBINITCC(kHostVersion, runTime), 1);
    // The library asks for the drivers under the "ZM" prefix; the test driver is built only
    // under its own.
    ZBSETDLLPREFIX("ZB");
  }

  // Every form the test loaded is loaded again from its saved text while the library still runs.
  void stop() {
    if (!host_) return;
    roundTrips_.check(*host_);
    VBTERMCC();
    host_.reset();
  }

  vbhost::FormRec* load(const std::string& text) {
    std::string error;
    vbhost::FormRec* form = host_->loadForm(text, &error);
    EXPECT_NE(form, nullptr) << error;
    roundTrips_.built(*host_, form);
    return form;
  }

  HCTL control(vbhost::FormRec* form, const char* name) const {
    const HCTL c = host_->control(form, name);
    EXPECT_NE(c, 0u) << name;
    return c;
  }

  // A dBASE table NUMS of n rows in the data folder: ID 1..n, NAME "name<i>".
  void numbers(int n) const {
    dbftest::TestTable t{{{"ID", 'N', 5}, {"NAME", 'C', 20}}, {}};
    for (int i = 1; i <= n; ++i) t.rows.push_back({std::to_string(i), "name" + std::to_string(i)});
    dbftest::writeDbf(folder_ / "NUMS.DBF", t);
  }

  // What python3-dbfread makes of each live record `r` of a table in the data folder: the Python
  // expression's value, a line a record, trailing blanks cut.
  std::vector<std::string> dbfreadRows(const char* table, const std::string& expression) const {
    const std::string command = "/usr/bin/python3 -c \"import dbfread,sys\nfor r in dbfread.DBF(sys.argv[1]): print(" +
                                expression + ")\" '" + (folder_ / table).string() + "' 2>&1";
    std::vector<std::string> rows;
    std::istringstream lines(dbftest::commandOutput(command));
    for (std::string line; std::getline(lines, line);) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      rows.push_back(line);
    }
    return rows;
  }

  // The logon strings the test driver got since `from` (a size of its journal).
  std::vector<std::string> testLogons(size_t from = 0) const {
    std::vector<std::string> lines;
    std::istringstream in(journal().substr(from));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("DBCONNECT ", 0) == 0) lines.push_back(line.substr(10));
    return lines;
  }
  std::string journal() const {
    std::ifstream in(folder_ / "win" / "ZBTST.log", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // How many times the host handed Basic the error id since the last clearRecords.
  size_t reported(uint16_t id) const {
    size_t n = 0;
    for (const vbhost::BasicError& e : host_->basicErrors()) n += e.id == id;
    return n;
  }

  // The eError events fired since the last clearRecords.
  size_t errorEvents(const std::string& control) const {
    size_t n = 0;
    for (const vbhost::FiredEvent& e : host_->firedEvents()) n += e.control == control && e.event == "eError";
    return n;
  }

  std::unique_ptr<vbhost::Host> host_;
  vbtest::FormRoundTrips roundTrips_;
  std::optional<dbftest::InFolder> inFolder_;
};

// The host refuses every property set while this lives, as a host out of memory does.
class RefusingHost {
 public:
  explicit RefusingHost(const VbHostServices* services)
      : table_(const_cast<VbHostServices*>(services)), saved_(table_->s4_setControlProperty) {
    table_->s4_setControlProperty = [](HCTL, uint16_t, intptr_t) -> uint16_t { return 7; };
  }
  ~RefusingHost() { table_->s4_setControlProperty = saved_; }
  RefusingHost(const RefusingHost&) = delete;
  RefusingHost& operator=(const RefusingHost&) = delete;

 private:
  VbHostServices* table_;
  decltype(VbHostServices::s4_setControlProperty) saved_;
};

// A form test whose forms, like a compiled program's, unload before the library ends.
class ProgramFormTest : public FormTest {
 protected:
  void TearDown() override {
    while (host_ && !host_->impl().forms.empty()) host_->unloadForm(host_->impl().forms.back().get());
    FormTest::TearDown();
  }
};

}  // namespace ctltest
