// Device contexts: memory contexts, the state a context keeps (selected objects, colours, modes,
// mapping, clipping, current position) and its save stack. Coordinates given to drawing calls are
// logical; the mapping mode and the window and viewport origins and extents turn them into device
// pixels of the context, whose (0, 0) is the context's origin on its surface.
#pragma once

#include "platform/gdi/gdi_types.h"

namespace win {

// A memory context with the stock 1 x 1 monochrome bitmap selected; `compatible` may be null
// (the display).
HDC CreateCompatibleDC(HDC compatible);
// Ends any context (memory or surface); FALSE for an unknown one. Its selected objects stay alive.
BOOL DeleteDC(HDC dc);
// True while the context exists.
bool IsDC(HDC dc);

// Pushes the state; the new depth (>= 1), 0 on failure.
int SaveDC(HDC dc);
// Pops to `saved` (a depth from SaveDC) or, when negative, that many levels back.
BOOL RestoreDC(HDC dc, int saved);

// Device capabilities (see gdi_types.h for the indexes); 0 for an unknown index.
int GetDeviceCaps(HDC dc, int index);

COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT flags);
UINT GetTextAlign(HDC dc);
int SetTextCharacterExtra(HDC dc, int extra);
// Colour a device would show for `color` (nearest palette colour resolved).
COLORREF GetNearestColor(HDC dc, COLORREF color);

// Mapping. The DWORD results pack x (or width) in the low and y in the high 16 bits, the values
// before the call.
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
DWORD SetWindowOrg(HDC dc, int x, int y);
DWORD GetWindowOrg(HDC dc);
DWORD SetWindowExt(HDC dc, int x, int y);
DWORD GetWindowExt(HDC dc);
DWORD SetViewportOrg(HDC dc, int x, int y);
DWORD GetViewportOrg(HDC dc);
DWORD SetViewportExt(HDC dc, int x, int y);
DWORD GetViewportExt(HDC dc);
DWORD OffsetWindowOrg(HDC dc, int x, int y);
DWORD OffsetViewportOrg(HDC dc, int x, int y);
DWORD ScaleWindowExt(HDC dc, int xNum, int xDenom, int yNum, int yDenom);
DWORD ScaleViewportExt(HDC dc, int xNum, int xDenom, int yNum, int yDenom);
BOOL LPtoDP(HDC dc, POINT* points, int count);
BOOL DPtoLP(HDC dc, POINT* points, int count);

// Clipping, in logical coordinates. Results: NULLREGION, SIMPLEREGION, COMPLEXREGION or ERROR.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int x, int y);
// Selects a copy of the region (device coordinates) as the clip region; 0 removes it.
int SelectClipRgn(HDC dc, HRGN region);
int GetClipBox(HDC dc, RECT* rect);
BOOL PtVisible(HDC dc, int x, int y);
BOOL RectVisible(HDC dc, const RECT* rect);

// The current position (MoveTo's); the DWORD packs x low, y high.
DWORD GetCurrentPosition(HDC dc);

}  // namespace win
