// Positioning a SELECT on a result row. Rows are produced on demand by a nested scan over the
// statement's table uses (the first use is the outermost loop; outer joins give the optional
// table's blank row when nothing matched), filtered by the WHERE (or, for groups, the HAVING),
// and recorded in the row map, so that any row produced once can be visited again. Rows of a
// materialised result (sorted, grouped, UNION) are read back from the row map, the group work
// file or the row work file.
//
// Counters of the statement (all 32-bit): rows 1..rowsDelivered are final and in the row map;
// mapRowsKnown rows of an older map are re-scanned (mapRowsConsumed of them so far) after
// positioned deletes; mapRowsStored rows were stored by a sort and still pass the filter.
#pragma once

#include <cstdint>

struct DbfStatement;
struct DbfTableUse;

// The record buffer does not hold the use's current record (a bit of DbfTableUse::stateFlags).
constexpr uint8_t kStateBufferStale = 0x04;

// Results of selFilterRow.
constexpr int16_t kFilterPass = 0;
constexpr int16_t kFilterUndecided = 1;     // passes at this level
constexpr int16_t kFilterOuterReject = 2;   // failed an outer-join comparison
constexpr int16_t kFilterReject = 3;        // failed anything else: no blank outer row is due

// Modes of selLoadRow.
constexpr uint16_t kLoadMarkOnly = 0;       // record numbers only, buffers marked stale
constexpr uint16_t kLoadRead = 1;           // every record read
constexpr uint16_t kLoadAllButInnermost = 2;

// 1 when the statement is on row n (1-based), 0 when no such row exists. Without force a
// request for the current row answers at once.
int16_t selPositionRow(DbfStatement* statement, uint32_t n, uint16_t force);
// Reads the next record of the use that the statement wants (live or deleted rows): 0 when the
// use holds one, 1 at the end of its records. With passOver, the statement whose WHERE the use's
// records must meet: records its quick tests reject on their bytes are passed over unread.
int16_t selNextRecord(DbfTableUse* use, DbfStatement* passOver = nullptr);
// The statement's condition on the rows its uses hold now (kFilter...).
int16_t selFilterRow(DbfStatement* statement);
// Whether the statement's rows are filtered by HAVING (its groups) rather than by WHERE.
bool selFiltersGroups(const DbfStatement* statement);
// Counts rows the filter rejected off the row count it expects, when it expects one.
void selCountRejected(DbfStatement* statement, uint32_t rows);
// Puts the uses on mapped row r; 1 when loaded, 0 when the row is no live row (deleted or past
// the end of a compacted map).
int16_t selLoadRow(DbfStatement* statement, uint32_t r, uint16_t mode);
// Makes sure every use of the statement holds its current record (buffers marked stale are read).
void selFreshenRow(DbfStatement* statement);
// Sets the row-map counters (mapRowsStored, mapRowsKnown, mapRowsConsumed) to value; with
// delivered also rowsDelivered and rowCount: the result then holds value rows, all in the map.
void selSetRowCounters(DbfStatement* statement, uint32_t value, bool delivered);
