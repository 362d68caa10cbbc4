// A sorted result handed to the row map as its rows are first needed: the sort's last merge runs
// on while the rows are fetched, so a client that reads the first rows of a large sort pays for
// the sort's input and the rows it reads, not for storing every row.
//
// Only results whose rows go to a client unchanged use it (no DISTINCT, no grouping, no UNION, no
// cursor name, not a subquery): their row count is the sort's record count from the start, and
// no positioned change writes their map. The map, and the kept records of the rows, fill in
// order; any access to an entry not yet delivered delivers the rows up to it first.
#pragma once

#include <cstdint>
#include <memory>

struct DbfStatement;
class SelSorter;

// Rows delivered at least at once: the map and the kept records are written in blocks, not a row
// at a time. The sort keeps this many first records aside (SelSorter::deferSorting).
constexpr uint32_t kSelSortedRowsBatch = 4096;

// Keeps a finished sort for the statement. tailOffset: the record numbers in each sort record;
// recordsOffset: the carried records (0: none).
void selKeepSortedRows(const DbfStatement* statement, std::unique_ptr<SelSorter> sorter,
                       uint16_t tailOffset, uint16_t recordsOffset);
// Delivers the rows up to the one holding row-map entry i, when the statement has a sort kept.
void selDeliverSortedRows(DbfStatement* statement, uint32_t i);
// Forgets the statement's sort (its results end).
void selDropSortedRows(const DbfStatement* statement);
