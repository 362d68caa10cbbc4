// BCVINIT: the settings from WIN.INI, then, once per load, the month and weekday names and the
// national date letters from this library's string table. The full names of the loaded lists lie
// one after another in one name buffer; the lists point into it.
#include <cstring>

#include "platform/kernel/resource.h"
#include "zmutl01/foundation/intl_names.h"
#include "zmutl01/foundation/intl_settings.h"
#include "zmutl01/foundation/lib_startup.h"
#include "zmutl01/include/zb_bcv_parse.h"

namespace {

constexpr int kNameBufferSize = 2048;
char gNameBuffer[kNameBufferSize];
int gNameBufferUsed = 0;

int loadString(uint16_t id, char* buffer, int size) {
  buffer[0] = '\0';
  return win::LoadString(libInstance(), id, buffer, size);
}

}  // namespace

void bcvLoadNameList(const char** list, uint16_t stringId, int count) {
  for (int i = 0; i < count; ++i) list[i] = nullptr;
  char* text = gNameBuffer + gNameBufferUsed;
  const int room = kNameBufferSize - gNameBufferUsed;
  if (room < 2) return;
  const int length = loadString(stringId, text, room);
  if (length <= 0) return;
  gNameBufferUsed += length + 1;
  int filled = 0;
  char* part = text;
  for (char* p = text; filled < count; ++p) {
    if (*p == ',' || *p == '\0') {
      const bool last = *p == '\0';
      *p = '\0';
      list[filled++] = part;
      part = p + 1;
      if (last) break;
    }
  }
  for (int i = filled; i < count; ++i) list[i] = list[filled - 1];
}

void intlResetNamesForTesting() {
  gNameBufferUsed = 0;
  intlMutableDateLetters()[0] = '\0';
}

ZB_EXPORT int16_t BCVINIT() noexcept {
  BCVPFILE();
  char* letters = intlMutableDateLetters();
  if (letters[0] != '\0') return 0;
  gNameBufferUsed = 0;
  NationalSymbols& s = intlMutableNationalSymbols();
  bcvLoadNameList(s.monthNames, kStrMonthNames, 12);
  bcvLoadNameList(s.altMonthNames, kStrAltMonthNames, 12);
  bcvLoadNameList(s.weekdayNames, kStrWeekdayNames, 7);
  bcvLoadNameList(s.altWeekdayNames, kStrAltWeekdayNames, 7);
  loadString(kStrMonthAbbreviations, s.monthAbbreviations, sizeof s.monthAbbreviations);
  loadString(kStrAltMonthAbbreviations, s.altMonthAbbreviations, sizeof s.altMonthAbbreviations);
  loadString(kStrWeekdayAbbreviations, s.weekdayAbbreviations, sizeof s.weekdayAbbreviations);
  loadString(kStrAltWeekdayAbbreviations, s.altWeekdayAbbreviations, sizeof s.altWeekdayAbbreviations);
  loadString(kStrDateLetters, letters, 7);
  return 0;
}
