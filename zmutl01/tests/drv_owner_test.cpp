// The owner of a driver's dialogs: DBINIT takes the active window when the client's owner window
// is that window or one of its parents (a dialog the client opened over its main window), and the
// client's owner window in every other case.
#include <gtest/gtest.h>

#include "platform/kernel/memory.h"
#include "zmutl01/include/zb_cmg.h"
#include "zmutl01/include/zb_driver.h"
#include "zmutl01/tests/support/temp_windir.h"
#include "zmutl01/tests/support/window_script.h"

namespace {

class DrvOwner : public ::testing::Test, protected zbtest::TempWindir {
 protected:
  DrvOwner() : TempWindir("zbo") {}
  void TearDown() override {
    if (ctx_ != nullptr) CMGTERM(ctx_);
  }
  // The owner window DBINIT writes into the connect block.
  win::HWND ownerChosen() {
    DrvHandle* h = nullptr;
    EXPECT_EQ(DBINIT(ctx_, &h), 0);
    if (h == nullptr) return nullptr;
    const auto block = static_cast<win::HGLOBAL>(h->connectBlock);
    auto* b = static_cast<DrvConnectBlock*>(win::GlobalLock(block));
    const win::HWND owner = b != nullptr ? b->ownerWindow : nullptr;
    win::GlobalUnlock(block);
    DBCLOSE(h);
    return owner;
  }
  static win::HWND make(win::DWORD style, win::HWND parent) {
    return win::CreateWindow(win::kStaticClass, "w", style | win::WS_VISIBLE, 10, 10, 100, 60, parent, nullptr,
                             nullptr, nullptr);
  }
  zbtest::WindowScript script_;
  CmgContext* ctx_ = CMGINIT2(8, nullptr, 0, nullptr, nullptr);
};

TEST_F(DrvOwner, TheActiveWindowOwnsWhenItIsTheClientsOrAbove) {
  ASSERT_NE(ctx_, nullptr);
  const win::HWND main = make(win::WS_OVERLAPPED, nullptr);
  const win::HWND dialog = make(win::WS_POPUP, main);
  const win::HWND inner = make(win::WS_POPUP, dialog);
  const win::HWND other = make(win::WS_OVERLAPPED, nullptr);
  const struct {
    const char* name;
    win::HWND clientOwner;
    win::HWND active;
    win::HWND expected;
  } kCases[] = {
      {"no active window", main, nullptr, main},
      {"the client's window is active", main, main, main},
      {"a dialog over the client's window", main, dialog, dialog},
      {"a dialog over that dialog", main, inner, inner},
      {"an unrelated window is active", main, other, main},
      {"the client's window is a dialog's owner's owner only", dialog, main, dialog},
      {"no client window", nullptr, dialog, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ctx_->ownerWindow = c.clientOwner;
    win::SetActiveWindow(c.active);
    ASSERT_EQ(win::GetActiveWindow(), c.active);
    EXPECT_EQ(ownerChosen(), c.expected);
  }
}

}  // namespace
