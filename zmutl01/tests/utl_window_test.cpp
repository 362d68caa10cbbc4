// Centring a window over its parent or the screen, kept on the screen.
#include "zmutl01/foundation/utl_window.h"

#include <gtest/gtest.h>

#include "zmutl01/tests/support/window_script.h"

namespace {

struct OriginCase {
  const char* name;
  int32_t width;
  int32_t height;
  UtlRect area;
  UtlOrigin expected;
};

// A 640 x 480 screen.
constexpr OriginCase kOriginCases[] = {
    {"centred over the screen", 200, 100, {0, 0, 640, 480}, {220, 190}},
    {"centred over a parent", 100, 50, {100, 100, 300, 200}, {150, 125}},
    {"larger than the parent", 300, 200, {100, 100, 200, 150}, {0, 25}},
    {"would run off the right and bottom", 200, 100, {500, 400, 640, 480}, {440, 380}},
    {"negative coordinates become 0", 200, 100, {-300, -200, 0, 0}, {0, 0}},
    {"wider than the screen", 700, 100, {0, 0, 640, 480}, {0, 190}},
    {"taller than the screen", 100, 500, {0, 0, 640, 480}, {270, 0}},
    {"exactly the screen", 640, 480, {0, 0, 640, 480}, {0, 0}},
};

TEST(UtlWindow, OriginsAreCentredAndKeptOnScreen) {
  for (const OriginCase& c : kOriginCases) {
    SCOPED_TRACE(c.name);
    const UtlOrigin o = utlCenteredOrigin(c.width, c.height, c.area, 640, 480);
    EXPECT_EQ(o.x, c.expected.x);
    EXPECT_EQ(o.y, c.expected.y);
  }
}

// Real windows: a popup over its owner, over the screen when the owner is minimised or when it has
// none, and kept on the screen; the size never changes.
class UtlCenterWindow : public ::testing::Test {
 protected:
  static win::HWND make(win::DWORD style, int x, int y, int cx, int cy, win::HWND parent) {
    return win::CreateWindow(win::kStaticClass, "w", style | win::WS_VISIBLE, x, y, cx, cy, parent, nullptr,
                             nullptr, nullptr);
  }
  static win::RECT rectOf(win::HWND w) {
    win::RECT r{};
    win::GetWindowRect(w, &r);
    return r;
  }
  zbtest::WindowScript script_;
};

TEST_F(UtlCenterWindow, PopupsAreCentredOverTheirOwnerOrTheScreen) {
  const int screenWidth = win::GetSystemMetrics(win::SM_CXSCREEN);
  const int screenHeight = win::GetSystemMetrics(win::SM_CYSCREEN);
  const win::HWND owner = make(win::WS_OVERLAPPED, 100, 100, 200, 100, nullptr);
  const win::HWND popup = make(win::WS_POPUP, 0, 0, 100, 50, owner);
  EXPECT_NE(utlCenterWindow(popup), 0);
  win::RECT r = rectOf(popup);
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.top, 125);
  EXPECT_EQ(r.right - r.left, 100);
  EXPECT_EQ(r.bottom - r.top, 50);

  // An owner near the corner would put the popup off the screen.
  win::SetWindowPos(owner, nullptr, screenWidth - 50, screenHeight - 20, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
  EXPECT_NE(utlCenterWindow(popup), 0);
  r = rectOf(popup);
  EXPECT_EQ(r.right, screenWidth);
  EXPECT_EQ(r.bottom, screenHeight);

  const win::HWND grandchild = make(win::WS_POPUP, 0, 0, 60, 40, popup);
  win::ShowWindow(owner, win::SW_MINIMIZE);
  ASSERT_TRUE(win::IsIconic(owner));
  EXPECT_NE(utlCenterWindow(grandchild), 0);
  r = rectOf(grandchild);
  EXPECT_EQ(r.left, (screenWidth - 60) / 2);
  EXPECT_EQ(r.top, (screenHeight - 40) / 2);

  const win::HWND alone = make(win::WS_POPUP, 3, 4, 80, 30, nullptr);
  EXPECT_NE(utlCenterWindow(alone), 0);
  r = rectOf(alone);
  EXPECT_EQ(r.left, (screenWidth - 80) / 2);
  EXPECT_EQ(r.top, (screenHeight - 30) / 2);
}

}  // namespace
