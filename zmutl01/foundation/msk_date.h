// Formatting dates and times through a compiled date/time section, and the predefined date and
// time forms. A value first becomes a DateTimeText; the section's elements then show its fields,
// names and clock texts in the national or US symbols.
// Invariant: name elements never index a table with a field out of its range; the empty date
// "0000-00-00" (and any month outside 1-12) shows empty names, and no text is read past its end.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi/font.h"
#include "zmutl01/foundation/intl_settings.h"
#include "zmutl01/foundation/msk_text.h"

constexpr size_t kMaskDateTextSize = 27;  // a DateTimeText and its terminator
constexpr int32_t kMaskMaxDateTextLength = 40;  // longest character value taken as a date

// Copies at most `available` bytes of a DateTimeText (stopping at a terminator) and completes it
// from the empty value "0000-00-00 00:00:00.000000".
void mskCopyDateText(const char* value, size_t available, char text[kMaskDateTextSize]);

// The value as a DateTimeText: type 8 as it stands, a character value of at most 40 characters
// unchanged (longer: 3509), other types through BCVTODAT. 0 or a message id, stored as the last
// error.
uint16_t mskValueDate(const void* value, int32_t length, uint16_t type, uint32_t precisionArg,
                      char text[kMaskDateTextSize]);

// Shows the date-time through a compiled date/time section of these flags.
void mskFormatDate(const char text[kMaskDateTextSize], const char* section, uint16_t flags,
                   const NationalSymbols& symbols, MaskOutput& out);

// What a sample picks of each list of names: the widest in the context's font, or the one of the
// most characters (a name can be long and narrow, or hold characters of no width).
enum class MskSampleBy { kWidth, kCharacters };

// The widest text the section can show, for measuring: every digit an 8 and, of each list of names
// and of the two clock texts, the one that is widest by `by`.
void mskSampleDate(const char* section, uint16_t flags, const NationalSymbols& symbols, win::HDC dc,
                   MskSampleBy by, MaskOutput& out);
