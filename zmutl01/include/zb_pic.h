// Pictures: bitmap (.BMP) files of Windows and OS/2 read into device bitmaps with a matching
// palette, device bitmaps turned into images laid out as a .BMP file in a pool block (the form
// written to files and columns) and back, drawing and scaling, and Windows metafiles, plain or
// placeable. The caller owns every bitmap, palette and metafile handle returned, and selects the
// palette into its own context before drawing.
//
// An image (BmpImage) is one block: the 14-byte file header ("BM", total size, 0, offset of the
// bits), the 40-byte information header, the colour table (blue, green, red, 0 per colour), then
// the bits in rows bottom-up, each padded to 4 bytes. Whoever made it frees it with MEMFREE.
#pragma once

#include "zmutl01/include/zb_base.h"

#if defined(__cplusplus) && defined(ZB_HAVE_PLATFORM)
#include "platform/dos/file.h"
#endif
#if defined(__cplusplus) && defined(ZB_HAVE_PLATFORM)
#include "platform/gdi/gdi_types.h"
#endif
#include "zmutl01/include/zb_mem.h"

typedef uint8_t BmpImage;

// PICDRAWBMP's flags.
ZB_CONST uint16_t kPicDrawStretch = 0x01;  // stretch the whole bitmap to the width and height
ZB_CONST uint16_t kPicDrawAnd = 0x02;      // combine with AND instead of copying

// Ordinal 122. Reads the bitmap at the file's current position. The bitmap, or 0 on any failure;
// *palette gets its palette (0 when the image needs none, and on failure).
ZB_EXPORT ZB_WIN(HBITMAP) PICLOADBMP(ZB_WIN(HPALETTE)* palette, ZB_DOS(Handle) file) ZB_NOEXCEPT;
// Ordinal 123. Draws the bitmap at x, y: at its own size, or stretched to width x height with
// kPicDrawStretch. The result of deleting the memory context used.
ZB_EXPORT ZB_WIN(BOOL) PICDRAWBMP(ZB_WIN(HDC) dc, ZB_WIN(HBITMAP) bitmap, int16_t x, int16_t y, int16_t width,
                               int16_t height, uint16_t flags) ZB_NOEXCEPT;
// Ordinal 121. A new image of the bitmap in the pool (null: the null pool) at the bit count (0: the
// bitmap's own) with the colours of the palette (0: the default palette); null on failure.
ZB_EXPORT BmpImage* PICDIBFROMBITMAP(MemPool pool, ZB_WIN(HBITMAP) bitmap, uint32_t compression,
                                     uint16_t bitsPerPixel, ZB_WIN(HPALETTE) palette) ZB_NOEXCEPT;
// Ordinal 120. Writes the bitmap as a .BMP file at the file's current position; the bytes of the
// image, or 0 when no image could be made. A failed write is not reported.
ZB_EXPORT uint32_t PICWRITEBMP(ZB_DOS(Handle) file, ZB_WIN(HBITMAP) bitmap, ZB_WIN(HPALETTE) palette) ZB_NOEXCEPT;
// Ordinal 124. A device bitmap of the image for the screen (its header completed in place), with
// its palette in *palette; 0 when the image is damaged or no bitmap can be made.
ZB_EXPORT ZB_WIN(HBITMAP) PICBITMAPFROMDIB(ZB_WIN(HPALETTE)* palette, BmpImage* image) ZB_NOEXCEPT;
// Ordinal 125. As PICBITMAPFROMDIB, for the given device context.
ZB_EXPORT ZB_WIN(HBITMAP) PICBITMAPFROMDIBPRT(ZB_WIN(HPALETTE)* palette, BmpImage* image, ZB_WIN(HDC) dc) ZB_NOEXCEPT;
// Ordinal 126. Stretches the whole image onto the rectangle, with its palette on a palette device.
ZB_EXPORT void PICPRINTDIB(ZB_WIN(HDC) dc, BmpImage* image, int16_t x, int16_t y, int16_t width,
                           int16_t height) ZB_NOEXCEPT;
// Ordinal 127. Loads the metafile whose file is open at its start (and closed here on every path):
// placeable ones from the file, with their bounding box's extents; plain ones by name, with the
// window's client size. 0, 1004 (cannot be read or too short), 1005 (not a metafile), 1008 (its
// records are not accepted), 1503 (no memory), 1512 (the memory cannot be locked), or the error of
// closing the file.
ZB_EXPORT uint16_t PICPROCESSMETAFILE(ZB_WIN(HWND) window, const char* fileName, ZB_DOS(Handle) file,
                                      ZB_WIN(HMETAFILE)* metafile, int16_t* width, int16_t* height) ZB_NOEXCEPT;
// Ordinal 128. Plays the metafile, its x and y extents filling the window's client area. 1, or 0
// when the context's state cannot be saved.
ZB_EXPORT int16_t PICDRAWMETAFILE(ZB_WIN(HWND) window, ZB_WIN(HDC) dc, ZB_WIN(HMETAFILE) metafile, int16_t xExtent,
                                  int16_t yExtent) ZB_NOEXCEPT;
