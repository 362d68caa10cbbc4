// The predefined forms of G sections.
#include "zmutl01/foundation/msk_forms.h"

#include <cstring>

#include "zmutl01/foundation/bcv_parse_mask.h"
#include "zmutl01/foundation/msk_compile.h"

namespace {

// The US number form and the fallback happen to be the same text but play separate roles: changing
// one must not change the other.
constexpr char kUsNumberForm[] = "0.00";
constexpr char kFallbackForm[] = "0.00";
// The second section carries the parentheses, so formatNumber adds no minus: -1234.5 shows as
// ($1,234.50).
constexpr char kUsCurrencyForm[] = "$#,##0.00;($#,##0.00)";

}  // namespace

// Callers test for null first and then treat the code as a number, currency, day number or general
// form.
const NationalForm* bcvPredefinedDateMask(char code, bool us) {
  switch (code) {
    case kGFormShortDate: return &intlForm(FormId::kShortDate, us);
    case kGFormShortDateTime: return &intlForm(FormId::kShortDateTime, us);
    case kGFormLongDate: return &intlForm(FormId::kLongDate, us);
    case kGFormLongDateTime: return &intlForm(FormId::kLongDateTime, us);
    case kGFormTime: return &intlForm(FormId::kTime, us);
    default: return nullptr;
  }
}

const char* mskNumberFormText(bool us) { return us ? kUsNumberForm : intlForms().numberMask; }

void mskCurrencyFormText(bool us, char (&text)[kMaskTextMax + 1]) {
  if (us) {
    std::memcpy(text, kUsCurrencyForm, sizeof kUsCurrencyForm);
    return;
  }
  // Each form is at most 39 characters here, so that both and the ";" fit a mask text.
  const char* positive = intlCurrencyPositiveMask();
  const char* negative = intlCurrencyNegativeMask();
  // A longer national mask is cut at this bound, so the copies below bring no terminator of their
  // own and one is written at the end.
  const size_t a = strnlen(positive, kMaskTextMax / 2);
  const size_t b = strnlen(negative, kMaskTextMax / 2);
  std::memcpy(text, positive, a);
  text[a] = ';';
  std::memcpy(text + a + 1, negative, b);
  text[a + 1 + b] = '\0';
}

void mskCompileForm(BcvMask& mask, const char* text, uint16_t type, uint32_t precisionArg) {
  // The second compile overwrites whatever the first left in the mask; no message id reaches the
  // caller.
  if (mskCompile(mask, text, type, precisionArg).id != 0) mskCompile(mask, kFallbackForm, type, 0);
}
