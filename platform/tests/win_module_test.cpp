/*
 * Tests loading of modules by DOS name, lookup of their entries and names, the small error numbers
 * of failed loads, and the modules that were there from the start. A DOS name such as TSTMOD01.DLL
 * is served by the shared library libtstmod01.so in the same folder. Loads are counted: each
 * LoadLibrary needs its own FreeLibrary, and the last one really unloads the library.
 */
#include "platform/kernel/module.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/file.h"
#include "platform/keyboard/keyboard.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/resource.h"

namespace win {
namespace {

// Uses EXPECT because a fatal assertion cannot return from a function with a result.
std::string dosForm(const std::string& linuxPath) {
  char dos[4096];
  EXPECT_TRUE(dos::UnmapPath(linuxPath.c_str(), dos, sizeof dos)) << linuxPath;
  return dos;
}

const std::string kTestLibDir = ZB_TESTLIB_DIR;

using Binary = int (*)(int, int);
using Unary = int (*)(int);

TEST(Module, LoadsByDosNameBindsEntriesAndUnloads) {
  std::string dosName = dosForm(kTestLibDir) + "\\TSTMOD01.DLL";
  HINSTANCE m = LoadLibrary(dosName.c_str());
  ASSERT_TRUE(IsValidInstance(m)) << InstanceError(m);
  EXPECT_EQ(ModuleUsageForTesting(m), 1);
  std::string shouted = dosName;
  AnsiUpper(shouted.data());  // DOS names are case-blind: the folders are found whatever their case
  // A second load gives the same handle and raises the usage count to 2.
  EXPECT_EQ(LoadLibrary(shouted.c_str()), m);
  EXPECT_EQ(ModuleUsageForTesting(m), 2);

  // Exact name, case-blind name through the table, a symbol outside the table, ordinals.
  auto add = reinterpret_cast<Binary>(GetProcAddress(m, "TstAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  // Another spelling must lead to the very same function.
  EXPECT_EQ(reinterpret_cast<Binary>(GetProcAddress(m, "tstADD")), add);
  auto neg = reinterpret_cast<Unary>(GetProcAddress(m, "tstneg"));
  ASSERT_NE(neg, nullptr);
  EXPECT_EQ(neg(4), -4);
  // MAKEINTRESOURCE passes the ordinal 2 in place of a name.
  auto mul = reinterpret_cast<Binary>(GetProcAddress(m, MAKEINTRESOURCE(2)));
  ASSERT_NE(mul, nullptr);
  EXPECT_EQ(mul(6, 7), 42);
  EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCE(9)), nullptr);
  EXPECT_EQ(GetProcAddress(m, "NoSuchEntry"), nullptr);
  EXPECT_EQ(GetProcAddress(m, "malloc"), nullptr);  // a dependency's symbol is not ours

  char name[4096];
  int n = GetModuleFileName(m, name, sizeof name);
  EXPECT_EQ(std::string(name, static_cast<size_t>(n)), dosName);
  // A buffer of 5 holds four characters and the closing null, and the result counts only the
  // characters.
  EXPECT_EQ(GetModuleFileName(m, name, 5), 4);
  EXPECT_EQ(std::string(name), dosName.substr(0, 4));
  EXPECT_EQ(GetModuleHandle("TSTMOD01"), m);
  EXPECT_EQ(GetModuleHandle("tstmod01.dll"), m);

  FreeLibrary(m);
  EXPECT_EQ(ModuleUsageForTesting(m), 1);
  FreeLibrary(m);
  EXPECT_EQ(ModuleUsageForTesting(m), 0);
  std::string so = kTestLibDir + "/libtstmod01.so";
  // With RTLD_NOLOAD dlopen opens nothing new and returns a handle only for a library still in
  // memory, so null proves the unload.
  EXPECT_EQ(dlopen(so.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  EXPECT_EQ(GetModuleHandle("TSTMOD01"), nullptr);

  // Loading again runs the library's start-up again: its tables come back.
  HINSTANCE again = LoadLibrary(dosName.c_str());
  ASSERT_TRUE(IsValidInstance(again));
  char text[32];
  EXPECT_EQ(LoadString(again, 100, text, sizeof text), 13);
  EXPECT_NE(GetProcAddress(again, MAKEINTRESOURCE(1)), nullptr);
  FreeLibrary(again);
}

TEST(Module, LoadErrorsAreSmallNumbers) {
  std::string dir = dosForm(kTestLibDir);
  // A missing file in an existing folder gives 2, a missing folder 3.
  EXPECT_EQ(InstanceError(LoadLibrary((dir + "\\NOSUCH.DLL").c_str())), 2);
  EXPECT_EQ(InstanceError(LoadLibrary((dir + "\\NOFOLDER\\TSTMOD01.DLL").c_str())), 3);
  EXPECT_EQ(InstanceError(LoadLibrary("")), 2);

  const char* tmp = getenv("TMPDIR");
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/modtest.XXXXXX";
  // mkdtemp replaces the X characters in place, so folder holds the real name afterwards.
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  // The file is found under its library name but cannot be loaded, which gives 11 and not 2.
  std::ofstream(folder + "/libbadfmt.so") << "not a library";
  EXPECT_EQ(InstanceError(LoadLibrary((dosForm(folder) + "\\BADFMT.DLL").c_str())), 11);
  std::filesystem::remove_all(folder);
}

TEST(Module, ProgramAndLinkedLibrariesAreModulesToo) {
  // A static object lies in the program's own image, so its address identifies the program; a
  // local variable on the stack would not.
  static const int mark = 0;
  HINSTANCE program = ModuleOfAddress(&mark);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(GetModuleHandle(nullptr), program);
  char name[4096];
  ASSERT_GT(GetModuleFileName(program, name, sizeof name), 0);
  EXPECT_NE(std::strstr(name, "platform_tests"), nullptr) << name;
  // The name comes back in DOS form, with a drive letter before the colon.
  EXPECT_EQ(name[1], ':');

  // GlobalAlloc lives in the platform's shared library, so its address leads to a different module
  // from the program's.
  HINSTANCE platform = ModuleOfAddress(reinterpret_cast<const void*>(&GlobalAlloc));
  ASSERT_NE(platform, nullptr);
  EXPECT_NE(platform, program);
  EXPECT_EQ(GetModuleHandle("PLATFORM.DLL"), platform);
  ASSERT_GT(GetModuleFileName(platform, name, sizeof name), 0);
  EXPECT_NE(std::strstr(name, "\\PLATFORM.DLL"), nullptr) << name;
  // A name that belongs to no loaded module gives null, as does a null address below.
  EXPECT_EQ(GetModuleHandle("ZB.EXE"), nullptr);
  EXPECT_EQ(ModuleOfAddress(nullptr), nullptr);
}

}  // namespace
}  // namespace win
