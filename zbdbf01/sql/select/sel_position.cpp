// Positioning a SELECT on a result row (see sel_position.h).
#include "zbdbf01/sql/select/sel_position.h"

#include <algorithm>
#include <cstring>

#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/storage/dbf_library_state.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_group.h"
#include "zbdbf01/sql/select/sel_messages.h"
#include "zbdbf01/sql/select/sel_quick_filter.h"
#include "zbdbf01/sql/select/sel_range.h"
#include "zbdbf01/sql/select/sel_row_images.h"
#include "zbdbf01/sql/select/sel_rowmap.h"
#include "zbdbf01/sql/select/sel_union.h"
#include "zbdbf01/sql/select/sel_state.h"
#include "zbdbf01/storage/dbf_lock_entries.h"
#include "zbdbf01/storage/dbf_read_block.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_escape.h"

namespace {

// Table uses of a row whose kept records a load takes.
constexpr uint16_t kMaxImageUses = 16;

// Rows a scan runs ahead while inner index reader locks are held.
constexpr uint32_t kReadAhead = 256;

DbfTableUse* innermost(DbfStatement* statement) {
  DbfTableUse* use = statement->tableUses;
  while (use != nullptr && use->next != nullptr) use = use->next;
  return use;
}

void clearNoMatch(DbfStatement* statement) {
  for (DbfTableUse* u = statement->tableUses; u != nullptr; u = u->next) {
    u->selectFlags &= static_cast<uint8_t>(~kUseNoMatchYet);
  }
}

void resetUse(DbfTableUse* use) {
  use->currentRecord = kRecordBeforeFirst;
  use->selectFlags |= kUseNoMatchYet;
}

void readRecord(DbfTableUse* use, int32_t record) {
  dbfReadRecord(use, record);
  use->stateFlags &= static_cast<uint8_t>(~kStateBufferStale);
}

// The record after the scan position: from the range's record list, else the next number.
// False at the end of the use's records.
bool nextCandidate(DbfTableUse* use, uint32_t* record) {
  if (use->range != nullptr) return selRangeNext(use, record);
  *record = ++use->scanPos;
  return use->recordLimit == 0 || *record <= use->recordLimit;
}

// The last record number the use's scan may reach (its range's or the statement's limit).
uint32_t lastCandidate(const DbfTableUse* use) {
  const uint32_t limit = use->recordLimit == 0 ? UINT32_MAX - 1 : use->recordLimit;
  return std::min(limit, selRangeRowLimit(use));
}

// Records from `record` on whose bytes in the use's read block already fail the WHERE are rejected
// without being read: the use stands on the last of them with its buffer marked stale, and each
// counts as a rejected row. Stops at a record this table holds a lock on (read from the file as
// always). Returns how many were passed over.
uint32_t passedOver(DbfStatement* statement, DbfTableUse* use, uint32_t record) {
  uint32_t following = 0;
  const uint8_t* bytes = dbf::blockRecord(use, record, &following);
  if (bytes == nullptr) return 0;
  following = std::min(following, lastCandidate(use) - record + 1);
  if (use->table->recordLockCount != 0) following = lockEntryFind(use->table, record) == nullptr ? 1 : 0;
  const uint32_t n = statement->tableCount == 1 ? selQuickRejectedRun(statement, use, bytes, following)
                                                : selRangeUnmatchedRun(statement, use, bytes, record, following);
  if (n == 0) return 0;
  use->currentRecord = static_cast<int32_t>(record + n - 1);
  use->stateFlags = static_cast<uint8_t>((use->stateFlags | kStateBufferStale) & ~kStateReadUnderLock);
  use->table->recordReads += n;  // their bytes were read and looked at, as a read's are
  selCountRejected(statement, n);
  return n;
}

// Whether a record number lies within the table. The count in memory may be stale: another
// program may have appended since it was read, so the header is asked again before the scan ends.
bool withinTable(DbfTableUse* use, uint32_t record) {
  if (record <= dbfKnownCount(use->table)) return true;
  return record <= dbfReadCount(use);
}

// How a scan stands between calls: the row it aims at and whether it runs ahead under locks.
struct ScanTarget {
  uint32_t requested;
  uint32_t target;
  bool raised = false;
};

// Starts an inner (or the first) use: from its first record, through an index range when the
// WHERE allows one.
void startUse(DbfStatement* statement, DbfTableUse* use, ScanTarget& scan) {
  use->scanPos = 0;
  const bool grouped = (statement->flags & kStmtGrouped) && !(statement->flags & kStmtGroupKeys);
  const bool ranged = statement->whereCode != nullptr || use->range != nullptr || use->index != nullptr;
  if (!ranged || grouped) return;
  const uint16_t locks = selRangeSetup(statement, use);
  // A counted scan keeps no row map: each row is taken as it is found, never run past.
  const bool counted = (statement->flags & kStmtCountedScan) != 0;
  if ((locks & kRangeLockedInner) && !counted && !scan.raised && scan.target == scan.requested) {
    scan.target += kReadAhead;
    scan.raised = true;
  }
}

// Whether a scan of the use may pass over records on their bytes in its read block: the only use
// of a statement filtered by its WHERE, or the first of a join whose next use a hash joins to it,
// read straight from the file in file order (no index range, no change of its transaction laid
// over the records, not the optional side of an outer join).
bool mayPassOver(const DbfStatement* statement, const DbfTableUse* use) {
  const bool single = statement->tableCount == 1 || (use == statement->tableUses && use->next != nullptr);
  return single && statement->whereCode != nullptr && !selFiltersGroups(statement) &&
         selRangeInFileOrder(use) &&
         use->table->pending == nullptr && !(use->selectFlags & kUseOuterOptional);
}

// Moves a use to its next record, or to its blank row when it is the optional side of an outer
// join that nothing matched; false when it is exhausted.
bool advanceUse(DbfStatement* statement, DbfTableUse* use) {
  if (use->currentRecord == kRecordBlankOuterRow) return false;
  if (selNextRecord(use, mayPassOver(statement, use) ? statement : nullptr) == 0) return true;
  if (!(use->selectFlags & kUseOuterOptional) || !(use->selectFlags & kUseNoMatchYet)) return false;
  use->currentRecord = kRecordBlankOuterRow;
  return true;
}

// Produces rows until rowsDelivered reaches the target or the result is complete.
void nestedScan(DbfStatement* statement, ScanTarget& scan) {
  const bool counted = (statement->flags & kStmtCountedScan) != 0;
  DbfTableUse* use = statement->tableUses;
  if (statement->rowsDelivered == 0) {
    for (DbfTableUse* u = statement->tableUses; u != nullptr; u = u->next) resetUse(u);
    selRangeRestart(statement);
    startUse(statement, use, scan);
  } else {
    if (!counted) selLoadRow(statement, statement->rowsDelivered, kLoadAllButInnermost);
    clearNoMatch(statement);
    use = innermost(statement);
  }
  while (use != nullptr) {
    if (!advanceUse(statement, use)) {  // this use is exhausted
      if (use->previous == nullptr) {
        statement->currentRow = 0;
        statement->rowCount = static_cast<int32_t>(statement->rowsDelivered);
        return;
      }
      resetUse(use);
      use = use->previous;
      continue;
    }
    const int16_t filter = selFilterRow(statement);
    if (filter == kFilterOuterReject) continue;
    use->selectFlags &= static_cast<uint8_t>(~kUseNoMatchYet);
    if (filter == kFilterReject) continue;
    if (use->next != nullptr) {
      use = use->next;
      startUse(statement, use, scan);
      continue;
    }
    if (!counted) selStoreRow(statement, statement->rowsDelivered + 1);
    if (++statement->rowsDelivered == scan.target) return;
    clearNoMatch(statement);
  }
}

// Re-scan of an older row map (after positioned deletes): live rows move up. True when row n
// was reached.
bool rescanMap(DbfStatement* statement, uint32_t n) {
  while (statement->mapRowsConsumed < statement->mapRowsKnown) {
    const uint32_t r = ++statement->mapRowsConsumed;
    const uint16_t mode = statement->rowsDelivered + 1 == n ? kLoadRead : kLoadMarkOnly;
    if (selLoadRow(statement, r, mode) == 0) continue;
    selStoreRow(statement, ++statement->rowsDelivered);
    if (statement->rowsDelivered == n) return true;
  }
  return false;
}

// Rows a sort stored in the map, filtered now. True when row n was reached.
bool filterStoredRows(DbfStatement* statement, uint32_t n) {
  while (statement->mapRowsKnown < statement->mapRowsStored) {
    ++statement->mapRowsConsumed;
    const uint32_t r = ++statement->mapRowsKnown;
    if (selLoadRow(statement, r, kLoadRead) == 0 || selFilterRow(statement) != kFilterPass) {
      continue;
    }
    selStoreRow(statement, ++statement->rowsDelivered);
    if (statement->rowsDelivered == n) return true;
  }
  return false;
}

// Groups of the group work file that pass the HAVING. 1 when row n was reached, else 0.
int16_t produceGroups(DbfStatement* statement, uint32_t n) {
  for (;;) {
    const uint32_t g = ++statement->groupsRead;
    if (g > statement->groupCount) {
      statement->currentRow = 0;
      selSetRowCounters(statement, statement->rowsDelivered, false);
      statement->rowCount = static_cast<int32_t>(statement->rowsDelivered);
      return 0;
    }
    selLoadRow(statement, g, kLoadRead);
    if (selFilterRow(statement) != kFilterPass) continue;
    ++statement->rowsDelivered;
    selSetRowCounters(statement, statement->rowsDelivered, false);
    selStoreRow(statement, statement->rowsDelivered);
    if (statement->rowsDelivered == n) {
      statement->currentRow = n;
      return 1;
    }
  }
}

bool beyondCount(const DbfStatement* statement, uint32_t n) {
  return n > static_cast<uint32_t>(statement->rowCount);
}

// Whether the limits of the result already rule row n out.
bool pastLimits(const DbfStatement* statement, uint32_t n) {
  if (!(statement->flags & kStmtGrouped)) return beyondCount(statement, n);
  if ((statement->flags & kStmtDistinct) || statement->orderText != nullptr) {
    return !(statement->flags & kStmtExecutePending) && beyondCount(statement, n);
  }
  return statement->groupsRead > statement->groupCount;
}

int16_t produceRows(DbfStatement* statement, uint32_t n) {
  if (rescanMap(statement, n) || filterStoredRows(statement, n)) {
    statement->currentRow = n;
    return 1;
  }
  if (pastLimits(statement, n)) return 0;
  if (statement->flags & kStmtGrouped) return produceGroups(statement, n);
  ScanTarget scan{n, n};
  {
    struct Unlock {  // reader locks of index ranges go however the scan ends
      DbfStatement* s;
      ~Unlock() { selRangeUnlock(s); }
    } unlock{statement};
    nestedScan(statement, scan);
    selSetRowCounters(statement, statement->rowsDelivered, false);
  }
  // A scan that ran ahead stopped past row n (or at the end): back to row n from the map.
  if (statement->rowsDelivered < n) return 0;
  // A counted scan keeps no map: its uses still stand on the row it found.
  if (!(statement->flags & kStmtCountedScan)) selLoadRow(statement, n, kLoadRead);
  statement->currentRow = n;
  return 1;
}

// A positioned UPDATE or DELETE: its one row is the row the named cursor is on.
int16_t positionOnCursor(DbfStatement* statement, uint32_t n) {
  if (n > 1) return 0;
  DbfConnection* connection = statement->connection;
  for (uint16_t i = 0; i < connection->statementCount; ++i) {
    DbfStatement* cursor = connection->statements[i];
    if (cursor->kind != kStmtSelect || cursor->cursorName == nullptr) continue;
    if (std::strcmp(cursor->cursorName, statement->cursorName) != 0) continue;
    readRecord(statement->tableUses, cursor->tableUses->currentRecord);
    return 1;
  }
  utlRaiseError(kMsgCursorNotFound, statement->cursorName);
}

// Row r from the records its sort kept, when it kept them and the row is a plain one.
bool loadImages(DbfStatement* statement, uint32_t r, uint32_t first) {
  SelRowImages* images = selRowImagesOf(statement);
  if (images == nullptr || statement->tableCount > kMaxImageUses) return false;
  int32_t entries[kMaxImageUses];
  for (uint16_t k = 0; k < statement->tableCount; ++k) {
    entries[k] = selRowMapGet(statement, first + k);
    if (entries[k] <= 0) return false;  // a marker or the blank row of an outer join
  }
  if (!images->load(statement, r, entries)) return false;
  statement->currentRow = 0;
  return true;
}

}  // namespace

int16_t selPositionRow(DbfStatement* statement, uint32_t n, uint16_t force) {
  if (n == statement->currentRow && !force) return 1;
  if (statement->clauseFlags & kClauseCurrentOf) return positionOnCursor(statement, n);
  if (n == 0) return 0;
  if (statement->rowFileEntries != 0 && !force) {
    if (n > statement->rowFileEntries) return 0;
    selReadRow(statement, n);
    statement->currentRow = n;
    return 1;
  }
  const bool plainGroups = (statement->flags & kStmtGrouped) && statement->orderText == nullptr &&
                           statement->havingCode == nullptr && !(statement->flags & kStmtDistinct);
  if (plainGroups) {
    if (n > statement->groupCount) return 0;
    selLoadRow(statement, n, kLoadRead);
    statement->currentRow = n;
    return 1;
  }
  if (n <= statement->rowsDelivered) {
    selLoadRow(statement, n, kLoadRead);
    statement->currentRow = n;
    return 1;
  }
  return produceRows(statement, n);
}

int16_t selNextRecord(DbfTableUse* use, DbfStatement* passOver) {
  const bool poll = (dbfLibrary().defaults & kDefaultEscRunning) != 0;
  const bool wantLive = (use->selectFlags & kUseWantLive) != 0;
  const bool wantDeleted = (use->selectFlags & kUseWantDeleted) != 0;
  for (;;) {
    if (poll && (use->scanPos & 0x0F) == 0x0F && utlCheckEscape() != 0) utlRaise(kMsgAborted);
    uint32_t record = 0;
    if (!nextCandidate(use, &record) || !withinTable(use, record)) return 1;
    if (passOver != nullptr) {
      if (const uint32_t n = passedOver(passOver, use, record)) {
        use->scanPos = record + n - 1;  // the next candidate follows the last passed over
        continue;
      }
    }
    if (selRangeRead(use, record)) {
      use->stateFlags &= static_cast<uint8_t>(~kStateBufferStale);
    } else {
      readRecord(use, static_cast<int32_t>(record));
    }
    const bool deleted = (use->stateFlags & kStateDeleted) != 0;
    if (deleted ? wantDeleted : wantLive) return 0;
  }
}

int16_t selLoadRow(DbfStatement* statement, uint32_t r, uint16_t mode) {
  if (statement->flags & kStmtGrouped) {
    const uint32_t g = r <= statement->mapRowsStored
                           ? static_cast<uint32_t>(selRowMapGet(statement, r - 1))
                           : r;
    selReadGroup(statement, g);
    return 1;
  }
  uint32_t i = (r - 1) * statement->tableCount;
  if (mode == kLoadRead && loadImages(statement, r, i)) return 1;
  for (DbfTableUse* use = statement->tableUses; use != nullptr; use = use->next, ++i) {
    const int32_t entry = selRowMapGet(statement, i);
    if (entry == kRowMapEnd) {
      const uint32_t count = static_cast<uint32_t>(selRowMapGet(statement, i + 1));
      statement->mapRowsKnown = count;
      statement->mapRowsConsumed = count;
      return 0;
    }
    if (entry == kRowMapDeleted) return 0;
    if (entry == kRecordBlankOuterRow) {
      use->currentRecord = kRecordBlankOuterRow;
      continue;
    }
    if (entry == use->currentRecord && !(use->stateFlags & kStateBufferStale)) continue;
    const bool read = mode == kLoadRead || (mode == kLoadAllButInnermost && use->next != nullptr);
    if (read) {
      readRecord(use, entry);
    } else {
      use->currentRecord = entry;
      use->stateFlags |= kStateBufferStale;
    }
  }
  statement->currentRow = 0;
  return 1;
}

void selFreshenRow(DbfStatement* statement) {
  for (DbfTableUse* use = statement->tableUses; use != nullptr; use = use->next) {
    if ((use->stateFlags & kStateBufferStale) && use->currentRecord > 0) {
      readRecord(use, use->currentRecord);
    }
  }
}

void selSetRowCounters(DbfStatement* statement, uint32_t value, bool delivered) {
  statement->mapRowsStored = value;
  statement->mapRowsKnown = value;
  statement->mapRowsConsumed = value;
  if (!delivered) return;
  statement->rowsDelivered = value;
  statement->rowCount = static_cast<int32_t>(value);
}
