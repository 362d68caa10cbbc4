// The executor's door to index ranges: before a table use is scanned, the WHERE may choose an
// index range (or a span of record numbers) for it, and the scan then takes record numbers from
// the range. The first setup of a use analyses the WHERE once (which tag, which comparisons); every
// setup evaluates the bounds anew (they may read tables scanned further out, or parameters) and
// collects the record list. A range only ever widens what the WHERE keeps: where a key's form
// cannot bound a condition exactly (blank values the condition reads as NULL, a bound longer than
// its piece of a concatenated key, case folding of accented letters, keys read from decimal text
// another way) the bound is cut, moved outwards or left out.
#pragma once

#include <cstdint>

struct DbfStatement;
struct DbfTableUse;

// Bits of selRangeSetup's result.
constexpr uint16_t kRangeLockedInner = 0x0001;  // reader locks taken for a use that is not first
constexpr uint16_t kRangeLocked = 0x0002;       // index reader locks were taken

// Chooses a range or record list for a use about to be scanned, and resets its scan to the start.
uint16_t selRangeSetup(DbfStatement* statement, DbfTableUse* use);
// The next record number of the use's scan; false at the end.
bool selRangeNext(DbfTableUse* use, uint32_t* record);
// A new scan of the statement: what its hash joins read of their tables is read again.
void selRangeRestart(DbfStatement* statement);
// Whether the use's candidates are its records in file order (no range, or one by row numbers or
// of every record), each read from the file.
bool selRangeInFileOrder(const DbfTableUse* use);
// The last record a range by row numbers lets the scan reach (UINT32_MAX for any other, or none).
uint32_t selRangeRowLimit(const DbfTableUse* use);
// Reads a record of the use's scan from what its hash join kept; false when it must come from the
// file.
bool selRangeRead(DbfTableUse* use, uint32_t record);
// How many of `count` records of the use laid end to end from `records` (numbered from first),
// from the first on, the hash join of the next use rejects: no record of it can meet them. 0
// when the next use is not joined by a hash (built already) to this use alone.
uint32_t selRangeUnmatchedRun(DbfStatement* statement, DbfTableUse* use, const uint8_t* records, uint32_t first,
                              uint32_t count);
// Releases the index reader locks the ranges of the statement's uses took.
void selRangeUnlock(DbfStatement* statement);
// Frees the use's range (the statement lets the use go).
void selRangeFree(DbfTableUse* use);
