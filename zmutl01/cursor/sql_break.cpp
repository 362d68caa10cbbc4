// Break levels: creating, undoing and dropping them, declaring break fields, and emptying the
// group counts so that the next fetch groups the rows again.
#include "zmutl01/cursor/sql_break.h"

#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/cursor/row_index.h"
#include "zmutl01/cursor/row_log.h"
#include "zmutl01/cursor/sql_agg.h"
#include "zmutl01/cursor/sql_internal.h"
#include "zmutl01/include/zb_tmp.h"

namespace {

// Builds and takes down the chain of break levels that hangs off a cursor's breakChain, newest
// level first. SQLBREAK pushes a level with a temporary log of its own, SQLBREAKFIELD then ties
// columns to the newest level, SQLBREAKUNDOLAST pops that level and SQLBREAKRESET empties the
// chain. Adding or undoing a level ends in SQLBREAKRESETCHILDCOUNTS, because the counts of the
// other levels no longer fit the new nesting. Failures end up in the manager context, which each
// exported call clears first.
void setNoMemory(SqlCursor* c) { cmgSetError(sqlManager(c), static_cast<int16_t>(kSqlMsgNoMemory), nullptr); }

// Every column's nodes of the record (the cursor: its grand totals) go.
void deleteAggregatesOf(SqlCursor* c, const SqlCursor* record) {
  // A null level selects the cursor's own nodes, the grand totals.
  const SqlBreakLevel* level = record == c ? nullptr : record;
  for (uint16_t i = 0; c->columns != nullptr && i < c->columnCount; ++i) {
    if (c->columns[i] != nullptr) sqlAggDeleteNodes(c, c->columns[i], level, kSqlAggAnyKind);
  }
}

// Break storage of the columns of one level (0: of every level).
void freeBreakValues(SqlCursor* c, uint16_t level) {
  for (uint16_t i = 0; c->columns != nullptr && i < c->columnCount; ++i) {
    SqlColumn* col = c->columns[i];
    if (col == nullptr) return;
    const SqlBreakValue* value = sqlBreakValueOf(col);
    if (value == nullptr || (level != 0 && value->level != level)) continue;
    MEMFREE(c->pool, col->breakValue);
    col->breakValue = nullptr;
  }
}

void closeLevelLog(SqlBreakLevel* level) {
  if (level->log != nullptr) TMPCLOSE(level->log);
  level->log = nullptr;
}

void freeLevel(SqlCursor* c, SqlBreakLevel* level) {
  MEMFREE(c->pool, level->indexPath);
  // SQLBREAK puts the level sqlExtSpan bytes into its block, so the block is freed from that base:
  // with a span of 64, a level at base + 64 gives back base. The span is computed again from
  // cursorExt, which must therefore still be the one used for the allocation.
  MEMFREE(c->pool, reinterpret_cast<char*>(level) - sqlExtSpan(c->cursorExt));
}

bool anyLevelAggregates(const SqlCursor* c) {
  for (const SqlCursor* l = c->breakChain; l != nullptr; l = l->breakChain) {
    if (l->loggedAggs != nullptr) return true;
  }
  return false;
}

}  // namespace

void sqlDropBreakLevels(SqlCursor* c, uint16_t flags) {
  // The cursor's breakChain leads to the newest level, so starting at the cursor itself treats its
  // grand totals in the same loop as the levels. Its own log stays open.
  SqlCursor* first = (flags & kSqlBreakDropGrandTotals) != 0 ? c : c->breakChain;
  for (SqlCursor* r = first; r != nullptr; r = r->breakChain) {
    if (r != c) closeLevelLog(r);
    deleteAggregatesOf(c, r);
  }
  freeBreakValues(c, 0);
  for (SqlBreakLevel* level = c->breakChain; level != nullptr;) {
    // The link lies inside the block that freeLevel gives back, so it is read first.
    SqlBreakLevel* older = level->breakChain;
    freeLevel(c, level);
    level = older;
  }
  c->breakCount = 0;
  c->breakLevel = 0;
  c->breakChain = nullptr;
}

ZB_EXPORT void SQLBREAKRESETCHILDCOUNTS(SqlCursor* cursor) noexcept {
  if (cursor == nullptr) return;
  CMGCLEARERROR(sqlManager(cursor));
  for (SqlBreakLevel* level = cursor->breakChain; level != nullptr; level = level->breakChain) {
    // A level that has counted no rows, such as one SQLBREAK has just made, needs no index reset.
    // When a reset fails, the newer levels are already emptied while this one and the older ones
    // keep their counts.
    if (level->groupedRows != 0 && sqlRowIndexReset(level) != 0) {
      setNoMemory(cursor);
      return;
    }
    level->currentRow = 0;
    level->rowCount = 0;
    level->nextRow = 1;
    level->groupedRows = 0;
    level->loggedRows = 0;
  }
  // Group totals are only rebuilt from rows not yet accumulated: count every row again.
  if (anyLevelAggregates(cursor)) sqlAggClear(cursor);
}

ZB_EXPORT void SQLBREAK(SqlCursor* cursor) noexcept {
  if (cursor == nullptr) return;
  CMGCLEARERROR(sqlManager(cursor));
  const uint32_t span = sqlExtSpan(cursor->cursorExt);
  auto* base = static_cast<char*>(MEMALLOCZ(cursor->pool, span + sizeof(SqlCursor)));
  if (base == nullptr) return setNoMemory(cursor);
  auto* level = reinterpret_cast<SqlBreakLevel*>(base + span);
  level->pool = cursor->pool;
  level->conn = cursor->conn;
  level->cursorExt = cursor->cursorExt;
  if (TMPOPEN(cursor->pool, &level->log) != 0 || level->log == nullptr) {
    MEMFREE(cursor->pool, base);
    return setNoMemory(cursor);
  }
  level->breakChain = cursor->breakChain;
  cursor->breakChain = level;
  // The level is already linked here, so a raise is caught and undone in reverse: unlink, close
  // the log, free the block.
  if (utlCatch([&] { sqlLogReset(level); })) {
    utlClearPendingError();
    cursor->breakChain = level->breakChain;
    closeLevelLog(level);
    freeLevel(cursor, level);
    return setNoMemory(cursor);
  }
  SQLBREAKRESETCHILDCOUNTS(cursor);
  // Numbers grow inwards: the outermost level is 1, and a level added to two others becomes 3.
  level->breakLevel = ++cursor->breakCount;
}

ZB_EXPORT void SQLBREAKFIELD(SqlCursor* cursor, uint16_t column) noexcept {
  if (cursor == nullptr) return;
  CmgContext* ctx = sqlManager(cursor);
  CMGCLEARERROR(ctx);
  SqlColumn* col = sqlColumnAt(cursor, column);
  // A field needs a level to belong to.
  if (col == nullptr || cursor->breakCount == 0) return;
  if (col->breakValue != nullptr) {
    cmgSetError(ctx, static_cast<int16_t>(kSqlMsgSecondBreak), col->name != nullptr ? col->name : "");
    return;
  }
  // One block holds the header and, right behind it, the width bytes that bytes() points to.
  auto* value = static_cast<SqlBreakValue*>(MEMALLOCZ(cursor->pool, sizeof(SqlBreakValue) + col->width));
  if (value == nullptr) return setNoMemory(cursor);
  value->level = cursor->breakCount;
  value->length = kSqlLengthNull;
  col->breakValue = value;
}

ZB_EXPORT void SQLBREAKRESET(SqlCursor* cursor, uint16_t flags) noexcept {
  if (cursor == nullptr) return;
  CMGCLEARERROR(sqlManager(cursor));
  sqlDropBreakLevels(cursor, flags);
}

ZB_EXPORT void SQLBREAKUNDOLAST(SqlCursor* cursor) noexcept {
  if (cursor == nullptr) return;
  CMGCLEARERROR(sqlManager(cursor));
  SqlBreakLevel* level = cursor->breakChain;
  if (level == nullptr) return;
  // Nodes of the level must not outlive it.
  deleteAggregatesOf(cursor, level);
  closeLevelLog(level);
  // breakCount still is the number of the level being removed, so only its columns lose their
  // storage; the decrement has to come later.
  freeBreakValues(cursor, cursor->breakCount);
  cursor->breakChain = level->breakChain;
  freeLevel(cursor, level);
  --cursor->breakCount;
  // Keeps breakLevel within the levels left: with both at 3, both become 2.
  if (cursor->breakLevel > cursor->breakCount) cursor->breakLevel = cursor->breakCount;
  // The new innermost level counted groups of the removed one, not rows: group again.
  SQLBREAKRESETCHILDCOUNTS(cursor);
}
