// Font objects and memory device contexts. Fonts live in one table of the platform, shared by
// every library as GDI's objects are; handles count up from 0x100 and are not reused while the
// process lives, so a stale handle is never taken for a newer font.
#include "platform/gdi/font.h"

#include <cstring>
#include <map>
#include <memory>

namespace win {

struct DcRec {
  HGDIOBJ font = 0;  // 0: the system font
};

namespace {

constexpr HFONT kFirstFont = 0x100;
constexpr int16_t kSystemCharHeight = 14;

struct FontTable {
  std::map<HFONT, LOGFONT> fonts;
  uint32_t next = kFirstFont;
};

FontTable& fontTable() {
  static FontTable table;
  return table;
}

const LOGFONT* findFont(HGDIOBJ font) {
  const auto& fonts = fontTable().fonts;
  const auto it = fonts.find(font);
  return it == fonts.end() ? nullptr : &it->second;
}

LOGFONT systemFont() {
  LOGFONT f{};
  f.lfHeight = -kSystemCharHeight;
  f.lfWeight = FW_BOLD;
  f.lfPitchAndFamily = VARIABLE_PITCH;
  std::memcpy(f.lfFaceName, "System", 7);
  return f;
}

LOGFONT fontOf(HDC dc) {
  const LOGFONT* f = dc != nullptr ? findFont(dc->font) : nullptr;
  return f != nullptr ? *f : systemFont();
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
  // As GDI reports it: the low bit set means variable pitch.
  m.tmPitchAndFamily = static_cast<uint8_t>((f.lfPitchAndFamily & 0xF0) | (fixed ? 0 : 1));
  m.tmCharSet = f.lfCharSet;
  m.tmDigitizedAspectX = kPixelsPerInch;
  m.tmDigitizedAspectY = kPixelsPerInch;
  return m;
}

HFONT CreateFontIndirect(const LOGFONT* logFont) {
  FontTable& table = fontTable();
  if (logFont == nullptr || table.next > 0xFFFF) return 0;
  LOGFONT copy = *logFont;
  copy.lfFaceName[LF_FACESIZE - 1] = '\0';
  const auto handle = static_cast<HFONT>(table.next++);
  table.fonts[handle] = copy;
  return handle;
}

BOOL DeleteObject(HGDIOBJ object) { return fontTable().fonts.erase(object) != 0 ? TRUE : FALSE; }

int GetObject(HGDIOBJ object, int size, void* buffer) {
  const LOGFONT* f = findFont(object);
  if (f == nullptr || buffer == nullptr || size <= 0) return 0;
  const int n = size < static_cast<int>(sizeof(LOGFONT)) ? size : static_cast<int>(sizeof(LOGFONT));
  std::memcpy(buffer, f, static_cast<size_t>(n));
  return n;
}

HDC CreateCompatibleDC(HDC) { return std::make_unique<DcRec>().release(); }

BOOL DeleteDC(HDC dc) {
  if (dc == nullptr) return FALSE;
  std::unique_ptr<DcRec> owned(dc);
  return TRUE;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (dc == nullptr || findFont(object) == nullptr) return 0;
  const HGDIOBJ before = dc->font;
  dc->font = object;
  return before;
}

int GetDeviceCaps(HDC, int index) {
  return index == LOGPIXELSX || index == LOGPIXELSY ? kPixelsPerInch : 0;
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

size_t GdiFontCountForTesting() { return fontTable().fonts.size(); }

}  // namespace win
