// The compiled format mask as reading sees it: the record, its section flags, and the encoding of
// the compiled section texts that the reader walks.
//
// The BcvMask record itself is public: zb_msk.h.
//
// Compiled section text: the mask's characters with quotes ("..." or '...', a doubled quote
// inside standing for itself) and backslash pairs kept as written, digit placeholders (# Z 0 9 ?),
// "." "," "$" "%" "(" ")" "+" "-" "*c" and the separators of date sections kept, and each date or
// time element replaced by its upper-case letter and digits:
//   Y2 Y4 | M1 M2 M3c M4c | D1 D2 D3c D4c | H1 H2 | I1 I2 | S1f S2f | A1-A4 | Ecsn | Gg
// where c is the case digit of a name (0 lower, 1 capitalised, 2 upper), f the fraction digits of
// seconds (0-6), s the exponent's sign character and n its digit count, and g the code of a
// predefined form (kGForm... below). A letter outside quotes and backslash pairs is always such an
// element.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zmutl01/include/zb_msk.h"

constexpr int kMaskSectionTextsSize = 160;

// Section flags, low byte.
constexpr uint16_t kSectGroups = 0x0001;      // thousands grouping
constexpr uint16_t kSectUs = 0x0002;          // [US]: US symbols and names
constexpr uint16_t kSectNumber = 0x0004;      // number section
constexpr uint16_t kSectAdjoin = 0x0008;      // a date element directly follows another
constexpr uint16_t kSectDayNumber = 0x0010;   // J
constexpr uint16_t kSectGForm = 0x0020;       // a predefined (G) form
constexpr uint16_t kSectExponent = 0x0040;
constexpr uint16_t kSect12Hour = 0x0080;      // AM/PM element
// High byte: 0 number, 1 national currency, 2 or more date/time with these element bits.
constexpr uint16_t kSectKindMask = 0xFF00;
constexpr uint16_t kSectKindCurrency = 0x0100;
constexpr uint16_t kSectHasMonth = 0x0200;
constexpr uint16_t kSectHasDay = 0x0400;
constexpr uint16_t kSectHasYear = 0x0800;
constexpr uint16_t kSectHasHour = 0x1000;
constexpr uint16_t kSectHasMinute = 0x2000;
constexpr uint16_t kSectHasSecond = 0x4000;
constexpr uint16_t kSectDateForms = 0x0E00;   // G date forms and AM/PM
constexpr uint16_t kSectTimeForm = 0xF000;    // G time form

inline bool bcvIsDateSection(uint16_t flags) { return (flags & kSectKindMask) >= 0x0200; }

// Codes of the predefined forms, the digit after G in a compiled section text.
constexpr char kGFormGeneral = '0';    // G and GN of numbers
constexpr char kGFormCurrency = '1';   // GC
constexpr char kGFormShortDate = '2';  // GD
constexpr char kGFormShortDateTime = '3';  // GDT
constexpr char kGFormLongDate = '4';   // GL
constexpr char kGFormLongDateTime = '5';   // GLT
constexpr char kGFormTime = '6';       // GT
constexpr char kGFormNumber = '7';     // GF
constexpr char kGFormDayNumber = '8';  // GN of a date-time

// Offset of section n (0-3) in the section texts; kMaskSectionTextsSize when the mask has none.
inline size_t bcvSectionOffset(const BcvMask& mask, int n) {
  size_t at = 0;
  for (int i = 0; i < n && at < kMaskSectionTextsSize; ++i) {
    while (at < kMaskSectionTextsSize && mask.sectionTexts[at] != '\0') ++at;
    if (at < kMaskSectionTextsSize) ++at;
  }
  return at;
}

// Text of section n (0-3) of a mask; empty when the section was not written.
inline const char* bcvSectionText(const BcvMask& mask, int n) {
  const size_t at = bcvSectionOffset(mask, n);
  return at < kMaskSectionTextsSize ? mask.sectionTexts + at : "";
}

// The 32-bit precision argument the mask was compiled with.
inline uint32_t bcvMaskPrecisionArg(const BcvMask& mask) {
  return uint32_t{mask.precision} | (uint32_t{mask.scale} << 16);
}
