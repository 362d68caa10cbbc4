// Change entries of an open transaction: what a roll-back needs to restore the row log and index.
// Kept as 9-byte entries {32-bit position, 32-bit row, 8-bit kind}, grown 100 at a time.
#include <cstring>

#include "zmutl01/cursor/row_log.h"
#include "zmutl01/cursor/row_log_bytes.h"

namespace {

uint8_t* entryBytes(const SqlCursor* c, uint16_t i) {
  return static_cast<uint8_t*>(c->undoList) + uint32_t{i} * kSqlUndoEntrySize;
}

}  // namespace

uint16_t sqlUndoAdd(SqlCursor* c, uint16_t kind, uint32_t position, uint32_t row) {
  if (c->conn == nullptr || c->conn->transactionMode == 0) return 0;
  if (c->undoCount >= kSqlUndoMax) return 1;
  if (c->undoList == nullptr || c->undoCount % kSqlUndoStep == 0) {
    const uint32_t size = (uint32_t{c->undoCount} + kSqlUndoStep) * kSqlUndoEntrySize;
    if (c->undoList == nullptr) {
      c->undoList = MEMALLOC(c->pool, size);
      if (c->undoList == nullptr) return 1;
    } else if (!MEMRESIZE(c->pool, &c->undoList, size)) {
      return 1;
    }
  }
  uint8_t* e = entryBytes(c, c->undoCount);
  rowlog::writeLe32(e, position);
  rowlog::writeLe32(e + 4, row);
  e[8] = static_cast<uint8_t>(kind);
  ++c->undoCount;
  return 0;
}

SqlUndoEntry sqlUndoEntry(const SqlCursor* c, uint16_t i) {
  const uint8_t* e = entryBytes(c, i);
  return SqlUndoEntry{rowlog::readLe32(e), rowlog::readLe32(e + 4), e[8]};
}

void sqlUndoFree(SqlCursor* c) {
  MEMFREE(c->pool, c->undoList);
  c->undoList = nullptr;
  c->undoCount = 0;
}
