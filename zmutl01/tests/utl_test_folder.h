// A fresh folder for the utility library's file tests, mapped as drive D: with a short DOS name,
// and the drive state and the environment put back afterwards. ZB_WINDIR points at a folder
// inside it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/file.h"
#include "platform/tests/test_environment.h"

class UtlFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Eight characters, so that the folder has a DOS name; made atomically, so that parallel
    // runs never share it.
    std::string pattern = (std::filesystem::temp_directory_path() / "zbXXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    std::filesystem::create_directories(folder_ / "d");
    std::filesystem::create_directories(folder_ / "win");
    env_.set("ZB_WINDIR", (folder_ / "win").string());
    dos::SetDriveRoot('D', (folder_ / "d").c_str());
    savedDrive_ = dos::GetCurrentDrive();
  }

  void TearDown() override {
    dos::SetCurrentDrive(savedDrive_);
    dos::SetDriveRoot('D', nullptr);
    dos::SetDriveRoot('E', nullptr);
    env_.restore();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The Linux path of a name below drive D's root ("a/b.dbf").
  std::filesystem::path onD(const std::string& relative) const { return folder_ / "d" / relative; }

  void makeFile(const std::string& relative, const std::string& content) const {
    std::filesystem::create_directories(onD(relative).parent_path());
    std::ofstream(onD(relative), std::ios::binary) << content;
  }

  void makeDir(const std::string& relative) const {
    std::filesystem::create_directories(onD(relative));
  }

  // True when every component of the folder has a DOS 8.3 form (temporary names live there).
  bool folderHasShortNames() const {
    for (const auto& part : folder_ / "t") {
      const std::string s = part.string();
      const size_t dot = s.find('.');
      const size_t base = dot == std::string::npos ? s.size() : dot;
      if (s != "/" && (base > 8 || (dot != std::string::npos && s.size() - dot - 1 > 3))) return false;
    }
    return true;
  }

  std::filesystem::path folder_;
  uint8_t savedDrive_ = 2;
  TestEnvironment env_;
};
