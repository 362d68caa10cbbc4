// The row options of DBSETOPTION (see dbf_row_options.cpp).
#pragma once

#include <cstdint>

struct DbfStatement;
struct DrvColumnValueRecord;

// 0x400A: the column (from 1) of the current row takes the value.
void dbfSetRowField(DbfStatement* statement, const DrvColumnValueRecord& record);
// 0x400B: the current row is written back and its record locks released.
void dbfWriteRow(DbfStatement* statement);
// 0x4012: a record is appended with the values bound to the statement.
void dbfInsertRow(DbfStatement* statement, int32_t* position);
// 0x4030: the current row is locked for reading and read again; 3959 when a use that selects
// live records finds its record deleted (every record lock of the uses is then released).
void dbfLockRow(DbfStatement* statement);
// 0x4016: the positioned-delete list: 0 delete the current row, 1 undo the list's deletions, 2 make
// a list for count entries (at most 8191), 3 free it. Raises.
void selDeleteList(DbfStatement* statement, uint16_t operation, uint32_t count);
