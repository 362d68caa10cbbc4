// Drawing objects: pens, brushes, bitmaps, palettes and regions, and the calls that every kind
// shares (SelectObject, DeleteObject, GetObject, GetStockObject). All objects, fonts included,
// live in one table of the platform shared by every library, as GDI's objects are.
#pragma once

#include "platform/gdi/gdi_types.h"

namespace win {

HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* pen);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);
// The bitmap's pixels are copied (its top-left 8 x 8); a monochrome pattern takes the context's
// text and background colours when used.
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
// A pattern brush from a packed DIB (header, colour table, bits) held in a global block.
HBRUSH CreateDIBPatternBrush(HGLOBAL packedDib, UINT usage);

// Bitmaps. Bits for CreateBitmap and SetBitmapBits are device rows padded to 16 bits, top-down;
// planes x bitsPixel of 1 is a monochrome bitmap, 1, 4, 8, 16, 24 and 32 bits are kept as given.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPixel, const void* bits);
HBITMAP CreateBitmapIndirect(const BITMAP* bitmap);
// A bitmap of the context's colour format (a memory context's own bitmap format when it has one).
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
LONG GetBitmapBits(HBITMAP bitmap, LONG count, void* bits);
LONG SetBitmapBits(HBITMAP bitmap, DWORD count, const void* bits);

// Palettes.
HPALETTE CreatePalette(const LOGPALETTE* palette);
// The previous palette; 0 for an unknown palette or context.
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL forceBackground);
// Entries mapped into the system palette (the display has no palette to change, so 0).
UINT RealizePalette(HDC dc);
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
UINT SetPaletteEntries(HPALETTE palette, UINT start, UINT count, const PALETTEENTRY* entries);
BOOL ResizePalette(HPALETTE palette, UINT count);
UINT GetNearestPaletteIndex(HPALETTE palette, COLORREF color);

// Regions (rectangular pieces; an ellipse or polygon region is its bounding rectangle's pieces
// covered by the shape, row by row).
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
void SetRectRgn(HRGN region, int left, int top, int right, int bottom);
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
int OffsetRgn(HRGN region, int x, int y);
int GetRgnBox(HRGN region, RECT* rect);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL EqualRgn(HRGN a, HRGN b);

// Selects a pen, brush, font, bitmap (memory contexts only) or region (as SelectClipRgn; the
// result is then the region kind) into the context; the object it replaces, or 0 on failure.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Deletes a pen, brush, font, bitmap, palette or region; FALSE for an unknown handle. Stock
// objects stay (TRUE). Deleting an object still selected in a context leaves it alive until the
// context lets it go, so no context ever draws with a dead object.
BOOL DeleteObject(HGDIOBJ object);
// Copies the object's logical record (LOGPEN, LOGBRUSH, LOGFONT, BITMAP, or the entry count of a
// palette as a 16-bit number), at most size bytes; the bytes copied, 0 for an unknown one.
int GetObject(HGDIOBJ object, int size, void* buffer);
// The OBJ_ kind of a handle, 0 when unknown.
int GetObjectType(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
// The object of that kind selected in the context, 0 when none.
HGDIOBJ GetCurrentObject(HDC dc, int kind);
// Pattern brushes and dithered colours start at this point of the surface.
DWORD SetBrushOrg(HDC dc, int x, int y);

// Number of live objects (stock ones excluded), for leak checks in tests.
size_t GdiObjectCountForTesting();

}  // namespace win
