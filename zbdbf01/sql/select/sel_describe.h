// Describing and binding result columns, setting parameters and counting rows: the work of
// DBNUMCOLS, DBDESCRIBECOL, DBBINDCOL, DBSETPARAM and DBCOUNT, with their result codes.
#pragma once

#include <cstdint>

struct DbfStatement;

// 0 for the changing statements, else the column count.
int16_t selNumColumns(const DbfStatement* statement);
// 0, -101 (not a SELECT) or -100 (column out of range); the outputs as the column's type gives.
int16_t selDescribeColumn(const DbfStatement* statement, uint16_t column, char* name,
                          uint16_t* nameLength, uint16_t* nativeType, int32_t* precision,
                          uint16_t* valueType, int32_t* displaySize, int16_t* nullable);
// Binds the column of the statement and of every UNION member: 0, -101 or -100.
int16_t selBindColumn(DbfStatement* statement, uint16_t column, void* buffer, int32_t* length);
// The count DBCOUNT answers.
int32_t selCount(const DbfStatement* statement);
// Gives parameter param (1-based, in range) the caller's value, converted for the parameter's
// compiled type; raises 3924 when the type does not fit. False when memory ran out (the
// parameter then has no value).
bool selSetParam(DbfStatement* statement, uint16_t param, uint16_t valueType, int32_t precision,
                 const void* value, int16_t length);
