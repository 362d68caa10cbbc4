// Materialising a SELECT (see sel_materialize.h). The keys are compiled into one code whose single
// evaluation writes a whole sort record but its tail (each item ends in a key segment at its
// place); the rows come from selPositionRow; the sort is SelSorter; the records then go to the
// consumer of the statement.
#include "zbdbf01/sql/select/sel_materialize.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/storage/dbf_library_state.h"
#include "zbdbf01/expr/expr_compile.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_eval.h"
#include "zbdbf01/sql/select/sel_group.h"
#include "zbdbf01/sql/select/sel_grouping.h"
#include "zbdbf01/sql/select/sel_messages.h"
#include "zbdbf01/sql/select/sel_position.h"
#include "zbdbf01/sql/select/sel_row_images.h"
#include "zbdbf01/sql/select/sel_rowmap.h"
#include "zbdbf01/sql/select/sel_sort.h"
#include "zbdbf01/sql/select/sel_sort_plan.h"
#include "zbdbf01/sql/select/sel_sorted_rows.h"
#include "zbdbf01/sql/select/sel_state.h"
#include "zbdbf01/sql/select/sel_union.h"
#include "zbdbf01/storage/dbf_bytes.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_escape.h"

namespace {

SelSortLimits gLimits;

// The expected row count: each part's count, or the product of its tables' record counts.
uint32_t expectedRows(DbfStatement* statement, bool allParts) {
  uint64_t total = 0;
  for (DbfStatement* part = statement; part != nullptr; part = allParts ? part->nextPart : nullptr) {
    uint64_t rows = static_cast<uint32_t>(part->rowCount);
    if (part->rowCount == -1) {
      rows = 1;
      for (DbfTableUse* use = part->tableUses; use != nullptr; use = use->next) {
        rows *= std::max<uint32_t>(1, use->table->recordCount);
        if (rows > 0xFFFFFFFFu) break;
      }
    }
    total += rows;
    if (total >= 0xFFFFFFFFu) return 0xFFFFFFFF;
  }
  return static_cast<uint32_t>(total);
}

// Feeds the rows of the statement (and, for a UNION result, of every part) into the sorter.
class Feeder {
 public:
  Feeder(DbfStatement* statement, SelSortPlan& plan, SelSorter& sorter)
      : statement_(statement), plan_(plan), sorter_(sorter), part_(statement) {}

  void run() {
    // The sort keeps the rows: the scan need not store them in the row map as well. (A UNION
    // part's rows are read again through its map.)
    struct CountedScan {
      DbfStatement* s;
      bool on;
      explicit CountedScan(DbfStatement* statement)
          : s(statement), on(!(statement->flags & kStmtCountedScan)) {
        s->flags |= kStmtCountedScan;
      }
      ~CountedScan() {
        if (on) s->flags &= static_cast<uint16_t>(~kStmtCountedScan);
      }
    };
    const bool poll = (dbfLibrary().defaults & kDefaultEscRunning) != 0;
    const bool unionResult = (statement_->flags & kStmtUnionResult) != 0;
    uint32_t partNumber = 1;
    std::unique_ptr<CountedScan> counted;
    if (!unionResult) counted = std::make_unique<CountedScan>(part_);
    for (;;) {
      if (poll && (fed_ & 0x0F) == 0 && fed_ != 0 && utlCheckEscape() != 0) utlRaise(kMsgAborted);
      if (selPositionRow(part_, row_ + 1, 0) != 0) {
        ++row_;
        ++fed_;
        if (plan_.recordsOffset() != 0) selFreshenRow(part_);
        uint8_t* record = sorter_.append();
        plan_.fill(part_, record, partNumber, row_);
        continue;
      }
      if (!unionResult || part_->nextPart == nullptr) return;
      part_ = part_->nextPart;
      ++partNumber;
      row_ = 0;
      plan_.compileFor(part_);
    }
  }

 private:
  DbfStatement* statement_;
  SelSortPlan& plan_;
  SelSorter& sorter_;
  DbfStatement* part_;
  uint32_t row_ = 0;
  uint32_t fed_ = 0;
};

// Output to the row map: each record's record numbers become a stored row; DISTINCT drops a
// record equal to the previous kept one on every key but the tail.
uint32_t storeRows(DbfStatement* statement, const SelSortPlan& plan, SelSorter& sorter) {
  const bool distinct = (statement->flags & kStmtDistinct) != 0;
  std::vector<uint8_t> previous;
  std::unique_ptr<SelRowImages> images;
  if (plan.recordsOffset() != 0) images = std::make_unique<SelRowImages>(statement);
  std::vector<uint32_t> records(statement->tableCount);
  uint32_t stored = 0;
  for (const uint8_t* record = sorter.next(); record != nullptr; record = sorter.next()) {
    if (distinct) {
      if (!previous.empty() && std::memcmp(previous.data(), record, plan.tailOffset()) == 0) continue;
      previous.assign(record, record + plan.recordSize());
    }
    plan.setRecordNumbers(statement, record);
    selStoreRow(statement, ++stored);
    if (images == nullptr) continue;
    uint32_t k = 0;
    for (DbfTableUse* use = statement->tableUses; use != nullptr; use = use->next) {
      records[k++] = static_cast<uint32_t>(use->currentRecord);
    }
    images->append(records.data(), record + plan.recordsOffset());
  }
  if (images != nullptr) {
    images->finish();
    selKeepRowImages(statement, std::move(images));
  }
  return stored;
}

// Whether the sorted rows carry their records: rows the row map receives, fetched by a client
// (not a subquery's rows or a changing statement's scan) and not open to positioned changes.
bool carriesRecords(const DbfStatement* statement, bool grouping, bool unionResult) {
  if (grouping || unionResult || (statement->flags & (kStmtGrouped | kStmtForUpdate))) return false;
  return statement->outer == nullptr && statement->cursorName == nullptr && statement->partFlags == 0;
}

}  // namespace

void selSetSortLimitsForTesting(const SelSortLimits* limits) {
  gLimits = limits != nullptr ? *limits : SelSortLimits{};
}

void selMaterialize(DbfStatement* statement) {
  const bool grouping = (statement->flags & kStmtGroupKeys) != 0;
  const bool unionResult = (statement->flags & kStmtUnionResult) != 0;
  selDropSortedRows(statement);
  selDropRowImages(statement);
  SelSortPlan plan(statement, grouping);
  plan.completeLayout();
  const bool toClient = carriesRecords(statement, grouping, unionResult);
  // Records are carried where the buffer holds many sort records with them.
  if (toClient && gLimits.carryRecords) {
    uint32_t bytes = plan.recordSize();
    for (const DbfTableUse* use = statement->tableUses; use != nullptr; use = use->next) bytes += use->table->recordLength;
    if (bytes * 64u <= gLimits.bufferBytes) plan.carryRecords();
  }
  if (unionResult) selOpenRowFile(statement);
  auto owned = std::make_unique<SelSorter>(plan.keyBlock(), expectedRows(statement, unionResult), gLimits);
  SelSorter& sorter = *owned;
  // Every record is a row, fetched from the first: the sort waits until rows past the first
  // delivery are asked for.
  const bool delivered = toClient && !(statement->flags & kStmtDistinct);
  if (delivered) sorter.deferSorting(kSelSortedRowsBatch);
  Feeder(statement, plan, sorter).run();
  sorter.finish();
  if (delivered) {
    // Every record is a row: the count is known now, and the rows reach the map as they are read.
    if (plan.recordsOffset() != 0) selKeepRowImages(statement, std::make_unique<SelRowImages>(statement));
    const uint32_t rows = sorter.recordCount();
    selKeepSortedRows(statement, std::move(owned), plan.tailOffset(), plan.recordsOffset());
    selSetRowCounters(statement, rows, true);
  } else if (grouping) {
    selGroupRecords(statement, plan, sorter);
  } else if (unionResult) {
    selUnionRecords(statement, plan, sorter);
    statement->rowCount = static_cast<int32_t>(statement->rowFileEntries);
  } else {
    selSetRowCounters(statement, storeRows(statement, plan, sorter), true);
  }
  statement->currentRow = 0;
}
