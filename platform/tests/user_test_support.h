// What the window-system tests share: a fixture that fails the test on a script failure and
// clears windows, scripts and recordings afterwards, a log of the messages a window receives, and
// the folder under build/ where pictures of windows go.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/task.h"
#include "platform/user/user.h"

class UserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::ResetScriptForTesting();
    win::SetScriptFailureHandler([](const std::string& text) { ADD_FAILURE() << "window script: " << text; });
  }
  void TearDown() override {
    win::DestroyTaskWindows();
    win::ResetScriptForTesting();
  }
};

// Where tests leave pictures of windows for a person to look at: build/screenshots.
inline std::string ScreenshotPath(const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(ZB_LIB_DIR).parent_path() / "screenshots";
  std::filesystem::create_directories(dir);
  return (dir / (name + ".png")).string();
}

// One message as a window received it.
struct LoggedMessage {
  win::HWND window;
  win::UINT message;
  win::WPARAM wParam;
  win::LPARAM lParam;
};

// Subclasses windows and records every message they get before passing it on.
class MessageLog {
 public:
  void watch(win::HWND window) {
    Entry e{window, reinterpret_cast<win::WNDPROC>(win::GetWindowLong(window, win::GWL_WNDPROC))};
    entries().push_back(e);
    win::SetWindowLong(window, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&Proc));
    current() = this;
  }
  ~MessageLog() {
    for (const Entry& e : entries())
      if (win::IsWindow(e.window)) win::SetWindowLong(e.window, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(e.proc));
    entries().clear();
    current() = nullptr;
  }
  // The messages of one window, in the listed set only (empty set: all).
  std::vector<win::UINT> of(win::HWND window, const std::vector<win::UINT>& only = {}) const {
    std::vector<win::UINT> out;
    for (const LoggedMessage& m : messages)
      if (m.window == window && (only.empty() || std::find(only.begin(), only.end(), m.message) != only.end()))
        out.push_back(m.message);
    return out;
  }
  std::vector<LoggedMessage> messages;

 private:
  struct Entry {
    win::HWND window;
    win::WNDPROC proc;
  };
  static std::vector<Entry>& entries() {
    static std::vector<Entry> e;
    return e;
  }
  static MessageLog*& current() {
    static MessageLog* log = nullptr;
    return log;
  }
  static win::LRESULT Proc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    if (current()) current()->messages.push_back({w, m, wp, lp});
    for (const Entry& e : entries())
      if (e.window == w) return win::CallWindowProc(e.proc, w, m, wp, lp);
    return win::DefWindowProc(w, m, wp, lp);
  }
};
