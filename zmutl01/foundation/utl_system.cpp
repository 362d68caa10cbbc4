// Task, clock, environment and string-table services.
#include "zmutl01/foundation/utl_system.h"

#include "platform/dos/file.h"
#include "platform/kernel/module.h"
#include "platform/kernel/resource.h"
#include "platform/kernel/task.h"

namespace {
// An object of this copy: its address tells which library the copy is linked into.
const char kOwnMarker = 0;
}  // namespace

// Finds the module that holds this copy's marker object, which is what makes utlLoadString read
// the right string table. The other services pass on the platform's task, clock and environment.
win::HINSTANCE utlOwnInstance() { return win::ModuleOfAddress(&kOwnMarker); }

uint16_t utlLoadString(char* buffer, uint16_t id) {
  buffer[0] = '\0';
  const int n = win::LoadString(utlOwnInstance(), id, buffer, kUtlStringBufferSize);
  // A failed load is made to look like an empty text, so callers can use the buffer without
  // testing the result.
  if (n <= 0) {
    buffer[0] = '\0';
    return 0;
  }
  return static_cast<uint16_t>(n);
}

win::HTASK utlGetCurrentTask(win::HTASK* task) {
  const win::HTASK current = win::GetCurrentTask();
  if (task != nullptr) *task = current;
  return current;
}

void utlGetDateTime(DateTimeParts* parts) {
  const dos::Date date = dos::GetDate();
  const dos::Time time = dos::GetTime();
  parts->day = date.day;
  parts->month = date.month;
  parts->year = date.year;
  parts->hour = time.hour;
  parts->minute = time.minute;
  parts->second = time.second;
}

const char* utlGetEnv(const char* name) {
  char* const* strings = dos::Environment();
  if (strings == nullptr || name == nullptr) return nullptr;
  for (; *strings != nullptr; ++strings) {
    const char* s = *strings;
    size_t i = 0;
    while (name[i] != '\0' && s[i] == name[i]) ++i;
    // The "=" must follow directly, so "PATH" does not match an entry "PATHEXT=...". The
    // comparison is case-sensitive, and the result points into the environment itself.
    if (name[i] == '\0' && s[i] == '=') return s + i + 1;
  }
  return nullptr;
}
