// Row reading for the manager's iterators (see cmg_rows.h).
#include "zmutl01/connmgr/cmg_rows.h"

#include "zmutl01/connmgr/cmg_context.h"

int cmgFetchNext(CmgConnection* conn, DrvStatement* stmt) {
  int32_t fetched = 0;
  const int16_t status = DBFETCH(stmt, kFetchNext, 1, 0, &fetched);
  if (status == kDrvNoData) return 0;
  if (cmgFailed(status)) {
    cmgDriverFailed(conn->manager, conn->driver, stmt, status);
    return -1;
  }
  return 1;
}

void cmgTextColumn(DrvStatement* stmt, uint16_t column, char* out, uint16_t size) {
  int32_t length = size;
  if (DBGETDATA(stmt, column, out, &length) != kDrvOk) length = 0;
  // A text longer than the field comes back cut (length -1): keep what fits.
  if (length < 0 || length >= size) length = size - 1;
  out[length] = '\0';
}
