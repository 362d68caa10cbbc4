// The statement's side of changing a table: setting a result column's field, appending a record
// with the values bound to the columns, and packing the table of a PACK statement. The storage
// does the file work (storage/dbf_table.h); these keep the statement's columns and counters.
#pragma once

#include <cstdint>

struct DbfConnection;
struct DbfStatement;
struct DbfTableUse;

// Puts a value into the field of a result column (numbered from 0), keeping indexes in step.
void dbfSetField(DbfStatement* statement, uint16_t column, int32_t length, const void* value,
                 bool inTransaction);
// Appends one record with the values bound to the statement's columns; position (or null) asks
// for the result row of the new record and receives the row used.
void dbfAppendRecord(DbfStatement* statement, int32_t* position);
// Packs the table of the use (opened exclusively); the count of records kept is added to the
// PACK statement's rows affected.
void dbfPackTable(DbfConnection* connection, DbfStatement* packStatement, DbfTableUse* use);
