// Handle blocks, the sibling library loader's refusals and the Esc poll.
#include "zmutl01/foundation/utl_global.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/keyboard/keyboard.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "zmutl01/foundation/utl_escape.h"
#include "zmutl01/foundation/utl_module.h"

namespace {

// A handle block as the driver makes one: the handle in the first word, the pointer behind it.
char* makeHandleBlock(uint32_t size) {
  const win::HGLOBAL handle = win::GlobalAlloc(win::GHND, size + sizeof(win::HGLOBAL));
  auto* base = static_cast<char*>(win::GlobalLock(handle));
  std::memcpy(base, &handle, sizeof handle);
  return base + sizeof handle;
}

TEST(UtlHandleBlock, FreedWhenTheLastLockGoes) {
  const size_t before = win::GlobalBlockCountForTesting();
  char* block = makeHandleBlock(100);
  EXPECT_EQ(utlLockedGlobalSize(block), 100u);
  win::HGLOBAL handle = 0;
  std::memcpy(&handle, block - sizeof handle, sizeof handle);
  ASSERT_NE(win::GlobalLock(handle), nullptr);  // a second lock
  utlFreeLockedGlobal(block);
  EXPECT_EQ(win::GlobalBlockCountForTesting(), before + 1);
  utlFreeLockedGlobal(block);
  EXPECT_EQ(win::GlobalBlockCountForTesting(), before);
  utlFreeLockedGlobal(nullptr);
}

TEST(UtlSiblingDll, RefusesNamesThatAreNotPlainBaseNames) {
  const char* const kRefused[] = {"",        "..\\X",    "A.B",    "ZB/X",   "C:ZB",
                                  "TOOLONG", "ZB DBF",   "..",     "\\ZBDBF", "ZB\xe9"};
  for (const char* name : kRefused) {
    SCOPED_TRACE(name);
    EXPECT_EQ(utlLoadSiblingDll(name), nullptr);
  }
  EXPECT_EQ(utlLoadSiblingDll(nullptr), nullptr);
  EXPECT_EQ(utlLoadSiblingDll("NOSUCH"), nullptr);  // well formed, but no such library
}

TEST(UtlSiblingDll, LoadsFromTheFolderOfItsOwnModule) {
  // The test program links the utility library; ZBSIB01.DLL is built beside it.
  const win::HINSTANCE module = utlLoadSiblingDll("zbsib");
  ASSERT_NE(module, nullptr);
  auto answer = reinterpret_cast<int (*)()>(win::GetProcAddress(module, "ZBSIBANSWER"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  win::FreeLibrary(module);
}

TEST(UtlCheckEscape, StopsAtEscAndBeepsForOtherKeys) {
  win::MSG msg{};
  while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE) != 0) {
  }
  const unsigned beeps = win::BeepCountForTesting();
  win::PostAppMessage(0, win::WM_KEYDOWN, 'A', 0);
  win::PostAppMessage(0, win::WM_KEYUP, 'A', 0);
  win::PostAppMessage(0, win::WM_KEYDOWN, win::VK_UP, 0);
  win::PostAppMessage(0, win::WM_KEYDOWN, win::VK_DOWN, 0);
  win::PostAppMessage(0, win::WM_KEYDOWN, win::VK_ESCAPE, 0);
  win::PostAppMessage(0, win::WM_KEYDOWN, 'B', 0);
  EXPECT_EQ(utlCheckEscape(), 1);
  EXPECT_EQ(win::BeepCountForTesting(), beeps + 1);
  ASSERT_NE(win::PeekMessage(&msg, nullptr, 0, 0, win::PM_NOREMOVE), 0);  // B stays queued
  EXPECT_EQ(msg.wParam, 'B');
  EXPECT_EQ(utlCheckEscape(), 0);
  EXPECT_EQ(win::BeepCountForTesting(), beeps + 2);
  EXPECT_EQ(utlCheckEscape(), 0);
}

}  // namespace
