// The national forms compiled as masks of their own. The compiler stores no error: rebuilding the
// forms must not touch the task's last error.
#include "zmutl01/foundation/bcv_parse_form.h"

#include <cstring>

#include "zmutl01/foundation/bcv_parse_mask.h"
#include "zmutl01/foundation/msk_compile.h"
#include "zmutl01/include/zb_bcv.h"

bool bcvCompileForm(const char* pattern, char* text, size_t size, uint16_t* flags) {
  BcvMask mask{};
  if (mskCompile(mask, pattern, kValueDateTime, bcvMakePrecision(25, 0)).id != 0) return false;
  // A form standing for a date must show one: an empty pattern compiles as G, and a G form or a
  // number here would show itself in place of the date.
  const uint16_t sectionFlags = mask.sectionFlags[0];
  if ((sectionFlags & (kSectNumber | kSectGForm | kSectDayNumber)) != 0) return false;
  if ((sectionFlags & kSectKindMask) == 0) return false;
  const char* first = bcvSectionText(mask, 0);
  size_t length = 0;
  while (length < kMaskSectionTextsSize && first[length] != '\0') ++length;
  if (size == 0) return false;
  // Cut to fit, and always terminated.
  const size_t kept = length < size ? length : size - 1;
  std::memcpy(text, first, kept);
  text[kept] = '\0';
  *flags = sectionFlags;
  return kept == length;
}
