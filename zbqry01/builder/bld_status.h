// The status bar along the bottom of the builder's main window and of its text editor: a sunken
// line of text in the 8-point "Helv" font, "Ready" when it has no text. Only the part of the line
// from the first changed character on is repainted when the text changes.
#pragma once

#include <cstdint>

#include "platform/user/user.h"
#include "zmutl01/include/zb_base.h"

class StatusBar {
 public:
  // Its height from the font as the window's context measures it.
  explicit StatusBar(win::HWND measure);
  ~StatusBar();
  StatusBar(const StatusBar&) = delete;
  StatusBar& operator=(const StatusBar&) = delete;

  // Along the bottom of the parent's client area (once); false when the window was not made.
  bool CreateWindow(win::HWND parent);
  // Null: none ("Ready" is shown).
  void SetText(const char* text);
  void Resize(win::HWND parent);
  void Destroy();
  void Paint();

  win::HWND hwnd = nullptr;
  char* text = nullptr;  // a copy from bldAlloc
  int16_t height = 0;
};

// The status bar's window class, registered when the library is loaded.
inline constexpr const char* kBldStatusClass = "ZBSQLBLDSTATUS";
void bldRegisterStatusClass(win::HINSTANCE instance);
// The module holding the bars' code: their windows are made under it.
win::HINSTANCE bldBarsInstance();

// The 8-point "Helv" font for the context: a new font (the caller deletes it) or 0 when it cannot
// be made (the context's font is then used).
win::HFONT bldHelvFont(win::HDC dc);

ZB_EXPORT win::LRESULT STATUSWNDPROC(win::HWND window, win::UINT message, win::WPARAM wParam,
                                     win::LPARAM lParam) noexcept;
