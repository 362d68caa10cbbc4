// The mask compiler. A mask text of up to four sections (positive; negative; zero; NULL display)
// becomes a BcvMask whose section texts, flags and digit counts the formatters and the reader walk
// (encoding in bcv_parse_mask.h). Each section is a number, a date/time or a G (predefined) section,
// decided by its first element that only one kind allows.
#pragma once

#include <cstdint>

#include "zmutl01/foundation/bcv_parse_mask.h"

// Outcome of a compile: 0, or a message id with the offending character for 3522-3524.
struct MaskFailure {
  uint16_t id = 0;
  char offending = '\0';
};

// Compiles without storing any error (BCVMSKCP stores it). The mask is undefined after a failure.
MaskFailure mskCompile(BcvMask& mask, const char* text, uint16_t valueType, uint32_t precision);

// A mask has at most this many sections: positive; negative; zero; NULL display.
constexpr int kMskSections = 4;

// The pattern of the day-number form (J, and GN of a date-time).
constexpr const char* kDayNumberPattern = "#######0.########";
// The pattern numbers fall back to when they have too many integer digits for their section.
constexpr const char* kWideNumberPattern = "0.0##E-#0";
