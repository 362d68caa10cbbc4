// The predefined forms of G sections, as the national settings (or the US ones) give them: the
// compiled date and time forms, and the mask texts of the number and currency forms.
#pragma once

#include "zmutl01/foundation/intl_settings.h"
#include "zmutl01/include/zb_msk.h"

// The predefined form of a G code (kGFormShortDate ... kGFormTime): the national form, or the US
// one when the national one is empty or us is set. Null for any other code.
const NationalForm* bcvPredefinedDateMask(char code, bool us);

// The national number form (GF): "0.00" with the defaults and in US sections.
const char* mskNumberFormText(bool us);

// The currency form (GC) as one two-section mask text, "positive;negative".
void mskCurrencyFormText(bool us, char (&text)[kMaskTextMax + 1]);

// Compiles the mask text of a number or currency form for a value type; a national text that
// does not compile gives the form "0.00" (compiled without a precision).
void mskCompileForm(BcvMask& mask, const char* text, uint16_t type, uint32_t precisionArg);
