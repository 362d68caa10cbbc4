// Internal services of the cursor engine shared by its files: the guard of the exported entries,
// the driver-result check, and the steps that opening, execution and fetching hand to each other.
// Functions named sql... raise through the utility library's error exit unless said otherwise.
#pragma once

#include <cstdint>

#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/include/zb_sql.h"

// Message ids of the cursor engine (texts in resources/strings_sql.cpp).
constexpr uint16_t kSqlMsgNoMemory = 30043;         // "Not enough memory for this command"
constexpr uint16_t kSqlMsgNoMemory2 = 1503;         // same text, buffers and names
constexpr uint16_t kSqlMsgMissingKeyword = 4500;
constexpr uint16_t kSqlMsgUnexpectedText = 4501;
constexpr uint16_t kSqlMsgEmptyClause = 4502;
constexpr uint16_t kSqlMsgOpenComment = 4503;
constexpr uint16_t kSqlMsgBadSelectList = 4504;
constexpr uint16_t kSqlMsgNoStatement = 4505;
constexpr uint16_t kSqlMsgAborted = 4507;
constexpr uint16_t kSqlMsgDuplicateTable = 4508;
constexpr uint16_t kSqlMsgBadParamValue = 4512;
constexpr uint16_t kSqlMsgParamCount = 4513;
constexpr uint16_t kSqlMsgParamNames = 4514;
constexpr uint16_t kSqlMsgSecondBreak = 4517;
constexpr uint16_t kSqlMsgNoBackwards = 4518;
constexpr uint16_t kSqlMsgSelectList = 4519;
constexpr uint16_t kSqlStrLogicalLetters = 23100;  // "FTNY01": false and true letters alternate

// Column i (from 0), or null for a number past the result (refused rather than read past the array).
inline SqlColumn* sqlColumnAt(const SqlCursor* c, uint16_t column) {
  if (c->columns == nullptr || column >= c->columnCount) return nullptr;
  return c->columns[column];
}

// A long value kept whole in the cursor's pool with the log off is at most this long.
constexpr uint32_t kSqlWholeLongMax = 65534;

// The manager context of a cursor.
inline CmgContext* sqlManager(const SqlCursor* cursor) { return cursor->conn->manager; }

// Stores the pending error of a raise in the manager context (id 0: already stored).
void sqlStorePendingError(CmgContext* ctx);

// Runs work in an error frame; a raise is stored in the context. True when it finished.
template <class Work>
bool sqlGuard(CmgContext* ctx, Work&& work) {
  if (!utlCatch(static_cast<Work&&>(work))) return true;
  sqlStorePendingError(ctx);
  return false;
}

// A pool copy of text, or a raise of id when memory runs out.
char* sqlPoolCopy(MemPool pool, const char* text, uint16_t id);
char* sqlPoolCopyN(MemPool pool, const char* text, uint32_t length, uint16_t id);
void* sqlPoolAlloc(MemPool pool, uint32_t size, uint16_t id);  // zero-filled

// After a driver call with a non-zero result: -3 stores 30043 and raises; other results copy the
// driver's error into the context; 1 and 2 set the warning flag and return; the rest raise.
void cmgCheckDriverResult(CmgConnection* conn, DrvStatement* stmt, int16_t result);

// True when the connection's driver fetches by absolute position.
inline bool sqlScrolls(const CmgConnection* conn) { return (conn->flags & kConnScrolls) != 0; }
inline bool sqlFileSource(const CmgConnection* conn) {
  return (conn->flags & kConnFileSource) != 0;
}
inline bool sqlLogOn(const SqlCursor* cursor) { return (cursor->state & kSqlStateLogOn) != 0; }
// The log takes every row as it is first read and numbers the cursor's rows: it is on, holds every
// row before its next one (it was not switched on after rows were read), and the source is not a
// scrolling file source, whose driver keeps its numbering in step with the cursor's changes and is
// asked for each row again.
inline bool sqlLogsReadRows(const SqlCursor* cursor) {
  return sqlLogOn(cursor) && cursor->nextRow == cursor->loggedRows + 1 &&
         !(sqlScrolls(cursor->conn) && sqlFileSource(cursor->conn));
}

// Opening and describing (sql_open.cpp).
void sqlDescribeColumns(SqlCursor* cursor);  // own error frame; stores, does not raise
void sqlDescribeColumnsRaising(SqlCursor* cursor);
uint16_t sqlColumnWidth(uint16_t type, int32_t displaySize, uint16_t width);
void sqlOpenLogFile(SqlCursor* cursor);  // empties or creates the log file; raises 30043

// Clause analysis (sql_parse.cpp, sql_select_list.cpp, sql_tables.cpp).
uint16_t sqlAddParamMarker(MemPool pool, SqlClauses* clauses, const char* token,
                           uint32_t offset);
void sqlBindSelectList(SqlCursor* cursor, char* text, SqlClauses* clauses);
void sqlAssignColumnTables(SqlCursor* cursor);
void sqlQualifyColumnName(SqlCursor* cursor, uint16_t column);
JoinTableArray* sqlTableColumnNames(SqlCursor* cursor);  // own frame; null on failure
JoinTableArray* sqlTableColumnNamesRaising(SqlCursor* cursor);
// True when the FROM text lists more than one table (a "," after the first reference).
bool sqlFromListsSeveralTables(SqlCursor* cursor);

// A column of a cursor allocated behind the caller's area.
SqlColumn* sqlNewColumn(SqlCursor* cursor);

// Execution seams of the transaction work: the rows the open transaction adds for this cursor.
void sqlMapRowCount(SqlCursor* cursor, uint32_t* rowCount);
// The cursor's rows start afresh on its executed statement: the known row count asked again and
// the row index emptied (raises 30043).
void sqlStartRows(SqlCursor* cursor);

// Fetching (sql_fetch.cpp).
void sqlFetchRow(SqlCursor* cursor, uint32_t row);
void sqlFetchNextFromDriver(SqlCursor* cursor);
void sqlBindColumns(SqlCursor* cursor);
void sqlPollEscape(SqlCursor* cursor);
// Reads rows into the log until it holds row, where rows go into the log as they are read; the
// buffers, the current row and its lock state are kept (sql_reach.cpp). The last row the log
// then holds: below row when the data ended first; row when nothing was to be read.
uint32_t sqlLogReachRow(SqlCursor* cursor, uint32_t row);

// Closing (sql_close.cpp).
void sqlCloseCursor(SqlCursor* cursor);
void sqlCursorAfterCommit(SqlCursor* cursor);
void sqlCursorAfterRollback(SqlCursor* cursor);
