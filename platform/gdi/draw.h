// Lines, shapes and rectangle fills in logical coordinates, with the selected pen (outlines) and
// brush (interiors) and the mix mode. Shapes take their right and bottom edges as exclusive, as
// Windows does.
#pragma once

#include "platform/gdi/gdi_types.h"

namespace win {

// The previous position, x low and y high.
DWORD MoveTo(HDC dc, int x, int y);
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL PolyPolygon(HDC dc, const POINT* points, const int16_t* counts, int polygons);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int ellipseWidth, int ellipseHeight);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// Arcs of the ellipse in the box, counter-clockwise from the ray to (x1, y1) to the ray to (x2, y2).
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
// CLR_INVALID outside the surface or clip.
COLORREF GetPixel(HDC dc, int x, int y);

// Rectangle calls of USER that only draw (the rectangle's right and bottom exclusive). FillRect
// and FrameRect take a system colour + 1 in place of a brush, as USER's do; USER gives the colours
// through SetSysColorSource (until it does: white window, black text, light grey for the rest).
using SysColorSource = COLORREF (*)(int index);
void SetSysColorSource(SysColorSource source);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
void InvertRect(HDC dc, const RECT* rect);
// A dotted frame drawn with XOR, so a second call removes it.
void DrawFocusRect(HDC dc, const RECT* rect);
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height);
BOOL InvertRgn(HDC dc, HRGN region);
BOOL PaintRgn(HDC dc, HRGN region);

}  // namespace win
