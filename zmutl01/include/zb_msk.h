// Format masks: compiling a mask text for one value type, precision and scale into a BcvMask,
// formatting a value through it, measuring the widest text it can give, and handing its text back.
// Masks are written in US notation ("." point, "," thousands, "$" currency, the letters Y M D H I S)
// and shown with the national symbols and names unless a section says [US].
//
// The encoding of the compiled section texts is private to the library (bcv_parse_mask.h).
#pragma once

#include "zmutl01/include/zb_base.h"

#if defined(__cplusplus) && defined(ZB_HAVE_PLATFORM)
#include "platform/gdi/font.h"
#endif

// BcvMask (fields in this order, widths as shown):
//   sectionFlags   4 x 16 bits   one word per section (flags in bcv_parse_mask.h)
//   valueType      16 bits       the value type compiled for (a caller may change it to read into
//                                another type)
//   precision      16 bits       low word of the precision argument (type 8: last position)
//   scale          16 bits       high word of the precision argument: scale in the low byte
//                                (type 8: first position), bit 15 the packed-decimal sign flag
//   integerDigits  4 x int16     per section: digit placeholders before the decimal point
//   roundingPlace  4 x int16     per section: 1 - digit placeholders after the decimal point
//   powerOfTen     4 x int16     per section: places the decimal point moves right before showing
//   sectionTexts   160 bytes     the four compiled section texts, each terminated, one after another
//   sourceText     80 bytes      the mask text as given (at most 79 characters and a terminator)
struct BcvMask {
  uint16_t sectionFlags[4];
  uint16_t valueType;
  uint16_t precision;
  uint16_t scale;
  int16_t integerDigits[4];
  int16_t roundingPlace[4];
  int16_t powerOfTen[4];
  char sectionTexts[160];
  char sourceText[80];
};

// Message ids of the masks (each is stored as the calling task's last error as well).
ZB_CONST uint16_t kMsgMaskTooLong = 3501;
ZB_CONST uint16_t kMsgMaskExponentSign = 3502;
ZB_CONST uint16_t kMsgMaskExponentDigits = 3503;
ZB_CONST uint16_t kMsgMaskQuote = 3504;
ZB_CONST uint16_t kMsgMaskScaleOperator = 3505;
ZB_CONST uint16_t kMsgMaskScaleNumber = 3506;
ZB_CONST uint16_t kMsgMaskCommandEnd = 3507;
ZB_CONST uint16_t kMsgMaskPartialValue = 3508;
ZB_CONST uint16_t kMsgMaskBadDate = 3509;
ZB_CONST uint16_t kMsgMaskDateChar = 3522;     // the offending character follows the text
ZB_CONST uint16_t kMsgMaskNumberChar = 3523;   // the offending character follows the text
ZB_CONST uint16_t kMsgMaskGeneralChar = 3524;  // the offending character follows the text

ZB_CONST int kMaskTextMax = 79;  // characters of a mask text

// Ordinal 4. Compiles a mask text for the value type and precision argument (bits 0-15 precision,
// 16-23 scale, 31 the packed-decimal sign flag). A null, empty or all-blank text compiles as "G".
// The three trailing words are not used. 0 or a message id; a failed compile leaves the mask
// undefined.
ZB_EXPORT uint16_t BCVMSKCP(BcvMask* mask, const char* text, uint16_t valueType, uint32_t precision,
                            uint16_t unused1, uint16_t unused2, uint16_t unused3) ZB_NOEXCEPT;

// Ordinal 6. Formats a value of the mask's type: writes the text and a terminator and stores its
// length (characters) in *outputLength. valueLength -2 (NULL) gives the result -2, an empty text and
// the length -2; -1 (a partial value) gives 3508. The output must hold the widest result (BCVSIZE).
ZB_EXPORT int16_t BCVTOCHR(char* output, int32_t* outputLength, const void* value, int32_t valueLength,
                           const BcvMask* mask) ZB_NOEXCEPT;

// Ordinal 112. Copies the mask text given to BCVMSKCP (at most 79 characters and a terminator). 0.
ZB_EXPORT int16_t BCVMSKUNCP(const BcvMask* mask, char* output) ZB_NOEXCEPT;

// Ordinal 5. The longest text any section of the mask can give: its length in characters and its
// extent in the font of the device context (without one, in the system font of a fresh memory
// context). Null output pointers are skipped. 0.
ZB_EXPORT int16_t BCVSIZE(ZB_WIN(HDC) dc, const BcvMask* mask, uint16_t* characters, int16_t* width,
                          int16_t* height) ZB_NOEXCEPT;
