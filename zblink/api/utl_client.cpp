// The client library's own utility routines (see utl_client.h).
#include "zblink/api/utl_client.h"

#include <cstring>

#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_messages.h"
#include "zmutl01/foundation/utl_number.h"

namespace {

// Turns text into signed numbers by splitting off the sign, parsing the digits as an unsigned
// magnitude and joining the two, with a magnitude that does not fit either answered by INT32_MAX
// or raised as an error; two small helpers scale a value down and copy memory.
constexpr uint32_t kMagnitudeOfLowest = 0x80000000u;

struct SignedText {
  bool negative;
  const char* digits;
};

// Skips leading spaces only; a plus sign stays in digits.
SignedText splitSign(const char* text) {
  while (*text == ' ') ++text;
  const bool negative = *text == '-';
  return {negative, negative ? text + 1 : text};
}

// The signed value of a magnitude; false when it does not fit.
bool signedValue(uint32_t magnitude, bool negative, int32_t* value) {
  // Handled apart because -2147483648 fits an int32_t but its magnitude does not.
  if (negative && magnitude == kMagnitudeOfLowest) {
    *value = INT32_MIN;
    return true;
  }
  if ((magnitude & 0x80000000u) != 0) return false;
  *value = negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
  return true;
}

}  // namespace

int32_t utlParseLong(const char* text) {
  const SignedText s = splitSign(text);
  int32_t value = 0;
  return signedValue(utlParseULong(s.digits), s.negative, &value) ? value : INT32_MAX;
}

int32_t utlParseLongQuiet(const char* text) { return utlParseLong(text); }

int32_t utlParseLongChecked(const char* text) {
  const SignedText s = splitSign(text);
  int32_t value = 0;
  if (!signedValue(utlParseULongChecked(s.digits), s.negative, &value))
    utlRaiseError(kUtlMsgNumberOutOfRange, s.digits);
  return value;
}

int16_t utlParseInt(const char* text) {
  const int32_t value = utlParseLongChecked(text);
  // 40000 passes the 32-bit check and is raised here.
  if (value < INT16_MIN || value > INT16_MAX) utlRaiseError(kUtlMsgNumberOutOfRange, text);
  return static_cast<int16_t>(value);
}

uint16_t utlShiftCount(uint32_t value) {
  uint16_t halvings = 0;
  // 100000 becomes 50000, then 25000, so the result is 2.
  for (; value > 0x7FFFu; value >>= 1) ++halvings;
  return halvings;
}

void utlHugeCopy(void* destination, const void* source, uint32_t count) {
  // memmove allows the two areas to overlap.
  if (count != 0) std::memmove(destination, source, count);
}
