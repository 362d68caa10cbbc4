// Font objects and text measuring.
#include "platform/gdi/font.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/gdi/font_engine.h"
#include "platform/gdi/gdi_internal.h"

namespace win {

using namespace gdi;

namespace {

// Returns a reference into the object table, not a copy. Lookup goes through find rather than
// findUsable, so a font deleted while selected still serves its context; a null context or one
// without a font gets the system font.
const LOGFONT& logicalFontOf(const DcRec* d) {
  const Font* f = d != nullptr ? find<Font>(d->state.font.get()) : nullptr;
  return f != nullptr ? f->log : std::get<Font>(*findObject(stockObject(SYSTEM_FONT))).log;
}

// The logical font with its height in device pixels.
LOGFONT deviceFontOf(const DcRec* d) {
  LOGFONT f = logicalFontOf(d);
  if (d != nullptr && f.lfHeight != 0) {
    // The sign is set aside while scaling and put back after, since negative means em height and
    // positive cell height: -12 under a doubling mapping becomes -24. The lower bound of 1 keeps a
    // tiny font from reaching 0, which would select the default height.
    const int h = std::clamp(heightToDevice(d->state, std::abs(f.lfHeight)), 1, 0x7FFF);
    f.lfHeight = static_cast<int16_t>(f.lfHeight < 0 ? -h : h);
  }
  // Zero stays zero, because realizeFont takes any other width as a request to stretch the face.
  if (d != nullptr && f.lfWidth != 0) f.lfWidth = static_cast<int16_t>(std::clamp(widthToDevice(d->state, std::abs(f.lfWidth)), 1, 0x7FFF));
  return f;
}

}  // namespace

namespace gdi {

std::shared_ptr<RealizedFont> fontOfDc(const DcRec* d) {
  // How much wider than tall a logical unit is on the device.
  double stretch = 1.0;
  if (d != nullptr) {
    const DcState& s = d->state;
    const double x = std::abs(static_cast<double>(s.viewportExt.x) / s.windowExt.x);
    const double y = std::abs(static_cast<double>(s.viewportExt.y) / s.windowExt.y);
    // Mirrored axes count by size alone, and a zero viewport extent leaves the stretch at 1.
    // Extents of 2 by 1 over a 1 by 1 window give 2.0, so a 12-pixel em is drawn 24 wide, provided
    // lfWidth is 0.
    if (x > 0 && y > 0) stretch = x / y;
  }
  return realizeFont(deviceFontOf(d), stretch);
}

int textWidth(RealizedFont& font, const DcRec* d, std::string_view text) {
  const int extra = d != nullptr ? d->state.charExtra : 0;
  int w = 0;
  // The spacing follows the last character too: three advances of 7 with an extra of 2 make 27.
  // The cast keeps codes above 0x7F from becoming negative indexes where char is signed.
  for (const char c : text) w += font.advance(static_cast<uint8_t>(c)) + extra;
  return w;
}

}  // namespace gdi

TEXTMETRIC TextMetricsOf(const LOGFONT& f) {
  TEXTMETRIC m = realizeFont(f)->metrics();
  // The realized font is shared by every logical font of its face and size.
  m.tmWeight = f.lfWeight == 0 ? FW_NORMAL : f.lfWeight;
  m.tmItalic = f.lfItalic;
  m.tmUnderlined = f.lfUnderline;
  m.tmStruckOut = f.lfStrikeOut;
  // The family comes from the request but the pitch bit from the face really chosen.
  m.tmPitchAndFamily = static_cast<uint8_t>((f.lfPitchAndFamily & 0xF0) | (m.tmPitchAndFamily & 1));
  m.tmCharSet = f.lfCharSet;
  return m;
}

HFONT CreateFontIndirect(const LOGFONT* logFont) {
  if (logFont == nullptr) return 0;
  Font f;
  f.log = *logFont;
  // GetTextFace runs strlen on this name, so it must end even when the caller filled all 32 bytes.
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
  *metrics = TextMetricsOf(deviceFontOf(liveDc(dc)));
  return TRUE;
}

DWORD GetTextExtent(HDC dc, const char* text, int count) {
  SIZE size{};
  GetTextExtentPoint(dc, text, count, &size);
  // Going through uint16_t stops a negative width from spilling into the height: 50 by 15 packs to
  // 0x000F0032.
  return static_cast<uint16_t>(size.cx) | (static_cast<DWORD>(static_cast<uint16_t>(size.cy)) << 16);
}

BOOL GetTextExtentPoint(HDC dc, const char* text, int count, SIZE* size) {
  if (size == nullptr) return FALSE;
  const DcRec* d = liveDc(dc);
  const auto font = fontOfDc(d);
  // Null text or a count of zero or less measures as empty, with width 0 but the full font height.
  const std::string_view s = (text == nullptr || count <= 0) ? std::string_view{} : std::string_view(text, static_cast<size_t>(count));
  *size = SIZE{static_cast<int16_t>(textWidth(*font, d, s)), font->metrics().tmHeight};
  return TRUE;
}

BOOL GetCharWidth(HDC dc, UINT first, UINT last, int16_t* widths) {
  if (widths == nullptr || first > last || last > 0xFF) return FALSE;
  const auto font = fontOfDc(liveDc(dc));
  // Plain advances, without the context's character spacing that textWidth adds.
  for (UINT c = first; c <= last; ++c) widths[c - first] = static_cast<int16_t>(font->advance(static_cast<uint8_t>(c)));
  return TRUE;
}

int GetTextFace(HDC dc, int count, char* faceName) {
  const LOGFONT& f = logicalFontOf(liveDc(dc));
  if (faceName == nullptr || count <= 0) return 0;
  // One byte is kept for the terminator, so an 11-letter name with count 8 yields 7 letters and
  // returns 7.
  const int n = std::min(static_cast<int>(std::strlen(f.lfFaceName)), count - 1);
  std::memcpy(faceName, f.lfFaceName, static_cast<size_t>(n));
  faceName[n] = '\0';
  return n;
}

size_t GdiFontCountForTesting() { return liveObjectCount(OBJ_FONT); }

}  // namespace win
