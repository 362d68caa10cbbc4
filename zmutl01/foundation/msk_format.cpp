// BCVTOCHR: formatting a value through a compiled mask. The first section decides the way: a G
// section names a predefined form (expanded here from the national or US settings), a date/time
// section shows a date, anything else a number through the section its sign chooses.
#include <cstring>

#include "zmutl01/foundation/msk_compile.h"
#include "zmutl01/foundation/msk_date.h"
#include "zmutl01/foundation/msk_forms.h"
#include "zmutl01/foundation/msk_number.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_msk.h"

namespace {

constexpr int16_t kResultNull = -2;

struct Request {
  const void* value;
  int32_t length;
  uint16_t type;
  uint32_t precisionArg;
};

uint16_t formatForm(const Request& r, char code, bool us, const NationalSymbols& sym, MaskOutput& out);

uint16_t formatDate(const Request& r, const char* section, uint16_t flags, const NationalSymbols& sym,
                    MaskOutput& out) {
  char text[kMaskDateTextSize];
  if (const uint16_t id = mskValueDate(r.value, r.length, r.type, r.precisionArg, text); id != 0) return id;
  mskFormatDate(text, section, flags, sym, out);
  return 0;
}

// A number through the mask's sections: negative values the second, zero the third, others the
// first, falling back to the first where the chosen one is empty. The symbols are those of the
// first section, as reading has them.
uint16_t formatNumber(const Request& r, const BcvMask& mask, const NationalSymbols& sym, MaskOutput& out) {
  DigitString d;
  if (const uint16_t id = mskValueDigits(r.value, r.length, r.type, r.precisionArg, &d); id != 0) return id;
  int n = d.count == 0 ? 2 : (d.negative ? 1 : 0);
  if (*bcvSectionText(mask, n) == '\0') n = 0;
  const NumberSection section = mskNumberSection(mask, n);
  if (n > 0 && mskIsForm(section)) {
    const bool us = (section.flags & kSectUs) != 0;
    return formatForm(r, section.text[1], us, us ? intlUsSymbols() : sym, out);
  }
  if (bcvIsDateSection(section.flags)) return formatDate(r, section.text, section.flags, sym, out);
  mskFormatNumber(d, section, n == 0 && d.negative, sym, out);
  return 0;
}

// A number through a mask text of the settings (national number and currency forms, day number).
uint16_t formatThrough(const Request& r, const char* maskText, const NationalSymbols& sym, MaskOutput& out) {
  BcvMask mask;
  mskCompileForm(mask, maskText, r.type, r.precisionArg);
  return formatNumber(r, mask, sym, out);
}

uint16_t formatCurrency(const Request& r, bool us, const NationalSymbols& sym, MaskOutput& out) {
  char text[kMaskTextMax + 1];
  mskCurrencyFormText(us, text);
  return formatThrough(r, text, sym, out);
}

uint16_t formatGeneral(const Request& r, const NationalSymbols& sym, MaskOutput& out) {
  if (r.type == kValueChar || r.type == kValueChar2) {  // text shows as it stands
    out.put(mskCharValue(r.value, r.length, r.precisionArg));
    return 0;
  }
  DigitString d;
  if (const uint16_t id = mskValueDigits(r.value, r.length, r.type, r.precisionArg, &d); id != 0) return id;
  mskFormatGeneral(d, sym, out);
  return 0;
}

uint16_t formatForm(const Request& r, char code, bool us, const NationalSymbols& sym, MaskOutput& out) {
  if (const NationalForm* form = bcvPredefinedDateMask(code, us)) {
    return formatDate(r, form->text, form->flags, sym, out);
  }
  switch (code) {
    case kGFormCurrency: return formatCurrency(r, us, sym, out);
    case kGFormNumber: return formatThrough(r, mskNumberFormText(us), sym, out);
    case kGFormDayNumber: return formatThrough(r, kDayNumberPattern, sym, out);
    default: return formatGeneral(r, sym, out);
  }
}

uint16_t format(const Request& r, const BcvMask& mask, MaskOutput& out) {
  const NumberSection first = mskNumberSection(mask, 0);
  const bool us = (first.flags & kSectUs) != 0;
  const NationalSymbols& sym = intlSymbols(us);
  if (mskIsForm(first)) return formatForm(r, first.text[1], us, sym, out);
  if (bcvIsDateSection(first.flags)) return formatDate(r, first.text, first.flags, sym, out);
  return formatNumber(r, mask, sym, out);
}

}  // namespace

ZB_EXPORT int16_t BCVTOCHR(char* output, int32_t* outputLength, const void* value, int32_t valueLength,
                           const BcvMask* mask) noexcept {
  output[0] = '\0';
  if (valueLength == kValueLengthNull) {
    *outputLength = kValueLengthNull;
    return kResultNull;
  }
  *outputLength = 0;
  if (valueLength == kValueLengthPartial) return static_cast<int16_t>(mskFail(kMsgMaskPartialValue));
  MaskOutput out;
  const Request request{value, valueLength, mask->valueType, bcvMaskPrecisionArg(*mask)};
  if (const uint16_t id = format(request, *mask, out); id != 0) return static_cast<int16_t>(id);
  std::memcpy(output, out.view().data(), out.length());
  output[out.length()] = '\0';
  *outputLength = static_cast<int32_t>(out.length());
  return 0;
}
