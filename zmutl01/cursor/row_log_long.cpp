// New long values put into a column: a pool copy in longData and, with the log on, a
// changed-value record (0x7D, row_log_format.h) that the row's next record refers to.
#include <cstring>

#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/cursor/row_log.h"
#include "zmutl01/cursor/row_log_bytes.h"
#include "zmutl01/cursor/row_log_format.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_messages.h"

void sqlLogLongValue(const void* value, uint16_t length, SqlColumn* column, SqlCursor* cursor) {
  auto* copy = static_cast<char*>(MEMALLOC(cursor->pool, length + 1u));
  if (copy == nullptr) {
    cmgSetError(cursor->conn->manager, kUtlMsgNotEnoughMemory, nullptr);
    return;
  }
  std::memcpy(copy, value, length);
  copy[length] = 0;
  MEMFREE(cursor->pool, column->longData);
  column->longData = copy;
  if ((cursor->state & kSqlStateLogOn) == 0 || cursor->log == nullptr) return;
  const bool stored = !utlCatch([&] {
    uint8_t header[3] = {kLogTagMedium};
    rowlog::writeLe16(header + 1, length);
    const uint32_t position = logReserveValue(cursor->log, length + 3u);
    uint32_t at = position;
    sqlLogPutBytes(cursor->log, &at, header, 3);
    sqlLogPutBytes(cursor->log, &at, value, length);
    column->longPos = position;
  });
  if (!stored) {
    cmgSetError(cursor->conn->manager, static_cast<int16_t>(utlPendingErrorId()), nullptr);
    utlClearPendingError();
  }
}

