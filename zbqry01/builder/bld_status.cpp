// The status bar: its window, its text and its painting.
#include "zbqry01/builder/bld_status.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/module.h"
#include "zbqry01/classes/bld_memory.h"
#include "zmutl01/include/zb_bft.h"

namespace {

constexpr const char* kStatusReady = "Ready";

StatusBar* statusOf(win::HWND window) { return reinterpret_cast<StatusBar*>(win::GetWindowLong(window, 0)); }

// The text width in the bar's font; the font is made and deleted around the measure.
class StatusFontScope {
 public:
  explicit StatusFontScope(win::HDC dc) : dc_(dc), font_(bldHelvFont(dc)) {
    if (font_ != 0) old_ = win::SelectObject(dc_, font_);
  }
  ~StatusFontScope() {
    if (font_ == 0) return;
    win::SelectObject(dc_, old_);
    win::DeleteObject(font_);
  }
  StatusFontScope(const StatusFontScope&) = delete;
  StatusFontScope& operator=(const StatusFontScope&) = delete;
  int Width(const char* text, size_t length) const {
    return win::LOWORD(win::GetTextExtent(dc_, text, static_cast<int>(length)));
  }

 private:
  win::HDC dc_;
  win::HFONT font_;
  win::HGDIOBJ old_ = 0;
};

void statusLine(win::HDC dc, int x1, int y1, int x2, int y2) {
  win::MoveTo(dc, x1, y1);
  win::LineTo(dc, x2, y2);
}

const int kBarsOwnMarker = 0;

}  // namespace

win::HINSTANCE bldBarsInstance() { return win::ModuleOfAddress(&kBarsOwnMarker); }

win::HFONT bldHelvFont(win::HDC dc) {
  win::LOGFONT logFont{};
  BFTFFONT(dc, "Helv", 8, 0, &logFont);
  return win::CreateFontIndirect(&logFont);
}

StatusBar::StatusBar(win::HWND measure) {
  win::HDC dc = win::GetDC(measure);
  {
    StatusFontScope font(dc);
    height = static_cast<int16_t>(font.Width("W", 1) + 10);
  }
  win::ReleaseDC(measure, dc);
}

StatusBar::~StatusBar() { Destroy(); }

bool StatusBar::CreateWindow(win::HWND parent) {
  if (hwnd != nullptr) return true;
  win::RECT client{};
  win::GetClientRect(parent, &client);
  hwnd = win::CreateWindow(kBldStatusClass, "", win::WS_CHILD, 0, client.bottom - height, client.right, height, parent,
                           nullptr, bldBarsInstance(), this);
  if (hwnd == nullptr) return false;
  win::ShowWindow(hwnd, win::SW_SHOW);
  win::UpdateWindow(hwnd);
  return true;
}

void StatusBar::SetText(const char* newText) {
  if (hwnd == nullptr || (newText == nullptr && text == nullptr)) return;
  if (newText != nullptr && text != nullptr && std::strcmp(newText, text) == 0) return;
  win::HDC dc = win::GetDC(hwnd);
  int oldWidth = 0;
  int commonWidth = 0;
  int newWidth = 0;
  {
    StatusFontScope font(dc);
    if (text != nullptr) oldWidth = font.Width(text, std::strlen(text));
    if (text != nullptr && newText != nullptr) {
      size_t common = 0;
      while (text[common] != '\0' && text[common] == newText[common]) ++common;
      commonWidth = font.Width(text, common);
    }
    bldFree(text);
    text = nullptr;
    if (newText != nullptr) {
      const size_t length = std::strlen(newText);
      text = static_cast<char*>(bldAlloc(static_cast<uint32_t>(length + 1)));
      if (text != nullptr) std::memcpy(text, newText, length + 1);
      newWidth = text != nullptr ? font.Width(text, length) : 0;
    }
  }
  win::ReleaseDC(hwnd, dc);
  win::RECT client{};
  win::GetClientRect(hwnd, &client);
  const int repaintWidth = std::max(oldWidth, newWidth);
  win::RECT changed{static_cast<int16_t>(client.left + commonWidth), static_cast<int16_t>(client.top + 4),
                    static_cast<int16_t>(client.left + repaintWidth + 10 + 1), static_cast<int16_t>(client.bottom - 3)};
  win::InvalidateRect(hwnd, &changed, win::TRUE);
  win::UpdateWindow(hwnd);
}

void StatusBar::Resize(win::HWND parent) {
  if (hwnd == nullptr) return;
  win::RECT client{};
  win::GetClientRect(parent, &client);
  win::MoveWindow(hwnd, 0, client.bottom - height, client.right, height, win::TRUE);
}

void StatusBar::Destroy() {
  bldFree(text);
  text = nullptr;
  if (hwnd != nullptr && win::IsWindow(hwnd)) {
    win::SetWindowLong(hwnd, 0, 0);
    win::DestroyWindow(hwnd);
  }
  hwnd = nullptr;
}

void StatusBar::Paint() {
  win::PAINTSTRUCT ps{};
  win::HDC dc = win::BeginPaint(hwnd, &ps);
  {
    StatusFontScope font(dc);
    win::RECT r{};
    win::GetClientRect(hwnd, &r);
    statusLine(dc, r.left, r.top, r.right, r.top);
    win::HPEN grey = win::CreatePen(win::PS_SOLID, 1, win::RGB(128, 128, 128));
    win::HGDIOBJ oldPen = win::SelectObject(dc, grey);
    statusLine(dc, r.left + 3, r.top + 3, r.right - 3, r.top + 3);
    statusLine(dc, r.left + 3, r.top + 3, r.left + 3, r.bottom - 3);
    win::SelectObject(dc, win::GetStockObject(win::WHITE_PEN));
    statusLine(dc, r.left + 1, r.top + 1, r.right - 1, r.top + 1);
    statusLine(dc, r.left + 4, r.bottom - 3, r.right - 3, r.bottom - 3);
    statusLine(dc, r.right - 3, r.top + 4, r.right - 3, r.bottom - 3);
    win::SelectObject(dc, oldPen);
    win::DeleteObject(grey);
    win::SetBkColor(dc, win::RGB(192, 192, 192));
    const char* shown = text != nullptr ? text : kStatusReady;
    win::TextOut(dc, r.left + 10, r.top + 4, shown, static_cast<int>(std::strlen(shown)));
  }
  win::EndPaint(hwnd, &ps);
}

void bldRegisterStatusClass(win::HINSTANCE instance) {
  win::WNDCLASS wc{};
  wc.lpfnWndProc = &STATUSWNDPROC;
  wc.cbWndExtra = 4;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<win::HBRUSH>(win::GetStockObject(win::LTGRAY_BRUSH));
  wc.lpszClassName = kBldStatusClass;
  win::RegisterClass(&wc);
}

win::LRESULT STATUSWNDPROC(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept {
  if (message == win::WM_CREATE) {
    const auto* create = reinterpret_cast<const win::CREATESTRUCT*>(lParam);
    win::SetWindowLong(window, 0, reinterpret_cast<win::LONG_PTR>(create->lpCreateParams));
  }
  StatusBar* bar = statusOf(window);
  if (bar == nullptr) return win::DefWindowProc(window, message, wParam, lParam);
  switch (message) {
    case win::WM_PAINT: bar->Paint(); return 0;
    case win::WM_SETCURSOR: win::SetCursor(win::LoadCursor(nullptr, win::IDC_ARROW)); return 1;
    default: return win::DefWindowProc(window, message, wParam, lParam);
  }
}
