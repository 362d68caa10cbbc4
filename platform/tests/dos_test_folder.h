// A fresh folder mapped as drive D: for the tests of the DOS file services. The current drive,
// C:'s directory and the failure seam are put back afterwards, so tests do not depend on order.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/file.h"
#include "platform/tests/test_environment.h"

class DosFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dostest.XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    savedDrive_ = dos::GetCurrentDrive();
    char directory[4096];
    ASSERT_EQ(dos::GetCurrentDirectory(3, directory, sizeof directory), 0);
    savedDirectory_ = std::string("C:\\") + directory;
    dos::SetDriveRoot('D', root_.c_str());
  }

  void TearDown() override {
    dos::ClearFailuresForTesting();
    dos::SetCurrentDrive(savedDrive_);
    dos::ChangeDirectory(savedDirectory_.c_str());
    dos::SetDriveRoot('D', nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // Linux path of a name relative to the folder.
  std::string at(const std::string& relative) const { return root_ + "/" + relative; }

  void writeFile(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(at(relative)).parent_path());
    std::ofstream(at(relative), std::ios::binary) << bytes;
  }

  std::string readFile(const std::string& relative) const {
    std::ifstream in(at(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string root_;
  TestEnvironment env_;  // put back after the folder is gone
  uint8_t savedDrive_ = 2;
  std::string savedDirectory_;
};
