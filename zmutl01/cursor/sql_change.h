// Changing a cursor's current row in place: setting column values, and the update, insert and
// delete that reach the database by one of three roads (the deferred batch, the driver's options
// on a file source's result statement, or generated SQL). Functions raise through the utility
// library's error exit unless said otherwise.
#pragma once

#include <cstdint>

#include "zmutl01/include/zb_sql.h"

// Message ids of row changes.
constexpr uint16_t kSqlMsgNoKeyValue = 4506;         // no key condition for UPDATE or DELETE
constexpr uint16_t kSqlMsgInsertFailed = 4511;    // a generated INSERT did not insert one row
constexpr uint16_t kSqlMsgDeleteJoin = 4515;
constexpr uint16_t kSqlMsgInsertJoin = 4516;
constexpr uint16_t kSqlMsgReadOnly = 4520;
constexpr uint16_t kSqlMsgTooLong = 4524;
// A generated UPDATE or DELETE that did not touch exactly one row.
constexpr uint16_t kSqlMsgRowCount = 4525;
// A value that has no SQL literal (NaN, infinity, a packed decimal with a bad nibble).
constexpr uint16_t kSqlMsgBadValue = 4526;

// Which value of a column a literal is made of.
constexpr uint16_t kSqlCurrentValue = 0;
constexpr uint16_t kSqlOldValue = 1;

// A statement text growing in the cursor's pool (null start until first use). Reserving past the
// buffer's reach raises 1503.
struct SqlTextBuffer {
  MemPool pool = nullptr;
  char* start = nullptr;
  char* position = nullptr;
  uint16_t capacity = 0;
  void reserve(uint16_t n);
  void append(const char* text);
  void append(const char* text, uint32_t n);
  const char* text();   // terminated
  uint32_t length() const { return static_cast<uint32_t>(position - start); }
  void release();
};

// Stores value (length bytes; -2 NULL, 0 empty) into column; a value the column cannot hold
// stores 4524 in the manager context and changes nothing (no raise).
void sqlSetColumnValue(SqlCursor* cursor, uint16_t column, const void* value, int32_t length);
// Writes the current row's changed columns; the rows changed (0 without a current row).
uint32_t sqlUpdateRow(SqlCursor* cursor);
// Inserts the prepared row before (placement 1) or after row.
void sqlInsertRow(SqlCursor* cursor, uint32_t row, uint16_t placement);
// Deletes the current row; the rows deleted.
uint32_t sqlDeleteRow(SqlCursor* cursor);

// Appends one value of column as an SQL literal (which: kSqlCurrentValue or kSqlOldValue).
void sqlFormatLiteral(MemPool pool, SqlTextBuffer* buffer, SqlColumn* column,
                      CmgConnection* conn, uint16_t which);
// Copies the last part of a qualified column name to out (room for strlen(name) + 1 bytes);
// returns the end of what was written.
char* sqlAppendIdentifier(char* out, const char* name, char nameQuote);
