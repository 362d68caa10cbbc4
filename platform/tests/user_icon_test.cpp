// A library's own icons: found by name under its instance and drawn with their transparent pixels
// leaving the background.
#include <gtest/gtest.h>

#include "platform/tests/gdi_test_support.h"
#include "platform/user/user.h"

namespace {

const char* const kArrowRows[] = {
    "..X..",
    ".XXX.",
    "XXXXX",
};
const win::IconResource kIcons[] = {{"TEST_ARROW", 5, 3, kArrowRows}};

TEST(UserIcon, RegisteredIconsAreFoundAndDrawnWithTransparency) {
  static int marker = 0;
  const auto instance = reinterpret_cast<win::HINSTANCE>(&marker);
  win::RegisterIcons(instance, kIcons);
  const win::HICON icon = win::LoadIcon(instance, "test_arrow");
  ASSERT_NE(icon, 0);
  EXPECT_EQ(win::LoadIcon(instance, "TEST_MISSING"), 0);
  EXPECT_EQ(win::LoadIcon(nullptr, "TEST_ARROW"), 0);
  EXPECT_EQ(win::LoadIcon(nullptr, win::IDI_HAND), 32513);

  gditest::Canvas canvas(8, 6);
  EXPECT_TRUE(win::DrawIcon(canvas.dc(), 1, 2, icon));
  EXPECT_EQ(canvas.at(3, 2), gditest::kBlack);
  EXPECT_EQ(canvas.at(2, 2), gditest::kWhite);  // transparent: the background stays
  EXPECT_EQ(canvas.at(1, 4), gditest::kBlack);
  EXPECT_EQ(canvas.at(5, 4), gditest::kBlack);
  EXPECT_EQ(canvas.at(6, 4), gditest::kWhite);
  EXPECT_EQ(canvas.at(3, 5), gditest::kWhite);
}

}  // namespace
