// The aggregate exports: creating, deleting, resetting and reading a column's totals.
#include <cstring>

#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/cursor/sql_agg.h"
#include "zmutl01/cursor/sql_internal.h"
#include "zmutl01/foundation/utl_collate.h"
#include "zmutl01/include/zb_bcv.h"

namespace {

// Each aggregate is one zero-filled node in the cursor's pool, linked into its column's list and,
// unless it is a grand total, into its break level's list as well. Creating one links it and then
// restarts all totals, because rows already passed are not in it; deleting one takes it out of
// both lists before its memory goes. Reading finds the node by column, level and kind and converts
// its stored count and value to the caller's form.
constexpr uint16_t kCountSize = 4;
constexpr uint16_t kNumberSize = 12;
constexpr uint16_t kTextExtra = 5;  // the count and the terminator

// A level handed in must be one of the cursor's own.
bool levelOfCursor(const SqlCursor* c, const SqlBreakLevel* level) {
  // A null level stands for a grand total, which belongs to no break level.
  if (level == nullptr) return true;
  for (const SqlCursor* l = c->breakChain; l != nullptr; l = l->breakChain) {
    if (l == level) return true;
  }
  return false;
}

SqlAggNode* findNode(SqlColumn* col, const SqlBreakLevel* level, uint16_t kind) {
  for (SqlAggNode* node = sqlColumnAggs(col); node != nullptr; node = node->nextInColumn) {
    if (node->level == level && node->aggType == kind) return node;
  }
  return nullptr;
}

// A count takes 4 bytes and a number 8 more for its double; otherwise the column's width is added
// to the count and terminator, so a width of 20 needs 25 bytes.
uint16_t nodeSize(const SqlColumn* col, uint16_t kind) {
  if (kind == kSqlAggCount) return kCountSize;
  if ((col->flags & (kSqlColFixed | kSqlColLogical)) != 0) return kNumberSize;
  return static_cast<uint16_t>(col->width + kTextExtra);
}

// Walks the links rather than the nodes, so removing the head needs no special case.
void unlinkFromLevel(SqlBreakLevel* level, const SqlAggNode* node) {
  for (SqlAggNode** at = reinterpret_cast<SqlAggNode**>(&level->loggedAggs); *at != nullptr;
       at = &(*at)->nextInLevel) {
    if (*at == node) {
      *at = node->nextInLevel;
      return;
    }
  }
}

// Reads the node's value into the caller's buffer as the export describes; the length given.
int32_t copyValue(SqlAggNode* node, const SqlColumn* col, void* buffer) {
  const uint32_t count = node->count();
  if (node->aggType == kSqlAggCount) {
    std::memcpy(buffer, &count, sizeof count);
    return sizeof count;
  }
  // With no values yet the buffer stays untouched and only the NULL length is reported.
  if (count == 0) return kSqlLengthNull;
  // An average is stored as a running sum and divided only here: sum 10 over 4 values gives 2.5.
  if (node->aggType == kSqlAggAverage) {
    double sum = 0;
    std::memcpy(&sum, node->value(), sizeof sum);
    const double average = sum / count;
    std::memcpy(buffer, &average, sizeof average);
    return sizeof average;
  }
  if (col->type == kValueDateTime && node->value()[0] == kSqlAggNullDateTime) return kSqlLengthNull;
  // The buffer must take the whole value area: for a character column that is width + 1 bytes,
  // although the length reported is the width.
  std::memcpy(buffer, node->value(), node->size - 4u);
  if ((col->flags & kSqlColShortChar) != 0) return col->width;
  return node->size - 4;
}

}  // namespace

void sqlAggDeleteNodes(SqlCursor* cursor, SqlColumn* col, const SqlBreakLevel* level, uint16_t kind) {
  for (SqlAggNode** at = reinterpret_cast<SqlAggNode**>(&col->aggs); *at != nullptr;) {
    SqlAggNode* node = *at;
    if (node->level != level || (kind != kSqlAggAnyKind && node->aggType != kind)) {
      at = &node->nextInColumn;
      continue;
    }
    *at = node->nextInColumn;
    // Writing and loading group records walks the level's list, so the node must leave it before
    // it is freed.
    if (node->level != nullptr) unlinkFromLevel(node->level, node);
    MEMFREE(cursor->pool, node);
    // SQLAGGCREATE keeps one node per column, level and kind, so a single kind has no second
    // match.
    if (kind != kSqlAggAnyKind) return;
  }
}

ZB_EXPORT void SQLAGGCREATE(SqlCursor* cursor, SqlBreakLevel* level, uint16_t column, uint16_t kind,
                            uint8_t callerByte) noexcept {
  if (cursor == nullptr) return;
  CMGCLEARERROR(sqlManager(cursor));
  SqlColumn* col = sqlColumnAt(cursor, column);
  if (col == nullptr || kind > kSqlAggAverage || !levelOfCursor(cursor, level)) return;
  // Creating the same aggregate again replaces the caller's byte and keeps the totals gathered so
  // far.
  if (SqlAggNode* same = findNode(col, level, kind); same != nullptr) {
    same->callerByte = callerByte;
    return;
  }
  const uint16_t size = nodeSize(col, kind);
  auto* node = static_cast<SqlAggNode*>(MEMALLOCZ(cursor->pool, sizeof(SqlAggNode) + size));
  if (node == nullptr) {
    cmgSetError(sqlManager(cursor), static_cast<int16_t>(kSqlMsgNoMemory), nullptr);
    return;
  }
  node->aggType = kind;
  node->size = size;
  node->level = level;
  node->callerByte = callerByte;
  node->nextInColumn = sqlColumnAggs(col);
  col->aggs = node;
  if (level != nullptr) {
    node->nextInLevel = sqlLevelAggs(level);
    level->loggedAggs = node;
  }
  sqlAggClear(cursor);
  if (kind != kSqlAggCount && (col->flags & kSqlColShortChar) != 0) utlInitCollation();
}

// The signed kind is converted to unsigned, so -1 becomes 0xFFFF, kSqlAggAnyKind, and removes all
// the column's aggregates at that level.
ZB_EXPORT void SQLAGGDELETE(SqlCursor* cursor, SqlBreakLevel* level, uint16_t column,
                            int16_t kind) noexcept {
  if (cursor == nullptr) return;
  CMGCLEARERROR(sqlManager(cursor));
  SqlColumn* col = sqlColumnAt(cursor, column);
  if (col != nullptr) sqlAggDeleteNodes(cursor, col, level, static_cast<uint16_t>(kind));
}

ZB_EXPORT void SQLAGGRESET(SqlCursor* cursor) noexcept {
  if (cursor == nullptr) return;
  CMGCLEARERROR(sqlManager(cursor));
  sqlAggClear(cursor);
}

// Returns 1 when the aggregate exists, even if its length comes back as NULL; on 0 the length is
// left unset.
ZB_EXPORT int16_t SQLAGGGETVALUE(SqlCursor* cursor, SqlBreakLevel* level, uint16_t column,
                                 uint16_t kind, void* buffer, int32_t* length) noexcept {
  if (cursor == nullptr) return 0;
  CMGCLEARERROR(sqlManager(cursor));
  SqlColumn* col = sqlColumnAt(cursor, column);
  if (col == nullptr || buffer == nullptr || length == nullptr) return 0;
  SqlAggNode* node = findNode(col, level, kind);
  if (node == nullptr) return 0;
  *length = copyValue(node, col, buffer);
  return 1;
}
