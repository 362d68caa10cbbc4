// Display masks of columns; a mask on a break field also decides when its value changes.
#include <cstring>

#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/cursor/sql_internal.h"
#include "zmutl01/include/zb_beu.h"
#include "zmutl01/include/zb_msk.h"

namespace {

constexpr uint16_t kErrorTextMax = 512;

// The task's last error (the mask compiler's) becomes the manager's.
void takeTaskError(CmgContext* ctx) {
  uint16_t id = 0;
  char text[kErrorTextMax] = {};
  BEUERGET(&id, text, kErrorTextMax);
  cmgSetErrorText(ctx, static_cast<int16_t>(id), text);
}

}  // namespace

ZB_EXPORT void SQLMASKSET(SqlCursor* cursor, uint16_t column, const char* text) noexcept {
  if (cursor == nullptr) return;
  CmgContext* ctx = sqlManager(cursor);
  CMGCLEARERROR(ctx);
  if (cursor->columns == nullptr || column >= cursor->columnCount) return;
  SqlColumn* col = cursor->columns[column];
  auto* mask = static_cast<BcvMask*>(MEMALLOCZ(cursor->pool, sizeof(BcvMask)));
  if (mask == nullptr) {
    cmgSetError(ctx, static_cast<int16_t>(kSqlMsgNoMemory), nullptr);
    return;
  }
  const auto precision = static_cast<uint32_t>(col->precision);
  const uint16_t rc = BCVMSKCP(mask, text, col->type, static_cast<uint32_t>(col->displaySize), col->nativeType,
                               static_cast<uint16_t>(precision), static_cast<uint16_t>(precision >> 16));
  if (rc != 0) {
    MEMFREE(cursor->pool, mask);
    takeTaskError(ctx);
    return;
  }
  // Grouping follows the displayed values: group the rows again.
  if (col->breakValue != nullptr) SQLBREAKRESETCHILDCOUNTS(cursor);
  MEMFREE(cursor->pool, col->mask);
  col->mask = mask;
}
