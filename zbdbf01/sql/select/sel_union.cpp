// The UNION result: sorted records of all parts, of which duplicates are dropped as each part's
// marking asks, listed in the row work file.
#include <cstring>
#include <vector>

#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_grouping.h"
#include "zbdbf01/sql/select/sel_sort.h"
#include "zbdbf01/sql/select/sel_sort_plan.h"
#include "zbdbf01/sql/select/sel_union.h"
#include "zbdbf01/storage/dbf_bytes.h"

namespace {

// Whether a part's rows lose their duplicates: a member joined by UNION (not UNION ALL), and the
// first part when the member after it is.
bool removesDuplicates(DbfStatement* statement, DbfStatement* part) {
  if (part->flags & kStmtUnionMerge) return true;
  return part == statement && part->nextPart != nullptr && (part->nextPart->flags & kStmtUnionMerge);
}

}  // namespace

void selUnionRecords(DbfStatement* statement, const SelSortPlan& plan, SelSorter& sorter) {
  std::vector<uint8_t> previous;
  uint32_t previousPart = 0;
  const uint16_t compared = plan.partOffset();
  for (const uint8_t* record = sorter.next(); record != nullptr; record = sorter.next()) {
    const uint32_t number = (uint32_t{record[compared]} << 8) | record[compared + 1];
    DbfStatement* part = selPartByNumber(statement, number);
    if (!previous.empty() && std::memcmp(previous.data(), record, compared) == 0) {
      const bool distinctPart = number == previousPart && (part->flags & kStmtDistinct);
      if (removesDuplicates(statement, part) || distinctPart) continue;
    }
    previous.assign(record, record + plan.recordSize());
    previousPart = number;
    selAppendRow(statement, number, dbf::readBe32({record + plan.tailOffset(), 4}, 0));
  }
}
