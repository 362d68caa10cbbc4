/*
 * Checks that strings and custom resources registered for a module can be found and loaded through
 * its handle, and that an unknown handle finds nothing.
 */
#include "platform/kernel/resource.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"

namespace win {
namespace {

TEST(Resource, StringsTruncateAndCustomResourcesLoad) {
  static const StringResource strings[] = {{7, "Hello, world"}, {8, ""}};
  static const uint8_t bytes[] = {9, 8, 7};
  static const CustomResource resources[] = {{"SQLFUNCS", "LIST", bytes, sizeof bytes},
                                             {MAKEINTRESOURCE(10), MAKEINTRESOURCE(5), bytes, 2}};
  // The address of a static object in this binary yields the handle of the module that holds it.
  HINSTANCE self = ModuleOfAddress(&strings);
  RegisterStrings(self, strings);
  RegisterResources(self, resources);

  struct Case {
    UINT id;
    int size;
    const char* text;
    int length;
  };
  // The size counts the NUL: 6 keeps "Hello" and 1 leaves an empty string. An empty string (8) and
  // an unregistered id (9) give the same answer.
  constexpr Case kCases[] = {{7, 64, "Hello, world", 12}, {7, 6, "Hello", 5}, {7, 1, "", 0},
                             {8, 64, "", 0},              {9, 64, "", 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id * 100 + c.size);
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(LoadString(self, c.id, buffer, c.size), c.length);
    EXPECT_STREQ(buffer, c.text);
  }

  // The table gives the type first, but FindResource takes the name first; both match in any case.
  HRSRC found = FindResource(self, "list", "SqlFuncs");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(SizeofResource(self, found), 3u);
  // Counted before loading, so an equal count after FreeResource shows that the block was given
  // back.
  size_t blocks = GlobalBlockCountForTesting();
  HGLOBAL loaded = LoadResource(self, found);
  ASSERT_NE(loaded, 0);
  auto* p = static_cast<const uint8_t*>(LockResource(loaded));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 9);
  EXPECT_EQ(p[2], 7);
  FreeResource(loaded);
  EXPECT_EQ(GlobalBlockCountForTesting(), blocks);

  // "#5" names the same resource as the number 5.
  EXPECT_NE(FindResource(self, "#5", MAKEINTRESOURCE(10)), nullptr);
  char buffer[8];
  auto* stranger = reinterpret_cast<HINSTANCE>(uintptr_t{0x12340});
  EXPECT_EQ(LoadString(stranger, 7, buffer, sizeof buffer), 0);  // not a module: no crash
  EXPECT_EQ(FindResource(stranger, "LIST", "SQLFUNCS"), nullptr);
  EXPECT_EQ(FindResource(self, "LIST", "OTHER"), nullptr);
}

}  // namespace
}  // namespace win
