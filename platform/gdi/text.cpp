// Drawing text.
#include "platform/gdi/text.h"

#include "platform/gdi/gdi_internal.h"

namespace win {

BOOL TextOut(HDC, int, int, const char*, int) { return FALSE; }
BOOL ExtTextOut(HDC, int, int, UINT, const RECT*, const char*, UINT, const int16_t*) { return FALSE; }
int DrawText(HDC, const char*, int, RECT*, UINT) { return 0; }

}  // namespace win
