// New long values put into a column: a pool copy in longData and, with the log on, a
// changed-value record (0x7D, row_log_format.h) that the row's next record refers to.
#include <cstring>

#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/cursor/row_log.h"
#include "zmutl01/cursor/row_log_bytes.h"
#include "zmutl01/cursor/row_log_format.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_messages.h"

void sqlLogLongValue(const void* value, uint32_t length, SqlColumn* column, SqlCursor* cursor) {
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
    // A value past a 16-bit length is recorded as the driver's long values are.
    uint8_t header[5] = {kLogTagMedium};
    uint32_t headerSize = 3;
    if (length > 0xFFFF) {
      header[0] = kLogTagLong;
      rowlog::writeLe32(header + 1, length);
      headerSize = 5;
    } else {
      rowlog::writeLe16(header + 1, static_cast<uint16_t>(length));
    }
    const uint32_t position = logReserveValue(cursor->log, length + headerSize);
    uint32_t at = position;
    sqlLogPutBytes(cursor->log, &at, header, headerSize);
    sqlLogPutBytes(cursor->log, &at, value, length);
    column->longPos = position;
  });
  if (!stored) {
    cmgSetError(cursor->conn->manager, static_cast<int16_t>(utlPendingErrorId()), nullptr);
    utlClearPendingError();
  }
}

