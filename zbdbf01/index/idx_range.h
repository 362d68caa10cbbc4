// Collecting an index range: the record numbers of the controlling tag's entries between two
// bounds, in the tag's order. The bounds come from the statement layer, which finds them in WHERE
// conditions; here they are stored keys.
//
// A character bound is its text followed by a fill: the zero byte (which ends the text and so
// orders first) for a lower bound, the highest byte of the string order for an upper one. "Every
// key beginning with SM" thus runs from "SM\0..." to "SM\xFF..." in byte order, never to a key
// made by raising the last byte (which has no successor at 0xFF and is not the next key under a
// national string order).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct DbfTableUse;

struct IdxRangeBounds {
  std::span<const uint8_t> start;  // a whole stored key to seek; empty: from the first entry
  std::span<const uint8_t> stop;   // a whole stored key: the walk ends past it; empty: none
};

// Appends the record numbers of the range to records. An entry naming a record past the table's
// count raises 1204; Esc (when polling is on) raises 1227. The use's page stack is released.
void idxCollectRange(DbfTableUse* use, const IdxRangeBounds& bounds, std::vector<uint32_t>& records);
