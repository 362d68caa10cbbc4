// The index of a transaction's pending changes beside a tag (see txn_pending_keys.h).
#include "zbdbf01/sql/txn/txn_pending_keys.h"

#include <algorithm>
#include <set>
#include <span>
#include <unordered_map>
#include <vector>

#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_key.h"
#include "zbdbf01/index/idx_key_engine.h"
#include "zbdbf01/index/idx_range.h"
#include "zbdbf01/sql/txn/txn_log.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zmutl01/foundation/utl_error.h"

class PendingTagKeys {
 public:
  struct Entry {
    std::vector<uint8_t> key;
    uint32_t record;
  };

  explicit PendingTagKeys(const DbfTableUse* use)
      : file_(use->index),
        tag_(use->indexTag),
        code_(use->index->tags[use->indexTag].keyCode),
        length_(use->index->tags[use->indexTag].keyLength),
        order_(idxKeyOrder(use->index, use->index->tags[use->indexTag])),
        sorted_(Less{order_}) {}

  bool serves(const DbfTableUse* use) const {
    return use->index == file_ && use->indexTag == tag_ && use->index->tags[tag_].keyCode == code_;
  }
  bool changed(uint32_t record) const { return keyOf_.contains(record); }

  // Makes the keys of the records changed since the last call; false when one cannot be made
  // (the next call tries again).
  bool catchUp(DbfTableUse* use, std::span<const uint32_t> changed) {
    if (seen_ >= changed.size()) return true;
    std::vector<uint32_t> records(changed.begin() + static_cast<std::ptrdiff_t>(seen_), changed.end());
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    std::vector<Entry> made;
    const bool failed = utlCatch([&] {
      for (const uint32_t record : records) {
        dbfReadRecord(use, static_cast<int32_t>(record));
        std::vector<uint8_t> key(std::max<size_t>(length_, kIdxKeyValueSize));
        idxRecordKey(use, key.data());
        key.resize(length_);
        made.push_back({std::move(key), record});
      }
    });
    use->currentRecord = 0;
    if (failed) {
      utlClearPendingError();
      return false;
    }
    for (Entry& e : made) {
      const auto old = keyOf_.find(e.record);
      if (old != keyOf_.end()) sorted_.erase(Entry{old->second, e.record});
      keyOf_[e.record] = e.key;
      sorted_.insert(std::move(e));
    }
    seen_ = changed.size();
    return true;
  }

  // Appends the records of the pending entries between the bounds.
  void appendInRange(const IdxRangeBounds& bounds, std::vector<uint32_t>& records) const {
    auto at = bounds.start.empty() ? sorted_.begin()
                                   : sorted_.lower_bound(Entry{{bounds.start.begin(), bounds.start.end()}, 0});
    for (; at != sorted_.end(); ++at) {
      if (!bounds.stop.empty() && idx::compareKeys(order_, at->key, bounds.stop) > 0) break;
      records.push_back(at->record);
    }
  }

 private:
  // The tag's order, ties by record number (as the tag orders equal keys).
  struct Less {
    idx::KeyOrder order;
    bool operator()(const Entry& a, const Entry& b) const {
      const int c = idx::compareKeys(order, a.key, b.key);
      return c != 0 ? c < 0 : a.record < b.record;
    }
  };

  const IdxFile* file_;
  uint16_t tag_;
  const IdxKeyCode* code_;
  uint16_t length_;
  idx::KeyOrder order_;
  std::set<Entry, Less> sorted_;
  std::unordered_map<uint32_t, std::vector<uint8_t>> keyOf_;  // the key each changed record has now
  size_t seen_ = 0;                                           // changed records made so far
};

void PendingTagKeysDeleter::operator()(PendingTagKeys* keys) const { delete keys; }

PendingTagKeysPtr dbfNewPendingTagKeys(const DbfTableUse* use) { return PendingTagKeysPtr(new PendingTagKeys(use)); }

bool dbfPendingTagKeysServe(const PendingTagKeys& keys, const DbfTableUse* use) { return keys.serves(use); }

bool dbfLogCollectRange(DbfTableUse* use, const IdxRangeBounds& bounds, std::vector<uint32_t>& records) {
  PendingTagKeys* keys = dbfLogTagKeys(use);
  if (keys == nullptr) {
    idxCollectRange(use, bounds, records);
    return true;
  }
  if (!keys->catchUp(use, dbfLogChangedRecords(use->table))) return false;
  const size_t start = records.size();
  std::vector<uint32_t> tagRecords;
  idxCollectRange(use, bounds, tagRecords);
  // The tag's entries of changed records hold their old keys; while the transaction has rows
  // appended, the records past them in the file are other programs' rows it does not see.
  const DbfPendingChanges* view = use->table->pending;
  const uint32_t hiddenFrom = view->appendedCount() > 0 ? view->appendedBase() : UINT32_MAX;
  for (const uint32_t record : tagRecords) {
    if (!keys->changed(record) && record <= hiddenFrom) records.push_back(record);
  }
  keys->appendInRange(bounds, records);
  // In record order, as a scan of the pending view meets them.
  std::sort(records.begin() + static_cast<std::ptrdiff_t>(start), records.end());
  return true;
}
