// Locking the current row at its source (SQLLOCKRECORD), reading it again (SQLLOCKCHANGE), and
// comparing a statement's row with the cursor's copy (sqlCompareRefetched). A file source locks
// through its result statement's options; the driver is first told which row the cursor stands
// on, since a row read back from the row log leaves the driver on another one.
#include <algorithm>
#include <cstring>
#include <vector>

#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/cursor/row_log.h"
#include "zmutl01/cursor/sql_agg.h"
#include "zmutl01/cursor/sql_batch.h"
#include "zmutl01/cursor/sql_internal.h"
#include "zmutl01/cursor/sql_lock.h"

namespace {

constexpr uint16_t kPiece = kSqlShortValueMax;
// The length of a long value read by position, whose rest the cursor never held.
constexpr int32_t kLengthNotRead = 0x7FFFFFFF;

bool compareAfterLock(const SqlCursor* c) { return (c->conn->rowOptions & kRowOptCompareLock) != 0; }

// The cursor's bytes of a value from offset on, up to n: its whole value in the pool, else the
// row log's record of the current row.
uint32_t cursorBytes(SqlCursor* c, uint16_t i, uint32_t offset, char* out, uint32_t n) {
  const SqlColumn* col = c->columns[i];
  const auto length = static_cast<uint32_t>(col->length);
  if (offset >= length) return 0;
  n = std::min(n, length - offset);
  if (col->longData != nullptr) {
    std::memcpy(out, col->longData + offset, n);
    return n;
  }
  const uint32_t position = sqlLogValuePos(c, i);
  if (position == kLogNoValue) return 0;
  sqlLogReadBytes(out, n, position + offset, c);
  return n;
}

// A long value: the first pieces agree already; the rest from the driver piece by piece.
bool sameLongValue(SqlCursor* c, DrvStatement* stmt, uint16_t i, uint16_t number) {
  if (c->columns[i]->length <= kPiece) return false;
  char fetched[kPiece + 1];
  char held[kPiece];
  for (uint32_t offset = kPiece;;) {
    int32_t length = kPiece;
    const int16_t rc = DBGETDATA(stmt, number, fetched, &length);
    if (rc == kDrvNoData) length = 0;
    else if (rc != 0) cmgCheckDriverResult(c->conn, stmt, rc);
    const uint32_t n = length == kDrvLengthTruncated ? kPiece : static_cast<uint32_t>(std::max(length, 0));
    if (cursorBytes(c, i, offset, held, n) != n || std::memcmp(fetched, held, n) != 0) return false;
    offset += n;
    if (length != kDrvLengthTruncated) return offset == static_cast<uint32_t>(c->columns[i]->length);
  }
}

bool sameValue(SqlCursor* c, DrvStatement* stmt, uint16_t i, uint16_t number) {
  const SqlColumn* col = c->columns[i];
  char fetched[kPiece + 1];
  int32_t length = kPiece;
  const int16_t rc = DBGETDATA(stmt, number, fetched, &length);
  if (rc != 0) cmgCheckDriverResult(c->conn, stmt, rc);
  const bool cursorEmpty = col->length <= 0;
  if (length == kDrvLengthNull || length == 0) return cursorEmpty;
  const uint32_t n =
      length == kDrvLengthTruncated ? kPiece : static_cast<uint32_t>(std::min<int32_t>(length, kPiece));
  if (col->length < static_cast<int32_t>(n) || std::memcmp(col->data, fetched, n) != 0) return false;
  // Only what the cursor holds can be compared: a rest it never read is taken as unchanged.
  if (length == kDrvLengthTruncated)
    return col->length == kLengthNotRead || sameLongValue(c, stmt, i, number);
  const auto held = static_cast<uint32_t>(std::min<int32_t>(col->length, col->width));
  return std::all_of(col->data + n, col->data + std::max(held, n), [](char b) { return b == '\0'; });
}

// Binds the columns read with DBGETDATA to the cursor's buffers, so that the driver sees the row
// as the cursor holds it; the destructor binds them away again. Inactive, it binds nothing.
class RowBinding {
 public:
  RowBinding(SqlCursor* c, bool active) : c_(c) {
    if (!active) return;
    if (c->firstUnbound == kSqlNotBound) sqlBindColumns(c);
    for (uint16_t i = c->firstUnbound; i < c->columnCount; ++i) {
      SqlColumn* col = c->columns[i];
      void* buffer = col->longData != nullptr ? col->longData : col->data;
      const int16_t rc = DBBINDCOL(c->stmt, static_cast<uint16_t>(i + 1), 0, buffer, &col->length, 1);
      if (rc != 0) cmgCheckDriverResult(c->conn, c->stmt, rc);
      bound_.push_back(i);
    }
  }
  ~RowBinding() {
    for (uint16_t i : bound_) DBBINDCOL(c_->stmt, static_cast<uint16_t>(i + 1), 0, nullptr, &unbound_, 1);
  }
  RowBinding(const RowBinding&) = delete;
  RowBinding& operator=(const RowBinding&) = delete;

 private:
  SqlCursor* c_;
  std::vector<uint16_t> bound_;
  int32_t unbound_ = 0;
};

uint16_t lockFileRow(SqlCursor* c) {
  int16_t rc = 0;
  {
    const RowBinding binding(c, !sqlScrolls(c->conn));
    const uint32_t row = sqlPositionDriver(c);
    rc = DBSETOPTION(c->conn->driver, c->stmt, kOptLockRow, row);
  }
  if (rc != 0) cmgCheckDriverResult(c->conn, c->stmt, rc);
  c->state |= kSqlStateRowLocked;
  // Values the batch still changes differ from the driver's by design, not by another's change.
  if (CmgPendingRow(c, c->currentRow).waiting()) return kSqlLocked;
  // A scrolling driver's lock is checked too: success must mean the row is still as read.
  if (!compareAfterLock(c)) return kSqlLocked;
  return sqlCompareRefetched(c, c->stmt, 0) != 0 ? kSqlLockChanged : kSqlLocked;
}

// A file source's refusals that mean "changed" or "several", with no error left behind.
bool fileRefusal(CmgContext* ctx, uint16_t* result) {
  if (ctx->errorId != kCmgErrDatabase) return false;
  if (ctx->nativeError == kDrvMsgRecordChanged) *result = kSqlLockGone;
  else if (ctx->nativeError == kDrvMsgSeveralRecords) *result = kSqlLockSeveral;
  else return false;
  CMGCLEARERROR(ctx);
  return true;
}

// A row inserted within the deferred batch is not in the database yet: there is nothing to lock.

}  // namespace

uint32_t sqlPositionDriver(SqlCursor* c) {
  if (!sqlFileSource(c->conn) || c->stmt == nullptr) return 0;
  const CmgPendingRow pending(c, c->currentRow);
  if (!pending.inDriver()) return 0;
  const auto row = static_cast<uint32_t>(pending.driverRow());
  DBSETOPTION(c->conn->driver, c->stmt, kOptCurrentRow, row);
  return row;
}

int16_t sqlCompareRefetched(SqlCursor* c, DrvStatement* stmt, uint16_t table) {
  int16_t differs = 0;
  uint16_t compared = 0;
  for (uint16_t i = 0; i < c->columnCount && differs == 0; ++i) {
    const SqlColumn* col = c->columns[i];
    if ((col->flags & kSqlColNotUpdatable) != 0 || (table != 0 && col->tableNumber != table)) continue;
    ++compared;
    const auto number = static_cast<uint16_t>(table == 0 ? i + 1 : compared);
    if (!sameValue(c, stmt, i, number)) differs = 1;
  }
  sqlPositionDriver(c);
  return differs;
}

ZB_EXPORT uint16_t SQLLOCKRECORD(SqlCursor* cursor, uint16_t) noexcept {
  if (cursor == nullptr) return kSqlLockChanged;
  CmgContext* ctx = sqlManager(cursor);
  CMGCLEARERROR(ctx);
  if ((cursor->conn->flags & kConnLockInStmt) == 0) {
    // Nothing can be locked: the caller may go on, warned that no lock stands.
    ctx->flags |= kCtxWarning;
    return kSqlLocked;
  }
  if (!CmgPendingRow(cursor, cursor->currentRow).inDriver()) {
    cursor->state |= kSqlStateRowLocked;
    return kSqlLocked;
  }
  uint16_t result = kSqlLockChanged;
  const bool file = sqlFileSource(cursor->conn);
  if (sqlGuard(ctx, [&] { result = file ? lockFileRow(cursor) : sqlLockDatabaseRow(cursor); })) return result;
  if (file && fileRefusal(ctx, &result)) return result;
  return kSqlLockChanged;
}

ZB_EXPORT void SQLLOCKCHANGE(SqlCursor* cursor) noexcept {
  if (cursor == nullptr) return;
  CmgContext* ctx = sqlManager(cursor);
  CMGCLEARERROR(ctx);
  sqlGuard(ctx, [&] {
    // A row the batch still changes shows what the commit will write; its source holds an older copy.
    if (CmgPendingRow(cursor, cursor->currentRow).waiting()) return;
    if (!sqlFileSource(cursor->conn)) return sqlRefetchDatabaseRow(cursor);
    if (sqlPositionDriver(cursor) != 0) sqlRefetchRow(cursor, cursor->stmt);
  });
}

void sqlRefetchRow(SqlCursor* cursor, DrvStatement* stmt) {
  // Only a row the totals hold goes out and back in (a seek may stand past them).
  const bool totalled = cursor->currentRow <= cursor->aggRows;
  sqlAggRemoveRow(cursor);
  sqlLogRefetchRow(cursor, stmt);
  // Taking the row out may have cleared the aggregates for a recount at the next fetch.
  if (totalled && cursor->aggRows != 0) sqlAggAddRow(cursor, SqlAggRowSource::kJoinsGroups);
}
