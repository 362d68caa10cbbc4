// What the control tests share: a fresh Windows directory, a host of the current task with the
// library started in it (VBINITCC), a form text with controls of several kinds, and clean-up that
// ends every task a test started (VBTERMCC) and closes its windows.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "platform/kernel/task.h"
#include "platform/tests/form_round_trip.h"
#include "platform/tests/user_test_support.h"
#include "platform/user/script.h"
#include "platform/vbhost/host.h"
#include "zblink/controls/ctl_library.h"
#include "zmutl01/tests/support/temp_windir.h"

namespace ctltest {

class ControlTest : public UserTest, protected zbtest::TempWindir {
 protected:
  ControlTest() : TempWindir("zbc") {}

  void SetUp() override {
    UserTest::SetUp();
    win::SetMessageBoxResponder([](const win::MessageBoxCall&) { return 1; });
    start(0, 0x0200, true);
  }

  void TearDown() override {
    for (auto it = hosts_.rbegin(); it != hosts_.rend(); ++it) {
      win::SetCurrentTaskForTesting(it->first);
      roundTrips_[it->first].check(*it->second);
      VBTERMCC();
    }
    hosts_.clear();
    win::SetCurrentTaskForTesting(0);
    UserTest::TearDown();
    win::SetMessageBoxResponder(nullptr);
  }

  // Acts as task from now on, with a host of the version and mode; the library's start result.
  int16_t start(win::HTASK task, uint16_t version, bool design) {
    win::SetCurrentTaskForTesting(task);
    current_ = task;
    hosts_.erase(task);
    hosts_[task] = std::make_unique<vbhost::Host>(version, design);
    return VBINITCC(version, design ? 0 : 1);
  }
  // Ends the task's use of the library and its host.
  int16_t end(win::HTASK task) {
    win::SetCurrentTaskForTesting(task);
    current_ = task;
    if (hosts_.count(task)) roundTrips_[task].check(host());
    int16_t result = VBTERMCC();
    hosts_.erase(task);
    return result;
  }

  // Acts as a task already started.
  void actAs(win::HTASK task) {
    win::SetCurrentTaskForTesting(task);
    current_ = task;
  }
  vbhost::Host& host() { return *hosts_.at(current_); }
  const VbHostServices& S() { return *host().services(); }

  vbhost::FormRec* load(const std::string& text) {
    std::string error;
    vbhost::FormRec* f = host().loadForm(text, &error);
    EXPECT_TRUE(f) << error;
    roundTrips_[current_].built(host(), f);
    return f;
  }

 private:
  std::map<win::HTASK, std::unique_ptr<vbhost::Host>> hosts_;  // by the id a test gave (0: the process's own)
  std::map<win::HTASK, vbtest::FormRoundTrips> roundTrips_;  // the forms each task's host loaded
  win::HTASK current_ = 0;
};

// A form of the controls that name each other.
inline std::string formText(const std::string& formName, const std::string& queryName = "Query1") {
  return "Begin Form " + formName + "\n"
         "   Begin Connect Connect1\n   End\n"
         "   Begin Query " + queryName + "\n      pConnectName = \"Connect1\"\n   End\n"
         "   Begin DB_Text Text1\n      pQueryName = \"" + queryName + "\"\n   End\n"
         "   Begin DB_Text Text2\n      Index = 3\n      pQueryName = \"Query1\"\n   End\n"
         "   Begin DB_Command Command1\n      pQueryName = \"" + queryName + "\"\n   End\n"
         "End\n";
}

}  // namespace ctltest
