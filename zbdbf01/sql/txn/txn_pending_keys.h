// The index of a transaction's pending changes beside a tag: the keys the tag will hold, after
// the commit, for the records the transaction changed and the rows it appended, in the tag's
// order. A range read inside the transaction joins the pending entries it takes in to the tag's
// own entries of the records the transaction left alone, so that an index finds the rows a scan
// of the pending view finds, in the same (record) order.
//
// The keys follow the changes lazily: each range brings the index up to date with the records
// changed since the last one (the log lists them in order), so a statement that changes one row
// costs one key.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct DbfTableUse;
struct IdxFile;
struct IdxRangeBounds;

class PendingTagKeys;

// The pending index of a tag, for the pending view that keeps it.
struct PendingTagKeysDeleter {
  void operator()(PendingTagKeys* keys) const;
};
using PendingTagKeysPtr = std::unique_ptr<PendingTagKeys, PendingTagKeysDeleter>;
PendingTagKeysPtr dbfNewPendingTagKeys(const DbfTableUse* use);
// Whether the index was made for the controlling tag of the use.
bool dbfPendingTagKeysServe(const PendingTagKeys& keys, const DbfTableUse* use);

// Appends to records the record numbers of the controlling tag's range as the use's transaction
// sees it, in record order. False when a pending row's key cannot be made (the caller scans
// instead).
bool dbfLogCollectRange(DbfTableUse* use, const IdxRangeBounds& bounds, std::vector<uint32_t>& records);
