// Lines, shapes and rectangle fills.
#include "platform/gdi/draw.h"

#include "platform/gdi/gdi_internal.h"

namespace win {

using namespace gdi;

DWORD MoveTo(HDC, int, int) { return 0; }
BOOL LineTo(HDC, int, int) { return FALSE; }
BOOL Polyline(HDC, const POINT*, int) { return FALSE; }
BOOL Polygon(HDC, const POINT*, int) { return FALSE; }
BOOL PolyPolygon(HDC, const POINT*, const int16_t*, int) { return FALSE; }
BOOL Rectangle(HDC, int, int, int, int) { return FALSE; }
BOOL RoundRect(HDC, int, int, int, int, int, int) { return FALSE; }
BOOL Ellipse(HDC, int, int, int, int) { return FALSE; }
BOOL Arc(HDC, int, int, int, int, int, int, int, int) { return FALSE; }
BOOL Pie(HDC, int, int, int, int, int, int, int, int) { return FALSE; }
BOOL Chord(HDC, int, int, int, int, int, int, int, int) { return FALSE; }
COLORREF SetPixel(HDC, int, int, COLORREF) { return CLR_INVALID; }
COLORREF GetPixel(HDC, int, int) { return CLR_INVALID; }
int FillRect(HDC, const RECT*, HBRUSH) { return 0; }
int FrameRect(HDC, const RECT*, HBRUSH) { return 0; }
void InvertRect(HDC, const RECT*) {}
void DrawFocusRect(HDC, const RECT*) {}
BOOL FillRgn(HDC, HRGN, HBRUSH) { return FALSE; }
BOOL FrameRgn(HDC, HRGN, HBRUSH, int, int) { return FALSE; }
BOOL InvertRgn(HDC, HRGN) { return FALSE; }
BOOL PaintRgn(HDC, HRGN) { return FALSE; }

}  // namespace win
