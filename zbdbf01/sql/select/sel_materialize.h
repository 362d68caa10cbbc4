// Materialising a SELECT: its rows, turned into fixed-size sort records of keys and record
// numbers, sorted (in memory or through run files) and handed in order to a consumer: the row
// map (ORDER BY and DISTINCT; a client's plain ORDER BY receives its rows as they are fetched,
// see sel_sorted_rows.h), the grouping pass (GROUP BY and DISTINCT aggregates) or the row work
// file (UNION).
//
// Sort record: the ORDER BY (or GROUP BY) keys in sort-key form; for a grouping pass the
// argument of every aggregate; for DISTINCT one key of all result columns; for a UNION one key of
// all result columns, the 2-byte part number (big-endian) and the row number within the part;
// then the tail: the record number of every table use, 4 bytes big-endian (grouped results: the
// first use only; UNION: the row number is the tail).
#pragma once

#include <cstdint>

struct DbfStatement;
struct SelSortLimits;

// Sorts the statement's rows for its consumer. Raises. (The compiler checks the ORDER BY and
// GROUP BY lists when it prepares the statement.)
void selMaterialize(DbfStatement* statement);

// The sort's memory: tests make it small to force run files.
void selSetSortLimitsForTesting(const SelSortLimits* limits);
