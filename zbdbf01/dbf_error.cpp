// DBERROR and the floating-point fault of the driver (see dbf_error.h).
#include "zbdbf01/dbf_error.h"

#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/storage/dbf_messages.h"

// Raises the driver's floating-point fault, and lets a caller take back the errors that dbfEntry
// has posted on the list of a statement or connection.
void dbfRaiseFloatingPoint() { utlRaise(kMsgFloatingPoint); }

ZB_EXPORT int16_t DBERROR(DrvConnHandle handle, DrvStmtHandle stmt, int16_t* kind,
                          int32_t* native, char* buffer, uint16_t* length) noexcept {
  auto* connection = reinterpret_cast<DbfConnection*>(handle);
  // Without a connection there is no list to take an error from.
  if (connection == nullptr) return -6;
  return dbfTakeError(connection, reinterpret_cast<DbfStatement*>(stmt), kind, native, buffer,
                      length);
}
