// Walking the controlling tag between two bounds (see idx_range.h).
#include "zbdbf01/index/idx_range.h"

#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/storage/dbf_library_state.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_escape.h"

namespace {

constexpr uint16_t kMsgAborted = 1227;
// Esc is looked at once per this many record numbers.
constexpr size_t kEscInterval = 64;

// Whether the entry at the top of the stack orders past the stop bound, in the tag's order.
bool pastStop(DbfTableUse* use, std::span<const uint8_t> stop) {
  if (stop.empty()) return false;
  const idx::KeyOrder order = idxKeyOrder(use->index, idxControllingTag(use));
  return idx::compareKeys(order, idxCurrentKey(use), stop) > 0;
}

struct ReleaseStack {
  DbfTableUse* use;
  ~ReleaseStack() { idxReleasePages(use, nullptr); }
};

}  // namespace

void idxCollectRange(DbfTableUse* use, const IdxRangeBounds& bounds, std::vector<uint32_t>& records) {
  ReleaseStack release{use};
  const bool poll = (dbfLibrary().defaults & kDefaultEscRunning) != 0;
  use->currentRecord = 0;  // a seek for the first equal key, not for this record's own entry
  idxReleasePages(use, nullptr);
  int32_t record = bounds.start.empty() ? idxNextKey(use) : idxSeek(use, bounds.start);
  size_t taken = 0;
  while (record > 0) {
    // The count in memory may be stale (another program appended): the header has the last word.
    const auto n = static_cast<uint32_t>(record);
    if (n > use->table->recordCount && n > dbfReadCount(use)) utlRaise(kMsgIdxOutOfDate);
    if (pastStop(use, bounds.stop)) break;
    records.push_back(static_cast<uint32_t>(record));
    if (poll && ++taken % kEscInterval == 0 && utlCheckEscape() != 0) utlRaise(kMsgAborted);
    record = idxNextKey(use);
  }
}
