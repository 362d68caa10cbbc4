// Reading text into typed values through a compiled format mask, the national settings that
// formatting and reading share, and the translation of mask texts between the US notation in which
// masks are stored and the national notation in which a user sees them.
//
// National settings come from WIN.INI [Intl]; month and weekday names and the national date
// letters come from this library's string table. BCVINIT re-reads WIN.INI, so changed settings take
// effect without reloading the library.
#pragma once

#include "zmutl01/include/zb_base.h"



// Message ids of reading (3508 and the overflow ids 3510-3514 are shared with the conversions and
// the mask compiler).
ZB_CONST uint16_t kMsgParsePartialValue = 3508;
ZB_CONST uint16_t kMsgParseExponentTooLarge = 3513;
ZB_CONST uint16_t kMsgParseBadYear = 3515;
ZB_CONST uint16_t kMsgParseBadMonth = 3516;
ZB_CONST uint16_t kMsgParseBadDay = 3517;
ZB_CONST uint16_t kMsgParseBadHour = 3518;
ZB_CONST uint16_t kMsgParseBadMinute = 3519;
ZB_CONST uint16_t kMsgParseBadSecond = 3520;
ZB_CONST uint16_t kMsgParseBadFraction = 3521;
ZB_CONST uint16_t kMsgParseNotNumber = 3525;   // the input text follows the message text
ZB_CONST uint16_t kMsgParseNotDate = 3526;     // the input text follows the message text
ZB_CONST int16_t kParseNoValue = -2;           // the text holds no value; nothing is written

// Ordinal 2. Re-reads WIN.INI (BCVPFILE), then loads the names and date letters once per load. 0.
ZB_EXPORT int16_t BCVINIT() ZB_NOEXCEPT;
// Ordinal 3. Re-reads WIN.INI [Intl] and rebuilds the national symbols and forms. 0.
ZB_EXPORT int16_t BCVPFILE() ZB_NOEXCEPT;
// Ordinal 14. Reads text into the value type stored in the mask. inputLength -2 gives -2 at once,
// -1 gives 3508; otherwise its low 16 bits count the characters. *outputLength receives
// BCVMAXLEN of the mask's type before anything is read, and for a character target the number of
// characters written. The output must hold that many bytes (text targets: text and terminator).
// Result: 0, -2 (no value; nothing written), or a message id, also stored as the task's last error.
ZB_EXPORT int16_t BCVCHRTO(void* output, int32_t* outputLength, const char* input, int32_t inputLength,
                           const BcvMask* mask) ZB_NOEXCEPT;
// Ordinal 111. US mask text to national notation. The output must hold the grown text: each "$"
// may become 7 characters and each am/pm 15. 0.
ZB_EXPORT int16_t BCVUSTOLOCAL(char* output, const char* mask, uint16_t valueType, uint16_t word,
                               uint16_t unused) ZB_NOEXCEPT;
// Ordinal 110. National mask text to US notation. 0.
ZB_EXPORT int16_t BCVLOCALTOUS(char* output, const char* mask, uint16_t valueType, uint16_t unused1,
                               uint16_t unused2) ZB_NOEXCEPT;
