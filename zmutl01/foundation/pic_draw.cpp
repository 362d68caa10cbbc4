// Drawing pictures: a device bitmap copied or stretched onto a context, and an image stretched
// onto a context (a printer's, as a rule) with its own palette where the device has palettes.
#include <cstdlib>

#include "zmutl01/foundation/pic_gdi.h"
#include "zmutl01/include/zb_pic.h"

ZB_EXPORT win::BOOL PICDRAWBMP(win::HDC dc, win::HBITMAP bitmap, int16_t x, int16_t y, int16_t width,
                               int16_t height, uint16_t flags) noexcept {
  const win::HDC memory = win::CreateCompatibleDC(dc);
  if (memory == nullptr) return win::FALSE;
  win::SelectObject(memory, bitmap);
  win::BITMAP description{};
  win::GetObject(bitmap, sizeof description, &description);
  const win::DWORD rop = (flags & kPicDrawAnd) != 0 ? win::SRCAND : win::SRCCOPY;
  if ((flags & kPicDrawStretch) != 0) {
    win::StretchBlt(dc, x, y, width, height, memory, 0, 0, description.bmWidth, description.bmHeight, rop);
  } else {
    win::BitBlt(dc, x, y, description.bmWidth, description.bmHeight, memory, 0, 0, rop);
  }
  return win::DeleteDC(memory);
}

ZB_EXPORT void PICPRINTDIB(win::HDC dc, BmpImage* image, int16_t x, int16_t y, int16_t width,
                           int16_t height) noexcept {
  const auto view = picCompleteImage(image);
  if (!view) return;
  const bool hasPalette = (win::GetDeviceCaps(dc, win::RASTERCAPS) & win::RC_PALETTE) != 0;
  const win::HPALETTE palette = hasPalette ? picCreatePalette(*view) : 0;
  {
    const PicPaletteSelection selection(dc, palette);
    PicBitmapInfo info(view->header, view->table);
    win::StretchDIBits(dc, x, y, width, height, 0, 0, view->header.biWidth, std::abs(view->header.biHeight),
                       view->bits.data(), info.info(), win::DIB_RGB_COLORS, win::SRCCOPY);
  }
  if (palette != 0) win::DeleteObject(palette);
}
