// Group records of break levels: the totals of a group's aggregates, saved as it is left and
// loaded as it is entered again.
#include <vector>

#include "zmutl01/cursor/row_index.h"
#include "zmutl01/cursor/row_log.h"
#include "zmutl01/cursor/row_log_bytes.h"
#include "zmutl01/cursor/row_log_format.h"
#include "zmutl01/cursor/sql_agg.h"
#include "zmutl01/foundation/tmp_file.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_messages.h"

namespace {

constexpr uint32_t kAggItemHead = 3;  // tag and 2-byte length

uint16_t headerCount(TmpFile* log, uint32_t* at) {
  uint8_t header[kLogHeaderSize];
  sqlLogGetBytes(log, at, header, kLogHeaderSize);
  return rowlog::readLe16(header) & kLogHeaderCount;
}

// Bytes of a group record that holds only aggregate items written in one piece; 0 when it has
// anything else (then it is not given back).
uint32_t plainGroupSize(TmpFile* log, uint32_t position) {
  uint32_t at = position;
  uint16_t left = headerCount(log, &at);
  while (left > 0) {
    const LogItem item = logReadItem(log, at);
    if (item.kind != LogItemKind::kAggregate) return 0;
    at = item.end;
    --left;
  }
  return at - position;
}

}  // namespace

void sqlLogReadAggItems(SqlBreakLevel* level, uint32_t position) {
  uint32_t at = position;
  uint16_t left = headerCount(level->log, &at);
  SqlAggNode* node = sqlLevelAggs(level);
  while (left > 0 && node != nullptr) {
    const LogItem item = logReadItem(level->log, at);
    if (item.kind == LogItemKind::kContinue) {
      at = item.field;
      continue;
    }
    if (item.kind != LogItemKind::kAggregate || item.field > node->size) return;
    uint32_t from = item.value;
    sqlLogGetBytes(level->log, &from, node->piece(), item.field);
    at = item.end;
    node = node->nextInLevel;
    --left;
  }
}

void sqlLogWriteGroupRow(SqlBreakLevel* level, uint32_t group) {
  uint32_t old = kRowNoRecord;
  const uint16_t found = sqlRowIndexLookup(level, group, &old);
  if (found != 0 && found != kRowNotLogged) utlRaise(found);
  if (found == kRowNotLogged) return;
  if (old != kRowNoRecord) {
    const uint32_t size = plainGroupSize(level->log, old);
    if (size != 0) tmpUnreserve(level->log, old, size);
  }
  std::vector<uint8_t> bytes(kLogHeaderSize);
  uint16_t items = 0;
  for (SqlAggNode* node = sqlLevelAggs(level); node != nullptr; node = node->nextInLevel) {
    uint8_t head[kAggItemHead] = {kLogTagAggregate};
    rowlog::writeLe16(head + 1, node->size);
    bytes.insert(bytes.end(), head, head + kAggItemHead);
    bytes.insert(bytes.end(), node->piece(), node->piece() + node->size);
    ++items;
  }
  rowlog::writeLe16(bytes.data(), items);
  uint32_t at = tmpReserve(level->log, static_cast<uint32_t>(bytes.size()));
  const uint32_t position = at;
  sqlLogPutBytes(level->log, &at, bytes.data(), static_cast<uint32_t>(bytes.size()));
  if (const uint16_t rc = sqlRowIndexSet(level, group, position); rc != 0) utlRaise(rc);
}
