// Getting data of the current row (DBGETDATA), and the catalog statements whose rows the driver
// builds itself: the type list (DBGETTYPEINFO) and the column list of a table (DBCOLUMNS).
// Catalog statements are kept in the connection's statement list, so that closing the
// connection frees them too (a type list outside it would outlive its connection).
#pragma once

#include <cstdint>

struct DbfConnection;
struct DbfStatement;

// Column (checked by the caller) of the current row into buffer; *length in: the buffer size
// (more than 65535 counts as 65535), out: as selColumnValue gives it. Raises.
void selGetData(DbfStatement* statement, uint16_t column, void* buffer, int32_t* length);
// A type list statement. Raises 1503.
DbfStatement* selMakeTypeList(DbfConnection* connection);
// The column list of a table. Raises the table's open errors; nothing is left on failure.
DbfStatement* selMakeColumnList(DbfConnection* connection, const char* owner, int16_t ownerLength,
                                const char* table, int16_t tableLength);
// The file name of the table a column list describes; null for other statements.
const char* selColumnListFileName(const DbfStatement* statement);
