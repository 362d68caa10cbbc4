// The non-client frame of windows (border, dialog frame, caption bar, menu bar, scroll bars) and
// the system colours, as the default Windows 3.x scheme has them.
#include <array>

#include "platform/user/internal.h"

namespace win {
namespace {

constexpr std::array<COLORREF, 21> kSysColors = {
    RGB(192, 192, 192),  // scroll bar
    RGB(192, 192, 192),  // desktop
    RGB(0, 0, 128),      // active caption
    RGB(255, 255, 255),  // inactive caption
    RGB(255, 255, 255),  // menu
    RGB(255, 255, 255),  // window
    RGB(0, 0, 0),        // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(255, 255, 255),  // caption text
    RGB(192, 192, 192),  // active border
    RGB(192, 192, 192),  // inactive border
    RGB(192, 192, 192),  // application workspace
    RGB(0, 0, 128),      // highlight
    RGB(255, 255, 255),  // highlighted text
    RGB(192, 192, 192),  // button face
    RGB(128, 128, 128),  // button shadow
    RGB(128, 128, 128),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(0, 0, 0),        // inactive caption text
    RGB(255, 255, 255),  // button highlight
};

void FillBox(HDC dc, int l, int t, int r, int b, int color) {
  RECT rect = MakeRect(l, t, r, b);
  FillRect(dc, &rect, SysColorBrush(color));
}

void PaintCaption(WindowRec* w, HDC dc, int frame, int width) {
  const bool active = State().active == w;
  const int height = GetSystemMetrics(SM_CYCAPTION);
  FillBox(dc, frame, frame, width - frame, frame + height - 1,
          active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  FillBox(dc, frame, frame + height - 1, width - frame, frame + height, COLOR_WINDOWFRAME);
  RECT text = MakeRect(frame + 2, frame, width - frame - 2, frame + height - 1);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  DrawText(dc, w->text.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(dc, old);
}

void PaintScrollBars(WindowRec* w, HDC dc) {
  RECT c = ClientInWindow(w);
  const int size = GetSystemMetrics(SM_CXVSCROLL);
  if (w->style & WS_VSCROLL) PaintScrollBar(dc, MakeRect(c.right, c.top, c.right + size, c.bottom), true, w->vScroll, true);
  if (w->style & WS_HSCROLL) PaintScrollBar(dc, MakeRect(c.left, c.bottom, c.right, c.bottom + size), false, w->hScroll, true);
}

}  // namespace

COLORREF GetSysColor(int index) {
  return index >= 0 && static_cast<size_t>(index) < kSysColors.size() ? kSysColors[static_cast<size_t>(index)] : 0;
}

HBRUSH SysColorBrush(int index) {
  static std::array<HBRUSH, kSysColors.size()> brushes{};
  if (index < 0 || static_cast<size_t>(index) >= brushes.size()) index = COLOR_WINDOW;
  HBRUSH& b = brushes[static_cast<size_t>(index)];
  if (!b) b = CreateSolidBrush(kSysColors[static_cast<size_t>(index)]);
  return b;
}

void PaintFrame(WindowRec* w) {
  w->frameDirty = false;
  RECT c = ClientInWindow(w);
  const int width = Width(w->rect), height = Height(w->rect);
  if (c.left == 0 && c.top == 0 && c.right == width && c.bottom == height) return;
  HDC dc = WindowDC(w, false);
  const int frame = c.left;
  if (frame > 0) {
    RECT outer = MakeRect(0, 0, width, height);
    FrameRect(dc, &outer, SysColorBrush(COLOR_WINDOWFRAME));
    for (int i = 1; i < frame; ++i) {
      RECT ring = MakeRect(i, i, width - i, height - i);
      FrameRect(dc, &ring, SysColorBrush(COLOR_ACTIVEBORDER));
    }
  }
  if ((w->style & WS_CAPTION) == WS_CAPTION) PaintCaption(w, dc, frame, width);
  if (w->menu && IsTopLevel(w)) PaintMenuBar(w, dc, MakeRect(frame, c.top - GetSystemMetrics(SM_CYMENU), width - frame, c.top));
  PaintScrollBars(w, dc);
  DeleteDC(dc);
}

}  // namespace win
