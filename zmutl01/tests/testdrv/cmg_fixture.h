// A fresh Windows directory with a "ZBX.INI" for tests that log on to the scriptable test drivers
// through libzmutl01.so, and readers of the drivers' journals.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/dos_file.h"
#include "platform/win_module.h"
#include "platform/win_profile.h"
#include "zmutl01/include/zb_cmg.h"

class CmgDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    folder_ = std::filesystem::temp_directory_path() / ("zbc" + std::to_string(seed() % 100000));
    std::filesystem::create_directories(folder_);
    setenv("ZB_WINDIR", folder_.c_str(), 1);
    ini("SQLCONNECT", "Test", "ZBTST");
  }

  void TearDown() override {
    if (ctx_ != nullptr) CMGTERM(ctx_);
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  static void ini(const char* section, const char* key, const char* value) {
    win::WritePrivateProfileString(section, key, value, "ZBX.INI");
  }

  CmgContext* context(uint16_t flags = 8, const char* prefix = nullptr) {
    ctx_ = CMGINIT2(flags, prefix, 0, nullptr, nullptr);
    return ctx_;
  }

  // The calls a test driver recorded (one per line).
  std::string journal(const char* section = "ZBTST") const {
    std::ifstream in(folder_ / (std::string(section) + ".log"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // How many loads of a library are live (0: not loaded).
  static int usage(const char* module) {
    win::HMODULE m = win::GetModuleHandle(module);
    return m == nullptr ? 0 : win::ModuleUsageForTesting(m);
  }

  static std::string error(const CmgContext* c) {
    return c->errorText != nullptr ? c->errorText : "";
  }

  std::filesystem::path folder_;
  CmgContext* ctx_ = nullptr;
};
