// The row log: a copy of every row a cursor has read, and a new copy of every row it has changed,
// kept in the cursor's TmpFile together with long values and the row index's nodes. Space is only
// taken at the end of the file and given back only when it is the last piece taken; records are
// never moved or rewritten (index nodes excepted). row_log_format.h describes the record bytes.
//
// Functions named sql... raise through the utility library's error exit (file ids, 1503) unless
// said otherwise. A row that the index does not hold is never read: the readers say so and the
// caller goes to the driver.
#pragma once

#include <cstdint>

#include "zmutl01/include/zb_sql.h"

constexpr uint32_t kLogNoValue = 0xFFFFFFFFu;  // sqlLogValuePos of a NULL; sqlLogReadOldKeys: none
constexpr uint16_t kLogRewriteFlag = 1;        // row written for an update: carried-over values
                                               // become pointers to the old record

// Empties the log of the cursor and of each break level: fresh row index, loggedRows and
// groupedRows 0, a level's rowCount 0. currentRow and the cursor's rowCount stay. Raises 1503 when
// an index cannot be made (the other levels are still reset).
void sqlLogReset(SqlCursor* cursor);

// Bytes of the record sqlLogWriteRow writes for the current buffers with the same flag.
uint32_t sqlLogRowSize(const SqlCursor* cursor, uint16_t flag);
// Writes the current buffers' record at a position reserved with sqlLogRowSize bytes. Columns
// referred to by a 0x7E item get longPos 0.
void sqlLogWriteRow(SqlCursor* cursor, uint32_t position, uint16_t flag);
// Appends the current buffers as the row nextRow (the driver's next row): reserves its record,
// enters it in the index, writes it; loggedRows = currentRow = nextRow, nextRow + 1.
void sqlLogAppendRow(SqlCursor* cursor);

// Loads row's record into the column buffers and makes it current (pathRow too). False, with
// nothing changed, when the row is not in the index (log off, or never logged).
bool sqlReadRowFromLog(SqlCursor* cursor, uint32_t row);

// Group records of break levels: one 0x7B item per node of the level's loggedAggs, in list order,
// each holding the node's count and value. Reading fills the nodes in the same order.
void sqlLogReadAggItems(SqlBreakLevel* level, uint32_t position);
// Writes the level's current totals as group's new record (space of the old one is given back
// when it was the last piece of the file).
void sqlLogWriteGroupRow(SqlBreakLevel* level, uint32_t group);

// Logs the prepared row as a new row numbered `row` (an insert), and counts it into the newest
// break level's current group when the levels have grouped the rows up to it.
void sqlLogInsertRow(SqlCursor* cursor, uint32_t row);
// Takes the current row out of the log (a delete).
void sqlLogDeleteRow(SqlCursor* cursor);
// Writes a new record for the updated current row: changed columns (kSqlColChanged) from the
// buffers, the others carried over from the old record by position. Nothing when the current row
// is not in the log.
void sqlLogRewriteRow(SqlCursor* cursor);
// Reads the current row again from a statement standing on it and replaces its record.
void sqlLogRefetchRow(SqlCursor* cursor, DrvStatement* stmt);

// Fills the oldValue buffers of the key columns from the record at position (kLogNoValue:
// nothing).
void sqlLogReadOldKeys(SqlCursor* cursor, uint32_t position);
// Position of the first value byte of column (from 0) in the current row's record; kLogNoValue
// for NULL, or when the current row is not logged.
uint32_t sqlLogValuePos(SqlCursor* cursor, uint16_t column);
// Copies n bytes of the log at position.
void sqlLogReadBytes(void* buffer, uint32_t n, uint32_t position, SqlCursor* cursor);
// Copies at most max bytes of a column's value of 255 bytes or more: its changed value when it
// has one (longPos), else the one in the current row's record. The number of bytes copied.
uint32_t sqlLogReadLongValue(SqlCursor* cursor, uint16_t column, void* buffer, uint32_t max);

// Stores the rest of a value the driver reported as longer than the column's buffer: the 255
// bytes in data, then the driver's pieces, as a long-value record; length gets the full length
// and longPos the record's position.
void sqlLogLongFromDriver(CmgConnection* conn, uint16_t index, SqlColumn* column,
                          DrvStatement* stmt, SqlCursor* cursor);
// Keeps a new value of more than 255 bytes being put into a column: a pool copy in longData and,
// with the log on, a changed-value record at longPos. Does not raise: failures go to the manager
// context.
void sqlLogLongValue(const void* value, uint32_t length, SqlColumn* column, SqlCursor* cursor);

// Change entries of an open transaction, 9 bytes each in undoList, in the order of the changes.
enum SqlUndoKind : uint8_t { kSqlUndoInserted = 1, kSqlUndoUpdated = 2, kSqlUndoDeleted = 3 };
struct SqlUndoEntry {
  uint32_t position;  // the row's earlier record; 0 for an insert
  uint32_t row;
  uint8_t kind;       // SqlUndoKind
};
constexpr uint32_t kSqlUndoEntrySize = 9;
// Position of an insert or delete made while the cursor kept no log: undone by its count only.
constexpr uint32_t kSqlUndoCountOnly = 0xFFFFFFFFu;
constexpr uint16_t kSqlUndoStep = 100;
constexpr uint16_t kSqlUndoMax = 7200;

// Records a change while the connection has a transaction open. 0, or 1 when the list is full or
// cannot grow (the caller raises 1503). Without a transaction nothing is recorded and 0 returned.
uint16_t sqlUndoAdd(SqlCursor* cursor, uint16_t kind, uint32_t position, uint32_t row);
// Entry i (from 0, below undoCount).
SqlUndoEntry sqlUndoEntry(const SqlCursor* cursor, uint16_t i);
// Frees the list; undoCount 0.
void sqlUndoFree(SqlCursor* cursor);
