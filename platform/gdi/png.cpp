// PNG files of surfaces.
#include "platform/gdi/png.h"

namespace win {

BOOL SaveSurfaceAsPng(const Surface&, const char*) { return FALSE; }
BOOL SaveBitmapAsPng(HBITMAP, const char*) { return FALSE; }
BOOL SaveDCAsPng(HDC, const char*) { return FALSE; }
std::unique_ptr<Surface> LoadPng(const char*) { return nullptr; }

}  // namespace win
