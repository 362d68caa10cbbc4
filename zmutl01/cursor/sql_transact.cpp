// Transactions of a connection: none, the driver's own, or the deferred batch that the cursor
// engine replays at commit. The replay runs inside a driver transaction when the driver has them,
// so a failure part way rolls back what was already replayed; a failed commit then takes the
// rollback path and reports the failure, and no cursor goes on showing changes that were lost.
// When a driver transaction was begun beside the batch, the changes of closed cursors go into it
// before the commit, so that a closed cursor need not keep its driver statement until then.
#include <unordered_map>

#include "zmutl01/connmgr/cmg_context.h"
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

void resetAfterRollback(CmgConnection* conn) {
  for (SqlCursor* c = conn->cursors; c != nullptr;) {
    SqlCursor* next = c->nextCursor;
    if (!closePending(conn, c)) {
      // Undoing the logged changes corrects the count for a logged cursor; the batch's own
      // correction serves the rest, so each change is counted back once.
      const uint32_t before = c->rowCount;
      sqlCursorAfterRollback(c);
      if (before != kSqlRowUnknown && conn->transactionMode == kTransDeferred) {
        c->rowCount = before;
        CMGMAPNUMRECS(c, 1, &c->rowCount);
      }
    }
    c = next;
  }
}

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
  uint32_t count = 0;
  while (count < conn->batchCount && (cmgBatchEntry(conn, count)->cursor->state & kSqlStateClosePending) != 0) ++count;
  if (count == 0) return;
  std::unordered_map<const SqlCursor*, uint32_t> last;
  for (uint32_t n = 0; n < conn->batchCount; ++n) last[cmgBatchEntry(conn, n)->cursor] = n;
  uint32_t next = 0;
  const bool sent = sqlGuard(conn->manager, [&] {
    for (uint32_t n = 0; n < count; ++n) {
      SqlCursor* c = cmgBatchEntry(conn, n)->cursor;
      if (last[c] != n) continue;
      cmgReplayEntries(conn, n + 1, &next);
      // Its statement ends at once, and with it the write locks it took for its changes: a later
      // entry of another cursor may change the same records.
      closePending(conn, c);
    }
  });
  if (!sent) CMGCLEARERROR(conn->manager);
  // The entries sent refer to cursors that are closed now; nothing reads them before they go.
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
