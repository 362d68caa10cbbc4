// Grouping and aggregates of a SELECT, and the group work file that holds the groups.
//
// Group work file: a temporary file of the statement, one record per group in group order, of
// aggregateAreaSize + 4 x tableCount bytes:
//   at each aggregate's rowOffset   32-bit count of values (little-endian), then the value
//                                   (the aggregate's length in bytes; written only when the count
//                                   is not 0; an AVG already divided)
//   aggregateAreaSize .. end        the record number of every table use in FROM order, 4 bytes
//                                   each, big-endian: the last source row of the group
#pragma once

#include <cstdint>

struct DbfStatement;

void selOpenGroupFile(DbfStatement* statement);
void selCloseGroupFile(DbfStatement* statement);
// Writes group groupsRead (and counts it): with record numbers (4 x tableCount bytes, big-endian)
// every aggregate but the DISTINCT ones other than k, and the record numbers; without, only
// aggregate k. Counts written are reset to 0.
void selWriteGroup(DbfStatement* statement, const uint8_t* recordNumbers, uint16_t k);
// Reads group g (1-based): the aggregates' counts and values, and every table use's record.
void selReadGroup(DbfStatement* statement, uint32_t g);

// Computes the aggregates or groups of one statement part.
void selRunPart(DbfStatement* statement);
// Adds one value to aggregate k (sort-key form for N, F and D in a grouping pass).
void selAccumulate(DbfStatement* statement, uint16_t k, const uint8_t* value);
