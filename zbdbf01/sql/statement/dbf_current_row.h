// Option 0x4045: the caller names the row it stands on before it changes or locks it.
#pragma once

#include <cstdint>

struct DbfStatement;

// Puts a SELECT on result row `row` and reads its records afresh, so that the row options that
// follow (field values, write-back, delete, lock) act on that row whatever the statement last
// fetched. A row the result does not hold raises 1225 (invalid parameter).
void dbfSetCurrentRow(DbfStatement* statement, uint32_t row);
