// Pictures and painting of the Connect and Query controls.
#include "zblink/controls/ctl_connect_paint.h"

#include <cstring>

#include "platform/gdi/gdi.h"
#include "platform/keyboard/keyboard.h"
#include "zblink/controls/ctl_registry.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

// Draws the 32 by 32 pictures of the Query and Connect controls in code and paints them together
// with the control's name. vbcLoadControlPicture builds a bitmap that the caller keeps;
// vbcPaintNamedPicture stretches it over the window at each paint and sets the name on top. No
// state is kept between calls. GDI objects are selected out of a device context before they are
// deleted, so each helper restores what it found there.
constexpr int kPictureSide = 32;
constexpr size_t kPaintNameSize = kVbcNameBytes;

// The Query picture: a table of rows under a header; the Connect picture: a plug on a cable
// between two database drums.
void drawQueryPicture(win::HDC dc) {
  win::HBRUSH header = win::CreateSolidBrush(win::RGB(0, 0, 128));
  win::HBRUSH rows = win::CreateSolidBrush(win::RGB(255, 255, 192));
  // Only this first selection returns the context's own brush; the next one returns rows and its
  // result is dropped, so oldBrush is the right one to restore.
  win::HGDIOBJ oldBrush = win::SelectObject(dc, rows);
  win::Rectangle(dc, 2, 4, 30, 29);
  win::SelectObject(dc, header);
  win::Rectangle(dc, 2, 4, 30, 10);
  // Lines fall at y = 14, 19 and 24; 29 is already the edge of the frame.
  for (int y = 14; y < 29; y += 5) {
    win::MoveTo(dc, 2, y);
    win::LineTo(dc, 30, y);
  }
  win::MoveTo(dc, 12, 4);
  win::LineTo(dc, 12, 29);
  win::SelectObject(dc, oldBrush);
  win::DeleteObject(header);
  win::DeleteObject(rows);
}

// A drum is 10 wide and 16 high. The ellipses are drawn after the body so that they cover the
// middle of its straight upper and lower edges.
void drawDrum(win::HDC dc, int left, int top) {
  win::Rectangle(dc, left, top + 2, left + 10, top + 14);
  win::Ellipse(dc, left, top, left + 10, top + 5);
  win::Ellipse(dc, left, top + 11, left + 10, top + 16);
}

void drawConnectPicture(win::HDC dc) {
  win::HBRUSH drum = win::CreateSolidBrush(win::RGB(192, 192, 192));
  win::HPEN cable = win::CreatePen(0, 2, win::RGB(128, 0, 0));
  win::HGDIOBJ oldBrush = win::SelectObject(dc, drum);
  drawDrum(dc, 1, 3);
  drawDrum(dc, 21, 13);
  win::HGDIOBJ oldPen = win::SelectObject(dc, cable);
  // The left drum ends at x = 1 + 10 = 11 and the right one starts at x = 21, so the cable steps
  // down halfway, at x = 16.
  win::MoveTo(dc, 11, 10);
  win::LineTo(dc, 16, 10);
  win::LineTo(dc, 16, 22);
  win::LineTo(dc, 21, 22);
  win::SelectObject(dc, oldPen);
  win::SelectObject(dc, oldBrush);
  win::DeleteObject(cable);
  win::DeleteObject(drum);
}

// The name as painted: trailing blanks cut, upper-cased, " ? " when there is none.
void paintName(const char* name, char* out) {
  size_t n = name != nullptr ? std::strlen(name) : 0;
  // The length is limited before blanks are trimmed, so a shortened name that ends in blanks is
  // trimmed too.
  if (n >= kPaintNameSize) n = kPaintNameSize - 1;
  while (n > 0 && utlIsBlank(name[n - 1])) --n;
  if (n == 0) {
    std::strcpy(out, " ? ");
    return;
  }
  for (size_t i = 0; i < n; ++i) out[i] = win::AnsiUpperChar(name[i]);
  out[n] = '\0';
}

void stretchPicture(win::HDC dc, win::HBITMAP picture, const win::RECT& client) {
  // A control whose bitmap could not be made still gets its name painted.
  if (picture == 0) return;
  win::HDC memory = win::CreateCompatibleDC(dc);
  win::HGDIOBJ old = win::SelectObject(memory, picture);
  // This mode drops surplus lines instead of combining them, which keeps the colours when the
  // control is smaller than the picture.
  const int oldMode = win::SetStretchBltMode(dc, win::STRETCH_DELETESCANS);
  win::StretchBlt(dc, client.left, client.top, client.right - client.left, client.bottom - client.top, memory, 0,
                  0, kPictureSide, kPictureSide, win::SRCCOPY);
  win::SetStretchBltMode(dc, oldMode);
  win::SelectObject(memory, old);
  win::DeleteDC(memory);
}

}  // namespace

win::HBITMAP vbcLoadControlPicture(uint16_t id) {
  if (id != kVbcQueryPictureId && id != kVbcConnectPictureId) return 0;
  win::HDC screen = win::GetDC(nullptr);
  // The bitmap is made for the screen context because a fresh memory context is monochrome and
  // would give a monochrome bitmap.
  win::HBITMAP bitmap = win::CreateCompatibleBitmap(screen, kPictureSide, kPictureSide);
  win::HDC dc = win::CreateCompatibleDC(screen);
  win::ReleaseDC(nullptr, screen);
  if (bitmap == 0 || dc == nullptr) {
    if (bitmap != 0) win::DeleteObject(bitmap);
    if (dc != nullptr) win::DeleteDC(dc);
    return 0;
  }
  win::HGDIOBJ old = win::SelectObject(dc, bitmap);
  const win::RECT all{0, 0, kPictureSide, kPictureSide};
  win::HBRUSH back = win::CreateSolidBrush(win::RGB(0, 128, 128));
  win::FillRect(dc, &all, back);
  win::DeleteObject(back);
  if (id == kVbcQueryPictureId) drawQueryPicture(dc);
  else drawConnectPicture(dc);
  // A bitmap can be selected into only one context at a time, so it must leave this one before
  // stretchPicture can select it.
  win::SelectObject(dc, old);
  win::DeleteDC(dc);
  return bitmap;
}

void vbcPaintNamedPicture(HCTL control, win::HWND window, win::HBITMAP picture, VbcNamePlace place) {
  char name[kVbcNameBytes] = "";
  vbcControlNameText(control, name);
  char text[kPaintNameSize];
  paintName(name, text);
  win::PAINTSTRUCT ps{};
  win::HDC dc = win::BeginPaint(window, &ps);
  win::HFONT font = win::CreateFont(8, 0, 0, 0, win::FW_BOLD, 0, 0, 0, win::ANSI_CHARSET, 0, 0, 0, 0, "Helv");
  win::HGDIOBJ oldFont = win::SelectObject(dc, font);
  win::SIZE extent{};
  win::GetTextExtentPoint(dc, text, static_cast<int>(std::strlen(text)), &extent);
  win::RECT client{};
  win::GetClientRect(window, &client);
  stretchPicture(dc, picture, client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  int left = client.left;
  int right = client.left + extent.cx;
  // With a width of 100 and a name 40 wide, left is 30 - 1 = 29 and right is 71, one pixel to
  // spare on each side. In a narrower control the box starts at the left edge, so the beginning of
  // the name stays visible.
  if (width >= extent.cx + 2) {
    left = client.left + (width - extent.cx) / 2 - 1;
    right = left + extent.cx + 2;
  }
  // For kLowerEighth, a client area 80 high and text 13 high give 80 - 10 - 13 = 57, so the box
  // ends at 70.
  const int top = place == VbcNamePlace::kCentre ? client.top + (height - extent.cy) / 2
                                                 : client.bottom - height / 8 - extent.cy;
  win::RECT box{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                static_cast<int16_t>(top + extent.cy)};
  const win::COLORREF oldBack = win::SetBkColor(dc, win::RGB(255, 255, 255));
  win::DrawText(dc, text, -1, &box, win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE | win::DT_NOCLIP);
  win::SetBkColor(dc, oldBack);
  win::SelectObject(dc, oldFont);
  win::DeleteObject(font);
  win::EndPaint(window, &ps);
}
