// Drawing text: TextOut and ExtTextOut at a point with the context's alignment, colours and
// background mode; DrawText formatting into a rectangle (alignment, single line or word-wrapped
// lines, & prefixes underlined, measuring only with DT_CALCRECT).
#pragma once

#include "platform/gdi/gdi_types.h"

namespace win {

BOOL TextOut(HDC dc, int x, int y, const char* text, int count);
// `rect` (may be null) is filled first with ETO_OPAQUE and clips with ETO_CLIPPED; `dx` (may be
// null) gives each character's advance.
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count,
                const int16_t* dx);
// The height of the text drawn (or measured); count -1 means the text is null-terminated. With
// DT_CALCRECT the rectangle's right (and bottom) are set to what the text needs and nothing is drawn.
int DrawText(HDC dc, const char* text, int count, RECT* rect, UINT format);

}  // namespace win
