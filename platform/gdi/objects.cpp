// Creating, selecting, describing and deleting drawing objects.
#include "platform/gdi/objects.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_internal.h"
#include "platform/kernel/memory.h"

namespace win {

using namespace gdi;

// Builds pens, brushes and palettes from the caller's parameters, checks them, and hands each
// finished object to addObject, whose handle is the result; refused input gives 0. The indirect
// calls unpack a record and go through the same creators, so the same checks apply. Pattern
// brushes, from a bitmap or a packed DIB, share patternOf for their 8 x 8 tile. The palette calls
// edit or read entries in place, and GetObject copies an object's logical record back out through
// copyOut.
HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return 0;
  Pen p;
  // A negative width is stored as 0. Only x of the width point carries a value; y is set to 0.
  p.log = {static_cast<uint16_t>(style), {static_cast<int16_t>(std::max(width, 0)), 0}, color};
  return addObject(p);
}

HPEN CreatePenIndirect(const LOGPEN* pen) {
  return pen == nullptr ? 0 : CreatePen(pen->lopnStyle, pen->lopnWidth.x, pen->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  Brush b;
  b.log = {static_cast<uint16_t>(BS_SOLID), color, 0};
  return addObject(b);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return 0;
  Brush b;
  b.log = {static_cast<uint16_t>(BS_HATCHED), color, static_cast<int16_t>(hatch)};
  return addObject(b);
}

namespace {

// The top-left 8 x 8 of a surface, repeated where the source is smaller.
std::shared_ptr<Surface> patternOf(const Surface& s) {
  auto p = std::make_shared<Surface>(8, 8);
  for (int y = 0; y < 8; ++y) {
    // The remainders make a small source repeat: with a width of 4, column 5 reads column 1. They
    // also require a source at least one pixel wide and high.
    for (int x = 0; x < 8; ++x) p->setPixel(x, y, s.pixel(x % s.width(), y % s.height()));
  }
  return p;
}

}  // namespace

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  const Bitmap* bm = findUsableAs<Bitmap>(bitmap);
  if (bm == nullptr) return 0;
  Brush b;
  b.log = {static_cast<uint16_t>(BS_PATTERN), 0, static_cast<int16_t>(bitmap)};
  // The brush gets its own tile, so later drawing on the bitmap, or deleting it, does not change
  // the brush.
  b.pattern = patternOf(*bm->surface);
  // Recorded now because the tile itself holds only full colour values, which no longer tell
  // whether the source was monochrome.
  b.monoPattern = bm->monochrome();
  return addObject(b);
}

HBRUSH CreateDIBPatternBrush(HGLOBAL packedDib, UINT usage) {
  const void* p = GlobalLock(packedDib);
  // Nothing was locked on this path, so there is nothing to unlock. Past this point the function
  // runs on to the single GlobalUnlock, even when the DIB is refused.
  if (p == nullptr) return 0;
  HBRUSH brush = 0;
  const auto size = GlobalSize(packedDib);
  // The block's size goes along with the pointer, so the reader of the DIB knows where the data
  // end.
  if (auto surface = surfaceOfPackedDib({static_cast<const uint8_t*>(p), size}, usage)) {
    Brush b;
    b.log = {static_cast<uint16_t>(BS_DIBPATTERN), usage, 0};
    b.pattern = patternOf(*surface);
    brush = addObject(b);
  }
  GlobalUnlock(packedDib);
  return brush;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
  if (brush == nullptr) return 0;
  switch (brush->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(brush->lbColor);
    case BS_HATCHED: return CreateHatchBrush(brush->lbHatch, brush->lbColor);
    case BS_PATTERN: return CreatePatternBrush(static_cast<HBITMAP>(brush->lbHatch));
    // Makes an ordinary object with its own handle, not the stock null brush, so it counts as live
    // until deleted.
    case BS_NULL: {
      Brush b;
      b.log.lbStyle = BS_NULL;
      return addObject(b);
    }
    default: return 0;
  }
}

HPALETTE CreatePalette(const LOGPALETTE* palette) {
  // 0x300 is the version number GDI defines for logical palettes. An empty palette is refused here
  // as it is in ResizePalette.
  if (palette == nullptr || palette->palVersion != 0x300 || palette->palNumEntries == 0) return 0;
  Palette p;
  p.entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  return addObject(p);
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
  const Palette* p = find<Palette>(palette);
  // Besides refusing a start past the end, this keeps the unsigned subtraction below from
  // wrapping.
  if (p == nullptr || start >= p->entries.size()) return 0;
  // The count is cut to what remains: with 20 entries, start 18 and count 5 give 2.
  const auto n = static_cast<UINT>(std::min<size_t>(count, p->entries.size() - start));
  // Without a buffer nothing is copied, yet the number of available entries is still returned.
  if (entries != nullptr) std::copy_n(p->entries.begin() + start, n, entries);
  return n;
}

UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries) {
  Palette* p = find<Palette>(palette);
  if (p == nullptr || entries == nullptr || start >= p->entries.size()) return 0;
  const auto n = static_cast<UINT>(std::min<size_t>(count, p->entries.size() - start));
  std::copy_n(entries, n, p->entries.begin() + start);
  return n;
}

BOOL ResizePalette(HPALETTE palette, UINT count) {
  Palette* p = find<Palette>(palette);
  if (p == nullptr || count == 0) return FALSE;
  // Growing appends black entries and keeps the existing ones; shrinking drops entries from the
  // end.
  p->entries.resize(count, PALETTEENTRY{0, 0, 0, 0});
  return TRUE;
}

UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
  const Palette* p = find<Palette>(palette);
  // The 0 for an unknown palette looks the same as a match at index 0.
  if (p == nullptr) return 0;
  return nearestEntry(p->entries, PixelOf(color));
}

HGDIOBJ GetStockObject(int index) { return stockObject(index); }

int GetObjectType(HGDIOBJ object) {
  // An object marked for deletion reports 0 here, even while a context still holds it.
  const Object* o = findUsable(object);
  return o == nullptr ? 0 : kindOf(*o);
}

namespace {

int copyOut(const void* record, size_t recordSize, int size, void* buffer) {
  // The sign is tested before the cast below, where a negative size would turn into a huge one.
  if (buffer == nullptr || size <= 0) return 0;
  // A short buffer receives the start of the record instead of an error, so callers must compare
  // the result with the size they need.
  const size_t n = std::min(recordSize, static_cast<size_t>(size));
  std::memcpy(buffer, record, n);
  return static_cast<int>(n);
}

BITMAP describe(const Bitmap& b) {
  // Zeroing the record leaves bmBits null: the caller learns the format, not where the pixels are.
  BITMAP bm{};
  bm.bmWidth = static_cast<int16_t>(b.surface->width());
  bm.bmHeight = static_cast<int16_t>(b.surface->height());
  bm.bmPlanes = static_cast<uint8_t>(b.planes);
  bm.bmBitsPixel = static_cast<uint8_t>(b.bitsPixel);
  bm.bmWidthBytes = static_cast<int16_t>(deviceRowBytes(b.surface->width(), b.bitsPixel * b.planes));
  return bm;
}

}  // namespace

int GetObject(HGDIOBJ object, int size, void* buffer) {
  const Object* o = findUsable(object);
  if (o == nullptr) return 0;
  if (const auto* p = std::get_if<Pen>(o)) return copyOut(&p->log, sizeof p->log, size, buffer);
  if (const auto* b = std::get_if<Brush>(o)) return copyOut(&b->log, sizeof b->log, size, buffer);
  if (const auto* f = std::get_if<Font>(o)) return copyOut(&f->log, sizeof f->log, size, buffer);
  if (const auto* bm = std::get_if<Bitmap>(o)) {
    const BITMAP d = describe(*bm);
    return copyOut(&d, sizeof d, size, buffer);
  }
  if (const auto* pal = std::get_if<Palette>(o)) {
    // A palette answers with its entry count alone, so 20 entries yield two bytes holding 20; the
    // colours come from GetPaletteEntries.
    const auto n = static_cast<uint16_t>(pal->entries.size());
    return copyOut(&n, sizeof n, size, buffer);
  }
  // Regions end up here, having no logical record to copy.
  return 0;
}

BOOL DeleteObject(HGDIOBJ object) { return deleteObject(object) ? TRUE : FALSE; }

size_t GdiObjectCountForTesting() { return liveObjectCount(0); }

}  // namespace win
