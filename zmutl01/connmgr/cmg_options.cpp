// The options dialogs and option texts of file-source drivers, forwarded as driver options. The
// caller's first value travels in the statement position unchanged, as the driver expects.
#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/include/zb_cmg.h"

namespace {

// Connects a file source when needed and sends the option; a failure reads the driver's error
// with the caller's value as the statement.
void sendFileOption(CmgConnection* conn, uint16_t option, uint32_t valueA, DrvOptionValue valueB) {
  if (conn == nullptr || conn->manager == nullptr) return;
  CmgContext* ctx = conn->manager;
  CMGCLEARERROR(ctx);
  if ((conn->flags & kConnFileSource) == 0) return;
  if (conn->driver == nullptr) CMGCONNECT(conn, nullptr, kLogonDialogs);
  DrvHandle* h = conn->driver;
  if (h == nullptr || h->entries.setOption == nullptr) return;
  const int16_t status = h->entries.setOption(h->driverConnection, valueA, option, valueB);
  if (status == kDrvOk) return;
  DrvStatement asStatement{h, valueA};
  cmgDriverFailed(ctx, h, valueA != 0 ? &asStatement : nullptr, status);
}

}  // namespace

ZB_EXPORT void CMGDLGCLEAROPTIONS(CmgContext* ctx, uint16_t flag) noexcept {
  if (ctx == nullptr) return;
  CMGCLEARERROR(ctx);
  for (CmgConnection* c = ctx->connections; c != nullptr; c = c->next)
    if ((c->flags & kConnFileSource) != 0 && c->driver != nullptr)
      DBSETOPTION(c->driver, nullptr, kOptClearOptions, flag);
}

ZB_EXPORT void CMGDLGSETOPTIONS(CmgConnection* conn, uint32_t valueA,
                                DrvOptionValue valueB) noexcept {
  sendFileOption(conn, kOptDialogTexts, valueA, valueB);
}

ZB_EXPORT void CMGDLGBOX(CmgConnection* conn, uint32_t valueA, void* recordB) noexcept {
  if (recordB != nullptr) static_cast<DrvDialogRecord*>(recordB)->word4 = 1;
  sendFileOption(conn, kOptDialog, valueA, reinterpret_cast<DrvOptionValue>(recordB));
}
