// PNG images of surfaces, bitmaps and contexts (libpng), so a person can look at what was drawn,
// and reading one back for comparisons.
#pragma once

#include <memory>

#include "platform/gdi/surface.h"

namespace win {

// Writes the surface as an 8-bit RGB PNG; FALSE when the file cannot be written.
BOOL SaveSurfaceAsPng(const Surface& surface, const char* path);
BOOL SaveBitmapAsPng(HBITMAP bitmap, const char* path);
// The part of the surface that the context may draw into (its clip box on the surface).
BOOL SaveDCAsPng(HDC dc, const char* path);
// A PNG of any colour type and depth as a surface (alpha dropped); null when unreadable.
std::unique_ptr<Surface> LoadPng(const char* path);

}  // namespace win
