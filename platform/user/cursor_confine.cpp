// The caret's blink time and the rectangle the pointer is confined to: kept so that programs can
// set and restore them; nothing blinks and no pointer moves in a headless window system.
#include "platform/user/internal.h"

namespace win {
namespace {

struct PointerLimits {
  UINT blinkTime = 530;
  bool clipped = false;
  RECT clip{};
};

PointerLimits& Limits() {
  static PointerLimits limits;
  return limits;
}

}  // namespace

UINT GetCaretBlinkTime() { return Limits().blinkTime; }
void SetCaretBlinkTime(UINT milliseconds) { Limits().blinkTime = milliseconds; }

void ClipCursor(const RECT* rect) {
  Limits().clipped = rect != nullptr;
  Limits().clip = rect != nullptr ? *rect : RECT{};
}

void GetClipCursor(RECT* rect) {
  if (rect == nullptr) return;
  *rect = Limits().clipped ? Limits().clip
                           : MakeRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

}  // namespace win
