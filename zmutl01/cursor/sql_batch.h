// Transactions of a connection and the deferred-change batch: in the deferred mode every row
// change of every cursor waits in the batch and is replayed against the driver at commit, while
// the cursors already show it.
#pragma once

#include <cstdint>

#include "zmutl01/include/zb_sql.h"

constexpr uint16_t kSqlMsgNoTransactions = 2108;

struct CmgBatchValue {
  uint16_t column;  // from 0
  int32_t length;   // -2 NULL
  char* copy;       // null when length <= 0
};

struct CmgBatchEntry {
  SqlCursor* cursor;
  uint16_t kind;
  uint32_t row;
  uint16_t valueCount;
  CmgBatchValue* values;  // null for a delete
  // The row's key values when it was queued (old keys of an update, current keys of a delete):
  // later entries move rows about in the log, so the replay cannot find them there.
  uint16_t keyCount;
  CmgBatchValue* keys;
};

constexpr uint32_t kBatchChunkEntries = 4000;
constexpr uint32_t kBatchGrowEntries = 100;

// Entry n of the connection's batch (n below batchCount).
CmgBatchEntry* cmgBatchEntry(CmgConnection* conn, uint32_t n);
// Whether an entry of the connection's batch belongs to the cursor.
bool cmgBatchRefersTo(CmgConnection* conn, const SqlCursor* cursor);
// The waiting values of the cursor's row, newest first per column, in an array allocated in the
// cursor's pool (the caller frees it), their count, and the row's number before the batch (-1
// when it was inserted within it). On failure the error is in the manager context and *values null.
void cmgCollectPendingValues(SqlCursor* cursor, uint32_t row, CmgBatchValue*** values,
                             uint16_t* count, int32_t* before);
// The waiting values of a cursor's row while it is read, and the driver's row behind it (none
// for a row that exists only in the batch). Outside the deferred mode, or when the batch is not
// asked, the driver's row is the row and nothing waits. Raises when the values cannot be collected.
class CmgPendingRow {
 public:
  CmgPendingRow(SqlCursor* cursor, uint32_t row, bool askBatch = true);
  ~CmgPendingRow();
  CmgPendingRow(const CmgPendingRow&) = delete;
  CmgPendingRow& operator=(const CmgPendingRow&) = delete;

  bool inDriver() const { return inDriver_; }
  // Whether the batch still changes the row (its values are not the driver's).
  bool waiting() const { return count_ != 0 || !inDriver_; }
  int32_t driverRow() const { return driverRow_; }
  // The waiting value of a column (from 0), or null.
  const CmgBatchValue* value(uint16_t column) const;
  // Puts the waiting values into their columns; one longer than a buffer whole into longData.
  void fill() const;

 private:
  SqlCursor* cursor_;
  CmgBatchValue** values_ = nullptr;
  uint16_t count_ = 0;
  int32_t driverRow_;
  bool inDriver_ = true;
};

void cmgFreeBatch(CmgConnection* conn);
// Frees the first count entries; the others move up to the front in their order.
void cmgDropLeadingEntries(CmgConnection* conn, uint32_t count);
// Replays the batch in mode 4 (raises; the batch is kept for the caller to decide).
void cmgReplayBatch(CmgConnection* conn);
// Replays the entries from *next up to end in mode 4, in their order, *next following them: it
// stops on the first that fails, which raises. The entries stay in the batch.
void cmgReplayEntries(CmgConnection* conn, uint32_t end, uint32_t* next);
// Inside a driver transaction, once a cursor waits only for the transaction's end to close, sends
// the whole batch in its order, closing each such cursor after its last entry; the cursors still
// open keep their row and the values put into it. A failure keeps its entry and those after it
// for the commit, which meets it again and reports it.
void cmgReplayClosedCursors(CmgConnection* conn);
