// A fresh Windows directory with a "ZBX.INI" for tests that log on through libzmutl01.so (to the
// scriptable test drivers, or to a real driver), and readers of the test drivers' journals.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/dos/file.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"
#include "zmutl01/include/zb_cmg.h"
#include "zmutl01/tests/support/temp_windir.h"

class CmgDriverTest : public ::testing::Test, protected zbtest::TempWindir {
 protected:
  CmgDriverTest() : TempWindir("zbc") {}

  void SetUp() override { ini("SQLCONNECT", "Test", "ZBTST"); }

  void TearDown() override {
    if (ctx_ != nullptr) CMGTERM(ctx_);
  }

  CmgContext* context(uint16_t flags = 8, const char* prefix = nullptr) {
    ctx_ = CMGINIT2(flags, prefix, 0, nullptr, nullptr);
    return ctx_;
  }

  // The calls a test driver recorded (one per line), and forgetting them.
  std::string journal(const char* section = "ZBTST") const {
    std::ifstream in(journalPath(section));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void clearJournal(const char* section = "ZBTST") const {
    std::filesystem::remove(journalPath(section));
  }

  // How many loads of a library are live (0: not loaded).
  static int usage(const char* module) {
    win::HMODULE m = win::GetModuleHandle(module);
    return m == nullptr ? 0 : win::ModuleUsageForTesting(m);
  }

  static std::string error(const CmgContext* c) {
    return c->errorText != nullptr ? c->errorText : "";
  }

  CmgContext* ctx_ = nullptr;

 private:
  std::filesystem::path journalPath(const char* section) const {
    return folder_ / (std::string(section) + ".log");
  }
};
