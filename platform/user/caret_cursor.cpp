// The caret and the cursor. There is one caret, owned by the window that made it; it is drawn by
// the owner's painting (controls read it), not blinked, so pictures of windows are stable. Cursor
// changes are recorded for scripts; the standard cursors are their ids.
#include <algorithm>

#include "platform/user/internal.h"

namespace win {
namespace {

struct CaretState {
  HWND owner = nullptr;
  int width = 0, height = 0;
  POINT pos{0, 0};
  int hideCount = 1;  // a new caret is hidden until ShowCaret
};

CaretState& Caret() {
  static CaretState caret;
  return caret;
}

struct CursorState {
  HCURSOR current = 0;
  int showCount = 0;
  POINT pos{0, 0};
};

CursorState& Cursor() {
  static CursorState cursor;
  return cursor;
}

}  // namespace

BOOL CreateCaret(HWND window, HBITMAP, int width, int height) {
  if (!IsWindow(window)) return FALSE;
  Caret() = CaretState{window, width ? width : 1, height, POINT{0, 0}, 1};
  return TRUE;
}

void DestroyCaret() { Caret() = CaretState{}; }

void SetCaretPos(int x, int y) { Caret().pos = MakePoint(x, y); }

void GetCaretPos(POINT* point) {
  if (point) *point = Caret().pos;
}

void ShowCaret(HWND window) {
  CaretState& c = Caret();
  if (c.owner && (!window || window == c.owner) && c.hideCount > 0) --c.hideCount;
}

void HideCaret(HWND window) {
  CaretState& c = Caret();
  if (c.owner && (!window || window == c.owner)) ++c.hideCount;
}

HCURSOR LoadCursor(HINSTANCE instance, const char* name) {
  if (instance || !IS_INTRESOURCE(name)) return 0;
  return static_cast<HCURSOR>(reinterpret_cast<uintptr_t>(name));
}

namespace {

// Icons that libraries registered; an icon's handle is kFirstOwnIcon + its place here, above the
// standard icons' ids.
constexpr HICON kFirstOwnIcon = 0x9000;

// A copy of a registered icon: the library that registered it may be unloaded and loaded again.
struct OwnIcon {
  HINSTANCE instance;
  std::string name;
  int width;
  std::vector<std::string> rows;
};

std::vector<OwnIcon>& OwnIcons() {
  static std::vector<OwnIcon> icons;
  return icons;
}

const OwnIcon* OwnIconOf(HICON handle) {
  const std::vector<OwnIcon>& icons = OwnIcons();
  if (handle < kFirstOwnIcon || handle - kFirstOwnIcon >= static_cast<int>(icons.size())) return nullptr;
  return &icons[handle - kFirstOwnIcon];
}

bool SameIconName(const std::string& a, const char* b) { return !CaseBlindLess{}(a, b) && !CaseBlindLess{}(b, a); }

COLORREF IconPixelColour(char c) {
  switch (c) {
    case 'X': return RGB(0, 0, 0);
    case 'W': return RGB(255, 255, 255);
    case 'G': return RGB(128, 128, 128);
    default: return RGB(192, 192, 192);
  }
}

}  // namespace

void RegisterIcons(HINSTANCE instance, std::span<const IconResource> icons) {
  for (const IconResource& icon : icons) {
    OwnIcon copy{instance, icon.name, icon.width, {}};
    for (int row = 0; row < icon.height; ++row) copy.rows.emplace_back(icon.rows[row]);
    // Registered again (the library was loaded again): the handle stays, the pixels are renewed.
    auto same = std::find_if(OwnIcons().begin(), OwnIcons().end(), [&](const OwnIcon& o) {
      return o.instance == instance && SameIconName(o.name, icon.name);
    });
    if (same != OwnIcons().end()) *same = std::move(copy);
    else OwnIcons().push_back(std::move(copy));
  }
}

HICON LoadIcon(HINSTANCE instance, const char* name) {
  if (!instance) return IS_INTRESOURCE(name) ? static_cast<HICON>(reinterpret_cast<uintptr_t>(name)) : 0;
  if (IS_INTRESOURCE(name)) return 0;
  const std::vector<OwnIcon>& icons = OwnIcons();
  for (size_t i = 0; i < icons.size(); ++i)
    if (icons[i].instance == instance && SameIconName(icons[i].name, name)) return static_cast<HICON>(kFirstOwnIcon + i);
  return 0;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = Cursor().current;
  Cursor().current = cursor;
  if (cursor != old) RecordCursor(cursor);
  return old;
}

HCURSOR GetCursor() { return Cursor().current; }

int ShowCursor(BOOL show) { return show ? ++Cursor().showCount : --Cursor().showCount; }

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  *point = Cursor().pos;
  return TRUE;
}

void SetCursorPos(int x, int y) { Cursor().pos = MakePoint(x, y); }

// Icons are drawn as a framed square of their size with a mark by kind, enough to see one is there.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon) {
  if (!dc || !icon) return FALSE;
  if (const OwnIcon* own = OwnIconOf(icon)) {
    for (size_t row = 0; row < own->rows.size(); ++row) {
      const std::string& pixels = own->rows[row];
      for (size_t col = 0; col < pixels.size() && static_cast<int>(col) < own->width; ++col)
        if (pixels[col] != '.')
          SetPixel(dc, x + static_cast<int>(col), y + static_cast<int>(row), IconPixelColour(pixels[col]));
    }
    return TRUE;
  }
  RECT box = MakeRect(x, y, x + 32, y + 32);
  FillRect(dc, &box, SysColorBrush(COLOR_WINDOW));
  FrameRect(dc, &box, SysColorBrush(COLOR_WINDOWFRAME));
  const char* mark = icon == 32513 ? "X" : icon == 32514 ? "?" : icon == 32515 ? "!" : "i";
  SetBkMode(dc, TRANSPARENT);
  DrawText(dc, mark, 1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  return TRUE;
}

// The caret of a window, when it owns a visible one: its rectangle in client coordinates.
bool CaretRect(HWND window, RECT* rect) {
  const CaretState& c = Caret();
  if (c.owner != window || c.hideCount > 0) return false;
  *rect = MakeRect(c.pos.x, c.pos.y, c.pos.x + c.width, c.pos.y + c.height);
  return true;
}

}  // namespace win
