// Row-log work that reads from the driver: the rest of a long value that did not fit a column's
// buffer, stored as a long-value record (0x7C, row_log_format.h) that the row's next record
// refers to, and re-reading the current row from a statement standing on it.
#include <algorithm>

#include "zmutl01/cursor/row_index.h"
#include "zmutl01/cursor/row_log.h"
#include "zmutl01/cursor/row_log_bytes.h"
#include "zmutl01/cursor/row_log_format.h"
#include "zmutl01/cursor/sql_internal.h"
#include "zmutl01/foundation/tmp_file.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_messages.h"

namespace {

constexpr uint32_t kDriverPiece = 512;
constexpr uint32_t kLongHeader = 1 + 4;  // 0x7C and a 4-byte length

// An open-ended reservation: given back down to the end of a kept value, or wholly when the
// filling fails (a value half read is never referred to).
class OpenReservation {
 public:
  explicit OpenReservation(TmpFile* log) : log_(log), start_(logReserveValue(log, kTmpOpenEnded)) {}
  ~OpenReservation() { tmpUnreserve(log_, used_, kTmpOpenEnded - used_); }
  OpenReservation(const OpenReservation&) = delete;
  OpenReservation& operator=(const OpenReservation&) = delete;
  uint32_t start() const { return start_; }
  void keep(uint32_t end) { used_ = end; }

 private:
  TmpFile* log_;
  uint32_t start_;
  uint32_t used_ = start_;
};

}  // namespace

void sqlLogLongFromDriver(CmgConnection* conn, uint16_t index, SqlColumn* column,
                          DrvStatement* stmt, SqlCursor* cursor) {
  TmpFile* log = cursor->log;
  if (log == nullptr) utlRaise(kUtlMsgIoError);
  OpenReservation space(log);
  uint32_t at = space.start() + kLongHeader;
  const uint32_t first = std::min<uint32_t>(kSqlShortValueMax, column->width);
  sqlLogPutBytes(log, &at, column->data, first);
  uint32_t length = first;
  uint8_t piece[kDriverPiece];
  for (;;) {
    int32_t got = kDriverPiece;
    const int16_t rc = DBGETDATA(stmt, static_cast<uint16_t>(index + 1), piece, &got);
    if (rc != 0) cmgCheckDriverResult(conn, stmt, rc);
    const uint32_t n = got == kDrvLengthTruncated ? kDriverPiece : got > 0 ? std::min<uint32_t>(got, kDriverPiece) : 0;
    sqlLogPutBytes(log, &at, piece, n);
    length += n;
    if (got != kDrvLengthTruncated) break;
  }
  uint8_t header[kLongHeader] = {kLogTagLong};
  rowlog::writeLe32(header + 1, length);
  uint32_t head = space.start();
  sqlLogPutBytes(log, &head, header, kLongHeader);
  space.keep(at);
  column->length = static_cast<int32_t>(std::min<uint32_t>(length, 0x7FFFFFFF));
  column->longPos = space.start();
}

void sqlLogRefetchRow(SqlCursor* cursor, DrvStatement* stmt) {
  for (uint16_t i = 0; i < cursor->columnCount; ++i) {
    SqlColumn* col = cursor->columns[i];
    col->length = col->width;
    const int16_t rc = DBGETDATA(stmt, static_cast<uint16_t>(i + 1), col->data, &col->length);
    if (rc != 0) cmgCheckDriverResult(cursor->conn, stmt, rc);
    if (col->length == kDrvLengthTruncated) sqlLogLongFromDriver(cursor->conn, i, col, stmt, cursor);
  }
  if (cursor->log == nullptr) return;
  const uint32_t size = sqlLogRowSize(cursor, 0);
  const uint32_t position = tmpReserve(cursor->log, size);
  const uint16_t rc = sqlRowIndexSet(cursor, cursor->currentRow, position);
  if (rc == kRowNotLogged) {
    // A row the log never held keeps its new values in the buffers only.
    tmpUnreserve(cursor->log, position, size);
    return;
  }
  if (rc != 0) utlRaise(rc);
  sqlLogWriteRow(cursor, position, 0);
}
