// Centring a window (utl_window.h).
#include "zmutl01/foundation/utl_window.h"

#include "platform/user/user.h"

namespace {

// Limits one axis of a window position to the screen. utlCenterWindow gathers the rectangles,
// utlCenteredOrigin does the arithmetic without any window call, and this function corrects x and
// y separately.
int32_t keptOnScreen(int32_t origin, int32_t size, int32_t screen) {
  if (size > screen) return 0;
  if (origin + size > screen) origin = screen - size;
  return origin < 0 ? 0 : origin;
}

win::HWND topLevelAncestor(win::HWND window) {
  for (win::HWND parent = win::GetParent(window); parent != nullptr; parent = win::GetParent(parent))
    window = parent;
  return window;
}

}  // namespace

UtlOrigin utlCenteredOrigin(int32_t width, int32_t height, const UtlRect& area, int32_t screenWidth,
                            int32_t screenHeight) {
  // An area from 100 to 500 and a width of 200 give 100 + (400 - 200) / 2 = 200. A window wider
  // than the area gets a negative offset and overhangs both sides equally.
  const int32_t x = area.left + (area.right - area.left - width) / 2;
  const int32_t y = area.top + (area.bottom - area.top - height) / 2;
  return {keptOnScreen(x, width, screenWidth), keptOnScreen(y, height, screenHeight)};
}

win::BOOL utlCenterWindow(win::HWND window) {
  win::RECT own{};
  win::GetWindowRect(window, &own);
  const int32_t screenWidth = win::GetSystemMetrics(win::SM_CXSCREEN);
  const int32_t screenHeight = win::GetSystemMetrics(win::SM_CYSCREEN);
  UtlRect area{0, 0, screenWidth, screenHeight};
  const win::HWND parent = win::GetParent(window);
  // The top-level window is tested rather than the direct parent, because a child of a minimised
  // window is not itself iconic.
  if (parent != nullptr && !win::IsIconic(topLevelAncestor(window))) {
    win::RECT r{};
    win::GetWindowRect(parent, &r);
    area = {r.left, r.top, r.right, r.bottom};
  }
  const UtlOrigin origin = utlCenteredOrigin(own.right - own.left, own.bottom - own.top, area,
                                             screenWidth, screenHeight);
  // The flags make the call ignore the null insert-after window and the zero sizes.
  return win::SetWindowPos(window, nullptr, origin.x, origin.y, 0, 0,
                           win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}
