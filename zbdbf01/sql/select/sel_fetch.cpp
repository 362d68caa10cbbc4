// Fetching SELECT results (see sel_fetch.h).
#include "zbdbf01/sql/select/sel_fetch.h"

#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/storage/dbf_library_state.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zmutl01/include/zb_driver.h"
#include "zbdbf01/sql/select/sel_esc_polling.h"
#include "zbdbf01/sql/select/sel_group.h"
#include "zbdbf01/sql/select/sel_materialize.h"
#include "zbdbf01/sql/select/sel_messages.h"
#include "zbdbf01/sql/select/sel_position.h"
#include "zbdbf01/sql/select/sel_quick_filter.h"
#include "zbdbf01/sql/select/sel_row_images.h"
#include "zbdbf01/sql/select/sel_sorted_rows.h"
#include "zbdbf01/sql/select/sel_rowmap.h"
#include "zbdbf01/sql/select/sel_state.h"
#include "zbdbf01/sql/select/sel_subquery.h"
#include "zbdbf01/sql/select/sel_transfer.h"
#include "zbdbf01/sql/select/sel_union.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

constexpr uint32_t kLastRow = 0xFFFFFFFF;

// Runs a part's uncorrelated subqueries, as a grouping pass when it has a GROUP BY (its condition
// is then the WHERE).
void runSubqueries(DbfStatement* part) {
  const bool grouping = part->groupText != nullptr;
  if (grouping) part->flags |= kStmtGroupKeys;
  // The destructor takes the flag off again even when a subquery raises; left on, it would make
  // selFilterRow test the WHERE where the groups need their HAVING.
  struct Restore {
    DbfStatement* p;
    bool grouping;
    ~Restore() {
      if (grouping) p->flags &= static_cast<uint16_t>(~kStmtGroupKeys);
    }
  } restore{part, grouping};
  selResetSubqueries(part);
}

bool needsSort(const DbfStatement* statement) {
  return statement->orderText != nullptr || (statement->flags & kStmtDistinct) ||
         statement->nextPart != nullptr;
}

// The arithmetic is unsigned and may wrap: PRIOR from row 0 gives 0xFFFFFFFF. The result is
// therefore usable only after belowFirst has passed it.
uint32_t targetRow(DbfStatement* statement, uint16_t orientation, int32_t row) {
  const uint32_t current = statement->currentRow;
  switch (orientation) {
    case kFetchNext: return current + 1;
    case kFetchFirst: return 1;
    case kFetchLast:
      // Asking for a row no result reaches drives the SELECT to its end, after which rowCount is
      // the number of the last row. An empty result gives 0, which belowFirst turns into no data.
      if (statement->kind == kStmtSelect) selPositionRow(statement, kLastRow, 0);
      return static_cast<uint32_t>(statement->rowCount);
    case kFetchPrior: return current - 1;
    case kFetchAbsolute: return static_cast<uint32_t>(row);
    default: return current + static_cast<uint32_t>(row);
  }
}

// A target below 1 (row numbers wrap below 0) or beyond any row.
bool belowFirst(uint16_t orientation, int32_t row, uint32_t current, uint32_t target) {
  switch (orientation) {
    case kFetchPrior: return current <= 1;
    case kFetchAbsolute: return row < 1;
    // Worked out in 64 bits from the inputs, because the wrapped target looks like a huge row:
    // from row 2 by -3 the sum is -1, while the target is 0xFFFFFFFF.
    case kFetchRelative: return static_cast<int64_t>(current) + row < 1;
    default: return target < 1;
  }
}

// A new row: no column of it has been read in pieces yet, on the statement or on the UNION part
// that supplies the row.
void forgetPieces(DbfStatement* statement) {
  for (DbfStatement* s : {statement, statement->currentPart}) {
    if (s == nullptr) continue;
    s->partialColumn = 0;
    s->partialOffset = 0;
  }
}

void fillBoundColumns(DbfStatement* statement) {
  // Pieces are forgotten before the loop so that each bound column is read from its start, and
  // again after it so that these reads leave no offset behind for a later piecewise read.
  forgetPieces(statement);
  for (uint16_t c = 1; c <= statement->columnCount; ++c) {
    DbfColumn& column = statement->columns[c - 1];
    if (column.boundBuffer == nullptr) continue;
    selColumnValue(statement, c, column.boundSize, 0, column.boundBuffer, column.boundLength);
  }
  forgetPieces(statement);
}

// After an error: the result ends at the rows produced before it, or is empty when the error
// came from the first fetch's work or from re-reading a mapped row; it never repeats the failure.
// The statement stays on the row it was on before the call, when that row is kept.
void cutResult(DbfStatement* statement, bool producing, bool firstFetch, uint32_t before) {
  // With 10 rows delivered and the statement on row 7, a failure while producing row 11 keeps 10
  // rows and stays on 7; a failure while re-reading row 3 keeps none and goes to row 0.
  const uint32_t kept = producing && !firstFetch ? statement->rowsDelivered : 0;
  selSetRowCounters(statement, kept, true);
  statement->currentRow = before <= kept ? before : 0;
  statement->flags &= static_cast<uint16_t>(~(kStmtExecutePending | kStmtUnionResult));
}

int16_t fetch(DbfStatement* statement, uint16_t orientation, int32_t row, int32_t* fetched) {
  // Taken before any work, because selFirstFetch clears the pending flag and the error handling
  // below still has to know which kind of fetch this was.
  const bool firstFetch = statement->kind == kStmtSelect && (statement->flags & kStmtExecutePending);
  const uint32_t mappedBefore = statement->rowsDelivered;
  const uint32_t rowBefore = statement->currentRow;
  uint32_t target = 0;
  int16_t result = kDrvNoData;
  const bool raised = utlCatch([&] {
    if (firstFetch) selFirstFetch(statement);
    const uint32_t current = statement->currentRow;
    target = targetRow(statement, orientation, row);
    // The returns in here leave only the lambda; result then still says no data and *fetched stays
    // 0.
    if (belowFirst(orientation, row, current, target)) return;
    if (statement->kind != kStmtSelect) {
      if (target > static_cast<uint32_t>(statement->rowCount)) return;
      statement->currentRow = target;
    } else {
      if (selPositionRow(statement, target, 0) == 0) return;
      // The bound buffers are filled before the row is reported, so an error in a column's value
      // leaves *fetched at 0.
      fillBoundColumns(statement);
    }
    *fetched = 1;
    result = kDrvOk;
  });
  if (!raised) return result;
  selCloseWorkFiles(statement);
  const uint16_t id = utlPendingErrorId();
  if (id == kMsgAborted) {
    utlClearPendingError();
    // An aborted first fetch has only part of its work done, so the whole result is reset and the
    // next fetch starts over. A later abort leaves the statement unreset.
    if (firstFetch) selResetResults(statement);
    return kDrvAborted;
  }
  // FETCH LAST needs its own test: when it raises inside targetRow, target is still 0 and would
  // pass for a row already mapped.
  const bool producing = orientation == kFetchLast || target > mappedBefore;
  cutResult(statement, producing, firstFetch, rowBefore);
  utlReRaise();
}

}  // namespace

void selFirstFetch(DbfStatement* statement) {
  selForgetKeptResults(statement);
  // The subqueries of all UNION parts run before the first part does, since the parts' conditions
  // use their results.
  for (DbfStatement* part = statement; part != nullptr; part = part->nextPart) {
    if (selHasUncorrelatedSubqueries(part)) runSubqueries(part);
  }
  // A statement already marked as grouped and without UNION parts skips the running and sorting;
  // selResetResults takes the mark off, so a fresh run does not skip them.
  const bool groupedAlone = (statement->flags & kStmtGrouped) && statement->nextPart == nullptr;
  if (!groupedAlone) {
    statement->rowFileEntries = 0;
    for (DbfStatement* part = statement; part != nullptr; part = part->nextPart) {
      selRunPart(part);
      // Run a second time for the HAVING: runSubqueries had kStmtGroupKeys on, which made the
      // WHERE the condition, whereas now the flag is off and the groups' condition applies.
      if (part->havingCode != nullptr && selHasUncorrelatedSubqueries(part)) selResetSubqueries(part);
      part->flags &= static_cast<uint16_t>(~kStmtHasSubquery);
    }
    if (needsSort(statement)) {
      // The count was zeroed before the parts ran, so 0 here means that none of them put entries
      // in the row file. The mark set for this case is on only while selMaterialize runs.
      if (statement->nextPart != nullptr && statement->rowFileEntries == 0) {
        statement->flags |= kStmtUnionResult;
      }
      selMaterialize(statement);
    }
  }
  // Reached only when all the work succeeded; after an error the pending flag is dealt with by
  // fetch.
  statement->flags &= static_cast<uint16_t>(~(kStmtExecutePending | kStmtUnionResult));
}

void selCloseWorkFiles(DbfStatement* statement) {
  for (DbfStatement* part = statement; part != nullptr; part = part->nextPart) {
    selCloseGroupFile(part);
  }
  // Group files belong to the single parts, but the row file is closed once, through the first
  // statement.
  selCloseRowFile(statement);
}

void selEndResults(DbfStatement* statement) {
  // An error in closing is swallowed so that the memory below is still released and the caller can
  // go on ending the statement.
  if (utlCatch([&] { selCloseWorkFiles(statement); })) utlClearPendingError();
  selFreeCatalog(statement);
  for (DbfStatement* part = statement; part != nullptr; part = part->nextPart) {
    selRowMapRelease(part);
    selDropSortedRows(part);
    selDropRowImages(part);
    selDropQuickFilter(part);
  }
}

void selForgetCurrentRow(DbfStatement* statement) {
  if (statement->kind != kStmtSelect) return;
  statement->currentRow = 0;
  for (DbfStatement* part = statement; part != nullptr; part = part->nextPart)
    for (DbfTableUse* use = part->tableUses; use != nullptr; use = use->next) use->stateFlags |= kStateBufferStale;
}

void selResetResults(DbfStatement* statement) {
  selEndResults(statement);
  selForgetKeptResults(statement);
  for (DbfStatement* part = statement; part != nullptr; part = part->nextPart) {
    selSetRowCounters(part, 0, true);
    // -1 stands for a count not known yet; selCountRejected leaves it alone.
    part->rowCount = -1;
    part->currentRow = 0;
    part->groupsRead = 0;
    part->groupCount = 0;
    part->rowFileEntries = 0;
    part->currentPart = nullptr;
    part->flags = static_cast<uint16_t>((part->flags | kStmtExecutePending) &
                                        ~(kStmtGrouped | kStmtUnionResult));
  }
}

int16_t selFetch(DbfStatement* statement, uint16_t orientation, int32_t row, int32_t* fetched) {
  SelEscPolling polling(statement->connection);
  *fetched = 0;
  return fetch(statement, orientation, row, fetched);
}
