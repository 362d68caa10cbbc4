// The deferred-change batch of a connection: entries in chunks of up to 4000 in the manager's
// pool, each with copies of the values it changes, replayed in queue order at commit.
#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/cursor/row_log.h"
#include "zmutl01/cursor/sql_batch.h"
#include "zmutl01/cursor/sql_change_stmt.h"
#include "zmutl01/cursor/sql_internal.h"

namespace {

// Changes made in deferred mode are queued with their own copies of values and keys, so the
// cursor's buffers can move on to other rows before the commit. Until then the queue is also read
// backwards, to translate a row number the caller sees into the driver's and to lay pending values
// over a fetched row. At commit the entries are put back into the cursor's columns and sent to the
// driver in queue order, since each row number counts on the changes queued before it. Replayed
// entries are then dropped from the front.
MemPool poolOf(CmgConnection* conn) { return conn->manager->pool; }
CmgBatchEntry** chunks(CmgConnection* conn) { return static_cast<CmgBatchEntry**>(conn->batchChunks); }

// Room for entry n (the current count).
void makeRoom(CmgConnection* conn, uint32_t n) {
  MemPool pool = poolOf(conn);
  const uint32_t chunk = n / kBatchChunkEntries;
  const uint32_t place = n % kBatchChunkEntries;
  // A chunk starts here: with 4000 entries per chunk, entry 4000 gives chunk 1, place 0, and the
  // pointer table grows to two.
  if (place == 0) {
    const uint32_t tableSize = (chunk + 1) * static_cast<uint32_t>(sizeof(CmgBatchEntry*));
    if (conn->batchChunks == nullptr) {
      conn->batchChunks = MEMALLOCZ(pool, tableSize);
      if (conn->batchChunks == nullptr) utlRaise(kSqlMsgNoMemory2);
    } else if (!MEMRESIZE(pool, &conn->batchChunks, tableSize)) {
      utlRaise(kSqlMsgNoMemory2);
    }
    chunks(conn)[chunk] = static_cast<CmgBatchEntry*>(MEMALLOCZ(pool, kBatchGrowEntries * sizeof(CmgBatchEntry)));
    if (chunks(conn)[chunk] == nullptr) utlRaise(kSqlMsgNoMemory2);
  } else if (place % kBatchGrowEntries == 0) {
    // Resizing may move the block, so a pointer to an entry of this chunk must not be kept across
    // makeRoom.
    void* block = chunks(conn)[chunk];
    if (!MEMRESIZE(pool, &block, (place + kBatchGrowEntries) * static_cast<uint32_t>(sizeof(CmgBatchEntry))))
      utlRaise(kSqlMsgNoMemory2);
    chunks(conn)[chunk] = static_cast<CmgBatchEntry*>(block);
  }
}

// A copy of the column's whole value: a long value from longData, or from the row log when only
// there; binary long values keep their zero bytes.
char* copyValue(MemPool pool, SqlCursor* c, uint16_t index) {
  const SqlColumn& col = *c->columns[index];
  const auto n = static_cast<uint32_t>(col.length);
  auto* copy = static_cast<char*>(MEMALLOC(pool, n + 1));
  if (copy == nullptr) utlRaise(kSqlMsgNoMemory2);
  copy[n] = '\0';
  // The column's own buffer holds the whole value only while the length is within the width.
  if (n <= col.width) std::memcpy(copy, col.data, n);
  else if (col.longData != nullptr) std::memcpy(copy, col.longData, n);
  else if (sqlLogReadLongValue(c, index, copy, n) != n) utlRaise(kSqlMsgNoMemory2);
  return copy;
}

void fillValues(CmgConnection* conn, SqlCursor* c, CmgBatchEntry* e) {
  std::vector<uint16_t> columns;
  // An insert records all columns, an update just the changed ones; the list is built first so
  // that the array can be allocated once at its final size.
  for (uint16_t i = 0; i < c->columnCount; ++i)
    if (e->kind == kBatchInsert || (c->columns[i]->flags & kSqlColChanged) != 0) columns.push_back(i);
  if (columns.empty()) return;
  MemPool pool = poolOf(conn);
  e->values = static_cast<CmgBatchValue*>(MEMALLOCZ(pool, static_cast<uint32_t>(columns.size() * sizeof(CmgBatchValue))));
  if (e->values == nullptr) utlRaise(kSqlMsgNoMemory2);
  for (uint16_t i : columns) {
    // The slot is counted before its copy is made. If the copy then raises, freeValues still
    // reaches the array and skips this slot's null pointer.
    CmgBatchValue& v = e->values[e->valueCount++];
    v.column = i;
    v.length = c->columns[i]->length;
    // NULL and empty values keep only their length; their copy stays null.
    if (v.length > 0) v.copy = copyValue(pool, c, i);
  }
}

// The key values a queued update or delete finds its row by.
void fillKeys(CmgConnection* conn, SqlCursor* c, CmgBatchEntry* e) {
  uint16_t n = 0;
  for (uint16_t i = 0; i < c->columnCount; ++i) n += (c->columns[i]->flags & kSqlColKey) != 0 ? 1 : 0;
  // A file source needs no keys, because the replay fetches the row by its number.
  if (n == 0 || sqlFileSource(conn)) return;
  if (e->kind == kBatchUpdate) sqlLogReadCurrentOldKeys(c);
  MemPool pool = poolOf(conn);
  e->keys = static_cast<CmgBatchValue*>(MEMALLOCZ(pool, n * static_cast<uint32_t>(sizeof(CmgBatchValue))));
  if (e->keys == nullptr) utlRaise(kSqlMsgNoMemory2);
  for (uint16_t i = 0; i < c->columnCount; ++i) {
    const SqlColumn& col = *c->columns[i];
    if ((col.flags & kSqlColKey) == 0) continue;
    CmgBatchValue& v = e->keys[e->keyCount++];
    v.column = i;
    const char* bytes = col.data;
    v.length = col.length;
    // An update may have changed the key itself, so the row is looked for by the old value, stored
    // as a 4-byte length followed by the bytes. Without an old value the length stays -1 and
    // nothing is copied.
    if (e->kind == kBatchUpdate) {
      v.length = -1;
      if (col.oldValue != nullptr) std::memcpy(&v.length, col.oldValue, sizeof v.length);
      bytes = reinterpret_cast<const char*>(col.oldValue) + 4;
    }
    // Keys are cut to kSqlShortValueMax bytes, the room ReplayKeys gives each buffer behind the
    // length.
    const int32_t kept = v.length < static_cast<int32_t>(kSqlShortValueMax) ? v.length : kSqlShortValueMax;
    if (kept <= 0) continue;
    v.copy = static_cast<char*>(MEMALLOC(pool, static_cast<uint32_t>(kept) + 1));
    if (v.copy == nullptr) utlRaise(kSqlMsgNoMemory2);
    std::memcpy(v.copy, bytes, static_cast<size_t>(kept));
    v.length = kept;
  }
}

// Pointer and count are passed by reference and reset, so a second call finds nothing left to
// free.
void freeValues(MemPool pool, CmgBatchValue*& values, uint16_t& count) {
  for (uint16_t i = 0; i < count; ++i)
    if (values[i].copy != nullptr) MEMFREE(pool, values[i].copy);
  if (values != nullptr) MEMFREE(pool, values);
  values = nullptr;
  count = 0;
}

void freeEntry(MemPool pool, CmgBatchEntry* e) {
  freeValues(pool, e->values, e->valueCount);
  freeValues(pool, e->keys, e->keyCount);
}

// Old-value buffers of the key columns filled from a queued entry for the replay's statement.
struct ReplayKeys {
  SqlCursor* cursor;
  std::vector<std::vector<uint8_t>> buffers;
  std::vector<std::pair<SqlColumn*, uint8_t*>> saved;
  ReplayKeys(SqlCursor* c, const CmgBatchEntry* e) : cursor(c) {
    for (uint16_t i = 0; i < e->keyCount; ++i) {
      const CmgBatchValue& v = e->keys[i];
      SqlColumn* col = c->columns[v.column];
      // The columns point into these inner vectors. Growing the outer vector moves them without
      // moving their bytes, so pointers handed out earlier stay valid.
      std::vector<uint8_t>& b = buffers.emplace_back(4 + kSqlShortValueMax, 0);
      std::memcpy(b.data(), &v.length, 4);
      if (v.copy != nullptr) std::memcpy(b.data() + 4, v.copy, static_cast<size_t>(v.length));
      saved.emplace_back(col, col->oldValue);
      col->oldValue = b.data();
    }
  }
  // The columns get their own buffers back before the temporary ones go away, also when the
  // statement raises.
  ~ReplayKeys() {
    for (auto& [col, old] : saved) col->oldValue = old;
  }
};

// A delete finds its row by the key values it had when it was queued.
void setDeleteKeys(SqlCursor* c, const CmgBatchEntry* e) {
  for (uint16_t i = 0; i < e->keyCount; ++i) {
    const CmgBatchValue& v = e->keys[i];
    SqlColumn* col = c->columns[v.column];
    col->length = v.length;
    if (v.copy != nullptr) std::memcpy(col->data, v.copy, static_cast<size_t>(v.length));
  }
}

// Puts one queued change to the driver.
void replayEntry(CmgConnection* conn, CmgBatchEntry* e) {
  SqlCursor* c = e->cursor;
  // A file source's driver is positioned on the row; a database source's row is found by its keys.
  if (e->kind != kBatchInsert && sqlFileSource(conn)) sqlFetchRow(c, e->row);
  c->currentRow = e->row;
  // This comes after the fetch and stays in scope until the statement has run, because the
  // columns' old-value pointers lead into its buffers.
  ReplayKeys keys(c, e);
  if (e->kind == kBatchDelete) setDeleteKeys(c, e);
  for (uint16_t i = 0; i < e->valueCount; ++i) {
    const CmgBatchValue& v = e->values[i];
    sqlSetColumnValue(c, v.column, v.copy, v.length);
    // A failed set leaves its error in the manager, so raising with 0 passes that error on instead
    // of naming a new one.
    if (conn->manager->errorId != 0) utlRaise(0);
  }
  if (e->kind == kBatchInsert) sqlInsertRow(c, e->row, 1);
  else if (e->kind == kBatchUpdate) sqlUpdateRow(c);
  else sqlDeleteRow(c);
}

}  // namespace

// There is no range check. The pointer lasts until makeRoom resizes the chunk or leading entries
// are dropped.
CmgBatchEntry* cmgBatchEntry(CmgConnection* conn, uint32_t n) {
  return &chunks(conn)[n / kBatchChunkEntries][n % kBatchChunkEntries];
}

// Entries hold plain cursor pointers and the replay uses them, so a cursor found here is still
// needed by the batch.
bool cmgBatchRefersTo(CmgConnection* conn, const SqlCursor* cursor) {
  for (uint32_t n = 0; n < conn->batchCount; ++n) {
    if (cmgBatchEntry(conn, n)->cursor == cursor) return true;
  }
  return false;
}

ZB_EXPORT void CMGADDBATCHENTRY(CmgConnection* conn, SqlCursor* cursor, uint16_t kind,
                                uint32_t row) noexcept(false) {
  makeRoom(conn, conn->batchCount);
  // The slot lies past the count and may hold remains of a moved entry, so it is overwritten whole
  // before anything is filled in.
  CmgBatchEntry* e = cmgBatchEntry(conn, conn->batchCount);
  *e = CmgBatchEntry{cursor, kind, row, 0, nullptr, 0, nullptr};
  // Counted only once its values are copied, so a failure leaves no half entry to replay.
  struct Undo {
    CmgConnection* conn;
    CmgBatchEntry* e;
    bool armed = true;
    ~Undo() {
      if (armed) freeEntry(poolOf(conn), e);
    }
  } undo{conn, e};
  if (kind != kBatchDelete) fillValues(conn, cursor, e);
  if (kind != kBatchInsert) fillKeys(conn, cursor, e);
  undo.armed = false;
  ++conn->batchCount;
}

// Adjusts a row count by the cursor's queued inserts and deletes; updates count 0. With 3 inserts
// and 1 delete, 100 becomes 102, or 98 when subtract is set.
ZB_EXPORT void CMGMAPNUMRECS(SqlCursor* cursor, uint16_t subtract, uint32_t* rowCount) noexcept {
  if (cursor == nullptr || rowCount == nullptr) return;
  CmgConnection* conn = cursor->conn;
  int32_t sum = 0;
  for (uint32_t n = 0; n < conn->batchCount; ++n) {
    const CmgBatchEntry* e = cmgBatchEntry(conn, n);
    if (e->cursor != cursor) continue;
    sum += e->kind == kBatchInsert ? 1 : e->kind == kBatchDelete ? -1 : 0;
  }
  if (subtract != 0) sum = -sum;
  *rowCount = static_cast<uint32_t>(static_cast<int64_t>(*rowCount) + sum);
}

// The unknown-count marker must pass unchanged, since adding to it would turn it into an ordinary
// number.
void sqlMapRowCount(SqlCursor* cursor, uint32_t* rowCount) {
  if (*rowCount != kSqlRowUnknown) CMGMAPNUMRECS(cursor, 0, rowCount);
}

// Finds the queued values for a row and the row's number before the batch. It allocates the list
// in the cursor's pool for the caller to free; the items point into the batch and last only as
// long as their entries. Running out of memory sets the manager's error and leaves values null.
void cmgCollectPendingValues(SqlCursor* cursor, uint32_t row, CmgBatchValue*** values,
                             uint16_t* count, int32_t* before) {
  CmgConnection* conn = cursor->conn;
  *values = nullptr;
  *count = 0;
  auto r = static_cast<int64_t>(row);
  std::vector<CmgBatchEntry*> found;
  // Going from newest to oldest takes each change back. For row 5 after a delete of row 3 and then
  // an insert at row 2, the insert lowers r to 4 and the delete raises it to 5 again, the driver's
  // number. An insert of the row itself ends the search with -1, as older entries cannot concern
  // it.
  for (uint32_t n = conn->batchCount; n > 0 && r >= 0; --n) {
    CmgBatchEntry* e = cmgBatchEntry(conn, n - 1);
    if (e->cursor != cursor) continue;
    if (e->kind == kBatchInsert && e->row < r) --r;
    else if (e->kind == kBatchInsert && e->row == r) { found.push_back(e); r = -1; }
    else if (e->kind == kBatchUpdate && e->row == r) found.push_back(e);
    else if (e->kind == kBatchDelete && e->row <= r) ++r;
  }
  *before = static_cast<int32_t>(r);
  // At least one slot is allocated, so that a null list can only mean failure, which CmgPendingRow
  // relies on.
  const uint32_t size = (cursor->columnCount > 0 ? cursor->columnCount : 1) * static_cast<uint32_t>(sizeof(CmgBatchValue*));
  auto** list = static_cast<CmgBatchValue**>(MEMALLOCZ(cursor->pool, size));
  if (list == nullptr) {
    cmgSetError(conn->manager, static_cast<int16_t>(kSqlMsgNoMemory), nullptr);
    return;
  }
  std::vector<bool> taken(cursor->columnCount, false);
  for (CmgBatchEntry* e : found) {
    for (uint16_t i = 0; i < e->valueCount; ++i) {
      CmgBatchValue* v = &e->values[i];
      // Entries were found newest first, so the first value seen for a column is the current one
      // and older ones are passed over.
      if (v->column >= cursor->columnCount || taken[v->column]) continue;
      taken[v->column] = true;
      list[(*count)++] = v;
    }
  }
  *values = list;
}

CmgPendingRow::CmgPendingRow(SqlCursor* cursor, uint32_t row, bool askBatch)
    : cursor_(cursor), driverRow_(static_cast<int32_t>(row)) {
  // Rows past the signed range (an unknown count) are none the batch has made.
  const CmgConnection* conn = cursor->conn;
  // On this early return the driver's row number remains the one passed in and there are no
  // pending values.
  if (!askBatch || conn->transactionMode != kTransDeferred || conn->batchCount == 0 || row > INT32_MAX) return;
  cmgCollectPendingValues(cursor, row, &values_, &count_, &driverRow_);
  if (values_ == nullptr) utlRaise(0);  // the error is in the manager context
  inDriver_ = driverRow_ != -1;
}

CmgPendingRow::~CmgPendingRow() {
  if (values_ != nullptr) MEMFREE(cursor_->pool, values_);
}

// Null means the batch does not change this column. The result belongs to the batch and must not
// be freed.
const CmgBatchValue* CmgPendingRow::value(uint16_t column) const {
  for (uint16_t k = 0; k < count_; ++k)
    if (values_[k]->column == column) return values_[k];
  return nullptr;
}

void CmgPendingRow::fill() const {
  for (uint16_t k = 0; k < count_; ++k) {
    const CmgBatchValue* v = values_[k];
    SqlColumn* col = cursor_->columns[v->column];
    col->length = v->length;
    if (v->length <= 0) continue;
    const auto whole = static_cast<uint32_t>(v->length);
    if (whole > kSqlShortValueMax) {
      MEMFREE(cursor_->pool, col->longData);
      // The pointer is cleared first because the allocation raises on failure and would otherwise
      // leave the column with freed memory.
      col->longData = nullptr;
      col->longData = static_cast<char*>(sqlPoolAlloc(cursor_->pool, whole + 1, kSqlMsgNoMemory));
      std::memcpy(col->longData, v->copy, whole);
    }
    // The short buffer gets as much of the value as fits, also when the whole of it went to
    // longData.
    const uint32_t room = std::min<uint32_t>(static_cast<uint32_t>(col->width), kSqlShortValueMax);
    std::memcpy(col->data, v->copy, std::min(whole, room));
  }
}

void cmgFreeBatch(CmgConnection* conn) {
  cmgDropLeadingEntries(conn, conn->batchCount);
}

// The count must not exceed batchCount, or the unsigned remainder wraps round.
void cmgDropLeadingEntries(CmgConnection* conn, uint32_t count) {
  MemPool pool = poolOf(conn);
  for (uint32_t n = 0; n < count; ++n) freeEntry(pool, cmgBatchEntry(conn, n));
  // The rest move to the front in place, so that nothing is allocated and nothing can fail; the
  // chunks they no longer reach are freed, and makeRoom grows the batch from there again.
  const uint32_t rest = conn->batchCount - count;
  // Copying upwards is correct for the overlap, as each target lies before its source. The values
  // change owner with the entry and are not freed.
  for (uint32_t n = 0; n < rest; ++n) *cmgBatchEntry(conn, n) = *cmgBatchEntry(conn, count + n);
  const uint32_t chunkCount = (conn->batchCount + kBatchChunkEntries - 1) / kBatchChunkEntries;
  // Dropping 5000 of 9000 entries leaves 4000, so one of three chunks is kept; the next entry then
  // starts chunk 1 anew.
  const uint32_t kept = (rest + kBatchChunkEntries - 1) / kBatchChunkEntries;
  for (uint32_t k = kept; k < chunkCount; ++k) MEMFREE(pool, chunks(conn)[k]);
  if (kept == 0 && conn->batchChunks != nullptr) {
    MEMFREE(pool, conn->batchChunks);
    conn->batchChunks = nullptr;
  }
  conn->batchCount = rest;
}

// Entries stay queued after the replay; releasing them is left to cmgFreeBatch or
// cmgDropLeadingEntries.
void cmgReplayBatch(CmgConnection* conn) {
  if (conn->transactionMode == kTransDriver) return;
  uint32_t next = 0;
  cmgReplayEntries(conn, conn->batchCount, &next);
}

// Replays from *next up to end. When an entry raises, *next still names it, so the caller can tell
// how many went through.
void cmgReplayEntries(CmgConnection* conn, uint32_t end, uint32_t* next) {
  // CmgPendingRow consults the batch only in deferred mode, so during the replay row numbers are
  // taken as the driver's own.
  conn->transactionMode = kTransReplay;
  struct Mode {
    CmgConnection* conn;
    uint32_t from;
    uint32_t end;
    // Runs on success and on a raise alike, and covers the whole range asked for, including
    // entries not reached.
    ~Mode() {
      conn->transactionMode = kTransDeferred;
      // The buffers hold the last replayed values: the next fetch reads each cursor's row afresh.
      for (uint32_t n = from; n < end; ++n) cmgBatchEntry(conn, n)->cursor->currentRow = 0;
    }
  } mode{conn, *next, end};
  for (; *next < end; ++*next) replayEntry(conn, cmgBatchEntry(conn, *next));
}
