// What the tests that drive windows share: a guard that makes a modal loop without a script fail
// the test, and afterwards destroys the task's windows and clears scripts, responders and
// recordings; and the folder under the build tree where pictures of dialogs are left.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/task.h"
#include "platform/user/user.h"

namespace zbtest {

class WindowScript {
 public:
  WindowScript() {
    win::ResetScriptForTesting();
    win::SetScriptFailureHandler([](const std::string& text) { ADD_FAILURE() << "window script: " << text; });
  }
  ~WindowScript() {
    win::DestroyTaskWindows();
    win::ResetScriptForTesting();
  }
  WindowScript(const WindowScript&) = delete;
  WindowScript& operator=(const WindowScript&) = delete;
};

// build/screenshots/<name>.png (beside build/lib), made when missing.
inline std::string screenshotPath(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(ZB_LIB_DIR).parent_path() / "screenshots";
  std::filesystem::create_directories(folder);
  return (folder / (name + ".png")).string();
}

// A script step that saves a picture of the modal window as it stands.
inline win::ModalStep stepSavePicture(const std::string& name) {
  return [name](win::HWND modal) { EXPECT_TRUE(win::SaveWindowPng(modal, screenshotPath(name).c_str())) << name; };
}

}  // namespace zbtest
