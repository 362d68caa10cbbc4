// A sorted result delivered as it is fetched (see sel_sorted_rows.h).
#include "zbdbf01/sql/select/sel_sorted_rows.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_row_images.h"
#include "zbdbf01/sql/select/sel_rowmap.h"
#include "zbdbf01/sql/select/sel_sort.h"
#include "zbdbf01/storage/dbf_bytes.h"

namespace {

struct SortedRows {
  std::unique_ptr<SelSorter> sorter;
  uint16_t tailOffset;
  uint16_t recordsOffset;
  uint32_t stored = 0;
  bool delivering = false;  // the delivery's own map writes pass through
};

// Made when the library loads, so that it outlives the exit handler that ends the statements.
std::unordered_map<const DbfStatement*, std::unique_ptr<SortedRows>> gSortedRegistry;

std::unordered_map<const DbfStatement*, std::unique_ptr<SortedRows>>& sortedRegistry() { return gSortedRegistry; }

// Hands the sort's next rows to the map (and to the kept records) until row `through` is stored;
// true when the sort has no rows left.
bool deliver(DbfStatement* statement, SortedRows& rows, uint32_t through) {
  const uint32_t width = statement->tableCount;
  SelRowImages* images = rows.recordsOffset != 0 ? selRowImagesOf(statement) : nullptr;
  std::vector<uint32_t> records(width);
  struct Delivering {
    bool& flag;
    explicit Delivering(bool& f) : flag(f) { flag = true; }
    ~Delivering() { flag = false; }
  } delivering(rows.delivering);
  while (rows.stored < through) {
    const uint8_t* record = rows.sorter->next();
    if (record == nullptr) {
      if (images != nullptr) images->finish();
      return true;
    }
    const uint32_t first = rows.stored * width;
    for (uint32_t k = 0; k < width; ++k) {
      records[k] = dbf::readBe32({record + rows.tailOffset + 4 * k, 4}, 0);
      selRowMapSet(statement, first + k, static_cast<int32_t>(records[k]));
    }
    ++rows.stored;
    if (images != nullptr) images->append(records.data(), record + rows.recordsOffset);
  }
  return false;
}

}  // namespace

void selKeepSortedRows(const DbfStatement* statement, std::unique_ptr<SelSorter> sorter,
                       uint16_t tailOffset, uint16_t recordsOffset) {
  auto rows = std::make_unique<SortedRows>();
  rows->sorter = std::move(sorter);
  rows->tailOffset = tailOffset;
  rows->recordsOffset = recordsOffset;
  sortedRegistry()[statement] = std::move(rows);
}

void selDeliverSortedRows(DbfStatement* statement, uint32_t i) {
  auto& registry = sortedRegistry();
  if (registry.empty()) return;
  const auto found = registry.find(statement);
  if (found == registry.end()) return;
  SortedRows& rows = *found->second;
  const uint32_t row = i / std::max<uint32_t>(1, statement->tableCount) + 1;
  if (rows.delivering || row <= rows.stored) return;
  if (deliver(statement, rows, std::max(row, rows.stored + kSelSortedRowsBatch))) registry.erase(found);
}

void selDropSortedRows(const DbfStatement* statement) {
  auto& registry = sortedRegistry();
  if (!registry.empty()) registry.erase(statement);
}
