// Searching helpers shared by the index maintenance: positioning on a record's own entry and
// stepping through leaf entries without losing the path.
#pragma once

#include <cstdint>
#include <span>

struct DbfTableUse;

// idxSeek with the record whose own entry is looked for (0: none): in a tag that is not unique
// the stack ends where that record's entry is or belongs among the equal keys, which stand in
// record order (descending in a descending tag). Answers the record found there when its key is
// equal, else 0.
int32_t idxSeekRecord(DbfTableUse* use, std::span<const uint8_t> key, int32_t current);
// NDX, MDX: moves the top of the stack (a leaf) to the next entry in key order, through the
// parents when the leaf is done. False at the end of the tree, with the stack kept on the last
// leaf at its count (where a key above every other belongs).
bool idxStepEntry(DbfTableUse* use);
// The same backwards: moves the top leaf to the previous entry in key order. False at the first
// entry, with the stack kept there.
bool idxStepBack(DbfTableUse* use);
