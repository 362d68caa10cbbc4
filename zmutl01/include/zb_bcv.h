// Value types and the conversions between the fixed-size value forms. Every value that crosses an
// interface carries a ValueType code, a 32-bit length (bytes present, -1 partial, -2 NULL) and a
// 32-bit precision argument. Text converts only through a format mask (BCVCHRTO, BCVTOCHR).
//
// Precision argument: bits 0-15 precision (unsigned), bits 16-23 scale (signed), bit 31 "a negative
// value needs an integer position for its minus sign" (read only by conversions into a packed
// decimal). For a date-time the precision is the last position (0-25) of the text that carries
// data and the scale the first: first position not 0 means no date part; first 0 and last at most
// 9 means no time part.
//
// PackedDecimal for precision p and scale s: D digits (p - s when s < 0, s when s > p, else p),
// F = max(s, 0) fraction digits, I = D - F integer digits; D/2 + 1 bytes: the digits most
// significant first, two per byte, high nibble first, then a sign nibble (0xD negative, 0xC written
// for positive, anything but 0xD read as positive). An even D begins with a 0 pad nibble.
//
// DateTimeText: "YYYY-MM-DD HH:MM:SS.ffffff", 26 characters (27 with the terminator). Year 0000 is
// no date; the empty value is "0000-00-00 00:00:00.000000". Dates meet numbers as Julian day
// numbers (0001-01-01 is 1721426, 2000-01-01 is 2451545) plus the fraction of the day.
//
// Outputs and values are plain byte addresses: column buffers need not be aligned for the type.
#pragma once

#include "zmutl01/include/zb_base.h"


typedef uint16_t ValueType;

ZB_CONST ValueType kValueChar = 1;
ZB_CONST ValueType kValueChar2 = 2;  // character, kept apart by drivers; converted alike
ZB_CONST ValueType kValueDecimal = 3;
ZB_CONST ValueType kValueLong = 4;
ZB_CONST ValueType kValueShort = 5;
ZB_CONST ValueType kValueSingle = 6;
ZB_CONST ValueType kValueDouble = 7;
ZB_CONST ValueType kValueDateTime = 8;

ZB_CONST int32_t kValueLengthPartial = -1;
ZB_CONST int32_t kValueLengthNull = -2;

// The layout of a PackedDecimal (see above), and its digits and sign read and written in place.
struct PackedLayout {
  int32_t digits;    // D
  int32_t fraction;  // F
  int32_t integer;   // I
  int32_t bytes;     // D / 2 + 1
};

#ifdef __cplusplus
// Digit k (0-based, most significant first, pad not counted) of a packed decimal of layout L.
inline int bcvPackedDigit(const uint8_t* packed, const PackedLayout& layout, int32_t k) {
  const int32_t nibble = k + ((layout.digits % 2 == 0) ? 1 : 0);
  const uint8_t b = packed[nibble / 2];
  return (nibble % 2 == 0) ? (b >> 4) : (b & 0x0F);
}
inline void bcvSetPackedDigit(uint8_t* packed, const PackedLayout& layout, int32_t k, int digit) {
  const int32_t nibble = k + ((layout.digits % 2 == 0) ? 1 : 0);
  uint8_t& b = packed[nibble / 2];
  b = (nibble % 2 == 0) ? static_cast<uint8_t>((b & 0x0F) | (digit << 4)) : static_cast<uint8_t>((b & 0xF0) | digit);
}
inline bool bcvPackedNegative(const uint8_t* packed, const PackedLayout& layout) {
  return (packed[layout.bytes - 1] & 0x0F) == 0x0D;
}
inline void bcvSetPackedSign(uint8_t* packed, const PackedLayout& layout, bool negative) {
  uint8_t& b = packed[layout.bytes - 1];
  b = static_cast<uint8_t>((b & 0xF0) | (negative ? 0x0D : 0x0C));
}
#endif

ZB_CONST uint32_t kPrecisionSignFlag = 0x80000000u;

#ifdef __cplusplus
inline uint16_t bcvPrecisionOf(uint32_t precisionArg) { return static_cast<uint16_t>(precisionArg & 0xFFFF); }
inline int8_t bcvScaleOf(uint32_t precisionArg) { return static_cast<int8_t>((precisionArg >> 16) & 0xFF); }
inline bool bcvSignNeedsPosition(uint32_t precisionArg) { return (precisionArg & kPrecisionSignFlag) != 0; }
inline constexpr uint32_t bcvMakePrecision(uint16_t precision, int8_t scale, bool signFlag = false) {
  return uint32_t{precision} | (uint32_t{static_cast<uint8_t>(scale)} << 16) | (signFlag ? kPrecisionSignFlag : 0u);
}
#endif

ZB_CONST int kDateTimeTextLength = 26;  // without the terminator
ZB_CONST char kEmptyDateTimeText[] = "0000-00-00 00:00:00.000000";
ZB_CONST int32_t kJulianDayOfYearOne = 1721426;  // 0001-01-01
ZB_CONST int32_t kJulianDayOf2000 = 2451545;     // 2000-01-01

// Message ids of the conversions.
ZB_CONST uint16_t kMsgSingleOverflow = 3510;
ZB_CONST uint16_t kMsgShortOverflow = 3511;
ZB_CONST uint16_t kMsgDecimalOverflow = 3512;
ZB_CONST uint16_t kMsgLongOverflow = 3514;

// Conversions into each fixed-size type: 0, a message id (also stored as the task's last error),
// or 3 when the source is text (type 1 or 2; convert it through a mask). A source type outside
// 1 to 8 gives 0 with the output unchanged (BCVTODEC: zeroed). The value length is not read.
// NaN and infinities overflow (3512, 3514, 3511) like numbers beyond the target's range; a
// number whose day lies beyond 9999-12-31 (or beyond 32 bits) gives BCVTODAT 3514. Times are
// rounded to the nearest microsecond, so a date-time survives its number form.
ZB_EXPORT uint16_t BCVTODEC(void* output, uint32_t outputPrecision, const void* value, int32_t valueLength,
                            uint16_t sourceType, uint32_t sourcePrecision) ZB_NOEXCEPT;
ZB_EXPORT uint16_t BCVTOS32(void* output, const void* value, int32_t valueLength, uint16_t sourceType,
                            uint32_t sourcePrecision) ZB_NOEXCEPT;
ZB_EXPORT uint16_t BCVTOS16(void* output, const void* value, int32_t valueLength, uint16_t sourceType,
                            uint32_t sourcePrecision) ZB_NOEXCEPT;
ZB_EXPORT uint16_t BCVTOF64(void* output, const void* value, int32_t valueLength, uint16_t sourceType,
                            uint32_t sourcePrecision) ZB_NOEXCEPT;
ZB_EXPORT uint16_t BCVTOF32(void* output, const void* value, int32_t valueLength, uint16_t sourceType,
                            uint32_t sourcePrecision) ZB_NOEXCEPT;
// Writes a DateTimeText and its terminator (27 bytes).
ZB_EXPORT uint16_t BCVTODAT(void* output, const void* value, int32_t valueLength, uint16_t sourceType,
                            uint32_t sourcePrecision) ZB_NOEXCEPT;
// Storage length of a value of the type; withTerminator adds 1 for text and date-time. A type
// outside 1 to 8 gives 0.
ZB_EXPORT int32_t BCVMAXLEN(uint16_t type, uint32_t precision, uint16_t withTerminator) ZB_NOEXCEPT;
// 2 x count upper-case hexadecimal digits, no terminator; returns 2 x count (kept to 16 bits).
ZB_EXPORT uint16_t BCVHEXIFY(char* output, const void* bytes, uint16_t count) ZB_NOEXCEPT;
// Pairs of digits into bytes; an odd count leaves the last byte with its high nibble only.
// Returns the number of bytes begun, (count + 1) / 2.
ZB_EXPORT uint16_t BCVDEHEXIFY(void* output, const char* text, uint16_t digits) ZB_NOEXCEPT;
