// The connection manager's Esc polling for a control's connection. The controls reach the
// manager's connection of an hdbc through the C API's handle table, reading only a valid
// connection handle of their own program. The table is this library's own; a test program that
// links the controls' objects beside the shared library has none, and then nothing is set.
#include "zblink/api/api_program.h"
#include "zblink/controls/ctl_connection.h"

extern ApiHandle gApiHandles[kApiHandleCount] __attribute__((weak));
uint16_t apiGetProgram(bool create) __attribute__((weak));

void vbcSetConnectionEsc(const VbcConnRecord* record, bool on) {
  if (&apiGetProgram == nullptr) return;  // then the handle table is missing too
  if (record == nullptr || record->hdbc <= 0 || record->hdbc >= static_cast<int16_t>(kApiHandleCount)) return;
  const ApiHandle& handle = gApiHandles[record->hdbc];
  if ((handle.flags & (kApiValid | kApiConnection)) != (kApiValid | kApiConnection) || handle.connection == nullptr) return;
  if (handle.program != apiGetProgram(false)) return;
  CMGPROCESSESC(handle.connection, on ? 1 : 0);
}
