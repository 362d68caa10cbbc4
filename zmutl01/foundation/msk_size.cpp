// BCVSIZE: the widest text a mask can give, which callers size BCVTOCHR's output by. Each number
// section is shown with sample values of every shape its type can take (as many digits as the
// type has, all 8, and all 9 so that rounding carries, at each point that can change the width);
// date sections with the widest names and with the longest; the longest sample is measured in the device context's
// font (the system font of a fresh memory context when none is given).
#include <algorithm>
#include <cstring>

#include "platform/gdi/font.h"
#include "zmutl01/foundation/bcv_digits.h"
#include "zmutl01/foundation/msk_compile.h"
#include "zmutl01/foundation/msk_date.h"
#include "zmutl01/foundation/msk_forms.h"
#include "zmutl01/foundation/msk_number.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_msk.h"

namespace {

constexpr int kPlainIntegerDigits = 10;  // beyond this, numbers may fall back to 0.0##E-#0
constexpr int kUnbounded = 1 << 20;
// The general number form is plain while the point lies within -9 to 10.
constexpr int kGeneralLowPoint = -10;
constexpr int kGeneralHighPoint = 11;

struct Extent {
  size_t characters = 0;
  int width = 0;
  int height = 0;
};

class Measure {
 public:
  explicit Measure(win::HDC dc) : dc_(dc) {}
  void take(const MaskOutput& text) {
    const win::DWORD e = win::GetTextExtent(dc_, text.view().data(), static_cast<int>(text.length()));
    best_.characters = std::max(best_.characters, text.length());
    best_.width = std::max(best_.width, static_cast<int>(e & 0xFFFF));
    best_.height = std::max(best_.height, static_cast<int>(e >> 16));
  }
  win::HDC dc() const { return dc_; }
  const Extent& best() const { return best_; }

 private:
  win::HDC dc_;
  Extent best_;
};

// The digit strings (bcv_digits.h) that the values of a type give, before a section moves the
// point: at most `digits` significant digits, the point within [lowPoint, highPoint], at most
// `fraction` digits behind the point.
struct ValueRange {
  int digits = 0;  // 0: the type holds only zero
  int lowPoint = 0;
  int highPoint = 0;
  int fraction = kUnbounded;
};

// A character value read as a number: at most n characters of digits, a point, and an exponent
// of up to five digits (below 10001), so "1e9" reaches ten integer digits and "1e-9" nine places
// behind the point.
ValueRange textRange(int n) {
  if (n <= 0) return {};
  ValueRange r{std::min(n, kDigitStringMax), n >= 2 ? 2 - n : 1, n, kUnbounded};
  int reach = 9;
  for (int k = 1; k <= 5; ++k, reach = reach * 10 + 9) {
    const int exponent = std::min(reach, 10000);
    if (const int mantissa = n - 1 - k; mantissa >= 1) r.highPoint = std::max(r.highPoint, mantissa + exponent);
    if (const int mantissa = n - 2 - k; mantissa >= 1) {
      r.lowPoint = std::min(r.lowPoint, (mantissa >= 2 ? 2 - mantissa : 1) - exponent);
    }
  }
  return r;
}

ValueRange typeRange(uint16_t type, uint32_t precisionArg) {
  switch (type) {
    case kValueChar:
    case kValueChar2: return textRange(bcvPrecisionOf(precisionArg));
    case kValueDecimal: {
      const PackedLayout l = bcvPackedLayout(precisionArg);
      if (l.digits <= 0) return {};
      return {std::min(l.digits, kDigitStringMax), 1 - l.fraction, l.integer, l.fraction};
    }
    case kValueLong: return {10, 1, 10, 0};
    case kValueShort: return {5, 1, 5, 0};
    case kValueSingle: return {8, -44, 39, kUnbounded};     // 1.4e-45 to 3.4e38
    case kValueDouble: return {16, -323, 309, kUnbounded};  // 4.9e-324 to 1.8e308
    case kValueDateTime: return {16, -10, 7, kUnbounded};   // a microsecond to day 9999999
    default: return {};
  }
}

// The value of the range whose point is at `point`, with as many digits as it can have there,
// each of them `digit`: 8, the widest, or 9, which carries when rounded. Only the highest point
// needs the carry: below it, the 8s one place higher are as wide.
DigitString rangeSample(const ValueRange& r, int point, char digit, bool negative) {
  DigitString d;
  d.count = r.fraction == kUnbounded ? r.digits : std::min(r.digits, point + r.fraction);
  if (d.count <= 0) return DigitString{};
  std::memset(d.digits, digit, static_cast<size_t>(d.count));
  d.point = point;
  d.negative = negative;
  return d;
}

// Calls take(sample) for the widest value at every point of [from, to] that the range has, and
// for the carrying one at the highest point.
template <class Take>
void eachSample(const ValueRange& r, int from, int to, bool negative, Take take) {
  for (int q = std::max(from, r.lowPoint); q <= std::min(to, r.highPoint); ++q) {
    take(rangeSample(r, q, '8', negative));
  }
  if (to >= r.highPoint && from <= r.highPoint) take(rangeSample(r, r.highPoint, '9', negative));
}

// A number section over the values of the range: zero, and every point at which the text can be
// widest. Exponent sections are widest at either end of the range. A plain section trades integer
// digits against places behind the point; above the plain width, only the fallback's exponent
// grows.
void sampleNumberSection(const NumberSection& s, const ValueRange& r, bool negative, bool minus,
                         const NationalSymbols& sym, Measure& m) {
  auto take = [&](const DigitString& d) {
    MaskOutput out;
    mskFormatNumber(d, s, minus, sym, out);
    m.take(out);
  };
  take(DigitString{});
  if (r.digits == 0) return;
  const int places = std::max(1 - s.roundingPlace, 0);
  if ((s.flags & kSectExponent) != 0) {
    // From the lowest point up to where the mantissa's places are all filled.
    const int mantissa = std::max<int>(s.integerDigits, 0) + places;
    eachSample(r, r.lowPoint, r.lowPoint + std::min(r.digits, mantissa) + 1, negative, take);
    eachSample(r, r.highPoint, r.highPoint, negative, take);
    return;
  }
  // Below the units place only the places behind the point fill, more the lower the point, until
  // all are filled or the type has no lower point; from there up to the plain width every point
  // is tried.
  const int units = -s.powerOfTen;
  const int plain = std::max<int>(kPlainIntegerDigits, s.integerDigits) + 1 + units;
  int filled = std::min(units, r.digits - places + units);
  if (r.fraction != kUnbounded) filled = std::min(filled, r.digits - r.fraction);
  filled = std::max(filled, r.lowPoint);
  eachSample(r, filled - 1, filled, negative, take);
  eachSample(r, units - 1, plain, negative, take);
  eachSample(r, r.highPoint, r.highPoint, negative, take);
}

void sampleMask(const BcvMask& mask, uint16_t type, uint32_t precisionArg, const NationalSymbols& sym, Measure& m);

void sampleThrough(const char* text, uint16_t type, uint32_t precisionArg, const NationalSymbols& sym, Measure& m) {
  BcvMask mask;
  mskCompileForm(mask, text, type, precisionArg);
  sampleMask(mask, type, precisionArg, sym, m);
}

// The general form: a character value as it stands, numbers in plain form near the point and in
// 0.0##E-#0 beyond.
void sampleGeneral(uint16_t type, uint32_t precisionArg, const NationalSymbols& sym, Measure& m) {
  MaskOutput out;
  if (type == kValueChar || type == kValueChar2) {
    out.repeat('8', std::min<int>(bcvPrecisionOf(precisionArg), MaskOutput::kCapacity));
    return m.take(out);
  }
  auto take = [&](const DigitString& d) {
    out.clear();
    mskFormatGeneral(d, sym, out);
    m.take(out);
  };
  const ValueRange r = typeRange(type, precisionArg);
  take(DigitString{});
  eachSample(r, kGeneralLowPoint, kGeneralHighPoint, true, take);
  eachSample(r, r.lowPoint, r.lowPoint, true, take);
  eachSample(r, r.highPoint, r.highPoint, true, take);
}

// A date section's samples: its names widest in the font, and those of the most characters.
void sampleDate(const char* section, uint16_t flags, const NationalSymbols& sym, Measure& m) {
  for (const MskSampleBy by : {MskSampleBy::kWidth, MskSampleBy::kCharacters}) {
    MaskOutput out;
    mskSampleDate(section, flags, sym, m.dc(), by, out);
    m.take(out);
  }
}

void sampleForm(char code, bool us, uint16_t type, uint32_t precisionArg, const NationalSymbols& sym, Measure& m) {
  if (const NationalForm* form = bcvPredefinedDateMask(code, us)) return sampleDate(form->text, form->flags, sym, m);
  switch (code) {
    case kGFormCurrency: {
      char text[kMaskTextMax + 1];
      mskCurrencyFormText(us, text);
      return sampleThrough(text, type, precisionArg, sym, m);
    }
    case kGFormNumber: return sampleThrough(mskNumberFormText(us), type, precisionArg, sym, m);
    case kGFormDayNumber: return sampleThrough(kDayNumberPattern, type, precisionArg, sym, m);
    default: return sampleGeneral(type, precisionArg, sym, m);
  }
}

// Each section with the values that reach it: the first the positive ones (and the negative ones
// with a minus sign when there is no second section), the second the negative ones, the third
// zero; the fourth, which callers show for NULL, as the first.
void sampleMask(const BcvMask& mask, uint16_t type, uint32_t precisionArg, const NationalSymbols& sym, Measure& m) {
  const bool negativeSection = *bcvSectionText(mask, 1) != '\0';
  const ValueRange range = typeRange(type, precisionArg);
  for (int n = 0; n < kMskSections; ++n) {
    const NumberSection s = mskNumberSection(mask, n);
    if (*s.text == '\0' && n > 0) continue;  // an empty first section still shows a minus sign
    if (mskIsForm(s)) {
      sampleForm(s.text[1], (s.flags & kSectUs) != 0, type, precisionArg, sym, m);
    } else if (bcvIsDateSection(s.flags)) {
      sampleDate(s.text, s.flags, sym, m);
    } else {
      const bool minus = n == 0 && !negativeSection;
      sampleNumberSection(s, n == 2 ? ValueRange{} : range, minus || n == 1, minus, sym, m);
    }
  }
}

}  // namespace

ZB_EXPORT int16_t BCVSIZE(win::HDC dc, const BcvMask* mask, uint16_t* characters, int16_t* width,
                          int16_t* height) noexcept {
  win::HDC own = dc == nullptr ? win::CreateCompatibleDC(nullptr) : nullptr;
  Measure m(dc != nullptr ? dc : own);
  const bool us = (mask->sectionFlags[0] & kSectUs) != 0;
  sampleMask(*mask, mask->valueType, bcvMaskPrecisionArg(*mask), intlSymbols(us), m);
  if (own != nullptr) win::DeleteDC(own);
  if (characters != nullptr) *characters = static_cast<uint16_t>(m.best().characters);
  if (width != nullptr) *width = static_cast<int16_t>(m.best().width);
  if (height != nullptr) *height = static_cast<int16_t>(m.best().height);
  return 0;
}
