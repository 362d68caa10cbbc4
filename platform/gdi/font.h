// GDI font objects and device contexts, headless. A font is a 16-bit handle to the logical font it
// was made from; a device context is a memory context with a selected font. Text is measured with
// fixed metrics worked out from the logical font alone, so results never depend on the machine:
//
//   character height ch   -lfHeight when negative; lfHeight - lfHeight / 9 when positive; 14 when 0
//   internal leading      ch / 8                       tmHeight = ch + internal leading
//   ascent                tmHeight * 4 / 5             descent  = tmHeight - ascent
//   average width         (ch + 1) / 2, plus 1 for a weight of 600 or more
//   maximum width         the average for FIXED_PITCH, else twice the average
//   text extent           characters x average width, by tmHeight
//
// A context without a selected font uses the system font: height -14, weight 700, variable pitch.
// Every device has 96 pixels per inch on both axes. The calls never throw.
#pragma once

#include "platform/kernel/types.h"

namespace win {

using HGDIOBJ = uint16_t;
using HFONT = uint16_t;
struct DcRec;
using HDC = DcRec*;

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

constexpr int16_t FW_NORMAL = 400;
constexpr int16_t FW_BOLD = 700;
constexpr uint8_t ANSI_CHARSET = 0;
constexpr uint8_t DEFAULT_CHARSET = 1;
constexpr uint8_t DEFAULT_QUALITY = 0;
constexpr uint8_t DRAFT_QUALITY = 1;
constexpr uint8_t PROOF_QUALITY = 2;
constexpr uint8_t DEFAULT_PITCH = 0;
constexpr uint8_t FIXED_PITCH = 1;
constexpr uint8_t VARIABLE_PITCH = 2;

constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int kPixelsPerInch = 96;

// A font for the logical font (face name cut to 31 characters); 0 when none can be made.
HFONT CreateFontIndirect(const LOGFONT* logFont);
// Deletes a font; non-zero on success, 0 for an unknown handle.
BOOL DeleteObject(HGDIOBJ object);
// Copies the logical font of a font (at most size bytes); the bytes copied, 0 for an unknown one.
int GetObject(HGDIOBJ object, int size, void* buffer);

// A memory device context (the argument, a context to be compatible with, may be null).
HDC CreateCompatibleDC(HDC compatible);
BOOL DeleteDC(HDC dc);
// Selects a font into the context; returns the font selected before (0: the system font), or 0
// for an unknown font.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// LOGPIXELSX and LOGPIXELSY: 96. Other indexes: 0.
int GetDeviceCaps(HDC dc, int index);
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
// Width in the low word, height in the high word.
DWORD GetTextExtent(HDC dc, const char* text, int count);

// The metrics of a logical font, as above.
TEXTMETRIC TextMetricsOf(const LOGFONT& logFont);
// Number of fonts alive, for leak checks in tests.
size_t GdiFontCountForTesting();

}  // namespace win
