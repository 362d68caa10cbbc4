// Fonts and text. A font is a handle to the logical font it was made from; text is measured and
// drawn with FreeType from the DejaVu faces (found through fontconfig, else at Debian's path):
// sans for the proportional faces, mono for fixed pitch and the fixed faces, serif for the roman
// family and faces. Metrics come from the font files alone (unhinted advances rounded to whole
// pixels, ascent and descent from the faces' Windows metrics), so the same files give the same
// numbers on every machine, and the widths drawn are the widths measured.
//
//   lfHeight < 0   the character (em) height in pixels      lfHeight > 0   the cell height
//   lfHeight = 0   12 pixels                                 tmHeight = ascent + descent
//   tmAveCharWidth the weighted average of the lower-case letters and space (or the fixed advance)
//   lfWidth        when not 0, the face is stretched across so that the average is this wide
//
// A context without a selected font uses the system font: height -12, bold, variable pitch.
// Every device has 96 pixels per inch on both axes. Text is ANSI (code page 1252).
#pragma once

#include "platform/gdi/dc.h"
#include "platform/gdi/gdi_types.h"
#include "platform/gdi/objects.h"

namespace win {

constexpr int LF_FACESIZE = 32;

struct LOGFONT {
  int16_t lfHeight;
  int16_t lfWidth;
  int16_t lfEscapement;
  int16_t lfOrientation;
  int16_t lfWeight;
  uint8_t lfItalic;
  uint8_t lfUnderline;
  uint8_t lfStrikeOut;
  uint8_t lfCharSet;
  uint8_t lfOutPrecision;
  uint8_t lfClipPrecision;
  uint8_t lfQuality;
  uint8_t lfPitchAndFamily;
  char lfFaceName[LF_FACESIZE];
};

struct TEXTMETRIC {
  int16_t tmHeight;
  int16_t tmAscent;
  int16_t tmDescent;
  int16_t tmInternalLeading;
  int16_t tmExternalLeading;
  int16_t tmAveCharWidth;
  int16_t tmMaxCharWidth;
  int16_t tmWeight;
  uint8_t tmItalic;
  uint8_t tmUnderlined;
  uint8_t tmStruckOut;
  uint8_t tmFirstChar;
  uint8_t tmLastChar;
  uint8_t tmDefaultChar;
  uint8_t tmBreakChar;
  uint8_t tmPitchAndFamily;
  uint8_t tmCharSet;
  int16_t tmOverhang;
  int16_t tmDigitizedAspectX;
  int16_t tmDigitizedAspectY;
};

constexpr int16_t FW_DONTCARE = 0;
constexpr int16_t FW_NORMAL = 400;
constexpr int16_t FW_BOLD = 700;
constexpr uint8_t ANSI_CHARSET = 0;
constexpr uint8_t DEFAULT_CHARSET = 1;
constexpr uint8_t OEM_CHARSET = 255;
constexpr uint8_t DEFAULT_QUALITY = 0;
constexpr uint8_t DRAFT_QUALITY = 1;
constexpr uint8_t PROOF_QUALITY = 2;
constexpr uint8_t DEFAULT_PITCH = 0;
constexpr uint8_t FIXED_PITCH = 1;
constexpr uint8_t VARIABLE_PITCH = 2;
constexpr uint8_t FF_DONTCARE = 0x00;
constexpr uint8_t FF_ROMAN = 0x10;
constexpr uint8_t FF_SWISS = 0x20;
constexpr uint8_t FF_MODERN = 0x30;
constexpr uint8_t FF_SCRIPT = 0x40;
constexpr uint8_t FF_DECORATIVE = 0x50;

// A font for the logical font (face name cut to 31 characters); 0 when none can be made.
HFONT CreateFontIndirect(const LOGFONT* logFont);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                 BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                 BYTE quality, BYTE pitchAndFamily, const char* faceName);

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
// Width in the low word, height in the high word (logical units).
DWORD GetTextExtent(HDC dc, const char* text, int count);
BOOL GetTextExtentPoint(HDC dc, const char* text, int count, SIZE* size);
// Advance widths of the characters first..last (ANSI codes).
BOOL GetCharWidth(HDC dc, UINT first, UINT last, int16_t* widths);
// The face name of the selected font (at most count bytes with the terminator); its length.
int GetTextFace(HDC dc, int count, char* faceName);

// The metrics of a logical font, as the context would give them.
TEXTMETRIC TextMetricsOf(const LOGFONT& logFont);
// Number of fonts alive, for leak checks in tests.
size_t GdiFontCountForTesting();

}  // namespace win
