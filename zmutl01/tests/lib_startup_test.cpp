// The library's start-up: it has run once before any test, in this program (which holds the
// library's objects) and in the shared library when that is loaded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dos/file.h"
#include "platform/kernel/module.h"
#include "zmutl01/foundation/bcv_parse_mask.h"
#include "zmutl01/foundation/intl_settings.h"
#include "zmutl01/foundation/lib_startup.h"
#include "zmutl01/include/zb_bcv_parse.h"

namespace {

TEST(LibStartup, RanOnceAtLoad) {
  const win::HINSTANCE instance = libInstance();
  EXPECT_TRUE(win::IsValidInstance(instance));
  EXPECT_STREQ(libConfigFileName(), "ZBX.INI");
  // The names were loaded at start-up.
  EXPECT_STREQ(intlDateLetters(), "ymdhis");
  ASSERT_NE(intlNationalSymbols().monthNames[0], nullptr);
  // A later call does nothing.
  EXPECT_EQ(LibMain(nullptr, 0, 0, ""), 1);
  EXPECT_EQ(libInstance(), instance);
}

TEST(LibStartup, ExitAndProgramCheck) {
  EXPECT_EQ(WEP(0), 1);
  EXPECT_EQ(XLMCHKZB(), 0);  // no module "ZB.EXE" in this program
}

// The shared library reads its names at load too: a month name reads through its own export.
TEST(LibStartup, SharedLibraryStartsUp) {
  const std::string linuxPath = std::string(ZB_LIB_DIR) + "/libzmutl01.so";
  char dosPath[512];
  ASSERT_TRUE(dos::UnmapPath(linuxPath.c_str(), dosPath, sizeof dosPath));
  std::string dllPath = dosPath;
  dllPath = dllPath.substr(0, dllPath.rfind('\\') + 1) + "ZMUTL01.DLL";
  const win::HINSTANCE library = win::LoadLibrary(dllPath.c_str());
  if (!win::IsValidInstance(library)) GTEST_SKIP() << "libzmutl01.so not built beside the tests";
  using Chrto = int16_t (*)(void*, int32_t*, const char*, int32_t, const BcvMask*);
  const auto chrto = reinterpret_cast<Chrto>(win::GetProcAddress(library, "BCVCHRTO"));
  const auto xlm = reinterpret_cast<int16_t (*)()>(win::GetProcAddress(library, "XLMCHKZB"));
  ASSERT_NE(chrto, nullptr);
  ASSERT_NE(xlm, nullptr);
  EXPECT_EQ(xlm(), 0);
  BcvMask mask{};
  mask.valueType = 8;
  mask.sectionFlags[0] = kSectHasMonth | kSectHasDay | kSectHasYear;
  std::memcpy(mask.sectionTexts, "M41 D1 Y4", 10);
  char text[27] = {};
  int32_t length = 0;
  EXPECT_EQ(chrto(text, &length, "September 9 1999", 16, &mask), 0);
  EXPECT_EQ(std::string(text, 26), "1999-09-09 00:00:00.000000");
  win::FreeLibrary(library);
}

}  // namespace
