// The connection manager's connection behind a control's hdbc or cursor behind its hstmt, and the
// connection's Esc polling. The controls reach them through the C API's handle table, reading only
// a valid connection or statement handle of their own program. The table is this library's own; a test program that
// links the controls' objects beside the shared library has none, and then nothing is found.
#include "zblink/api/api_program.h"
#include "zblink/controls/ctl_connection.h"
#include "zblink/controls/ctl_error.h"

extern ApiHandle gApiHandles[kApiHandleCount] __attribute__((weak));
uint16_t apiGetProgram(bool create) __attribute__((weak));

CmgConnection* vbcManagerConnection(int16_t hdbc) {
  if (&apiGetProgram == nullptr) return nullptr;  // then the handle table is missing too
  if (hdbc <= 0 || hdbc >= static_cast<int16_t>(kApiHandleCount)) return nullptr;
  const ApiHandle& handle = gApiHandles[hdbc];
  if ((handle.flags & (kApiValid | kApiConnection)) != (kApiValid | kApiConnection)) return nullptr;
  return handle.program == apiGetProgram(false) ? handle.connection : nullptr;
}

SqlCursor* vbcManagerCursor(int16_t hstmt) {
  if (&apiGetProgram == nullptr) return nullptr;
  if (hstmt <= 0 || hstmt >= static_cast<int16_t>(kApiHandleCount)) return nullptr;
  const ApiHandle& handle = gApiHandles[hstmt];
  if ((handle.flags & (kApiValid | kApiStatement | kApiCatalog)) != (kApiValid | kApiStatement)) return nullptr;
  return handle.program == apiGetProgram(false) ? static_cast<SqlCursor*>(handle.cursor) : nullptr;
}

void vbcSetConnectionEsc(const VbcConnRecord* record, bool on) {
  if (record == nullptr) return;
  if (CmgConnection* connection = vbcManagerConnection(record->hdbc)) CMGPROCESSESC(connection, on ? 1 : 0);
}

uint16_t vbcCmgErrorToDetail(const CmgContext* manager) {
  if (manager == nullptr || manager->errorId == 0) return 0;
  if (manager->errorText) vbcSetErrorDetail(manager->errorText);
  return static_cast<uint16_t>(manager->errorId);
}
