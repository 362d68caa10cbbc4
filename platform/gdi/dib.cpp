// Device-independent bitmaps.
#include "platform/gdi/dib.h"

#include "platform/gdi/gdi_internal.h"

namespace win {

namespace gdi {

std::unique_ptr<Surface> surfaceOfPackedDib(std::span<const uint8_t>, UINT) { return nullptr; }

}  // namespace gdi

HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER*, DWORD, const void*, const BITMAPINFO*, UINT) { return 0; }
int GetDIBits(HDC, HBITMAP, UINT, UINT, void*, BITMAPINFO*, UINT) { return 0; }
int SetDIBits(HDC, HBITMAP, UINT, UINT, const void*, const BITMAPINFO*, UINT) { return 0; }
int StretchDIBits(HDC, int, int, int, int, int, int, int, int, const void*, const BITMAPINFO*, UINT, DWORD) { return 0; }
int SetDIBitsToDevice(HDC, int, int, int, int, int, int, UINT, UINT, const void*, const BITMAPINFO*, UINT) { return 0; }

DWORD DibRowBytes(LONG width, WORD bitCount) {
  if (width <= 0 || bitCount == 0 || bitCount > 32) return 0;
  const uint64_t bytes = (static_cast<uint64_t>(width) * bitCount + 31) / 32 * 4;
  return bytes > 0xFFFFFFFFu ? 0 : static_cast<DWORD>(bytes);
}

}  // namespace win
