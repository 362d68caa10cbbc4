// Binary data as hexadecimal text and back.
#include "zmutl01/include/zb_bcv.h"

ZB_EXPORT uint16_t BCVHEXIFY(char* output, const void* bytes, uint16_t count) noexcept {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const uint8_t* in = static_cast<const uint8_t*>(bytes);
  for (uint32_t i = 0; i < count; ++i) {
    output[2 * i] = kDigits[in[i] >> 4];
    output[2 * i + 1] = kDigits[in[i] & 0x0F];
  }
  return static_cast<uint16_t>(2u * count);
}

namespace {

// A to F and a to f stand for 10 to 15; any other character for its code minus 48, kept to 8 bits.
uint8_t digitValue(char c) {
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return static_cast<uint8_t>(static_cast<uint8_t>(c) - 48);
}

}  // namespace

ZB_EXPORT uint16_t BCVDEHEXIFY(void* output, const char* text, uint16_t digits) noexcept {
  uint8_t* out = static_cast<uint8_t*>(output);
  for (uint32_t i = 0; i < digits; ++i) {
    const uint8_t v = digitValue(text[i]);
    if (i % 2 == 0) {
      out[i / 2] = static_cast<uint8_t>(v * 16);
    } else {
      out[i / 2] = static_cast<uint8_t>(out[i / 2] + v);
    }
  }
  return static_cast<uint16_t>((uint32_t{digits} + 1) / 2);
}
