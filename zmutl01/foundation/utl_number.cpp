// Number text. The parsers share one scanner that reports what it found; the checked forms raise
// from it and the quiet forms turn it into their fixed results.
#include "zmutl01/foundation/utl_number.h"

#include <bit>
#include <charconv>

#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_messages.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

enum class NumberScanResult { kGood, kTooLarge, kInvalid };

struct Parsed {
  NumberScanResult scan;
  uint32_t value;
  const char* detail;  // the input from its first character that is neither blank nor "+"
};

// Stops at the first digit that would overflow, so a number too large is reported as such even
// when an invalid character follows. Text without digits, blank or empty, scans as a good 0.
Parsed scanULong(const char* text) {
  const char* p = text;
  while (utlIsBlank(*p) || *p == '+') ++p;
  const char* detail = p;
  uint32_t value = 0;
  for (; isDigit(*p); ++p) {
    const auto digit = static_cast<uint32_t>(*p - '0');
    // Tests before multiplying, because the product would wrap. At value 429496729 the digit 5
    // passes, as the limit is 429496729; the digit 6 lowers the limit to 429496728 and is refused.
    if (value > (UINT32_MAX - digit) / 10) return {NumberScanResult::kTooLarge, UINT32_MAX, detail};
    value = value * 10 + digit;
  }
  while (utlIsBlank(*p)) ++p;
  if (*p != '\0') return {NumberScanResult::kInvalid, 0, detail};
  return {NumberScanResult::kGood, value, detail};
}

// The two error cases have no break and rely on utlRaiseError not returning.
uint32_t checked(const Parsed& parsed) {
  switch (parsed.scan) {
    case NumberScanResult::kTooLarge: utlRaiseError(kUtlMsgNumberOutOfRange, parsed.detail);
    case NumberScanResult::kInvalid: utlRaiseError(kUtlMsgInvalidCharacter, parsed.detail);
    case NumberScanResult::kGood: break;
  }
  return parsed.value;
}

}  // namespace

uint16_t utlULongToText(char* buffer, uint32_t value) {
  // Ten digits hold the largest value, 4294967295, so the buffer needs 11 bytes with the
  // terminator.
  const std::to_chars_result r = std::to_chars(buffer, buffer + 10, value);
  *r.ptr = '\0';
  return static_cast<uint16_t>(r.ptr - buffer);
}

int16_t utlCompareDouble(const double* a, const double* b) {
  const auto bitsA = std::bit_cast<uint64_t>(*a);
  const auto bitsB = std::bit_cast<uint64_t>(*b);
  const bool negativeA = (bitsA >> 63) != 0;
  const bool negativeB = (bitsB >> 63) != 0;
  if (negativeA != negativeB) return negativeA ? -1 : 1;
  if (bitsA == bitsB) return 0;
  const int16_t byMagnitude = bitsA < bitsB ? -1 : 1;
  // A larger bit pattern means a larger magnitude, which for negatives is the smaller number: -2.0
  // has higher bits than -1.0, so 1 turns into -1.
  return negativeA ? static_cast<int16_t>(-byMagnitude) : byMagnitude;
}

uint32_t utlParseULongChecked(const char* text) { return checked(scanULong(text)); }

uint16_t utlParseUInt(const char* text) {
  const uint32_t value = checked(scanULong(text));
  if (value > UINT16_MAX) utlRaiseError(kUtlMsgNumberOutOfRange, text);
  return static_cast<uint16_t>(value);
}

// The scanner already puts the fixed results into value, so a caller cannot tell 4294967295 from
// an overflow, or 0 from invalid text.
uint32_t utlParseULong(const char* text) { return scanULong(text).value; }

uint32_t utlParseULongQuiet(const char* text) { return utlParseULong(text); }
