// Block transfers between contexts with raster operations: any of the 256 ternary operations of
// source, pattern (the selected brush) and destination. Colour to monochrome makes the source's
// background colour white and everything else black; monochrome to colour draws 0 bits in the
// destination's text colour and 1 bits in its background colour.
#pragma once

#include "platform/gdi/gdi_types.h"

namespace win {

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop);
// Negative widths or heights mirror. Shrinking combines the dropped lines by the stretch mode
// (AND for BLACKONWHITE, OR for WHITEONBLACK) or drops them (COLORONCOLOR).
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc,
                int srcWidth, int srcHeight, DWORD rop);

}  // namespace win
