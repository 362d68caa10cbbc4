// Font objects and text measuring.
#include "platform/gdi/font.h"

#include <cstring>

#include "platform/gdi/gdi_internal.h"

namespace win {

using namespace gdi;

namespace {

constexpr int16_t kSystemCharHeight = 14;

LOGFONT fontOf(HDC dc) {
  const DcRec* d = liveDc(dc);
  const Font* f = d != nullptr ? find<Font>(d->state.font.get()) : nullptr;
  if (f != nullptr) return f->log;
  return std::get<Font>(*findObject(stockObject(SYSTEM_FONT))).log;
}

}  // namespace

TEXTMETRIC TextMetricsOf(const LOGFONT& f) {
  int ch = kSystemCharHeight;
  if (f.lfHeight < 0) ch = -f.lfHeight;
  if (f.lfHeight > 0) ch = f.lfHeight - f.lfHeight / 9;
  TEXTMETRIC m{};
  m.tmInternalLeading = static_cast<int16_t>(ch / 8);
  m.tmHeight = static_cast<int16_t>(ch + m.tmInternalLeading);
  m.tmAscent = static_cast<int16_t>(m.tmHeight * 4 / 5);
  m.tmDescent = static_cast<int16_t>(m.tmHeight - m.tmAscent);
  m.tmAveCharWidth = static_cast<int16_t>((ch + 1) / 2 + (f.lfWeight >= 600 ? 1 : 0));
  const bool fixed = (f.lfPitchAndFamily & 0x03) == FIXED_PITCH;
  m.tmMaxCharWidth = static_cast<int16_t>(fixed ? m.tmAveCharWidth : 2 * m.tmAveCharWidth);
  m.tmWeight = f.lfWeight == 0 ? FW_NORMAL : f.lfWeight;
  m.tmItalic = f.lfItalic;
  m.tmUnderlined = f.lfUnderline;
  m.tmStruckOut = f.lfStrikeOut;
  m.tmFirstChar = 0x20;
  m.tmLastChar = 0xFF;
  m.tmDefaultChar = 0x80;
  m.tmBreakChar = 0x20;
  m.tmPitchAndFamily = static_cast<uint8_t>((f.lfPitchAndFamily & 0xF0) | (fixed ? 0 : 1));
  m.tmCharSet = f.lfCharSet;
  m.tmDigitizedAspectX = kPixelsPerInch;
  m.tmDigitizedAspectY = kPixelsPerInch;
  return m;
}

HFONT CreateFontIndirect(const LOGFONT* logFont) {
  if (logFont == nullptr) return 0;
  Font f;
  f.log = *logFont;
  f.log.lfFaceName[LF_FACESIZE - 1] = '\0';
  return addObject(f);
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                 BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                 BYTE pitchAndFamily, const char* faceName) {
  LOGFONT f{static_cast<int16_t>(height), static_cast<int16_t>(width), static_cast<int16_t>(escapement),
            static_cast<int16_t>(orientation), static_cast<int16_t>(weight), italic, underline, strikeOut, charSet,
            outPrecision, clipPrecision, quality, pitchAndFamily, {}};
  if (faceName != nullptr) std::strncpy(f.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreateFontIndirect(&f);
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
  if (metrics == nullptr) return FALSE;
  *metrics = TextMetricsOf(fontOf(dc));
  return TRUE;
}

DWORD GetTextExtent(HDC dc, const char* text, int count) {
  const TEXTMETRIC m = TextMetricsOf(fontOf(dc));
  const int n = (text == nullptr || count < 0) ? 0 : count;
  const DWORD width = static_cast<DWORD>(n) * static_cast<DWORD>(m.tmAveCharWidth);
  return (width & 0xFFFF) | (static_cast<DWORD>(m.tmHeight) << 16);
}

BOOL GetTextExtentPoint(HDC dc, const char* text, int count, SIZE* size) {
  if (size == nullptr) return FALSE;
  const DWORD e = GetTextExtent(dc, text, count);
  *size = SIZE{static_cast<int16_t>(e & 0xFFFF), static_cast<int16_t>(e >> 16)};
  return TRUE;
}

BOOL GetCharWidth(HDC dc, UINT first, UINT last, int16_t* widths) {
  if (widths == nullptr || first > last || last > 0xFF) return FALSE;
  const TEXTMETRIC m = TextMetricsOf(fontOf(dc));
  for (UINT c = first; c <= last; ++c) widths[c - first] = m.tmAveCharWidth;
  return TRUE;
}

int GetTextFace(HDC dc, int count, char* faceName) {
  const LOGFONT f = fontOf(dc);
  if (faceName == nullptr || count <= 0) return 0;
  const int n = std::min(static_cast<int>(std::strlen(f.lfFaceName)), count - 1);
  std::memcpy(faceName, f.lfFaceName, static_cast<size_t>(n));
  faceName[n] = '\0';
  return n;
}

size_t GdiFontCountForTesting() { return liveObjectCount(OBJ_FONT); }

}  // namespace win
