// Collation. The national comparison works on copies of at most n bytes, so a text that is not
// terminated within its n bytes is never read past them.
#include "zmutl01/foundation/utl_collate.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/keyboard/keyboard.h"
#include "platform/kernel/profile.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

// The setting of this library copy: written once per load, read afterwards.
bool collationSet = false;
bool nationalOrder = false;

std::string upToTerminator(const void* p, uint16_t n) {
  const auto* bytes = static_cast<const char*>(p);
  size_t length = 0;
  while (length < n && bytes[length] != '\0') ++length;
  return std::string(bytes, length);
}

}  // namespace

void utlInitCollation() {
  if (collationSet) return;
  collationSet = true;
  char language[40] = {};
  win::GetProfileString("Intl", "sLanguage", "eng", language, sizeof language);
  nationalOrder = !(language[0] == 'e' && language[1] == 'n');
}

bool utlCollationIsNational() { return nationalOrder; }

void utlSetCollationForTesting(bool national) {
  collationSet = true;
  nationalOrder = national;
}

void utlResetCollationForTesting() {
  collationSet = false;
  nationalOrder = false;
}

int16_t utlMemCompareCollate(const void* a, const void* b, uint16_t n) {
  if (utlMemCompare(a, b, n) == 0) return 0;
  return utlSign(win::lstrcmp(upToTerminator(a, n).c_str(), upToTerminator(b, n).c_str()));
}

int16_t utlCompareBlankPadded(std::string_view sa, std::string_view sb) {
  const size_t common = std::min(sa.size(), sb.size());
  const auto commonBytes = static_cast<uint16_t>(std::min<size_t>(common, UINT16_MAX));
  const int16_t head = nationalOrder ? utlMemCompareCollate(sa.data(), sb.data(), commonBytes)
                                     : utlSign(sa.substr(0, common).compare(sb.substr(0, common)));
  if (head != 0) return head;
  const std::string_view rest = sa.size() > sb.size() ? sa.substr(common) : sb.substr(common);
  for (const char c : rest) {
    if (!utlIsBlank(c)) return sa.size() > sb.size() ? 1 : -1;
  }
  return 0;
}

int16_t utlStrCompareBlankPadded(const char* a, const char* b) {
  return utlCompareBlankPadded(std::string_view(a), std::string_view(b));
}
