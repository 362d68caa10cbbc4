// Transactions of a connection: none, the driver's own, or the deferred batch that the cursor
// engine replays at commit. The replay runs inside a driver transaction when the driver has them,
// so a failure part way rolls back what was already replayed; a failed commit then takes the
// rollback path and reports the failure, and no cursor goes on showing changes that were lost.
// When a driver transaction was begun beside the batch, a cursor's close sends the whole batch
// into it, so that no closed cursor keeps its driver statement (and its use of the tables) until
// the commit, whatever cursor still open queued changes before it.
#include <cstring>
#include <list>
#include <unordered_map>
#include <vector>

#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/cursor/row_log.h"
#include "zmutl01/cursor/sql_batch.h"
#include "zmutl01/cursor/sql_internal.h"

namespace {

// Stores the driver's failure of a begin, commit or rollback; -101 as 2108. A warning (such as
// a roll-back with nothing begun) is no failure.
void storeTransactResult(CmgConnection* conn, int16_t rc) {
  if (rc == kDrvWarning) return;
  if (rc == kDrvNotSupported) cmgSetError(conn->manager, static_cast<int16_t>(kSqlMsgNoTransactions), nullptr);
  else if (rc != 0) CMGSETDRIVERERROR(conn->manager, conn->driver, nullptr);
}

// A cursor whose close waited for the transaction's end is closed now; true when it was.
bool closePending(CmgConnection* conn, SqlCursor* c) {
  if ((c->state & kSqlStateClosePending) == 0) return false;
  const uint16_t mode = conn->transactionMode;
  conn->transactionMode = kTransReplay;
  sqlGuard(conn->manager, [&] { sqlCloseCursor(c); });
  conn->transactionMode = mode;
  return true;
}

// The rows the transaction's changes through the cursor added, less those they removed, from its
// change entries: unlike the batch, they still count the changes already sent to the driver.
int64_t rowsAdded(const SqlCursor* c) {
  int64_t added = 0;
  for (uint16_t i = 0; i < c->undoCount; ++i) {
    const uint8_t kind = sqlUndoEntry(c, i).kind;
    added += kind == kSqlUndoInserted ? 1 : kind == kSqlUndoDeleted ? -1 : 0;
  }
  return added;
}

void resetAfterRollback(CmgConnection* conn) {
  for (SqlCursor* c = conn->cursors; c != nullptr;) {
    SqlCursor* next = c->nextCursor;
    if (!closePending(conn, c)) {
      // The undo corrects the count entry by entry, but a cursor whose result runs again counts
      // from the driver with the batch mapped in: the count before, less what the transaction
      // added, serves both, so each change is counted back once.
      const uint32_t before = c->rowCount;
      const int64_t added = rowsAdded(c);
      sqlCursorAfterRollback(c);
      if (before != kSqlRowUnknown && conn->transactionMode == kTransDeferred)
        c->rowCount = static_cast<uint32_t>(static_cast<int64_t>(before) - added);
    }
    c = next;
  }
}

// An open cursor's row as the program left it: the row it stands on and the values put into its
// columns but not yet written, which sending its queued changes to the driver goes through and
// overwrites.
class KeptRow {
 public:
  explicit KeptRow(SqlCursor* c)
      : c_(c), currentRow_(c->currentRow), nextRow_(c->nextRow), rowCount_(c->rowCount), state_(c->state) {
    columns_.reserve(c->columnCount);
    for (uint16_t i = 0; i < c->columnCount; ++i) {
      SqlColumn* col = c->columns[i];
      columns_.push_back({col->length, col->flags, col->longPos, col->longData,
                          std::vector<char>(col->data, col->data + col->width + 1)});
      col->longData = nullptr;  // kept here; the replay makes its own
    }
  }
  KeptRow(const KeptRow&) = delete;
  KeptRow& operator=(const KeptRow&) = delete;
  ~KeptRow() {
    for (uint16_t i = 0; i < columns_.size(); ++i) {
      SqlColumn* col = c_->columns[i];
      const Column& k = columns_[i];
      if (col->longData != nullptr) MEMFREE(c_->pool, col->longData);
      col->length = k.length;
      col->flags = k.flags;
      col->longPos = k.longPos;
      col->longData = k.longData;
      std::memcpy(col->data, k.data.data(), k.data.size());
    }
    c_->currentRow = currentRow_;
    c_->nextRow = nextRow_;
    c_->rowCount = rowCount_;
    c_->state = state_;
    // The driver stands on the cursor's row again, as a fetch would have left it.
    if (currentRow_ != 0 && c_->stmt != nullptr && sqlFileSource(c_->conn))
      DBSETOPTION(c_->conn->driver, c_->stmt, kOptCurrentRow, currentRow_);
  }

 private:
  struct Column {
    int32_t length;
    uint16_t flags;
    uint32_t longPos;
    char* longData;
    std::vector<char> data;
  };
  SqlCursor* c_;
  uint32_t currentRow_;
  uint32_t nextRow_;
  uint32_t rowCount_;
  uint16_t state_;
  std::vector<Column> columns_;
};

// Rolls every cursor and the driver back; errors already stored win over the driver's.
void rollback(CmgConnection* conn) {
  resetAfterRollback(conn);
  cmgFreeBatch(conn);
  conn->transactionMode = kTransNone;
  conn->driverTransaction = 0;
  const int16_t rc = DBTRANSACT(conn->driver, kTransRollback);
  if (conn->manager->errorId == 0) storeTransactResult(conn, rc);
}

void finishCommit(CmgConnection* conn) {
  for (SqlCursor* c = conn->cursors; c != nullptr;) {
    SqlCursor* next = c->nextCursor;
    if (!closePending(conn, c)) sqlCursorAfterCommit(c);
    c = next;
  }
  cmgFreeBatch(conn);
  conn->transactionMode = kTransNone;
  conn->driverTransaction = 0;
}

}  // namespace

ZB_EXPORT void CMGSTARTTRANSACTION(CmgConnection* conn, uint16_t mode) noexcept {
  if (conn == nullptr) return;
  CMGCLEARERROR(conn->manager);
  if (mode == kTransAutomatic) mode = conn->dialect == kDialectDbase ? kTransDeferred : kTransDriver;
  conn->transactionMode = mode;
  conn->driverTransaction = 0;
  if (mode != kTransDriver) return;
  const int16_t rc = DBCONTEXT(conn->driver, nullptr, -1, 0, kCtxBeginTransaction);
  if (rc == 0) {
    conn->driverTransaction = 1;
    return;
  }
  storeTransactResult(conn, rc);
  conn->transactionMode = kTransNone;
}

void cmgReplayClosedCursors(CmgConnection* conn) {
  if (conn->transactionMode != kTransDeferred || conn->driverTransaction == 0) return;
  // The whole batch goes in queue order, the changes of cursors still open included: a closed
  // cursor's changes cannot go before those queued ahead of them, and a closed cursor left
  // waiting behind them would hold its use of the table until the commit.
  std::unordered_map<const SqlCursor*, uint32_t> last;
  for (uint32_t n = 0; n < conn->batchCount; ++n) last[cmgBatchEntry(conn, n)->cursor] = n;
  uint32_t next = 0;
  {
    std::list<KeptRow> kept;
    for (const auto& [c, n] : last)
      if ((c->state & kSqlStateClosePending) == 0) kept.emplace_back(const_cast<SqlCursor*>(c));
    const bool sent = sqlGuard(conn->manager, [&] {
      for (uint32_t n = 0; n < conn->batchCount; ++n) {
        SqlCursor* c = cmgBatchEntry(conn, n)->cursor;
        if (last[c] != n) continue;
        cmgReplayEntries(conn, n + 1, &next);
        // A closed cursor's statement ends at once, and with it the write locks it took for its
        // changes: a later entry of another cursor may change the same records.
        closePending(conn, c);
      }
    });
    // A failure keeps its entry and those after it for the commit, which meets it again.
    if (!sent) CMGCLEARERROR(conn->manager);
  }
  // The entries sent are the driver's now; the cursors still open show them as before.
  cmgDropLeadingEntries(conn, next);
}

ZB_EXPORT void CMGCOMMIT(CmgConnection* conn) noexcept {
  if (conn == nullptr) return;
  CmgContext* ctx = conn->manager;
  CMGCLEARERROR(ctx);
  const bool deferred = conn->transactionMode == kTransDeferred;
  // The replay goes into a driver transaction of its own where the driver has them.
  if (deferred && conn->batchCount > 0) DBCONTEXT(conn->driver, nullptr, -1, 0, kCtxBeginTransaction);
  if (!sqlGuard(ctx, [&] { cmgReplayBatch(conn); })) {
    rollback(conn);
    return;
  }
  const int16_t rc = DBTRANSACT(conn->driver, kTransCommit);
  const bool unsupported = rc == kDrvNotSupported;
  if (rc != 0 && !unsupported && rc != kDrvWarning) {
    CMGSETDRIVERERROR(ctx, conn->driver, nullptr);
    if (ctx->errorId == 0) cmgSetError(ctx, rc, nullptr);
    // The replayed changes did not reach the database: a deferred batch is rolled back, a
    // driver transaction stays open for the caller to retry or roll back.
    if (deferred) rollback(conn);
    return;
  }
  finishCommit(conn);
  if (unsupported) cmgSetError(ctx, static_cast<int16_t>(kSqlMsgNoTransactions), nullptr);
}

ZB_EXPORT void CMGROLLBACK(CmgConnection* conn) noexcept {
  if (conn == nullptr) return;
  CMGCLEARERROR(conn->manager);
  rollback(conn);
}
