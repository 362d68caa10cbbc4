// The bounded formatter text and the storing of mask errors.
#include "zmutl01/foundation/msk_text.h"

#include "zmutl01/foundation/beu_slots.h"
#include "zmutl01/foundation/utl_system.h"

// Writes decimal numbers into the bounded text and stores mask errors, with the offending
// character appended to the loaded message when one is given.
void MaskOutput::putNumber(int64_t v, int minDigits) {
  char digits[24];
  int n = 0;
  // Digits are collected lowest first; testing after the body lets 0 yield one digit.
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0 && n < 20);
  for (int i = n; i < minDigits; ++i) put('0');
  while (n > 0) put(digits[--n]);
}

uint16_t mskFail(uint16_t id, char offending) {
  if (offending == '\0') {
    beuSetError(id, nullptr);
    return id;
  }
  char message[kUtlStringBufferSize + 1];
  const uint16_t length = utlLoadString(message, id);
  message[length] = offending;
  message[length + 1] = '\0';
  beuSetError(id, message);
  return id;
}
