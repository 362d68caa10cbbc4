// A fresh folder under the system's temporary folder for tests that read and write "ZBX.INI":
// ZB_WINDIR points at it (or at a folder inside it), and it goes, with all it holds, when the
// object does. A test fixture takes it as a base next to ::testing::Test, so that the folder is
// there before SetUp and is removed after TearDown.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/kernel/profile.h"

namespace zbtest {

class TempWindir {
 public:
  // prefix starts the folder's name; windows, when given, is the folder inside it that becomes
  // the Windows directory.
  explicit TempWindir(std::string_view prefix, const char* windows = nullptr)
      : folder_(freshFolder(prefix)) {
    const std::filesystem::path windir = windows != nullptr ? folder_ / windows : folder_;
    std::filesystem::create_directories(windir);
    setenv("ZB_WINDIR", windir.c_str(), 1);
  }
  ~TempWindir() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  TempWindir(const TempWindir&) = delete;
  TempWindir& operator=(const TempWindir&) = delete;

  // Writes one key of "ZBX.INI" in the Windows directory.
  static void ini(const char* section, const char* key, const char* value) {
    win::WritePrivateProfileString(section, key, value, "ZBX.INI");
  }

 protected:
  const std::filesystem::path folder_;

 private:
  // A name no folder has yet, so that two runs side by side never share (or remove) one.
  static std::filesystem::path freshFolder(std::string_view prefix) {
    std::random_device seed;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (;;) {
      std::filesystem::path p = base / (std::string(prefix) + std::to_string(10000 + seed() % 90000));
      if (std::filesystem::create_directory(p)) return p;
    }
  }
};

}  // namespace zbtest
