// The error plumbing every cursor-engine file shares: storing a raise in the manager context,
// pool copies that raise, and the check after each driver call.
#include <cstring>

#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/cursor/sql_internal.h"

void sqlStorePendingError(CmgContext* ctx) {
  const uint16_t id = utlPendingErrorId();
  if (id != 0) cmgSetError(ctx, static_cast<int16_t>(id), utlPendingErrorText());
  utlClearPendingError();
}

void* sqlPoolAlloc(MemPool pool, uint32_t size, uint16_t id) {
  void* p = MEMALLOCZ(pool, size);
  if (p == nullptr) utlRaise(id);
  return p;
}

char* sqlPoolCopyN(MemPool pool, const char* text, uint32_t length, uint16_t id) {
  auto* copy = static_cast<char*>(sqlPoolAlloc(pool, length + 1, id));
  std::memcpy(copy, text, length);
  return copy;
}

char* sqlPoolCopy(MemPool pool, const char* text, uint16_t id) {
  return sqlPoolCopyN(pool, text, static_cast<uint32_t>(std::strlen(text)), id);
}

void cmgCheckDriverResult(CmgConnection* conn, DrvStatement* stmt, int16_t result) {
  CmgContext* ctx = conn->manager;
  if (result == kDrvNoMemory) {
    cmgSetError(ctx, static_cast<int16_t>(kSqlMsgNoMemory), nullptr);
    utlRaise(0);
  }
  CMGSETDRIVERERROR(ctx, conn->driver, stmt);
  if (result == kDrvWarning || result == kDrvAborted) {
    ctx->flags |= kCtxWarning;
    return;
  }
  // A failure the driver queued no text for still leaves an error behind.
  if (ctx->errorId == 0) cmgSetError(ctx, result, nullptr);
  ctx->flags &= static_cast<uint16_t>(~kCtxWarning);
  utlRaise(0);
}
