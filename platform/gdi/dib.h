// Device-independent bitmaps. A header (40-byte Windows or larger, or the 12-byte OS/2 core header)
// with its colour table, and bits in rows bottom-up (top-down for a negative height), each padded
// to 32 bits: 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed, RLE8, RLE4 or bit fields.
//
// A bitmap made from a DIB keeps the DIB's bit count and colour table beside its RGB pixels, and
// GetDIBits gives the same indexes back wherever the pixel still shows the colour it had: a DIB
// taken to a bitmap and back is byte-exact at every bit count.
#pragma once

#include "platform/gdi/gdi_types.h"

namespace win {

// A bitmap of the header's size and bit count; with CBM_INIT its pixels are set from `bits` as
// SetDIBits does. `info` (may be null without CBM_INIT) gives the colour table.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
// With null bits: completes the header (image size, colours) and fills the colour table; with
// bits: stores lines start..start+lines-1 (counted from the bottom) there too. The lines copied,
// 0 on failure. Compressions other than BI_RGB are refused.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void* bits, BITMAPINFO* info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info,
              UINT usage);
// Scales the source rectangle of the image (DIB coordinates: y from the bottom) onto the
// destination rectangle with the raster operation; the lines drawn, 0 on failure.
int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop);
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, int width, int height, int xSrc, int ySrc,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info,
                      UINT usage);

// Bytes of one row of `width` pixels at `bitCount` (padded to 32 bits); 0 when it would overflow.
DWORD DibRowBytes(LONG width, WORD bitCount);

// True when a packed DIB (header, colour table, then bits) of `size` bytes holds everything its
// header says it has, so the calls above can be given it without reading past it: the header
// kind, bit count and compression known, sizes not overflowing, run-length bits complete.
bool PackedDibFits(const void* dib, DWORD size, UINT usage);

}  // namespace win
