// BCVSIZE: the widest text a mask can give. Each section is shown with a sample value whose digits
// are all 8 (the widest digit) and as many as the value type can have, date sections with the
// widest names; the longest sample is measured in the device context's font (the system font of a
// fresh memory context when none is given).
#include <algorithm>
#include <cstring>

#include "platform/gdi_font.h"
#include "zmutl01/foundation/bcv_digits.h"
#include "zmutl01/foundation/msk_compile.h"
#include "zmutl01/foundation/msk_date.h"
#include "zmutl01/foundation/msk_forms.h"
#include "zmutl01/foundation/msk_number.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_msk.h"

namespace {

constexpr int kSections = 4;
constexpr int kPlainIntegerDigits = 10;   // beyond this, numbers may fall back to 0.0##E-#0
constexpr int kSingleGeneralLength = 20;  // "-0.000000000" and 8 digits
constexpr int kDoubleGeneralLength = 28;  // "-0.000000000" and 16 digits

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

int digitCount(int v) {
  int n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

// Integer digits a value of the type can have.
int typeIntegerDigits(uint16_t type, uint32_t precisionArg) {
  switch (type) {
    case kValueDecimal: return std::max(bcvPrecisionOf(precisionArg) - bcvScaleOf(precisionArg), 0);
    case kValueLong: return 10;
    case kValueShort: return 5;
    case kValueSingle: return 38;
    case kValueDouble: return 308;
    case kValueDateTime: return 7;
    default: return bcvPrecisionOf(precisionArg);  // a number held as text
  }
}

DigitString eights(int count, int point, bool negative) {
  DigitString d;
  d.count = std::clamp(count, 0, kDigitStringMax);
  std::memset(d.digits, '8', static_cast<size_t>(d.count));
  d.point = point;
  d.negative = negative;
  return d;
}

void sampleNumberSection(const NumberSection& s, int typeDigits, bool minus, const NationalSymbols& sym,
                         Measure& m) {
  const int integer = std::max<int>(s.integerDigits, 0);
  const int fraction = std::max(1 - s.roundingPlace, 0);
  const int reach = std::max(typeDigits + s.powerOfTen, 0);
  MaskOutput out;
  if ((s.flags & kSectExponent) != 0) {
    // The widest exponent: negative (its sign always shows), as long as the largest one, which a
    // rounding carry may take one past the value's integer digits.
    // A mantissa without digit places rounds 0.8 up to 1, one place higher.
    const int carry = integer + fraction == 0 ? 1 : 0;
    const int point = integer - reach - 1 - carry - s.powerOfTen;
    mskFormatNumber(eights(std::max(integer + fraction, 1), point, minus), s, minus, sym, out);
    return m.take(out);
  }
  const int shown = std::max(integer, std::min(reach, kPlainIntegerDigits));
  mskFormatNumber(eights(shown + fraction, shown - s.powerOfTen, minus), s, minus, sym, out);
  m.take(out);
  if (mskShowsDigits(s) && reach > std::max(integer, kPlainIntegerDigits)) {  // the fallback 0.0##E-#0
    out.clear();
    if (minus) out.put('-');
    out.put("8.888E-");
    out.repeat('8', std::max(digitCount(reach), 2));
    m.take(out);
  }
}

void sampleMask(const BcvMask& mask, uint16_t type, uint32_t precisionArg, const NationalSymbols& sym, Measure& m);

void sampleThrough(const char* text, uint16_t type, uint32_t precisionArg, const NationalSymbols& sym, Measure& m) {
  BcvMask mask;
  if (mskCompile(mask, text, type, precisionArg).id == 0) sampleMask(mask, type, precisionArg, sym, m);
}

void sampleGeneral(uint16_t type, uint32_t precisionArg, Measure& m) {
  MaskOutput out;
  switch (type) {
    case kValueLong: out.put("-8888888888"); break;
    case kValueShort: out.put("-88888"); break;
    case kValueSingle: out.repeat('8', kSingleGeneralLength); break;
    case kValueDouble:
    case kValueDateTime: out.repeat('8', kDoubleGeneralLength); break;
    default: out.repeat('8', std::min<int>(bcvPrecisionOf(precisionArg), MaskOutput::kCapacity)); break;
  }
  m.take(out);
}

void sampleForm(char code, bool us, uint16_t type, uint32_t precisionArg, const NationalSymbols& sym, Measure& m) {
  if (const NationalForm* form = bcvPredefinedDateMask(code, us)) {
    MaskOutput out;
    mskSampleDate(form->text, form->flags, sym, m.dc(), out);
    return m.take(out);
  }
  switch (code) {
    case kGFormCurrency: {
      char text[kMaskTextMax + 1];
      mskCurrencyFormText(us, text);
      return sampleThrough(text, type, precisionArg, sym, m);
    }
    case kGFormNumber: return sampleThrough(mskNumberFormText(us), type, precisionArg, sym, m);
    case kGFormDayNumber: return sampleThrough(kDayNumberPattern, type, precisionArg, sym, m);
    default: return sampleGeneral(type, precisionArg, m);
  }
}

void sampleMask(const BcvMask& mask, uint16_t type, uint32_t precisionArg, const NationalSymbols& sym, Measure& m) {
  const bool negativeSection = *bcvSectionText(mask, 1) != '\0';
  for (int n = 0; n < kSections; ++n) {
    const NumberSection s = mskNumberSection(mask, n);
    if (*s.text == '\0' && n > 0) continue;  // an empty first section still shows a minus sign
    if (mskIsForm(s)) {
      sampleForm(s.text[1], (s.flags & kSectUs) != 0, type, precisionArg, sym, m);
    } else if (bcvIsDateSection(s.flags)) {
      MaskOutput out;
      mskSampleDate(s.text, s.flags, sym, m.dc(), out);
      m.take(out);
    } else {
      sampleNumberSection(s, typeIntegerDigits(type, precisionArg), n == 0 && !negativeSection, sym, m);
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
