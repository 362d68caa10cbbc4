// Value conversions that need no statement: text through a format to numbers, numbers to numbers,
// date-time text to day numbers, values to formatted text, and bytes to hexadecimal. Thin entries
// over the conversion services; their failures are recorded in the calling program's slot.
#include <cstring>

#include "zblink/api/api_error.h"
#include "zblink/api/api_messages.h"
#include "zblink/include/zblink.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_bcv_parse.h"
#include "zmutl01/include/zb_msk.h"

namespace {

// Converts single values between text, numbers and date-times for callers that have no statement.
// Each conversion starts with apiBeginConversion, which gives the slot where a failure is
// recorded, and then calls a conversion service with type codes for source and target. Results
// that are numbers come back directly, with -1 for failure. Formatted text goes through
// valueToText, either into the caller's buffer or into the slot's scratch buffer. The exported
// functions only choose the types and codes, so the work and the error handling sit in the helpers
// above them.
constexpr uint32_t kDatePart = 9;        // last position of the date in a date-time text
// dateToNumber hands one of these two positions to the service in the precision argument.
constexpr uint32_t kWholeDateTime = 25;  // last position of the whole text

// Picks the service by target and returns its result, 0 for success. The out pointer is untyped,
// so it must point to storage of the target's type; a code that is not listed is written as a
// double.
uint16_t convertTo(uint16_t target, void* out, const void* value, int32_t length, uint16_t source,
                   uint32_t precision) {
  switch (target) {
    case kValueShort: return BCVTOS16(out, value, length, source, precision);
    case kValueLong: return BCVTOS32(out, value, length, source, precision);
    case kValueSingle: return BCVTOF32(out, value, length, source, precision);
    default: return BCVTOF64(out, value, length, source, precision);
  }
}

// The format is first turned into a mask for the target type, then the text is parsed by that
// mask. T and target must name the same type, since the value is written through an untyped
// pointer. Text that really says -1 gives the same result as a failure, and only the error code
// tells them apart.
template <class T>
T textToNumber(const char* text, const char* format, uint16_t target) {
  const uint16_t slot = apiBeginConversion();
  if (slot == 0) return T(-1);
  BcvMask mask{};
  // Done before the text is looked at, so a bad format is reported even for an empty text.
  if (BCVMSKCP(&mask, format, target, 0, 0, 0, 0) != 0) {
    apiTakeSharedError(slot);
    return T(-1);
  }
  // A null text is parsed as an empty one.
  const char* input = text != nullptr ? text : "";
  T value{};
  int32_t length = 0;
  const int16_t rc = BCVCHRTO(&value, &length, input, static_cast<int32_t>(std::strlen(input)), &mask);
  // Text without a value gets a code of its own, set here; other failures take the shared error of
  // the conversion services.
  if (rc == kParseNoValue) {
    apiSetError(slot, kApiNullValue);
    return T(-1);
  }
  if (rc != 0) {
    apiTakeSharedError(slot);
    return T(-1);
  }
  return value;
}

// A number of one type as another; -1 on failure (the target is not written then).
template <class T, class S>
T numberToNumber(S value, uint16_t source, uint16_t target, uint32_t precision = 0,
                 int32_t length = 0) {
  const uint16_t slot = apiBeginConversion();
  if (slot == 0) return T(-1);
  T out{};
  // The service converts instead of a C++ cast, so a value it refuses becomes a recorded error and
  // not a silently changed number. ZBLONGTOINT(1200), for example, arrives with source kValueLong
  // and target kValueShort and goes to BCVTOS16.
  if (convertTo(target, &out, &value, length, source, precision) != 0) {
    apiTakeSharedError(slot);
    return T(-1);
  }
  return out;
}

// Reads the date-time as text of the type kValueDateTime. lastPosition decides how much of it
// counts: the date alone or the time as well. A null text is passed on as an empty one, and
// failure gives -1.
template <class T>
T dateToNumber(const char* text, uint16_t target, uint32_t lastPosition) {
  const uint16_t slot = apiBeginConversion();
  if (slot == 0) return T(-1);
  T out{};
  const char* input = text != nullptr ? text : "";
  if (convertTo(target, &out, input, static_cast<int32_t>(std::strlen(input)), kValueDateTime,
                lastPosition) != 0) {
    apiTakeSharedError(slot);
    return T(-1);
  }
  return out;
}

// Formats the value into out (a buffer of the caller's, or the scratch buffer when null): 0 or
// the failing call's result.
int16_t valueToText(uint16_t slot, char* out, const void* value, uint16_t type, uint32_t precision,
                    const char* format) {
  BcvMask mask{};
  // The precision goes into the mask; for the types other than decimal the callers pass 0.
  uint16_t rc = BCVMSKCP(&mask, format, type, precision, 0, 0, 0);
  // The text is built here first, so a failed conversion leaves the caller's buffer as it was.
  char text[kApiTextWork];
  int32_t length = 0;
  if (rc == 0) {
    // A date-time is itself text and is read at a fixed length, so the caller's string must really
    // have that many characters. The other types pass 0.
    const int32_t valueLength = type == kValueDateTime ? kDateTimeTextLength : 0;
    rc = static_cast<uint16_t>(BCVTOCHR(text, &length, value, valueLength, &mask));
  }
  if (rc != 0) {
    apiTakeSharedError(slot);
    return static_cast<int16_t>(rc);
  }
  // A negative length counts as 0 and gives an empty string.
  const auto n = static_cast<uint32_t>(length < 0 ? 0 : length);
  if (out == nullptr) {
    // One byte more than the text, for the terminator: a text of 5 characters asks for 6. The
    // scratch pointer is read only after this call, which may have set it.
    if (apiEnsureScratch(slot, n + 1) != 0) return kApiNoMemory;
    out = gApiPrograms[slot].scratch;
  }
  // The caller's buffer must hold the text and its terminator; its size is not known here, so
  // nothing is cut.
  std::memcpy(out, text, n);
  out[n] = '\0';
  return 0;
}

// The result belongs to the slot, and a later call that uses the scratch buffer can overwrite it,
// so the caller must copy what it wants to keep. Null means failure.
char* toScratch(const void* value, uint16_t type, uint32_t precision, const char* format) {
  const uint16_t slot = apiBeginConversion();
  if (slot == 0 || valueToText(slot, nullptr, value, type, precision, format) != 0) return nullptr;
  return gApiPrograms[slot].scratch;
}

// Returns 0 or an error code. A null buffer is no error: valueToText then leaves the text in the
// scratch buffer.
int16_t toBuffer(char* buffer, const void* value, uint16_t type, uint32_t precision, const char* format) {
  const uint16_t slot = apiBeginConversion();
  if (slot == 0) return apiCurrentError();
  return valueToText(slot, buffer, value, type, precision, format);
}

// Packs both into the one number the services take. The scale stays signed, so a scale of -2 is
// passed as -2.
uint32_t decimalPrecision(int16_t precision, int16_t scale) {
  return bcvMakePrecision(static_cast<uint16_t>(precision), static_cast<int8_t>(scale));
}

}  // namespace

// In this and the following entries the template type and the value code must agree, because the
// compiler does not compare them.
ZB_EXPORT int16_t ZBCHARTOINT(const char* text, const char* format) noexcept {
  return textToNumber<int16_t>(text, format, kValueShort);
}
ZB_EXPORT int32_t ZBCHARTOLONG(const char* text, const char* format) noexcept {
  return textToNumber<int32_t>(text, format, kValueLong);
}
ZB_EXPORT float ZBCHARTOFLOAT(const char* text, const char* format) noexcept {
  return textToNumber<float>(text, format, kValueSingle);
}
ZB_EXPORT double ZBCHARTODOUBLE(const char* text, const char* format) noexcept {
  return textToNumber<double>(text, format, kValueDouble);
}

// The source type is deduced from the argument, so its code must match the parameter: int32_t with
// kValueLong here.
ZB_EXPORT int16_t ZBLONGTOINT(int32_t value) noexcept {
  return numberToNumber<int16_t>(value, kValueLong, kValueShort);
}
ZB_EXPORT int16_t ZBFLOATTOINT(float value) noexcept {
  return numberToNumber<int16_t>(value, kValueSingle, kValueShort);
}
ZB_EXPORT int16_t ZBDOUBLETOINT(double value) noexcept {
  return numberToNumber<int16_t>(value, kValueDouble, kValueShort);
}
ZB_EXPORT int32_t ZBINTTOLONG(int16_t value) noexcept {
  return numberToNumber<int32_t>(value, kValueShort, kValueLong);
}
ZB_EXPORT int32_t ZBFLOATTOLONG(float value) noexcept {
  return numberToNumber<int32_t>(value, kValueSingle, kValueLong);
}
ZB_EXPORT int32_t ZBDOUBLETOLONG(double value) noexcept {
  return numberToNumber<int32_t>(value, kValueDouble, kValueLong);
}
ZB_EXPORT float ZBINTTOFLOAT(int16_t value) noexcept {
  return numberToNumber<float>(value, kValueShort, kValueSingle);
}
ZB_EXPORT float ZBLONGTOFLOAT(int32_t value) noexcept {
  return numberToNumber<float>(value, kValueLong, kValueSingle);
}
ZB_EXPORT float ZBDOUBLETOFLOAT(double value) noexcept {
  return numberToNumber<float>(value, kValueDouble, kValueSingle);
}
ZB_EXPORT double ZBINTTODOUBLE(int16_t value) noexcept {
  return numberToNumber<double>(value, kValueShort, kValueDouble);
}
ZB_EXPORT double ZBLONGTODOUBLE(int32_t value) noexcept {
  return numberToNumber<double>(value, kValueLong, kValueDouble);
}
ZB_EXPORT double ZBFLOATTODOUBLE(float value) noexcept {
  return numberToNumber<double>(value, kValueSingle, kValueDouble);
}

// Stops at the last position of the date, so the time behind it does not count; ZBDATETODOUBLE
// reads the whole text.
ZB_EXPORT int32_t ZBDATETOLONG(const char* dateTime) noexcept {
  return dateToNumber<int32_t>(dateTime, kValueLong, kDatePart);
}
ZB_EXPORT double ZBDATETODOUBLE(const char* dateTime) noexcept {
  return dateToNumber<double>(dateTime, kValueDouble, kWholeDateTime);
}

// The text pointer itself is the value, while the number versions pass the address of their
// parameter, which lives until the call returns.
ZB_EXPORT char* ZBDATETOCHAR(const char* dateTime, const char* format) noexcept {
  return toScratch(dateTime, kValueDateTime, 0, format);
}
ZB_EXPORT char* ZBINTTOCHAR(int16_t value, const char* format) noexcept {
  return toScratch(&value, kValueShort, 0, format);
}
ZB_EXPORT char* ZBLONGTOCHAR(int32_t value, const char* format) noexcept {
  return toScratch(&value, kValueLong, 0, format);
}
ZB_EXPORT char* ZBFLOATTOCHAR(float value, const char* format) noexcept {
  return toScratch(&value, kValueSingle, 0, format);
}
ZB_EXPORT char* ZBDOUBLETOCHAR(double value, const char* format) noexcept {
  return toScratch(&value, kValueDouble, 0, format);
}
// Precision and scale must describe the decimal exactly, since the bytes are passed without any
// other description.
ZB_EXPORT char* ZBDECIMALTOCHAR(const void* decimal, int16_t precision, int16_t scale,
                                const char* format) noexcept {
  return toScratch(decimal, kValueDecimal, decimalPrecision(precision, scale), format);
}

ZB_EXPORT int16_t ZBDATETOCHARBUF(char* buffer, const char* dateTime, const char* format) noexcept {
  return toBuffer(buffer, dateTime, kValueDateTime, 0, format);
}
ZB_EXPORT int16_t ZBINTTOCHARBUF(char* buffer, int16_t value, const char* format) noexcept {
  return toBuffer(buffer, &value, kValueShort, 0, format);
}
ZB_EXPORT int16_t ZBLONGTOCHARBUF(char* buffer, int32_t value, const char* format) noexcept {
  return toBuffer(buffer, &value, kValueLong, 0, format);
}
ZB_EXPORT int16_t ZBFLOATTOCHARBUF(char* buffer, float value, const char* format) noexcept {
  return toBuffer(buffer, &value, kValueSingle, 0, format);
}
ZB_EXPORT int16_t ZBDOUBLETOCHARBUF(char* buffer, double value, const char* format) noexcept {
  return toBuffer(buffer, &value, kValueDouble, 0, format);
}
ZB_EXPORT int16_t ZBDECIMALTOCHARBUF(char* buffer, const void* decimal, int16_t precision,
                                     int16_t scale, const char* format) noexcept {
  return toBuffer(buffer, decimal, kValueDecimal, decimalPrecision(precision, scale), format);
}

// Takes no slot and records no error: a null pointer or a count of 0 or less leaves the text
// untouched and still returns 0. Each byte needs two characters, so 3 bytes fill 6.
ZB_EXPORT int16_t ZBBINTOHEX(char* text, const void* bytes, int16_t count) noexcept {
  if (count > 0 && text != nullptr && bytes != nullptr) BCVHEXIFY(text, bytes, static_cast<uint16_t>(count));
  return 0;
}
